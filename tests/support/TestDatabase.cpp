/*
 * Gives a test a world of its own: a temporary data folder, a database copied from a template or
 * made on the spot, and the data module started on it when asked. The TTestServer handed to the
 * world decides whether the books are opened embedded or through a server, and the helpers for
 * paths and log-ins follow it. The constructor sets the environment before any database call and
 * the destructor puts the variables back. A step that fails while the books are made or opened
 * ends the test program with qFatal().
 */
#include "TestDatabase.h"

#include "AppPaths.h"
#include "DatabaseSetup.h"
#include "DbError.h"
#include "EngineExit.h"
#include "IniFile.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlQuery>
#include <QTest>

namespace {
// The engine's lock files go to a folder of this test program's own, so that no
// other engine process on the machine (a stuck one included) shares or blocks them.
// Set once, before the first database call, and kept for the program's life. The
// test program ends the engine before it ends, as the program does.
void usePrivateFirebirdLock()
{
    static QTemporaryDir folder(QDir::tempPath() + QStringLiteral("/tlv-test-lock-XXXXXX"));
    // The initialiser of a static runs on the first call only, so later worlds find the lock
    // folder already set. It uses folder, which therefore has to be declared before it.
    static const bool set = [] {
        if (!folder.isValid())
            qFatal("cannot make a lock folder for the engine: %s",
                   qPrintable(folder.errorString()));
        qputenv("FIREBIRD_LOCK", QFile::encodeName(folder.path()));
        TlvEngine::DetachAtEnd();
        return true;
    }();
    Q_UNUSED(set);
}

// A folder of the test server's, made here on this machine's disk.
std::unique_ptr<QTemporaryDir> serverFolder(const TTestServer &server)
{
    auto dir = std::make_unique<QTemporaryDir>(server.folder + QStringLiteral("/tlv-XXXXXX"));
    if (!dir->isValid())
        qFatal("cannot make a folder for the books in %s: %s", qPrintable(server.folder),
               qPrintable(dir->errorString()));
    return dir;
}

// The form in which Firebird takes a database on a server: localhost/3051 and /tmp/a.gdb give
// localhost/3051:/tmp/a.gdb.
QString serverName(const TTestServer &server, const QString &path)
{
    return server.server + QLatin1Char(':') + path;
}

// User and password both follow IsSet(), so the two come from the same source: the server's own
// log-in, or sysdba with the default password for embedded books.
QString userOf(const TTestServer &server)
{
    return server.IsSet() ? server.user : QStringLiteral("sysdba");
}

QString passwordOf(const TTestServer &server)
{
    return server.IsSet() ? server.password : TDatabaseSetup::DefaultDatabasePassword();
}

// The file every world's books start as, made once per test program: embedded,
// or by the test server in a folder of its own (and then copied on the disk, as
// an embedded template is).
QString templateDatabase()
{
    usePrivateFirebirdLock();
    const TTestServer &server = TTestServer::FromEnvironment();
    static std::unique_ptr<QTemporaryDir> dir =
        server.IsSet() ? serverFolder(server) : std::make_unique<QTemporaryDir>();
    static QString path;
    // path is filled only after the database was made, so a path that is not empty means a
    // finished template. It is the plain path on the disk even with a server, because
    // createDatabase() copies the file; only CreateBaselineDatabase() gets the server form.
    if (path.isEmpty()) {
        const QString p = dir->path() + QStringLiteral("/template.gdb");
        const TResult created = TDatabaseSetup::CreateBaselineDatabase(
            server.IsSet() ? serverName(server, p) : p, userOf(server), passwordOf(server));
        if (!created.IsDone())
            qFatal("cannot create the template database: %s", qPrintable(created.Reason()));
        path = p;
    }
    return path;
}
} // namespace

// The environment is read on the first call and kept, so a variable changed afterwards is not
// seen.
const TTestServer &TTestServer::FromEnvironment()
{
    static const TTestServer server{qEnvironmentVariable("TALLIVO_TEST_FB_SERVER"),
                                    qEnvironmentVariable("TALLIVO_TEST_FB_USER"),
                                    qEnvironmentVariable("TALLIVO_TEST_FB_PASSWORD"),
                                    qEnvironmentVariable("TALLIVO_TEST_FB_DIR")};
    return server;
}

