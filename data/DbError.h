#pragma once
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <stdexcept>

// A database failure passed on to the caller, with the database's own message.
class TDbError : public std::runtime_error
{
public:
    explicit TDbError(const QString &message)
        : std::runtime_error(message.toStdString()), m_message(message)
    {
    }
    const QString &message() const { return m_message; }

private:
    QString m_message;
};

// The readable text of a database error (the server's message first).
QString DbErrorText(const QSqlError &error);

// Prepares and runs a query; throws TDbError on failure.
void DbExec(QSqlQuery &query);
void DbPrepare(QSqlQuery &query, const QString &sql);
