#include "TestRows.h"

#include "DbError.h"
#include "DbTransaction.h"

#include <QSqlQuery>

namespace {
QDateTime orNow(const QDateTime &t)
{
    return t.isValid() ? t : QDateTime::currentDateTime();
}
} // namespace

void TestExec(QSqlDatabase &db, const QString &sql, const QVariantList &values)
{
    try {
        TDbTransaction trans(db);
        {
            QSqlQuery q(db);
            DbPrepare(q, sql);
            for (const QVariant &v : values)
                q.addBindValue(v);
            DbExec(q);
        }
        trans.Commit();
    } catch (const TDbError &e) {
        qFatal("%s: %s", qPrintable(sql), qPrintable(e.message()));
    }
}

QVariant TestScalar(QSqlDatabase &db, const QString &sql, const QVariantList &values)
{
    QSqlQuery q(db);
    q.prepare(sql);
    for (const QVariant &v : values)
        q.addBindValue(v);
    if (!q.exec())
        qFatal("%s: %s", qPrintable(sql), qPrintable(DbErrorText(q.lastError())));
    return q.next() ? q.value(0) : QVariant();
}

void AddTestName(QSqlDatabase &db, const TTestName &n)
{
    TestExec(db,
             QStringLiteral("insert into NAMELIST (FILERID, NAMEID, NAMETS, NAMETYPEID, NAME, "
                            "ADDRESS1, CITY, STATE, ZIP, USER4, MODIFIED_DATE, MODIFIED_USER) "
                            "values (?, ?, CURRENT_TIMESTAMP, ?, ?, ?, ?, 'KV', ?, ?, ?, 'USER')"),
             {n.filerId, n.nameId, n.type, n.name, n.address1, n.city, n.zip,
              n.user4.isValid() ? n.user4 : QVariant(QMetaType(QMetaType::QString)),
              orNow(n.modified)});
}

void AddTestTransaction(QSqlDatabase &db, const TTestTransaction &t)
{
    TestExec(db,
             QStringLiteral("insert into TRANSACT (FILERID, TRANSID, TRANSTS, TRANSDATE, NAMEID, "
                            "DEBITACCOUNTID, CREDITACCOUNTID, AMOUNT, MASTERTRANSID, DELETED, "
                            "MODIFIED_DATE, MODIFIED_USER) values (?, ?, CURRENT_TIMESTAMP, ?, ?, "
                            "?, ?, ?, ?, 'F', ?, 'USER')"),
             {t.filerId, t.transId, orNow(t.date), t.nameId, t.debit, t.credit, t.amount.toDouble(),
              t.masterTransId ? t.masterTransId : t.transId, orNow(t.modified)});
}
