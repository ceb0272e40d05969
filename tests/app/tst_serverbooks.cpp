// The real program on books on a Firebird server of the tests' own
// (TALLIVO_TEST_FB_SERVER "host/port", TALLIVO_TEST_FB_USER, TALLIVO_TEST_FB_PASSWORD,
// TALLIVO_TEST_FB_DIR a folder the server writes in): one program at a time on the
// books, whatever its data folder, and a server that takes the connection without
// answering ends a start with a message naming it, while an embedded start never
// waits on a server.
#include "DataModule.h"
#include "DatabaseSetup.h"
#include "Eventually.h"
#include "IniFile.h"
#include "RunningLock.h"
#include "TestDatabase.h"
#include "TestDisplay.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QUuid>
#include <chrono>
#include <csignal>
#include <firebird/Interface.h>

namespace {
QString env(const char *name)
{
    return qEnvironmentVariable(name);
}

QString program()
{
    return env("TALLIVO_TEST_BINARY_DIR") + QStringLiteral("/tests/e2e/Tallivo");
}

QString setupTool()
{
    return env("TALLIVO_TEST_BINARY_DIR") + QStringLiteral("/TallivoInitDb");
}

// A data folder of one program: its settings, its day's log, the messages it showed.
class TProgramFolder
{
public:
    explicit TProgramFolder(const QString &databasePath = QString())
    {
        TIniFile ini(folder() + QStringLiteral("Tallivo.ini"));
        if (!databasePath.isEmpty()) {
            ini.WriteString("db", "path", databasePath);
            ini.WriteString("db", "username", TTestServer::FromEnvironment().user);
            ini.WriteString("db", "password", TTestServer::FromEnvironment().password);
        }
        ini.WriteBool("General", "ShowSplash", false);
        // the update check is refused at once, here on the machine
        ini.WriteString("UPDATER", "UpdateURL", "http://127.0.0.1:9/");
    }
    QString folder() const { return m_dir.path() + QLatin1Char('/'); }
    // Whether a program holds this folder: past its start, its window made.
    bool running() const { return TRunningLock::IsHeld(TRunningLock::LockFileName(folder())); }
    QString shown() const { return readAll(folder() + QStringLiteral("shown.txt")); }
    QString dayLog() const
    {
        QString text;
        QDirIterator it(folder() + QStringLiteral("log"), QDir::Files);
        while (it.hasNext())
            text += readAll(it.next());
        return text;
    }
    // Starts the real program on this folder, with more of the environment.
    void start(QProcess &process, const QStringList &more = {}) const
    {
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        launch(process, program(), more);
    }
    // Starts TallivoInitDb on this folder, its output and errors read together.
    void startSetupTool(QProcess &process) const
    {
        process.setProcessChannelMode(QProcess::MergedChannels);
        launch(process, setupTool());
    }

private:
    void launch(QProcess &process, const QString &exe, const QStringList &more = {}) const
    {
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        e.insert("TALLIVO_DATA_DIR", folder());
        e.insert("TEMP", folder() + QStringLiteral("temp"));
        e.insert("QT_QPA_PLATFORM", "offscreen");
        e.insert("TALLIVO_TEST_SHOWN", folder() + QStringLiteral("shown.txt"));
        for (const QString &pair : more)
            e.insert(pair.section(QLatin1Char('='), 0, 0), pair.section(QLatin1Char('='), 1));
        process.setProcessEnvironment(e);
        process.start(exe, {});
    }
    static QString readAll(const QString &file)
    {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
    QTemporaryDir m_dir;
};

// Whether the program has ended, or ends within the time.
bool ended(QProcess &process, int msecs)
{
    return process.state() == QProcess::NotRunning || process.waitForFinished(msecs);
}

// Ends a program the test started, whatever state it is in.
void endProgram(QProcess &process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.kill();
    process.waitForFinished(30000);
}

// The server's process: the one tools/fb-test-server.sh started beside the books'
// folder (DIR/server.pid for DIR/books); 0 when not found.
pid_t serverProcess()
{
    const QString folder = QFileInfo(TTestServer::FromEnvironment().folder).absolutePath();
    QFile pidFile(folder + QStringLiteral("/server.pid"));
    if (!pidFile.open(QIODevice::ReadOnly))
        return 0;
    bool number = false;
    const int pid = QString::fromLatin1(pidFile.readAll()).trimmed().toInt(&number);
    QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(pid));
    if (!number || !cmdline.open(QIODevice::ReadOnly))
        return 0;
    return cmdline.readAll().split('\0').first().endsWith("firebird") ? pid_t(pid) : 0;
}

// The sockets of this machine's TCP connections (/proc/net/tcp and tcp6, as
// "ss" reads them): for each, its local and remote address ("hex:port"), its
// state (0A listening, 01 connected) and its inode.
struct TTcpSocket
{
    QString local, remote, state, inode;
};

QList<TTcpSocket> tcpSockets()
{
    QList<TTcpSocket> sockets;
    for (const char *table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
        QFile f(QString::fromLatin1(table));
        if (!f.open(QIODevice::ReadOnly))
            continue;
        const QList<QByteArray> lines = f.readAll().split('\n');
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QList<QByteArray> fields = lines.at(i).simplified().split(' ');
            if (fields.size() > 9) {
                sockets << TTcpSocket{
                    QString::fromLatin1(fields.at(1)), QString::fromLatin1(fields.at(2)),
                    QString::fromLatin1(fields.at(3)), QString::fromLatin1(fields.at(9))};
            }
        }
    }
    return sockets;
}

