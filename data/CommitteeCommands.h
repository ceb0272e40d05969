#pragma once
#include <QDate>
#include <QSqlDatabase>
#include <QString>

// The committee-wide changes behind the main window's committee commands. Each
// runs in one database transaction: on any error it is rolled back and a
// TDbError with the database's message is thrown.
namespace TlvCommittee {

// Renames a committee: its ORGS row and every NAMELIST and TRANSACT row that
// carries the old id, together. Committed only when exactly one ORGS row changed;
// otherwise rolled back. Returns the number of ORGS rows the statement changed.
int RenameFilerID(QSqlDatabase &db, const QString &oldId, const QString &newId);

// The stored procedures that work on one committee.
enum class TProcedure {
    DeleteFilerID,          // the committee with its names and transactions
    DeleteFromFilerid,      // its names and transactions
    DeleteTransFromFilerid, // its transactions
    ClearTriggers,          // its trigger levels
};
void RunProcedure(QSqlDatabase &db, TProcedure procedure, const QString &filerId);

// Makes an exploratory committee (type 11) a candidate committee (type 1),
// stamping the row. Returns whether the row was changed.
bool ConvertExploratory(QSqlDatabase &db, const QString &filerId);

// "Current Period:  Jan 1, 2012 through ..." for the PERIODS row of the cycle and
// period; empty when cycle is 0 or there is no such row.
QString PeriodStatusText(QSqlDatabase &db, int cycle, int periodId);

// "Mmm d, yyyy" in the C locale ("Jan 5, 2012").
QString StatusDate(const QDate &date);

} // namespace TlvCommittee
