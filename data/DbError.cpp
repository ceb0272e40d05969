/*
 * Turns failed queries into TDbError exceptions and judges from the wording of the database's
 * message whether the connection is gone. DbPrepare and DbExec throw with the text DbErrorText
 * picks, and the TDbError constructor swaps in the words for the user when the message matches a
 * known sign. ShowDbFailure then logs through the installed callback before it opens the dialog.
 */
#include "DbError.h"

#include <QSqlRecord>
#include <cstddef>

namespace {
template <std::size_t N> bool containsAny(const QString &text, const char *const (&signs)[N])
{
    for (const char *sign : signs)
        if (text.contains(QLatin1String(sign), Qt::CaseInsensitive))
            return true;
    return false;
}

// Called once for what() and once for m_message, so both carry the same words.
QString shownText(const QString &message, bool connectionLost)
{
    return connectionLost ? ConnectionLostText(message) : message;
}
} // namespace

TDbError::TDbError(const QString &message) : TDbError(message, IsConnectionLostMessage(message)) {}

// The flag decides, not the text: with true, even a message that matches no sign is shown as
// ConnectionLostText(), in its disk wording.
TDbError::TDbError(const QString &message, bool connectionLost)
    : std::runtime_error(shownText(message, connectionLost).toStdString()),
      m_message(shownText(message, connectionLost)), m_engineText(message),
      m_connectionLost(connectionLost)
{}

namespace {
std::function<void(const QString &)> &failureLog()
{
    // Built at first use, so a log can be set at any point of the start-up.
    static std::function<void(const QString &)> log;
    return log;
}
} // namespace

void SetDbFailureLog(std::function<void(const QString &)> log)
{
    failureLog() = std::move(log);
}

void LogDbFailure(const QString &text)
{
    // Calling an empty std::function throws, so without a log the text is dropped.
    if (failureLog())
        failureLog()(text);
}

void ShowDbFailure(const TDbError &error, const QString &prefix, TMsgKind kind)
{
    const QString shown = prefix + error.message();
    LogDbFailure((prefix.isEmpty() ? QStringLiteral("The database engine says: ") : prefix) +
                 error.EngineText());
    // For an ordinary failure both texts are equal and one entry is enough; for a lost connection
    // the second entry records what the user read.
    if (error.EngineText() != error.message())
        LogDbFailure(shown);
    MessageDlg(shown, kind, TMsgButton::Ok);
}

QString ConnectionLostText(const QString &engineText)
{
    // The server's signs are tested first; a message with none of them falls through to the disk
    // wording.
    if (IsServerLostMessage(engineText))
        return QStringLiteral(
            "Tallivo lost the connection to the database server (the server was stopped, or "
            "the network to it failed). Nothing more can be stored. Please close Tallivo, make "
            "sure the database server is running and can be reached, and start it again.");
    return QStringLiteral(
        "Tallivo could not write to the books: the connection to the database has been lost "
        "(the disk may be full, or the database engine was shut down). Nothing more can be "
        "stored. Please close Tallivo, free some disk space, and start it again.");
}

bool IsConnectionLostMessage(const QString &text)
{
    // The engine's own words for a connection that cannot be used any more: the
    // server's, and the embedded engine's and the disk's.
    static const char *const signs[] = {
        "connection shutdown", "invalid database handle", "no space left on device",
        "disk full",           "i/o error during",        "database file appears corrupt",
    };
    return IsServerLostMessage(text) || containsAny(text, signs);
}

bool IsServerLostMessage(const QString &text)
{
    // the remote client's words for a server that stopped or cannot be reached
    static const char *const signs[] = {
        "connection lost",
        "lost connection",
        "error reading data from the connection",
        "error writing data to the connection",
        "unable to complete network request",
    };
    return containsAny(text, signs);
}

bool IsDatabaseInUseMessage(const QString &text)
{
    // the embedded engine's words when another process's engine has the file
    return text.contains(QLatin1String("already opened with engine instance"),
                         Qt::CaseInsensitive) ||
           text.contains(QLatin1String("database is probably already opened"), Qt::CaseInsensitive);
}

QString DbErrorText(const QSqlError &error)
{
    QString db = error.databaseText().trimmed();
    const QString drv = error.driverText().trimmed();
    // The driver's text is only the fallback; when both are blank the result is empty.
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
    // Keys are upper-cased names, so of two columns with the same name the later value replaces
    // the earlier; joined queries need aliases.
    QVariantMap out;
    if (query.next()) {
        const QSqlRecord rec = query.record();
        for (int i = 0; i < rec.count(); ++i)
            out.insert(rec.fieldName(i).toUpper(), query.value(i));
    }
    return out;
}