// The port of an address of those tables ("0100007F:0C26" is 127.0.0.1:3110).
int portOf(const QString &address)
{
    return address.section(QLatin1Char(':'), -1).toInt(nullptr, 16);
}

// Whether a process holds a TCP connection to the port (it waits on a server there).
bool connectedTo(qint64 pid, int port)
{
    QSet<QString> inodes;
    QDirIterator fds(QStringLiteral("/proc/%1/fd").arg(pid), QDir::Files | QDir::System);
    while (fds.hasNext()) {
        const QString target = QFileInfo(fds.next()).symLinkTarget();
        if (target.contains(QLatin1String("socket:[")))
            inodes << target.section(QLatin1Char('['), 1).section(QLatin1Char(']'), 0, 0);
    }
    for (const TTcpSocket &socket : tcpSockets()) {
        if (socket.state == QLatin1String("01") && portOf(socket.remote) == port &&
            inodes.contains(socket.inode))
            return true;
    }
    return false;
}

// The server stopped (SIGSTOP): it keeps taking connections and answers none.
// Started again with the object.
class TSilentServer
{
public:
    explicit TSilentServer(pid_t pid) : m_pid(pid) { ::kill(m_pid, SIGSTOP); }
    ~TSilentServer() { ::kill(m_pid, SIGCONT); }
    TSilentServer(const TSilentServer &) = delete;
    TSilentServer &operator=(const TSilentServer &) = delete;

private:
    pid_t m_pid;
};

// The engine's own folder seen through another, whose settings send the client's
// connections to "this machine" to the tests' server: what a server of this
// machine that stopped answering does to a program that asks it.
class TEngineRootToServer
{
public:
    explicit TEngineRootToServer(const QString &port)
    {
        Firebird::IMaster *master = Firebird::fb_get_master_interface();
        const QDir root(QString::fromLocal8Bit(master->getConfigManager()->getRootDirectory()));
        const QString conf = QStringLiteral("firebird.conf");
        const QString intl = QStringLiteral("intl");
        for (const QFileInfo &entry :
             root.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System)) {
            if (entry.fileName() != conf && entry.fileName() != intl)
                QFile::link(entry.absoluteFilePath(), m_dir.filePath(entry.fileName()));
        }
        // the character sets' module is refused when reached through a link: copied
        const QDir intlFrom(root.filePath(intl));
        QDir(m_dir.path()).mkdir(intl);
        for (const QFileInfo &entry : intlFrom.entryInfoList(QDir::Files)) {
            QFile::copy(entry.absoluteFilePath(),
                        m_dir.filePath(intl + QLatin1Char('/') + entry.fileName()));
        }
        QFile settings(m_dir.filePath(conf));
        QFile original(root.filePath(conf));
        if (settings.open(QIODevice::WriteOnly)) {
            if (original.open(QIODevice::ReadOnly))
                settings.write(original.readAll());
            settings.write("\nRemoteServicePort = " + port.toUtf8() + "\n");
        }
    }
    QString path() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
};