namespace {
// With TALLIVO_SOURCE_DIR unset this is /tools/fb-test-server.sh; Start() checks that the script
// exists before it runs it.
QString serverScript()
{
    return qEnvironmentVariable("TALLIVO_SOURCE_DIR") + QStringLiteral("/tools/fb-test-server.sh");
}
} // namespace

TTestServerProcess::TTestServerProcess() = default;

TTestServerProcess::~TTestServerProcess()
{
    Stop();
}

// Tries one port after another until the script starts a server: from 3051 that is up to 3071, 21
// ports. Only exit code 3 moves on to the next port; another failure ends the search with what the
// script wrote to standard error.
bool TTestServerProcess::Start(QString *why)
{
    const QString script = serverScript();
    if (!QFile::exists(script) || !QFile::exists(QStringLiteral("/usr/sbin/firebird"))) {
        *why = QStringLiteral("no Firebird server to start (package firebird3.0-server, ") +
               script + QLatin1Char(')');
        return false;
    }
    const int first = qEnvironmentVariableIsSet("TALLIVO_TEST_FB_PORT")
                          ? qEnvironmentVariableIntValue("TALLIVO_TEST_FB_PORT")
                          : 3051;
    for (int port = first; port <= first + 20; ++port) {
        QProcess p;
        p.start(QStringLiteral("sh"),
                {script, QStringLiteral("start"), QString::number(port), m_dir.path()});
        if (!p.waitForFinished(60000)) {
            p.kill();
            p.waitForFinished();
            *why = QStringLiteral("the Firebird server does not start");
            return false;
        }
        if (p.exitCode() == 3)
            continue; // the port is another's
        if (p.exitCode() != 0) {
            *why = QString::fromLocal8Bit(p.readAllStandardError());
            return false;
        }
        // Stop() and ProcessId() do nothing without this flag, so it is set as soon as the script
        // has succeeded.
        m_running = true;
        for (const QString &line : QString::fromLocal8Bit(p.readAllStandardOutput()).split('\n')) {
            // The script's lines are read as a word, a space and NAME=value. Everything after the
            // first space is the setting, and everything after its first equals sign the value, so
            // a password may contain further equals signs. A line without a space leaves an empty
            // name and matches nothing.
            const QString setting = line.section(QLatin1Char(' '), 1);
            const QString name = setting.section(QLatin1Char('='), 0, 0);
            const QString value = setting.section(QLatin1Char('='), 1);
            if (name == QLatin1String("TALLIVO_TEST_FB_SERVER"))
                m_server.server = value;
            else if (name == QLatin1String("TALLIVO_TEST_FB_USER"))
                m_server.user = value;
            else if (name == QLatin1String("TALLIVO_TEST_FB_PASSWORD"))
                m_server.password = value;
            else if (name == QLatin1String("TALLIVO_TEST_FB_DIR"))
                m_server.folder = value;
        }
        return true;
    }
    *why = QStringLiteral("no free port for a Firebird server from %1").arg(first);
    return false;
}

void TTestServerProcess::Stop()
{
    if (!m_running)
        return;
    // Cleared first, so that the destructor's call after an explicit Stop() does nothing.
    m_running = false;
    QProcess p;
    p.start(QStringLiteral("sh"), {serverScript(), QStringLiteral("stop"), m_dir.path()});
    p.waitForFinished(60000);
}

// Gives 0 when no server was started, when the pid file cannot be opened and when its text is not
// a number.
qint64 TTestServerProcess::ProcessId() const
{
    QFile pid(m_dir.path() + QStringLiteral("/server.pid"));
    if (!m_running || !pid.open(QIODevice::ReadOnly))
        return 0;
    return QString::fromLatin1(pid.readAll()).trimmed().toLongLong();
}

TTestWorld::TTestWorld() : TTestWorld(TTestServer::FromEnvironment()) {}

