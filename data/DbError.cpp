#include "DbError.h"

#include <QSqlRecord>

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

QVariantMap DbNextRow(QSqlQuery &query)
{
    QVariantMap out;
    if (query.next()) {
        const QSqlRecord rec = query.record();
        for (int i = 0; i < rec.count(); ++i)
            out.insert(rec.fieldName(i).toUpper(), query.value(i));
    }
    return out;
}
