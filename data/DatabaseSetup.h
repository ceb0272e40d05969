#pragma once
#include "Result.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <functional>

// Creating a new database as the installation does: an embedded Firebird file
// (or a file on a server, "host:/path") holding the baseline schema and reference
// rows at revision 1. The program's start-up later brings it to the current revision.
namespace TDatabaseSetup {

// A database name that reaches a server: every name with a ":" that the engine reads
// as a server's ("host:path", "host/port:path", "[::1]:path", "[::1]/port:path",
// "inet://host:port/path", ...), so that a name it refuses gets its own reason. A
// local file's path starts with "/" (and may hold a ":", "/srv/books:2014/tlvdb.gdb")
// or is relative without a ":".
bool IsServerDatabaseName(const QString &name);

// The server part of a server name ("host", "host/port", "[ipv6]/port", or the
// "inet://host:port" of an address form), to name the server to the user.
QString ServerOfDatabaseName(const QString &name);

// How long an attachment waits for a server that accepted the connection and does
// not answer, in seconds (the engine's own default is three minutes).
constexpr int ServerConnectTimeout = 60;

// What one attachment to a database said.
struct TAttachProbe
{
    bool answered = false; // attached (and detached again)
    bool silent = false;   // a server took the connection and did not answer in time
    bool absent = false;   // the engine says the file is not there
    QString engineText;    // the engine's words when it did not attach (" - " between lines)
};

// Attaches to a database once and detaches again. A server is waited for at most
// timeoutSeconds once it took the connection; a local file is asked of the
// embedded engine alone (the client library would otherwise go on to a server of
// this machine when the engine refuses the file, and wait for it). Blocks; safe on
// any thread.
TAttachProbe ProbeAttach(const QString &name, const QString &user, const QString &password,
                         int timeoutSeconds = ServerConnectTimeout);

// Splits a script into statements: ";" ends a statement, "SET TERM x ;" changes the
// terminator (procedure bodies), "--" lines are comments, COMMIT is dropped.
QStringList SplitScript(const QString &script);

// The baseline script compiled into the program.
QString BaselineScript();

// Told once the engine has made the database, before anything is written in it (a
// local file is then at its path, made by this process).
using TMadeNotice = std::function<void()>;

// Creates an empty database file. Failed with the reason when the file cannot be
// created (nothing is shown).
TResult CreateDatabaseFile(const QString &path, const QString &user, const QString &password,
                           const TMadeNotice &made = {});

// Runs the baseline script on an open connection (definitions, then rows in one
// transaction). Failed with the first failing statement's error. The revision row
// (GLOBALCONTROL) is committed with the reference rows, after every definition:
// books that hold it are whole, books without it were left unfinished.
TResult LoadBaseline(QSqlDatabase &db);

// Both: a new database at path with the baseline. The file must not exist.
TResult CreateBaselineDatabase(const QString &path, const QString &user, const QString &password,
                               const TMadeNotice &made = {});

// What books that answer hold, as the set-up sees them.
enum class TBooksState {
    Whole,      // their revision can be read
    MadeInPart, // no revision, and nothing but what an unfinished set-up leaves
    NotWhole,   // no revision that can be read, and more than the set-up writes
};
struct TBooksFound
{
    TBooksState state = TBooksState::NotWhole;
    QString what; // what was found, in words (empty for whole books)
};

// Attaches to the books and looks at what they hold.
TBooksFound InspectBooks(const QString &path, const QString &user, const QString &password);

// Drops the books through the engine (on a server the server removes the file).
// Failed with the engine's reason.
TResult DropDatabase(const QString &path, const QString &user, const QString &password);

// The connection settings every connection of the program uses.
void ConfigureConnection(QSqlDatabase &db, const QString &path, const QString &user,
                         const QString &password);

// The password used when the settings give none: a setting of the installation
// (the build's TALLIVO_DEFAULT_DB_PASSWORD, or $TALLIVO_DB_PASSWORD at run time).
QString DefaultDatabasePassword();

} // namespace TDatabaseSetup
