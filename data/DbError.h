#pragma once
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QVariantMap>
#include <stdexcept>

// A database failure passed on to the caller, with the database's own message.
class TDbError : public std::runtime_error
{
public:
    explicit TDbError(const QString &message)
        : std::runtime_error(message.toStdString()), m_message(message)
    {}
    const QString &message() const { return m_message; }

private:
    QString m_message;
};

// The readable text of a database error (the server's message first).
QString DbErrorText(const QSqlError &error);

// Prepares and runs a query; throws TDbError on failure.
void DbExec(QSqlQuery &query);
void DbPrepare(QSqlQuery &query, const QString &sql);

// The next row of an executed query as field (upper case) -> value; empty when
// there is none.
QVariantMap DbNextRow(QSqlQuery &query);
