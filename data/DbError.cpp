#include "DbError.h"

QString DbErrorText(const QSqlError &error)
{
    QString db = error.databaseText().trimmed();
    const QString drv = error.driverText().trimmed();
    if (db.isEmpty())
        return drv;
    return db;
}

void DbPrepare(QSqlQuery &query, const QString &sql)
{
    if (!query.prepare(sql))
        throw TDbError(DbErrorText(query.lastError()));
}

void DbExec(QSqlQuery &query)
{
    if (!query.exec())
        throw TDbError(DbErrorText(query.lastError()));
}