// The revision whole books hold, read through an attachment of the test's own, with
// the committee types every whole book holds; -1 when the books are not whole.
int wholeRevision(const QString &file)
{
    const QString name = QStringLiteral("tst-whole");
    int revision = -1;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), name);
        TDatabaseSetup::ConfigureConnection(db, file, TTestServer::FromEnvironment().user,
                                            TTestServer::FromEnvironment().password);
        if (db.open()) {
            QSqlQuery q(db);
            if (q.exec(QStringLiteral("select g.DATABASEREVISION, (select count(*) from "
                                      "COMTYPE) from GLOBALCONTROL g")) &&
                q.next() && q.value(1).toInt() == 14)
                revision = q.value(0).toInt();
            q.finish();
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(name);
    return revision;
}
} // namespace

class TestServerBooks : public QObject
{
    Q_OBJECT
private:
    QString m_server, m_port;

    // A fresh folder on the server, which the server may write in; its path as the
    // settings give it ("host/port:/folder/").
    QString makeFolder()
    {
        const QString folder = TTestServer::FromEnvironment().folder + QStringLiteral("/single-") +
                               QUuid::createUuid().toString(QUuid::Id128) + QLatin1Char('/');
        if (!QDir().mkpath(folder))
            return QString();
        QFile::setPermissions(
            folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                        QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                        QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther);
        return m_server + QLatin1Char(':') + folder;
    }

    // Fresh books on the server; their path as the settings give it.
    QString makeBooks()
    {
        const QString path = makeFolder();
        if (path.isEmpty())
            return QString();
        const TResult made = TDatabaseSetup::CreateBaselineDatabase(
            path + QStringLiteral("tlvdb.gdb"), TTestServer::FromEnvironment().user,
            TTestServer::FromEnvironment().password);
        if (!made.IsDone()) {
            qWarning() << made.Reason();
            return QString();
        }
        return path;
    }

    // A start that ends by itself, refused: its message and its log.
    static void verifyRefused(const TProgramFolder &folder, QProcess &process)
    {
        QVERIFY2(ended(process, 60000), "the refused start did not end");
        QVERIFY2(folder.shown().contains(Tdm::AlreadyRunningText()), qPrintable(folder.shown()));
        const QString log = folder.dayLog();
        QVERIFY2(log.contains("Another Tallivo has the books open on the server"), qPrintable(log));
        QVERIFY2(log.contains("Error opening database"), qPrintable(log));
        QVERIFY(!folder.running());
    }

private slots:
    void initTestCase()
    {
        m_server = TTestServer::FromEnvironment().server;
        if (m_server.isEmpty() || TTestServer::FromEnvironment().folder.isEmpty())
            QSKIP("no Firebird server for the tests (TALLIVO_TEST_FB_SERVER, "
                  "TALLIVO_TEST_FB_DIR): run by the server stage of ./test.sh");
        m_port = m_server.section(QLatin1Char('/'), 1);
        QVERIFY2(QFile::exists(program()), "the test build of the program is not built");
    }

    void secondProgramIsRefusedUntilTheFirstEnds()
    {
        const QString books = makeBooks();
        QVERIFY(!books.isEmpty());
        // two data folders: two programs on two machines, one set of books
        TProgramFolder first(books), second(books);
        QProcess one, two, three;
        first.start(one);
        QVERIFY2(eventually([&] { return first.running(); }, 60),
                 qPrintable(first.shown() + first.dayLog()));

        second.start(two);
        verifyRefused(second, two);
        QVERIFY(one.state() == QProcess::Running);

        // a program killed frees the books as soon as the server sees its connection go
        ::kill(pid_t(one.processId()), SIGKILL);
        QVERIFY(ended(one, 30000));
        second.start(three);
        const bool started = eventually([&] { return second.running(); }, 60);
        endProgram(three);
        QVERIFY2(started, qPrintable(second.shown() + second.dayLog()));
    }

