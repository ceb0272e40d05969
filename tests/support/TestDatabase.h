#pragma once
#include "DataModule.h"
#include "TestRows.h"
#include "UserInteraction.h"

#include <QString>
#include <QTemporaryDir>
#include <memory>

// A write's result as the tests read it, with the number of the row it wrote copied
// to id; id keeps its value when no number was taken.
template <typename T> TResult TakeNumber(const TResultOf<T> &result, T &id)
{
    if (result.Value() != T{})
        id = result.Value();
    return result;
}

// A limit check as the tests read it: true when within the limit, with its total
// and excess copied out.
inline bool TakeFigures(const TResultOf<TLimitFigures> &checked, Money &total, Money &excess)
{
    total = checked.Value().total;
    excess = checked.Value().excess;
    return checked.IsDone();
}

// The Firebird server the tests put their books on, from the environment:
// TALLIVO_TEST_FB_SERVER (the engine's "host/port" or "host"), TALLIVO_TEST_FB_USER,
// TALLIVO_TEST_FB_PASSWORD and TALLIVO_TEST_FB_DIR (a folder of this machine where
// the server may create books; tools/fb-test-server.sh prints all four). Without
// TALLIVO_TEST_FB_SERVER the books are embedded files.
struct TTestServer
{
    QString server, user, password, folder;
    bool IsSet() const { return !server.isEmpty(); }
    static const TTestServer &FromEnvironment();
};

// A Firebird server of a test's own (tools/fb-test-server.sh), on the first free
// port from TALLIVO_TEST_FB_PORT (else 3051), stopped at the latest when this ends:
// for a test that stops the server under a running program.
class TTestServerProcess
{
public:
    TTestServerProcess();
    ~TTestServerProcess();
    // Starts it; false with the reason when it cannot be started.
    bool Start(QString *why);
    void Stop();
    const TTestServer &server() const { return m_server; }
    // The server's process while it runs (0 when it does not): a test stops it
    // (SIGSTOP) for a server that takes connections and answers none.
    qint64 ProcessId() const;

private:
    QTemporaryDir m_dir;
    TTestServer m_server;
    bool m_running = false;
};

// A test that checks a file of the local disk itself (its permissions, its
// folder, the embedded engine) does not apply to books on a server.
#define TLV_LOCAL_BOOKS_ONLY()                                                                     \
    do {                                                                                           \
        if (TTestServer::FromEnvironment().IsSet())                                                \
            QSKIP("checks an embedded database file; the books are on a server here");             \
    } while (false)

// A private world for one test: a temporary data folder (TALLIVO_DATA_DIR), a
// temporary TEMP, scripted answers for every message, an engine lock folder of
// the test program's own (FIREBIRD_LOCK), and a fresh database made from the same
// baseline the setup tool uses: an embedded file in the data folder, or, when the
// environment names a test server (TTestServer), books on that server in a folder
// of the world's own, which the world's Tallivo.ini names ([db] path, username,
// password).
class TTestWorld
{
public:
    TTestWorld();
    // Books on the given server in place of the environment's.
    explicit TTestWorld(const TTestServer &server);
    ~TTestWorld();

    QString dataFolder() const; // with trailing "/"
    // The folder of the books as the settings name it (with trailing "/"): the data
    // folder, or "host/port:/folder/" on the test server.
    QString booksFolder() const;
    // The database name the engine takes.
    QString databaseFile() const { return booksFolder() + QStringLiteral("tlvdb.gdb"); }
    // The database file on this machine's disk (the server's folder is here too).
    QString databaseFileOnDisk() const;
    QString iniFile() const { return dataFolder() + QStringLiteral("Tallivo.ini"); }
    // What the day's logs of the data folder hold, every file read.
    QString logText() const;
    bool onServer() const { return m_server.IsSet(); }

    // Puts a baseline database (revision 1) at databaseFile() (copied from a
    // template made once per test program).
    void createDatabase();
    // createDatabase() when needed, then a data module through its start-up.
    Tdm &startDataModule();
    Tdm *module() { return m_dm.get(); }
    void stopDataModule();

    // Creates and opens a committee row with the given filer id (minimal required
    // columns) through plain SQL; sets LastOrg.
    void addCommittee(const QString &filerId, int committeeType = 1,
                      const QString &name = QStringLiteral("Friends of Test"));

    // Runs statements on the database file through a connection of its own, in one
    // transaction (while no data module holds the file).
    void execOnFile(const QStringList &statements);
    QVariant scalarOnFile(const QString &sql);

    // addCommittee(), then reads the committees and stands cdsOrg on this one.
    void openCommittee(const QString &filerId, int committeeType = 1);

    // One-off scalar query on the open module's connection.
    QVariant scalar(const QString &sql, const QVariantList &values = {});
    // One statement on the open module's connection, in a transaction of its own.
    void exec(const QString &sql, const QVariantList &values = {});
    // Rows written straight to the tables through the open module's connection
    // (the committee of the row defaults to LastOrg).
    void addName(TTestName name);
    void addTransaction(TTestTransaction row);

    TScriptedInteraction ui;

private:
    QTemporaryDir m_dir;
    TTestServer m_server;
    std::unique_ptr<QTemporaryDir> m_serverDir;
    std::unique_ptr<Tdm> m_dm;
    QByteArray m_oldData, m_oldTemp;
};