TTestWorld::TTestWorld(const TTestServer &server) : m_server(server)
{
    m_oldData = qgetenv("TALLIVO_DATA_DIR");
    m_oldTemp = qgetenv("TEMP");
    // Both folders lie inside m_dir, so worlds do not share data, settings or temporary files, and
    // they go away with the world.
    qputenv("TALLIVO_DATA_DIR", QFile::encodeName(m_dir.path() + QStringLiteral("/data")));
    qputenv("TEMP", QFile::encodeName(m_dir.path() + QStringLiteral("/temp")));
    usePrivateFirebirdLock();
    TlvPaths::PrepareTimeZone();
    SetUserInteraction(&ui);
    if (onServer()) {
        // booksFolder() uses m_serverDir, so this folder has to exist before the settings below
        // are written. They tell the data module where the books are and how to log in, and must
        // be there before startDataModule().
        m_serverDir = serverFolder(m_server);
        TlvPaths::MakeFolders(dataFolder()); // as the program makes it: the owner's only
        TIniFile ini(iniFile());
        ini.WriteString(QStringLiteral("db"), QStringLiteral("path"), booksFolder());
        ini.WriteString(QStringLiteral("db"), QStringLiteral("username"), m_server.user);
        ini.WriteString(QStringLiteral("db"), QStringLiteral("password"), m_server.password);
    }
}

TTestWorld::~TTestWorld()
{
    // The data module goes first, while the user interaction and the environment it was started
    // with are still in place.
    stopDataModule();
    SetUserInteraction(nullptr);
    qputenv("TALLIVO_DATA_DIR", m_oldData);
    qputenv("TEMP", m_oldTemp);
}

QString TTestWorld::dataFolder() const
{
    return m_dir.path() + QStringLiteral("/data/");
}

QString TTestWorld::booksFolder() const
{
    // The result ends in a slash in both cases, so that a file name can be put straight after it.
    return onServer() ? serverName(m_server, m_serverDir->path() + QLatin1Char('/')) : dataFolder();
}

// The books under a path this process can test and copy to; the name with the server in front is
// not a file name on the disk.
QString TTestWorld::databaseFileOnDisk() const
{
    return onServer() ? m_serverDir->path() + QStringLiteral("/tlvdb.gdb") : databaseFile();
}