    // Starts at the same instant: each finds the others' marks, steps back and looks
    // again, after a wait of its own length; exactly one goes on, and the others say
    // Tallivo is running.
    void startsAtOnceLeaveOneProgram()
    {
        const QString books = makeBooks();
        QVERIFY(!books.isEmpty());
        constexpr int Starts = 3;
        TProgramFolder folders[Starts] = {TProgramFolder(books), TProgramFolder(books),
                                          TProgramFolder(books)};
        QProcess programs[Starts];
        for (int i = 0; i < Starts; ++i)
            folders[i].start(programs[i]);
        // each either runs or has ended refused
        const auto settled = [&] {
            for (int i = 0; i < Starts; ++i)
                if (!folders[i].running() && programs[i].state() != QProcess::NotRunning)
                    return false;
            return true;
        };
        const bool allSettled = eventually(settled, 90);
        QTest::qWait(1000); // a refused start ends right after its message
        int running = 0;
        QString seen;
        for (int i = 0; i < Starts; ++i) {
            running += folders[i].running() ? 1 : 0;
            seen += folders[i].shown();
        }
        for (QProcess &p : programs)
            endProgram(p);
        QVERIFY(allSettled);
        QVERIFY2(
            running == 1,
            qPrintable(QStringLiteral("%1 programs run on the same books\n").arg(running) + seen));
        QCOMPARE(seen.count(Tdm::AlreadyRunningText()), Starts - 1);
    }

    void silentServerEndsTheStartNamingIt()
    {
        const QString books = makeBooks();
        QVERIFY(!books.isEmpty());
        const pid_t server = serverProcess();
        if (server == 0)
            QSKIP("the tests' server process (its server.pid) is not found");
        TProgramFolder onServer(books);
        TProgramFolder embedded; // embedded books of their own
        const TResult made = TDatabaseSetup::CreateBaselineDatabase(
            embedded.folder() + QStringLiteral("tlvdb.gdb"), QStringLiteral("sysdba"),
            TDatabaseSetup::DefaultDatabasePassword());
        QVERIFY2(made.IsDone(), qPrintable(made.Reason()));
        const TEngineRootToServer root(m_port);

        TSilentServer silent(server);
        QProcess waits, goesOn;
        QElapsedTimer took;
        took.start();
        onServer.start(waits);
        // an embedded start meanwhile asks no server, not even one on this machine
        embedded.start(goesOn, {QStringLiteral("FIREBIRD=") + root.path()});
        // and a local file the embedded engine refuses (here a folder in its place)
        // is said at once, never handed on to a server of this machine
        TProgramFolder unreadable;
        QVERIFY(QDir().mkpath(unreadable.folder() + QStringLiteral("tlvdb.gdb")));
        QProcess refused;
        unreadable.start(refused, {QStringLiteral("FIREBIRD=") + root.path()});
        const bool embeddedGoesOn = eventually([&] { return embedded.running(); }, 30);
        const bool refusedAtOnce = ended(refused, 30000);
        endProgram(goesOn);
        endProgram(refused);
        QVERIFY2(refusedAtOnce, "a start on a file the engine refuses waited on the server");
        QVERIFY2(unreadable.shown().contains(QStringLiteral("Error opening database")),
                 qPrintable(unreadable.shown()));
        QVERIFY2(embeddedGoesOn, qPrintable("an embedded start waited on the server\n" +
                                            embedded.shown() + embedded.dayLog()));

        // one wait with its window, then the message; the engine's time-out is one minute
        const bool endedItself = ended(waits, 90000);
        const qint64 seconds = took.elapsed() / 1000;
        endProgram(waits);
        QVERIFY2(endedItself, "the start on a silent server did not end");
        qInfo("the start on a silent server ended after %lld s", seconds);
        QVERIFY2(seconds <= TDatabaseSetup::ServerConnectTimeout + 15,
                 qPrintable(QString::number(seconds)));
        QVERIFY2(onServer.shown().contains(Tdm::ServerSilentText(m_server)),
                 qPrintable(onServer.shown()));
        const QString log = onServer.dayLog();
        QVERIFY2(log.contains("Waiting for the database engine"), qPrintable(log));
        QVERIFY2(!onServer.running(), "the program went on");
    }

