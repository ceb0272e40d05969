/*
 * Carries out the changes that touch a whole committee and builds the period text for display. The
 * three writers each open a TDbTransaction, send their SQL through execChange and commit as the
 * last step, so a TDbError thrown on the way leaves before the commit. They share nothing but the
 * connection passed in. The period text only reads.
 */
#include "CommitteeCommands.h"

#include "DbError.h"
#include "DbTransaction.h"

#include <QDateTime>
#include <QLocale>
#include <QSqlQuery>

namespace {
// Binds the values to the question marks in list order and returns the driver's count of changed
// rows. It does not commit; that is left to the caller's transaction.
int execChange(QSqlDatabase &db, const QString &sql, const QVariantList &values)
{
    QSqlQuery q(db);
    DbPrepare(q, sql);
    for (const QVariant &v : values)
        q.addBindValue(v);
    DbExec(q);
    const int rows = q.numRowsAffected();
    q.finish();
    return rows;
}
} // namespace

namespace TlvCommittee {

int RenameFilerID(QSqlDatabase &db, const QString &oldId, const QString &newId)
{
    TDbTransaction t(db);
    const int orgs = execChange(db, QStringLiteral("update ORGS set FILERID = ? where FILERID = ?"),
                                {newId, oldId});
    // ORGS goes first because its count decides the rest: when no row has the old id, 0 is
    // returned before NAMELIST or TRANSACT is touched.
    if (orgs != 1) {
        t.Rollback();
        return orgs;
    }
    // A committee may have no names or transactions, so these two counts are not checked.
    execChange(db, QStringLiteral("update NAMELIST set FILERID = ? where FILERID = ?"),
               {newId, oldId});
    execChange(db, QStringLiteral("update TRANSACT set FILERID = ? where FILERID = ?"),
               {newId, oldId});
    t.Commit();
    return orgs;
}

void RunProcedure(QSqlDatabase &db, TProcedure procedure, const QString &filerId)
{
    QString sql;
    switch (procedure) {
    case TProcedure::DeleteFilerID:
        sql = QStringLiteral("execute procedure DeleteFilerID(?)");
        break;
    case TProcedure::DeleteFromFilerid:
        sql = QStringLiteral("execute procedure DeleteFromFilerid(?)");
        break;
    case TProcedure::DeleteTransFromFilerid:
        sql = QStringLiteral("execute procedure DeleteTransFromFilerid(?)");
        break;
    case TProcedure::ClearTriggers:
        sql = QStringLiteral("execute procedure ClearTriggers(?)");
        break;
    }
    TDbTransaction t(db);
    execChange(db, sql, {filerId});
    t.Commit();
}

bool ConvertExploratory(QSqlDatabase &db, const QString &filerId)
{
    TDbTransaction t(db);
    const int rows = execChange(db,
                                QStringLiteral("update ORGS set COMMITTEETYPEID = 1, "
                                               "MODIFIED_DATE = ?, MODIFIED_USER = 'USER' "
                                               "where FILERID = ?"),
                                {QDateTime::currentDateTime(), filerId});
    t.Commit();
    return rows == 1;
}

QString StatusDate(const QDate &date)
{
    return QLocale::c().toString(date, QStringLiteral("MMM d, yyyy"));
}

QString PeriodStatusText(QSqlDatabase &db, int cycle, int periodId)
{
    if (cycle == 0)
        return QString();
    QSqlQuery q(db);
    DbPrepare(q, QStringLiteral("select BEGINDATE, ENDDATE, BEGINFILINGDATE, ENDFILINGDATE "
                                "from PERIODS where CYCLE = ? and PERIODID = ?"));
    q.addBindValue(cycle);
    q.addBindValue(periodId);
    DbExec(q);
    // An unknown period gives an empty text, not an error.
    if (!q.next())
        return QString();
    auto date = [&](int i) { return q.value(i).toDateTime().date(); };
    // The last filing day is shown one day before ENDFILINGDATE: a stored Feb 1, 2012 reads "Jan
    // 31, 2012". The other three dates are shown as stored.
    return QStringLiteral("Current Period:  ") + StatusDate(date(0)) + QStringLiteral(" through ") +
           StatusDate(date(1)) + QStringLiteral("    Filing Period:  ") + StatusDate(date(2)) +
           QStringLiteral(" through ") + StatusDate(date(3).addDays(-1));
}

} // namespace TlvCommittee
