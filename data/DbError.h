#pragma once
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QVariantMap>
#include <functional>
#include <stdexcept>

#include "UserInteraction.h"

// A database failure passed on to the caller, with the database's own message.
// A failure that means the connection is gone (the server stopped or cannot be
// reached, the engine shut it down, the handle is invalid, the disk is full or
// unreadable) is recognised from that message: the user is then told
// ConnectionLostText() in place of the engine's words, which stay in EngineText()
// for the log.
class TDbError : public std::runtime_error
{
public:
    explicit TDbError(const QString &message);
    TDbError(const QString &message, bool connectionLost);
    // What the user is shown (also what()).
    const QString &message() const { return m_message; }
    // The message as the database gave it.
    const QString &EngineText() const { return m_engineText; }
    bool ConnectionLost() const { return m_connectionLost; }

private:
    QString m_message;
    QString m_engineText;
    bool m_connectionLost = false;
};

// What the user is told when the connection to the database is gone, for the
// engine's message: the connection to the database server was lost (the server
// stopped or the network failed), or else the books could not be written, and the
// program must be started again after freeing space.
QString ConnectionLostText(const QString &engineText);
// Shows the user a database failure (its words after prefix) once the day's log has
// the engine's own text, and the words shown when they differ: the one way a
// database failure the user is told of reaches the log.
void ShowDbFailure(const TDbError &error, const QString &prefix = QString(),
                   TMsgKind kind = TMsgKind::Plain);
// Where database failures are written (ShowDbFailure, the transaction guard); the
// data module points it at the day's log.
void SetDbFailureLog(std::function<void(const QString &)> log);
void LogDbFailure(const QString &text);

// The database's message says the connection can no longer be used.
bool IsConnectionLostMessage(const QString &text);
// The database's message says the database server stopped answering or cannot be
// reached: the network connection to it failed.
bool IsServerLostMessage(const QString &text);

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