void TTestWorld::createDatabase()
{
    QDir().mkpath(dataFolder());
    const QString file = databaseFileOnDisk();
    // An existing database is kept. A test can therefore change the books with execOnFile() and
    // then call startDataModule(), which comes through here again.
    if (QFile::exists(file))
        return;
    // The template is made under the server named in the environment, so a world on a different
    // server does not get a copy of it.
    if (onServer() && m_server.server != TTestServer::FromEnvironment().server) {
        // a server of the test's own: made there, as the setup tool does
        const TResult created = TDatabaseSetup::CreateBaselineDatabase(
            databaseFile(), m_server.user, m_server.password);
        if (!created.IsDone())
            qFatal("cannot create the database: %s", qPrintable(created.Reason()));
        return;
    }
    if (!QFile::copy(templateDatabase(), file))
        qFatal("cannot copy the template database");
    QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

Tdm &TTestWorld::startDataModule()
{
    createDatabase();
    m_dm = std::make_unique<Tdm>();
    // g_dm is set before the start-up runs and does not own the module; m_dm does.
    g_dm = m_dm.get();
    // The texts shown to the user during start-up are kept in ui and printed here, as they tell
    // why it failed.
    if (m_dm->DataModuleCreate() != Tdm::TStartResult::Ok)
        qFatal("data module start-up failed: %s", qPrintable(ui.texts().join(QLatin1Char('|'))));
    return *m_dm;
}

void TTestWorld::stopDataModule()
{
    m_dm.reset();
}

// Needs a started data module, as the other helpers that work through m_dm do. The new committee
// also becomes the last one used, which addName() and addTransaction() take when their row names
// no committee.
void TTestWorld::addCommittee(const QString &filerId, int committeeType, const QString &name)
{
    exec(QStringLiteral("insert into ORGS (FILERID, COMMITTEETYPEID, NAME, ADDRESS1, CITY, STATE, "
                        "ZIP, CHNAME, TRNAME, MODIFIED_DATE, MODIFIED_USER) values (?, ?, ?, "
                        "'1 Main St', 'Capital City', 'KV', '40001', 'Chair Person', "
                        "'Treasurer Person', CURRENT_TIMESTAMP, 'USER')"),
         {filerId, committeeType, name});
    m_dm->OptData().SetLastOrg(filerId);
}

void TTestWorld::openCommittee(const QString &filerId, int committeeType)
{
    addCommittee(filerId, committeeType);
    // Opened after the insert, so that the new row is among those read; Locate() then makes it the
    // current one.
    m_dm->cdsOrg()->Open();
    if (!m_dm->cdsOrg()->Locate(QStringLiteral("FILERID"), filerId))
        qFatal("the committee just added is not in cdsOrg");
}

QVariant TTestWorld::scalar(const QString &sql, const QVariantList &values)
{
    return TestScalar(m_dm->tlvdb(), sql, values);
}

void TTestWorld::exec(const QString &sql, const QVariantList &values)
{
    TestExec(m_dm->tlvdb(), sql, values);
}

void TTestWorld::addName(TTestName name)
{
    // name is the function's own copy, so filling in the committee leaves the caller's row as it
    // was.
    if (name.filerId.isEmpty())
        name.filerId = m_dm->OptData().GetLastOrg();
    AddTestName(m_dm->tlvdb(), name);
}

void TTestWorld::addTransaction(TTestTransaction row)
{
    if (row.filerId.isEmpty())
        row.filerId = m_dm->OptData().GetLastOrg();
    AddTestTransaction(m_dm->tlvdb(), row);
}

namespace {
// Opens a connection apart from the data module's, hands it to f and removes it again. The
// connection name is fixed, so f must not call execOnFile() or scalarOnFile() itself.
template <typename F> void withFileConnection(const QString &path, const TTestServer &server, F f)
{
    const QString name = QStringLiteral("test-file-connection");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), name);
        TDatabaseSetup::ConfigureConnection(db, path, userOf(server), passwordOf(server));
        if (!db.open())
            qFatal("cannot open %s: %s", qPrintable(path), qPrintable(DbErrorText(db.lastError())));
        f(db);
        db.close();
    }
    // Outside the block on purpose: Qt wants every QSqlDatabase object of a connection gone before
    // it is removed, and warns that it is still in use otherwise.
    QSqlDatabase::removeDatabase(name);
}
} // namespace

void TTestWorld::execOnFile(const QStringList &statements)
{
    createDatabase();
    withFileConnection(databaseFile(), m_server, [&](QSqlDatabase &db) {
        // definitions each in their own transaction, as the engine wants
        for (const QString &sql : statements) {
            db.transaction();
            {
                // The query ends with this inner block, before the commit, so that no open
                // statement still holds on to the transaction.
                QSqlQuery q(db);
                if (!q.exec(sql))
                    qFatal("%s: %s", qPrintable(sql), qPrintable(DbErrorText(q.lastError())));
            }
            db.commit();
        }
    });
}

// Gives the first column of the first row, or an invalid QVariant when there is no row. Unlike
// execOnFile() it does not create the database, which must already be there.
QVariant TTestWorld::scalarOnFile(const QString &sql)
{
    QVariant out;
    withFileConnection(databaseFile(), m_server, [&](QSqlDatabase &db) {
        QSqlQuery q(db);
        if (!q.exec(sql))
            qFatal("%s: %s", qPrintable(sql), qPrintable(DbErrorText(q.lastError())));
        if (q.next())
            out = q.value(0);
    });
    return out;
}

QString TTestWorld::logText() const
{
    const QDir logs(dataFolder() + QStringLiteral("log"));
    QString text;
    // The files are joined in the order of their names. One that cannot be opened is passed over,
    // and a log folder that does not exist gives empty text.
    for (const QString &f : logs.entryList(QDir::Files)) {
        QFile file(logs.filePath(f));
        if (file.open(QIODevice::ReadOnly))
            text += QString::fromLocal8Bit(file.readAll());
    }
    return text;
}
