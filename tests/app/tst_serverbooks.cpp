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

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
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
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        e.insert("TALLIVO_DATA_DIR", folder());
        e.insert("TEMP", folder() + QStringLiteral("temp"));
        e.insert("QT_QPA_PLATFORM", "offscreen");
        e.insert("TALLIVO_TEST_SHOWN", folder() + QStringLiteral("shown.txt"));
        for (const QString &pair : more)
            e.insert(pair.section(QLatin1Char('='), 0, 0), pair.section(QLatin1Char('='), 1));
        process.setProcessEnvironment(e);
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(program(), {});
    }

private:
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

// The server's process: the engine started with "-p PORT"; 0 when not found.
pid_t serverProcess(const QString &port)
{
    const QStringList pids = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (const QString &pid : pids) {
        bool number = false;
        const int id = pid.toInt(&number);
        if (!number)
            continue;
        QFile f(QStringLiteral("/proc/%1/cmdline").arg(pid));
        if (!f.open(QIODevice::ReadOnly))
            continue;
        const QList<QByteArray> args = f.readAll().split('\0');
        if (args.isEmpty() || !args.first().endsWith("firebird"))
            continue;
        for (qsizetype i = 1; i + 1 < args.size(); ++i) {
            if (args.at(i) == "-p" && args.at(i + 1) == port.toUtf8())
                return pid_t(id);
        }
    }
    return 0;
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
} // namespace

class TestServerBooks : public QObject
{
    Q_OBJECT
private:
    QString m_server, m_port;

    // Fresh books on the server; their path as the settings give it ("host/port:/folder/").
    QString makeBooks()
    {
        const QString folder = TTestServer::FromEnvironment().folder + QStringLiteral("/single-") +
                               QUuid::createUuid().toString(QUuid::Id128) + QLatin1Char('/');
        if (!QDir().mkpath(folder))
            return QString();
        QFile::setPermissions(
            folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                        QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                        QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther);
        const QString path = m_server + QLatin1Char(':') + folder;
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
    // again; at most one goes on, and the others say Tallivo is running.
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
        QVERIFY2(running <= 1,
                 qPrintable(QStringLiteral("%1 programs run on the same books").arg(running)));
        QVERIFY2(seen.count(Tdm::AlreadyRunningText()) >= Starts - 1, qPrintable(seen));
    }

    void silentServerEndsTheStartNamingIt()
    {
        const QString books = makeBooks();
        QVERIFY(!books.isEmpty());
        const pid_t server = serverProcess(m_port);
        if (server == 0)
            QSKIP("the tests' server process (firebird -p PORT) is not found");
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
};

QTEST_MAIN(TestServerBooks)
#include "tst_serverbooks.moc"
