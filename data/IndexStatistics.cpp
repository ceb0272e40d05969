#include "IndexStatistics.h"

#include "DbError.h"
#include "DbTransaction.h"

#include <QSqlQuery>
#include <QStringList>
#include <cmath>

namespace {

// The tables that grow with the books, each with the committee's last id, read
// from the descending index in one step. The primary key has one entry a row: its
// selectivity is one over the rows it was computed on.
struct TGrowingTable
{
    const char *table;
    const char *lastId;
};
const TGrowingTable GrowingTables[] = {
    {"TRANSACT",
     "select first 1 TRANSID from TRANSACT where FILERID = ? order by FILERID desc, TRANSID desc"},
    {"NAMELIST",
     "select first 1 NAMEID from NAMELIST where FILERID = ? order by FILERID desc, NAMEID desc"},
};

QStringList userIndexes(const QSqlDatabase &db)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    DbPrepare(q, QStringLiteral("select trim(RDB$INDEX_NAME) from RDB$INDICES\n"
                                "where coalesce(RDB$SYSTEM_FLAG, 0) = 0\n"
                                "and coalesce(RDB$INDEX_INACTIVE, 0) = 0\n"
                                "order by RDB$INDEX_NAME"));
    DbExec(q);
    QStringList names;
    while (q.next())
        names << q.value(0).toString();
    return names;
}

// The rows the primary key's selectivity was computed on; 0 when it never was.
double rowsCounted(QSqlQuery &q, const char *table)
{
    q.bindValue(0, QLatin1String(table));
    DbExec(q);
    const double selectivity = q.next() ? q.value(0).toDouble() : 0.0;
    q.finish();
    return selectivity > 0 ? 1.0 / selectivity : 0.0;
}

} // namespace

namespace TIndexStatistics {

bool Refresh(const QSqlDatabase &db, QString *reason)
{
    try {
        TDbTransaction trans(db);
        if (!trans.Owner())
            throw TDbError(QStringLiteral("The index statistics are computed outside a change."));
        const QStringList names = userIndexes(db);
        QSqlQuery q(db);
        for (const QString &name : names) {
            // an index name is an identifier: it cannot be a bound value; the names
            // come from the catalogue, quoted as identifiers
            const QString quoted = QLatin1Char('"') +
                                   QString(name).replace(QLatin1Char('"'), QLatin1String("\"\"")) +
                                   QLatin1Char('"');
            DbPrepare(q, QStringLiteral("SET STATISTICS INDEX ") + quoted);
            DbExec(q);
        }
        q.finish();
        trans.Commit();
        return true;
    } catch (const TDbError &e) {
        if (reason)
            *reason = e.message();
        return false;
    }
}

bool Stale(const QSqlDatabase &db, int minimumGrowth)
{
    QStringList committees;
    {
        QSqlQuery q(db);
        q.setForwardOnly(true);
        DbPrepare(q, QStringLiteral("select FILERID from ORGS"));
        DbExec(q);
        while (q.next())
            committees << q.value(0).toString();
    }
    QSqlQuery stats(db);
    stats.setForwardOnly(true);
    DbPrepare(stats, QStringLiteral("select I.RDB$STATISTICS from RDB$RELATION_CONSTRAINTS C\n"
                                    "join RDB$INDICES I on I.RDB$INDEX_NAME = C.RDB$INDEX_NAME\n"
                                    "where C.RDB$RELATION_NAME = ?\n"
                                    "and C.RDB$CONSTRAINT_TYPE = 'PRIMARY KEY'"));
    for (const TGrowingTable &t : GrowingTables) {
        const double counted = rowsCounted(stats, t.table);
        // ids are numbered from 1 in each committee: the last ones add up to
        // about the rows there are now
        double rows = 0;
        QSqlQuery last(db);
        last.setForwardOnly(true);
        DbPrepare(last, QLatin1String(t.lastId));
        for (const QString &filer : std::as_const(committees)) {
            last.bindValue(0, filer);
            DbExec(last);
            if (last.next())
                rows += last.value(0).toDouble();
            last.finish();
        }
        if (rows - counted >= minimumGrowth && rows > counted * 1.5)
            return true;
    }
    return false;
}

bool RefreshWhenStale(const QSqlDatabase &db, QString *reason, int minimumGrowth)
{
    try {
        if (!Stale(db, minimumGrowth))
            return true;
    } catch (const TDbError &e) {
        if (reason)
            *reason = e.message();
        return false;
    }
    return Refresh(db, reason);
}

} // namespace TIndexStatistics