    // A start on a silent server, as the user meets it on a display: its wait
    // window, closed by the user, ends the program at once (not after the engine's
    // minute, which the attachment it tried may still wait), with nothing shown.
    void silentServerWaitClosedEndsTheProgram_data()
    {
        QTest::addColumn<QString>("keys");
        QTest::newRow("Escape") << "Escape";
        QTest::newRow("Alt+F4") << "alt+F4";
    }

    void silentServerWaitClosedEndsTheProgram()
    {
        QFETCH(QString, keys);
        const QString books = makeBooks();
        QVERIFY(!books.isEmpty());
        const pid_t server = serverProcess();
        if (server == 0)
            QSKIP("the tests' server process (its server.pid) is not found");
        TTestDisplay x(true);
        if (!x.Problem().isEmpty())
            QSKIP(qPrintable(x.Problem()));
        TProgramFolder folder(books);
        QProcess program;
        QString id;
        QElapsedTimer sinceKey;
        {
            TSilentServer silent(server);
            folder.start(program, {QStringLiteral("QT_QPA_PLATFORM=xcb"),
                                   QStringLiteral("DISPLAY=") + x.Display()});
            // the wait window comes after three seconds of waiting
            eventually(
                [&] {
                    id = x.WindowId(QStringLiteral("^Tallivo$"));
                    return !id.isEmpty() || program.state() == QProcess::NotRunning;
                },
                30);
            QVERIFY2(!id.isEmpty(), "no wait window");
            QVERIFY(x.XdoTool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), id}));
            sinceKey.start();
            QVERIFY(x.XdoTool({QStringLiteral("key"), keys}));
            const bool endedAtOnce = ended(program, 15000);
            endProgram(program);
            QVERIFY2(endedAtOnce, "the program did not end when its wait window was closed");
        }
        const qint64 msecs = sinceKey.elapsed();
        qInfo("the program ended %lld ms after its wait window was closed", msecs);
        QVERIFY2(msecs < 5000, qPrintable(QString::number(msecs)));
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(folder.shown(), QString());
        const QString log = folder.dayLog();
        QVERIFY2(log.contains("The user ended the wait for the database engine after"),
                 qPrintable(log));
        QVERIFY(!folder.running());
    }

    // The tests' server is reached from this machine alone: it listens on 127.0.0.1
    // and on no other address.
    void theServerListensOnLoopbackOnly()
    {
        QStringList listening;
        for (const TTcpSocket &socket : tcpSockets()) {
            if (socket.state == QLatin1String("0A") && portOf(socket.local) == m_port.toInt())
                listening << socket.local;
        }
        QVERIFY2(!listening.isEmpty(), "nothing listens on the server's port");
        for (const QString &address : listening)
            QVERIFY2(address.startsWith(QLatin1String("0100007F:")), qPrintable(address));
    }

    // TallivoInitDb makes books on the server only when the server says they are
    // not there: books that are there, or a login the server refuses, are left as
    // they are, with the engine's reason.
    void setupToolMakesServerBooksOnlyWhenAbsent_data()
    {
        QTest::addColumn<bool>("present");
        QTest::addColumn<bool>("rightPassword");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("says");
        const QString refused = QStringLiteral("Your user name and password are not defined");
        QTest::newRow("absent") << false << true << 0 << "Created the database ";
        QTest::newRow("present") << true << true << 0 << "The database already exists: ";
        QTest::newRow("present, wrong password") << true << false << 1 << refused;
        QTest::newRow("absent, wrong password") << false << false << 1 << refused;
    }

    void setupToolMakesServerBooksOnlyWhenAbsent()
    {
        QFETCH(bool, present);
        QFETCH(bool, rightPassword);
        QFETCH(int, exitCode);
        QFETCH(QString, says);
        QVERIFY2(QFile::exists(setupTool()), "TallivoInitDb is not built");
        const QString books = present ? makeBooks() : makeFolder();
        QVERIFY(!books.isEmpty());
        const QString onDisk = books.section(QLatin1Char(':'), 1) + QStringLiteral("tlvdb.gdb");
        const QFileInfo before(onDisk);
        TProgramFolder folder(books);
        if (!rightPassword)
            TIniFile(folder.folder() + QStringLiteral("Tallivo.ini"))
                .WriteString("db", "password", "not-the-password");

        QProcess tool;
        folder.startSetupTool(tool);
        const bool endedItself = ended(tool, 120000);
        endProgram(tool);
        QVERIFY2(endedItself, "TallivoInitDb did not end");
        const QString said = QString::fromLocal8Bit(tool.readAll());
        QVERIFY2(said.contains(says), qPrintable(said));
        QVERIFY2(!said.contains(QLatin1String("Cannot create")), qPrintable(said));
        QCOMPARE(tool.exitCode(), exitCode);
        QCOMPARE(QFile::exists(onDisk), present || rightPassword);
        if (present) {
            const QFileInfo after(onDisk);
            QCOMPARE(after.size(), before.size());
            QCOMPARE(after.lastModified(), before.lastModified());
        }
    }

    // TallivoInitDb stopped by Ctrl+C at a moment of its work (the server held still
    // meanwhile, so that the moment is exact, as when it is lost) leaves books the
    // next run never takes for whole: a run that ends 0 leaves whole books, and
    // whole books are there at the end.
    void setupToolStoppedHalfWayIsNeverTakenForWhole_data()
    {
        QTest::addColumn<int>("tables"); // stopped once the books hold this many
        QTest::newRow("the engine's file") << 0;
        QTest::newRow("3 tables") << 3;
        QTest::newRow("8 tables") << 8;
        QTest::newRow("13 tables") << 13;
    }

    void setupToolStoppedHalfWayIsNeverTakenForWhole()
    {
        QFETCH(int, tables);
        QVERIFY2(QFile::exists(setupTool()), "TallivoInitDb is not built");
        const pid_t server = serverProcess();
        if (server == 0)
            QSKIP("the tests' server process (its server.pid) is not found");
        const QString books = makeFolder();
        QVERIFY(!books.isEmpty());
        const QString file = books + QStringLiteral("tlvdb.gdb");
        TProgramFolder folder(books);
        QProcess tool;
        folder.startSetupTool(tool);
        QVERIFY(tool.waitForStarted());
        // the tables the books hold, as the server lists them to an attachment of
        // the test's own, a transaction per look
        const QString watch = QStringLiteral("tst-watch");
        int seen = -1;
        bool stopped = false;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), watch);
            TDatabaseSetup::ConfigureConnection(db, file, TTestServer::FromEnvironment().user,
                                                TTestServer::FromEnvironment().password);
            QElapsedTimer waited;
            waited.start();
            while (tool.state() != QProcess::NotRunning && waited.elapsed() < 60000 &&
                   seen < tables) {
                if (!db.isOpen() && !db.open()) {
                    QThread::msleep(2);
                    continue;
                }
                db.transaction();
                {
                    QSqlQuery q(db);
                    if (q.exec(QStringLiteral("select count(*) from RDB$RELATIONS where "
                                              "coalesce(RDB$SYSTEM_FLAG, 0) = 0")) &&
                        q.next())
                        seen = q.value(0).toInt();
                }
                db.commit();
            }
            if (seen >= tables && tool.state() == QProcess::Running) {
                TSilentServer still(server);
                ::kill(pid_t(tool.processId()), SIGINT);
                stopped = ended(tool, 15000);
            }
            db.close();
        }
        QSqlDatabase::removeDatabase(watch);
        const QString first = QString::fromLocal8Bit(tool.readAll());
        endProgram(tool);
        QVERIFY2(
            seen >= tables,
            qPrintable(QStringLiteral("%1 tables seen; the tool said: %2").arg(seen).arg(first)));
        QVERIFY2(stopped, qPrintable("TallivoInitDb did not end on Ctrl+C: " + first));
        // ended by the signal, or (past the last table) finished just before it
        if (tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0)
            QVERIFY2(wholeRevision(file) == 1,
                     qPrintable("ended 0 on books that are not whole: " + first));
        else
            QCOMPARE(tool.exitStatus(), QProcess::CrashExit);
        qInfo("stopped with %d tables; the books are %s", seen,
              wholeRevision(file) < 0 ? "not whole" : "whole");

        // run again until it ends 0 (the server may hold the stopped run's
        // attachment a moment longer): never 0 on books that are not whole
        QString said;
        bool endedWell = false;
        for (int run = 0; run < 5 && !endedWell; ++run) {
            QProcess again;
            folder.startSetupTool(again);
            const bool endedItself = ended(again, 120000);
            endProgram(again);
            QVERIFY2(endedItself, "TallivoInitDb did not end");
            const QString out = QString::fromLocal8Bit(again.readAll());
            said += out;
            endedWell = again.exitStatus() == QProcess::NormalExit && again.exitCode() == 0;
            if (endedWell)
                QVERIFY2(wholeRevision(file) == 1,
                         qPrintable("ended 0 on books that are not whole: " + out));
            else
                QTest::qWait(1000);
        }
        qInfo("%s", qPrintable(said.trimmed()));
        QVERIFY2(endedWell, qPrintable(said));
        QCOMPARE(wholeRevision(file), 1);
    }

    // A server that takes the connection and does not answer ends TallivoInitDb
    // within the start's time-out, with the start's message naming the server, and
    // nothing is made.
    void setupToolOnASilentServerEndsNamingIt()
    {
        QVERIFY2(QFile::exists(setupTool()), "TallivoInitDb is not built");
        const QString books = makeBooks();
        QVERIFY(!books.isEmpty());
        const pid_t server = serverProcess();
        if (server == 0)
            QSKIP("the tests' server process (its server.pid) is not found");
        TProgramFolder folder(books);
        QProcess tool;
        QElapsedTimer took;
        {
            TSilentServer silent(server);
            took.start();
            folder.startSetupTool(tool);
            const bool endedItself =
                ended(tool, (TDatabaseSetup::ServerConnectTimeout + 60) * 1000);
            endProgram(tool);
            QVERIFY2(endedItself, "TallivoInitDb on a silent server did not end");
        }
        const qint64 seconds = took.elapsed() / 1000;
        qInfo("TallivoInitDb on a silent server ended after %lld s", seconds);
        QVERIFY2(seconds <= TDatabaseSetup::ServerConnectTimeout + 15,
                 qPrintable(QString::number(seconds)));
        const QString said = QString::fromLocal8Bit(tool.readAll());
        QVERIFY2(said.contains(Tdm::ServerSilentText(m_server)), qPrintable(said));
        QVERIFY2(!said.contains(QLatin1String("Cannot create")), qPrintable(said));
        QCOMPARE(tool.exitCode(), 1);
    }

    // Ctrl+C and SIGTERM end TallivoInitDb at once, even while it waits on a server.
    void setupToolEndsAtOnceOnASignal_data()
    {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGINT") << int(SIGINT);
    }

    void setupToolEndsAtOnceOnASignal()
    {
        QFETCH(int, signal);
        QVERIFY2(QFile::exists(setupTool()), "TallivoInitDb is not built");
        const QString books = makeBooks();
        QVERIFY(!books.isEmpty());
        const pid_t server = serverProcess();
        if (server == 0)
            QSKIP("the tests' server process (its server.pid) is not found");
        TProgramFolder folder(books);
        QProcess tool;
        TSilentServer silent(server);
        folder.startSetupTool(tool);
        // it waits once it holds a connection to the server
        const bool waits = eventually(
            [&] {
                return tool.state() == QProcess::NotRunning ||
                       connectedTo(tool.processId(), m_port.toInt());
            },
            30);
        QVERIFY2(waits && tool.state() == QProcess::Running,
                 qPrintable(QString::fromLocal8Bit(tool.readAll())));
        ::kill(pid_t(tool.processId()), signal);
        // well within the minute the engine would wait
        const bool endedAtOnce = ended(tool, 15000);
        endProgram(tool);
        QVERIFY2(endedAtOnce, "TallivoInitDb did not end on the signal");
        QCOMPARE(tool.exitStatus(), QProcess::CrashExit); // ended by the signal
    }
};

QTEST_MAIN(TestServerBooks)
#include "tst_serverbooks.moc"
