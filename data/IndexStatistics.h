#pragma once
#include <QSqlDatabase>
#include <QString>

// The engine chooses how to read a table by the selectivity it keeps for each
// index, computed when the index is made or when asked. The program's tables are
// made empty and filled later (by restores, imports and years of entries), so that
// figure has to be computed again once the books have changed much: a plan chosen
// on stale figures may read a whole committee where one index entry would do.
namespace TIndexStatistics {

// Computes the selectivity of every index of the program's tables, in a
// transaction of its own (none may be open on the connection: a refresh never
// joins a larger change). False, with the database's reason, when it could not:
// the program works on, only with the plans the old figures give.
bool Refresh(const QSqlDatabase &db, QString *reason = nullptr);

// True when the figures no longer describe the books: the books grew by half, and
// by at least minimumGrowth rows, since they were computed (never computed counts
// as computed on none). Reads one index entry per committee, not the tables.
constexpr int MinimumGrowth = 2000;
bool Stale(const QSqlDatabase &db, int minimumGrowth = MinimumGrowth);

// Refresh() when Stale(); true when nothing needed doing or the refresh was done.
bool RefreshWhenStale(const QSqlDatabase &db, QString *reason = nullptr,
                      int minimumGrowth = MinimumGrowth);

} // namespace TIndexStatistics
