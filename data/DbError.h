#pragma once
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QVariantMap>
#include <stdexcept>

// A database failure passed on to the caller, with the database's own message.
// A failure that means the connection is gone (the server shut it down, the handle
// is invalid, the disk is full or unreadable) is recognised from that message: its
// text then also says that the program must be restarted.
class TDbError : public std::runtime_error
{
public:
    explicit TDbError(const QString &message);
    TDbError(const QString &message, bool connectionLost);
    const QString &message() const { return m_message; }
    bool ConnectionLost() const { return m_connectionLost; }

private:
    QString m_message;
    bool m_connectionLost = false;
};

// What the user is told when the connection to the database is gone.
QString ConnectionLostText();
// The database's message says the connection can no longer be used.
bool IsConnectionLostMessage(const QString &text);

// The database's message says another process has the database file open.
bool IsDatabaseInUseMessage(const QString &text);

// The readable text of a database error (the server's message first).
QString DbErrorText(const QSqlError &error);

// Prepares and runs a query; throws TDbError on failure.
void DbExec(QSqlQuery &query);
void DbPrepare(QSqlQuery &query, const QString &sql);

// The next row of an executed query as field (upper case) -> value; empty when
// there is none.
QVariantMap DbNextRow(QSqlQuery &query);
