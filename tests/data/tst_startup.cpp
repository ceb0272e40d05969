// The data module's start-up: folders, settings seeding, the database open, the
// revision upgrade and the office-code refresh.
#include "BenchData.h"
#include "DataModule.h"
#include "DatabaseSetup.h"
#include "DateUtil.h"
#include "DbError.h"
#include "IniFile.h"
#include "RunningLock.h"
#include "TestDatabase.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <csignal>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {
QString readAll(const QString &file)
{
    QFile f(file);
    f.open(QIODevice::ReadOnly);
    return QString::fromLocal8Bit(f.readAll());
}

QString todaysLog(const TTestWorld &w)
{
    return readAll(w.dataFolder() + "log/tlv" + QDate::currentDate().toString("yyyyMMdd") + ".LOG");
}

QList<QVariantList> rows(Tdm &dm, const QString &sql)
{
    QSqlQuery q(dm.tlvdb());
    if (!q.exec(sql))
        qFatal("%s", qPrintable(DbErrorText(q.lastError())));
    QList<QVariantList> out;
    while (q.next()) {
        QVariantList r;
        for (int i = 0; i < q.record().count(); ++i)
            r << q.value(i);
        out << r;
    }
    return out;
}

QDateTime exeTime()
{
    QDateTime t = QFileInfo(QCoreApplication::applicationFilePath()).lastModified();
    t.setTime(QTime(t.time().hour(), t.time().minute(), t.time().second()));
    return t;
}

// What a start told its wait window: each wait and its end, and the words of each.
// With endAfter set, the user ends each wait that long after it began.
struct TWaitsTold : IEngineWaitNotice
{
    QList<bool> waits;
    QStringList words;
    int endAfter = -1;
    void EngineWaiting(bool waiting, const QString &said,
                       const std::function<void()> &endWait) override
    {
        waits << waiting;
        words << said;
        if (waiting && endAfter >= 0)
            QTimer::singleShot(endAfter, [endWait] { endWait(); });
    }
};

// Another program on books on a server, as the engine lists it: an attachment of
// isql-fb with the program's mark and a change of its own under way. Empty
// process when isql-fb is not installed.
bool startMarkedAttachment(const TTestWorld &w, QProcess &isql)
{
    const QString tool = QStandardPaths::findExecutable("isql-fb");
    if (tool.isEmpty())
        return false;
    isql.start(tool, {"-q", "-user", TTestServer::FromEnvironment().user, "-password",
                      TTestServer::FromEnvironment().password, w.databaseFile()});
    if (!isql.waitForStarted())
        return false;
    isql.write("select rdb$set_context('USER_SESSION', 'TALLIVO_PROGRAM', '1') "
               "from rdb$database;\n"
               "update GLOBALCONTROL set DATABASEREVISION = DATABASEREVISION;\n"
               "select 'marked' from rdb$database;\n");
    QByteArray out;
    while (!out.contains("marked") && isql.waitForReadyRead(30000))
        out += isql.readAll();
    return out.contains("marked");
}

// Another process's engine holding the world's embedded file, as a running program's
// does (isql-fb attached); skips when isql-fb is not installed.
void holdTheFile(const TTestWorld &w, QProcess &isql)
{
    const QString tool = QStandardPaths::findExecutable("isql-fb");
    if (tool.isEmpty())
        QSKIP("isql-fb is not installed: no other process can hold the file");
    isql.start(tool, {"-q", "-user", "SYSDBA", "-password",
                      TDatabaseSetup::DefaultDatabasePassword(), w.databaseFile()});
    QVERIFY(isql.waitForStarted());
    isql.write("select 'attached' from rdb$database;\n");
    QByteArray out;
    while (!out.contains("attached") && isql.waitForReadyRead(30000))
        out += isql.readAll();
    QVERIFY2(out.contains("attached"), out.constData());
}

QString setupTool()
{
    return qEnvironmentVariable("TALLIVO_TEST_BINARY_DIR") + "/TallivoInitDb";
}

// What TallivoInitDb said (output and errors together) and how it ended, run on the
// world's settings.
struct TToolRun
{
    int exitCode = -1;
    QString said;
};

TToolRun runSetupTool()
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(setupTool(), {});
    if (!p.waitForFinished(120000))
        p.kill();
    p.waitForFinished();
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            QString::fromLocal8Bit(p.readAll())};
}

// Books as a set-up stopped half-way leaves them: the engine's empty database and
// the first `definitions` definitions of the baseline, each committed.
void makeBooksInPart(TTestWorld &w, int definitions)
{
    const TTestServer &server = TTestServer::FromEnvironment();
    QDir().mkpath(w.dataFolder());
    const TResult made = TDatabaseSetup::CreateDatabaseFile(
        w.databaseFile(), server.IsSet() ? server.user : QStringLiteral("sysdba"),
        server.IsSet() ? server.password : TDatabaseSetup::DefaultDatabasePassword());
    QVERIFY2(made.IsDone(), qPrintable(made.Reason()));
    static const QRegularExpression definition("^(CREATE|ALTER)\\b",
                                               QRegularExpression::CaseInsensitiveOption);
    QStringList statements;
    for (const QString &stmt : TDatabaseSetup::SplitScript(TDatabaseSetup::BaselineScript()))
        if (definition.match(stmt).hasMatch() && statements.size() < definitions)
            statements << stmt;
    if (!statements.isEmpty())
        w.execOnFile(statements);
}

// Books in one of the states a set-up or a user may leave them in.
void prepareBooks(TTestWorld &w, const QString &state)
{
    if (state == "whole") {
        w.createDatabase();
    } else if (state == "engine's file only") {
        makeBooksInPart(w, 0);
    } else if (state == "some tables") {
        makeBooksInPart(w, 12);
    } else if (state == "every definition, no rows") {
        makeBooksInPart(w, 1000);
    } else if (state == "no GLOBALCONTROL") {
        w.execOnFile({"drop table GLOBALCONTROL"});
    } else if (state == "GLOBALCONTROL without its row") {
        w.execOnFile({"delete from GLOBALCONTROL"});
    } else if (state == "a table of its own, no revision") {
        makeBooksInPart(w, 12);
        w.execOnFile({"create table OWN_NOTES (NOTE varchar(20))"});
    } else {
        QFAIL(qPrintable("no such state: " + state));
    }
}
} // namespace

class TestStartup : public QObject
{
    Q_OBJECT
private slots:
    void firstStartBringsANewDatabaseToRevision15()
    {
        TTestWorld w;
        // (books on a server need the settings file, and so the folder, at once)
        QVERIFY(w.onServer() || !QDir(w.dataFolder()).exists());
        w.createDatabase();
        Tdm &dm = w.startDataModule();
        QCOMPARE(dm.DatabaseRevision(), 1);
        QCOMPARE(w.scalar("select DATABASEREVISION from GLOBALCONTROL").toInt(), 15);
        QCOMPARE(dm.DatabaseFile(), w.databaseFile());
        QVERIFY(dm.GetTempFolder().endsWith(QLatin1String("/tlv/")));
        QVERIFY(QDir(dm.GetTempFolder()).exists());

        // the calendar after revision 15
        QCOMPARE(
            rows(dm, "select cycle, count(*), sum(case when specialreport = 'Y' then 1 else 0 end) "
                     "from periods group by cycle order by cycle"),
            (QList<QVariantList>{{2010, 6, 0}, {2012, 8, 2}, {2014, 8, 2}, {2016, 1, 0}}));
        QCOMPARE(w.scalar("select begindate from periods where cycle = 2014 and periodid = 1")
                     .toDateTime()
                     .date(),
                 QDate(2013, 11, 26));
        QCOMPARE(w.scalar("select enddate from periods where cycle = 2012 and periodid = 3")
                     .toDateTime()
                     .date(),
                 QDate(2012, 8, 16));
        // limits: 2012 as revised in 2011, 2014 as revised in August 2013
        QCOMPARE(rows(dm, "select contributiontype, locallimit, statewidelimit, leglimit, "
                          "cceclegLimit, ccecstatewidelimit from limits where cycle = 2014 "
                          "order by contributiontype"),
                 (QList<QVariantList>{{1, 2500.0, 2000.0, 2000.0, 0.0, 0.0},
                                      {2, 2500.0, 2000.0, 2000.0, 0.0, 0.0},
                                      {3, 5000.0, 4560.0, 4000.0, 0.0, 0.0},
                                      {5, 11390.0, 91040.0, 9112.0, 0.0, 0.0}}));
        QCOMPARE(w.scalar("select count(*) from limits where cycle = 2012").toInt(), 6);
        QCOMPARE(
            w.scalar("select description from limits where cycle = 2012 and contributiontype = 7")
                .toString(),
            QStringLiteral("Total contributed by an individual to candidates and committees "
                           "who give to c"));
        QCOMPARE(
            w.scalar("select description from limits where cycle = 2012 and contributiontype = 1")
                .toString(),
            QStringLiteral("Individual's contribution to a candidate"));
        // city offices
        QCOMPARE(rows(dm, "select officeid, officename, officeterm from offcode "
                          "where officeid >= 5000 order by officeid"),
                 (QList<QVariantList>{{6701, "Mayor", 4}, {6702, "City Council Member", 4}}));

        // the settings file is seeded for the updater
        TIniFile ini(w.iniFile());
        QCOMPARE(ini.ReadString("UPDATER", "UpdateURL", ""), TOptData::UpdateIniURL());
        QVERIFY(TOptData::UpdateIniURL().startsWith(QLatin1String("https://")));
        QCOMPARE(ini.ReadDateTime("UPDATER", "LastSFUpdate", QDateTime()), exeTime());
        QCOMPARE(QFile::permissions(w.iniFile()) &
                     (QFileDevice::ReadOther | QFileDevice::ReadGroup),
                 QFileDevice::Permissions());

        // the day's log
        const QStringList log = todaysLog(w).split("\r\n", Qt::SkipEmptyParts);
        QCOMPARE(log.value(0), QStringLiteral(">>First Entry.<<"));
        QVERIFY(log.value(1).endsWith(" AppPath=" + w.dataFolder()));
        QVERIFY(log.value(2).endsWith(" IniFile=" + w.iniFile()));
        QVERIFY(log.value(3).contains(" Saving Update Date from exetime: "));
    }

    void upgradeFromRevision0()
    {
        TTestWorld w;
        w.execOnFile({"update GLOBALCONTROL set DATABASEREVISION = 0"});
        Tdm &dm = w.startDataModule();
        QCOMPARE(dm.DatabaseRevision(), 0);
        QCOMPARE(w.scalar("select DATABASEREVISION from GLOBALCONTROL").toInt(), 15);
        QCOMPARE(w.scalar("select count(*) from periods").toInt(), 23);
    }

    void upgradeFromRevision12RunsOnlyTheLaterSteps()
    {
        TTestWorld w;
        w.startDataModule();
        w.stopDataModule();
        // revision 12 with marks that only the earlier steps would overwrite
        w.execOnFile(
            {"update GLOBALCONTROL set DATABASEREVISION = 12",
             "update periods set periodname = 'KEPT' where cycle = 2014 and periodid = 2",
             "update periods set begindate = '11/27/2012' where cycle = 2014 and periodid = 1",
             "delete from limits where cycle = 2014",
             "update limits set locallimit = 1 where cycle = 2012"});
        Tdm &dm = w.startDataModule();
        QCOMPARE(dm.DatabaseRevision(), 12);
        QCOMPARE(w.scalar("select DATABASEREVISION from GLOBALCONTROL").toInt(), 15);
        QCOMPARE(w.scalar("select periodname from periods where cycle = 2014 and periodid = 2")
                     .toString(),
                 QStringLiteral("KEPT"));
        QCOMPARE(w.scalar("select begindate from periods where cycle = 2014 and periodid = 1")
                     .toDateTime()
                     .date(),
                 QDate(2013, 11, 26));
        QCOMPARE(w.scalar("select count(*) from limits where cycle = 2014").toInt(), 4);
        QCOMPARE(w.scalar("select max(locallimit) from limits where cycle = 2012").toDouble(), 1.0);
    }

    void atRevision15NothingRuns()
    {
        TTestWorld w;
        w.startDataModule();
        w.stopDataModule();
        w.execOnFile({"update limits set locallimit = 1 where cycle = 2014"});
        w.startDataModule();
        QCOMPARE(w.scalar("select max(locallimit) from limits where cycle = 2014").toDouble(), 1.0);
    }

    // Revision 15 gives every individual and committee without a contributor class
    // the class a restore gives it; classes already set and other types stay.
    void upgradeFromRevision14FillsContributorClasses()
    {
        TTestWorld w;
        w.startDataModule();
        const struct
        {
            int type;
            QVariant user4;
            QVariant after;
        } names[] = {{1, QVariant(), "IND"},      {1, "FAM", "FAM"},          {1, "", ""},
                     {2, QVariant(), "PAC"},      {2, "SPAC", "SPAC"},        {2, "PARTY", "PARTY"},
                     {4, QVariant(), QVariant()}, {5, QVariant(), QVariant()}};
        int id = 0;
        for (const auto &n : names)
            w.addName({.filerId = QStringLiteral("123-4567"),
                       .nameId = ++id,
                       .type = n.type,
                       .name = QStringLiteral("NAME %1").arg(id),
                       .user4 = n.user4});
        w.stopDataModule();
        w.execOnFile({"update GLOBALCONTROL set DATABASEREVISION = 14"});
        w.startDataModule();
        QCOMPARE(w.scalar("select DATABASEREVISION from GLOBALCONTROL").toInt(), 15);
        id = 0;
        for (const auto &n : names) {
            const QVariant got =
                w.scalar(QStringLiteral("select USER4 from NAMELIST where NAMEID = ?"), {++id});
            QCOMPARE(got.isNull(), n.after.isNull());
            QCOMPARE(got.toString(), n.after.toString());
        }
    }

    void revision5WithTheColumnAlreadyThere()
    {
        TTestWorld w;
        w.startDataModule();
        w.stopDataModule();
        w.execOnFile({"update GLOBALCONTROL set DATABASEREVISION = 5"});
        w.startDataModule();
        QCOMPARE(w.scalar("select DATABASEREVISION from GLOBALCONTROL").toInt(), 15);
        QCOMPARE(w.scalar("select count(*) from periods where specialreport = 'Y'").toInt(), 4);
    }

    void failingStepRollsBackAndStopsTheStartUp()
    {
        TTestWorld w;
        w.startDataModule();
        w.stopDataModule();
        w.execOnFile({"update GLOBALCONTROL set DATABASEREVISION = 9",
                      "delete from offcode where officeid = 6701",
                      "create exception no_limits 'limits are locked'",
                      "create trigger limits_lock for limits before insert as begin "
                      "if (new.reviseddate = '01/28/2013') then exception no_limits; end"});
        w.createDatabase();
        Tdm dm;
        bool thrown = false;
        try {
            dm.DataModuleCreate();
        } catch (const TDbError &e) {
            thrown = true;
            QVERIFY(e.message().contains("limits are locked"));
        }
        QVERIFY(thrown);
        QVERIFY(dm.Connected()); // the program goes on with the module as far as it got
        QVERIFY(todaysLog(w).contains("Exception during update database. "));
        QSqlQuery q(dm.tlvdb());
        q.exec("select DATABASEREVISION from GLOBALCONTROL");
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toInt(), 10);
        // 2014 keeps the limits of step 10; step 11's delete was rolled back
        q.exec("select count(*), max(locallimit) from limits where cycle = 2014");
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toInt(), 6);
        QCOMPARE(q.value(1).toDouble(), 10880.0);
        // the office-code refresh did not run at this start
        q.exec("select count(*) from offcode where officeid = 6701");
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toInt(), 0);
    }

    void officeRefreshNeverCommitsItsDeleteAlone()
    {
        TTestWorld w;
        w.startDataModule();
        w.stopDataModule();
        w.execOnFile({"insert into offcode (officeid, officename, officeterm, countyid) "
                      "values (5555, 'Old City Office', 2, 11)",
                      "create exception no_offices 'offices are locked'",
                      "create trigger offcode_lock for offcode before insert as begin "
                      "if (new.officeid = 6702) then exception no_offices; end"});
        Tdm &dm = w.startDataModule(); // quiet: no message, no failure
        Q_UNUSED(dm);
        QVERIFY(w.ui.shown.isEmpty());
        QCOMPARE(w.scalar("select count(*) from offcode where officeid = 5555").toInt(), 1);
        QCOMPARE(w.scalar("select count(*) from offcode where officeid >= 5000").toInt(), 3);
    }

    void missingDatabaseEndsTheStartUp()
    {
        TTestWorld w;
        TIniFile(w.iniFile()).WriteString("db", "password", "S3cretValue");
        Tdm dm;
        QCOMPARE(dm.DataModuleCreate(), Tdm::TStartResult::Fatal);
        QCOMPARE(w.ui.shown.size(), 1);
        const QString text = w.ui.lastText();
        QVERIFY2(text.startsWith("Error opening database " + w.databaseFile() + "\n"),
                 qPrintable(text));
        QVERIFY(text.size() > QString("Error opening database " + w.databaseFile() + "\n").size());
        QVERIFY(!dm.Connected());
        QVERIFY(
            !QFile::exists(w.databaseFileOnDisk())); // never created behind the installer's back
        const QString log = todaysLog(w);
        QVERIFY(!log.contains("Exception during update database"));
        QVERIFY(!log.contains("S3cretValue"));
        QVERIFY(!text.contains("S3cretValue"));
    }

    void databasePathRules_data()
    {
        QTest::addColumn<QString>("setting");
        QTest::addColumn<bool>("exists");
        QTest::addColumn<QString>("expected");
        QTest::newRow("no key") << "" << false << "<data>tlvdb.gdb";
        QTest::newRow("folder without slash") << "/srv/books" << true << "/srv/books/tlvdb.gdb";
        QTest::newRow("folder with slash") << "/srv/books/" << true << "/srv/books/tlvdb.gdb";
        QTest::newRow("empty key") << "" << true << "tlvdb.gdb";
        QTest::newRow("server") << "office:/srv/books" << true << "office:/srv/books/tlvdb.gdb";
    }
    void databasePathRules()
    {
        QFETCH(QString, setting);
        QFETCH(bool, exists);
        QFETCH(QString, expected);
        TTestWorld w;
        expected.replace("<data>", w.dataFolder());
        QCOMPARE(Tdm::DatabaseFileName(setting, exists), expected);
    }

    void serverNameRule_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("server");
        QTest::newRow("server and path") << "office:/srv/books/tlvdb.gdb" << true;
        QTest::newRow("server and bare name") << "office:tlvdb.gdb" << true;
        QTest::newRow("address and path") << "127.0.0.1:/srv/books/tlvdb.gdb" << true;
        QTest::newRow("server, port and path") << "office/3050:/srv/books/tlvdb.gdb" << true;
        QTest::newRow("address, port and path") << "127.0.0.1/3050:/srv/books/tlvdb.gdb" << true;
        QTest::newRow("service name for a port") << "office/gds_db:/srv/books/tlvdb.gdb" << true;
        QTest::newRow("IPv6 address") << "[::1]:/srv/books/tlvdb.gdb" << true;
        QTest::newRow("IPv6 address and port") << "[::1]/3050:/srv/books/tlvdb.gdb" << true;
        QTest::newRow("inet URL") << "inet://office:3050//srv/books/tlvdb.gdb" << true;
        QTest::newRow("inet URL, no port") << "inet://office//srv/books/tlvdb.gdb" << true;
        QTest::newRow("inet6 URL") << "inet6://[::1]:3050//srv/books/tlvdb.gdb" << true;
        // the engine reads it as the server "." and says it cannot reach it
        QTest::newRow("relative path with a colon") << "./a:b/tlvdb.gdb" << true;
        QTest::newRow("drive letter") << "C:\\Tallivo\\tlvdb.gdb" << true;
        QTest::newRow("local path") << "/srv/books/tlvdb.gdb" << false;
        QTest::newRow("local path with a colon") << "/srv/books:2014/tlvdb.gdb" << false;
        QTest::newRow("relative path") << "books/tlvdb.gdb" << false;
        QTest::newRow("bare name") << "tlvdb.gdb" << false;
    }
    void serverNameRule()
    {
        QFETCH(QString, name);
        QFETCH(bool, server);
        QCOMPARE(TDatabaseSetup::IsServerDatabaseName(name), server);
    }

    // A local folder whose name holds a ":" is a local path: its file is looked for
    // there, and the engine (which would take the name for a server's) is not asked.
    void localPathWithAColon_data()
    {
        QTest::addColumn<bool>("fileThere");
        QTest::addColumn<QString>("reason");
        QTest::newRow("missing file") << false << "The database file does not exist.";
        QTest::newRow("file there")
            << true
            << "The database engine cannot open a file whose path contains \":\". Move the "
               "database to a folder without \":\" and change the path in the settings.";
    }
    void localPathWithAColon()
    {
        QFETCH(bool, fileThere);
        QFETCH(QString, reason);
        TTestWorld w;
        const QString folder = w.dataFolder() + "books:2014";
        QVERIFY(QDir().mkpath(folder));
        if (fileThere) {
            w.createDatabase();
            QVERIFY(QFile::rename(w.databaseFileOnDisk(), folder + "/tlvdb.gdb"));
        }
        TIniFile(w.iniFile()).WriteString("db", "path", folder);
        Tdm dm;
        QCOMPARE(dm.DataModuleCreate(), Tdm::TStartResult::Fatal);
        QCOMPARE(w.ui.texts(),
                 QStringList{"Error opening database " + folder + "/tlvdb.gdb\n" + reason});
    }

    // The engine's lock folder is checked as the temporary folder is.
    void engineLockFolder_data()
    {
        QTest::addColumn<QString>("state");
        QTest::addColumn<bool>("refused");
        QTest::newRow("missing: made private") << "missing" << false;
        QTest::newRow("own but open to others: closed") << "open" << false;
        QTest::newRow("another user's: refused") << "foreign" << true;
    }
    void engineLockFolder()
    {
        QFETCH(QString, state);
        QFETCH(bool, refused);
        TTestWorld w;
        w.createDatabase();
        const QString folder = w.dataFolder() + "enginelock";
        if (state != QLatin1String("missing"))
            QVERIFY(QDir().mkpath(folder));
        if (state == QLatin1String("open"))
            QVERIFY(::chmod(QFile::encodeName(folder).constData(), 0777) == 0);
        if (state == QLatin1String("foreign") &&
            ::chown(QFile::encodeName(folder).constData(), ::getuid() + 4242, ::getgid()) != 0)
            QSKIP("giving a folder to another user needs root");
        // the engine keeps the folder it started with; only the check reads this one
        const QByteArray before = qgetenv("FIREBIRD_LOCK");
        qputenv("FIREBIRD_LOCK", QFile::encodeName(folder));
        Tdm dm;
        const Tdm::TStartResult result = dm.DataModuleCreate();
        qputenv("FIREBIRD_LOCK", before);
        if (refused) {
            QCOMPARE(result, Tdm::TStartResult::Fatal);
            QCOMPARE(w.ui.texts(),
                     QStringList{"The folder " + folder + " belongs to another user."});
            QVERIFY(!dm.Connected());
            return;
        }
        QCOMPARE(result, Tdm::TStartResult::Ok);
        struct stat st;
        QCOMPARE(::stat(QFile::encodeName(folder).constData(), &st), 0);
        QCOMPARE(int(st.st_mode & 0777), 0700);
    }

    // A second start on the same database names the cause in plain words: another
    // program of ours holds the data folder, or another engine holds the file.
    void secondStartSaysTallivoIsRunning_data()
    {
        QTest::addColumn<QString>("holder");
        QTest::newRow("running mark held") << "mark";
        QTest::newRow("file held by another engine") << "engine";
    }
    void secondStartSaysTallivoIsRunning()
    {
        QFETCH(QString, holder);
        TTestWorld w;
        w.createDatabase();
        TRunningLock mark;
        QProcess isql;
        if (holder == QLatin1String("mark")) {
            QVERIFY(mark.Acquire(TRunningLock::LockFileName(w.dataFolder())));
        } else {
            TLV_LOCAL_BOOKS_ONLY();
            holdTheFile(w, isql);
            if (QTest::currentTestFailed() || isql.state() == QProcess::NotRunning)
                return;
        }
        Tdm dm;
        QCOMPARE(dm.DataModuleCreate(), Tdm::TStartResult::Fatal);
        QCOMPARE(w.ui.texts(), QStringList{"Error opening database " + w.databaseFile() +
                                           "\nTallivo is already running with this database."});
        if (isql.state() != QProcess::NotRunning) {
            isql.closeWriteChannel();
            QVERIFY(isql.waitForFinished(30000));
        }
    }

    // A refused start lets go of the books before it says so: its message may wait
    // long for an answer, and a later start must not find its attachment meanwhile.
    void refusedStartLetsGoOfTheBooksBeforeItTells()
    {
        TTestWorld w;
        if (!w.onServer())
            QSKIP("the program's mark is on books on a server");
        w.startDataModule(); // the program that runs
        const auto othersAttached = [&w] {
            return w
                .scalar("select count(*) from MON$ATTACHMENTS where MON$SYSTEM_FLAG = 0 and "
                        "MON$ATTACHMENT_ID <> CURRENT_CONNECTION")
                .toInt();
        };
        int attachedAtMessage = -1;
        Tdm::TStartResult later = Tdm::TStartResult::Fatal;
        w.ui.onMessage = [&](const TScriptedInteraction::Shown &) {
            if (attachedAtMessage >= 0)
                return;
            attachedAtMessage = othersAttached();
            // the first program ends while the message waits: a start goes on
            w.stopDataModule();
            Tdm third;
            later = third.DataModuleCreate();
        };
        Tdm second;
        QCOMPARE(second.DataModuleCreate(), Tdm::TStartResult::Fatal);
        QCOMPARE(w.ui.texts().value(0), "Error opening database " + w.databaseFile() +
                                            "\nTallivo is already running with this database.");
        QCOMPARE(attachedAtMessage, 0);
        QCOMPARE(later, Tdm::TStartResult::Ok);
        QCOMPARE(w.ui.texts().size(), 1);
    }

    // A start on books on a server that finds another program's mark looks again
    // for a while: a program that was killed a moment ago is listed until the
    // server has undone its work and goes; one that runs keeps the books.
    // While it looks, its wait window says so, and goes when the look ends; the user
    // who ends that wait ends the start at once, with nothing shown.
    void startFindingAnotherProgram_data()
    {
        QTest::addColumn<bool>("killed");
        QTest::addColumn<bool>("userEnds");
        QTest::newRow("killed while the start looks") << true << false;
        QTest::newRow("still running") << false << false;
        QTest::newRow("the user ends the wait") << false << true;
    }
    void startFindingAnotherProgram()
    {
        QFETCH(bool, killed);
        QFETCH(bool, userEnds);
        TTestWorld w;
        if (!w.onServer())
            QSKIP("the program's mark is on books on a server");
        w.createDatabase();
        QProcess other;
        if (!startMarkedAttachment(w, other))
            QSKIP("isql-fb is not installed or does not reach the server");
        // killed two seconds into the start, well after its first look
        const pid_t pid = pid_t(other.processId());
        std::thread killer;
        if (killed)
            killer = std::thread([pid] {
                std::this_thread::sleep_for(std::chrono::seconds(2));
                ::kill(pid, SIGKILL);
            });
        TWaitsTold told;
        if (userEnds)
            told.endAfter = 1000;
        Tdm dm;
        dm.SetEngineWaitWindow(&told);
        QElapsedTimer took;
        took.start();
        const Tdm::TStartResult result = dm.DataModuleCreate();
        const qint64 seconds = took.elapsed() / 1000;
        if (killer.joinable())
            killer.join();
        other.kill();
        other.waitForFinished(30000);
        const QString log = todaysLog(w);
        QVERIFY2(log.contains("Another Tallivo has the books open on the server"), qPrintable(log));
        QCOMPARE(told.waits, (QList<bool>{true, false}));
        QCOMPARE(told.words.first(), Tdm::OtherProgramWaitText());
        QCOMPARE(told.words.first(),
                 QStringLiteral("Another Tallivo has these books open. Tallivo looks again for up "
                                "to 10 seconds and starts if they are let go."));
        if (userEnds) {
            QCOMPARE(result, Tdm::TStartResult::Fatal);
            QVERIFY2(seconds < Tdm::OtherProgramWait / 2, qPrintable(QString::number(seconds)));
            QVERIFY(w.ui.shown.isEmpty());
            QVERIFY(!dm.Connected());
            QVERIFY2(log.contains("The user ended the wait for the other Tallivo after"),
                     qPrintable(log));
        } else if (killed) {
            QCOMPARE(result, Tdm::TStartResult::Ok);
            QVERIFY(w.ui.shown.isEmpty());
            QVERIFY2(log.contains("No other Tallivo has the books open after"), qPrintable(log));
        } else {
            QCOMPARE(result, Tdm::TStartResult::Fatal);
            QCOMPARE(w.ui.texts(), QStringList{"Error opening database " + w.databaseFile() +
                                               "\nTallivo is already running with this database."});
        }
    }

    // A start the database engine keeps waiting says so through the wait hook and
    // the log, then goes on to the real open; here another process holds the file.
    void startKeptWaitingByTheEngineSaysSo()
    {
        TLV_LOCAL_BOOKS_ONLY();
        TTestWorld w;
        w.createDatabase();
        QProcess isql;
        holdTheFile(w, isql);
        if (QTest::currentTestFailed() || isql.state() == QProcess::NotRunning)
            return;

        TWaitsTold told;
        Tdm dm;
        dm.SetEngineWaitWindow(&told);
        dm.SetEngineWaitNotice(0); // no waiting for the notice: the hook is what is checked
        QCOMPARE(dm.DataModuleCreate(), Tdm::TStartResult::Fatal);
        QCOMPARE(told.waits, (QList<bool>{true, false}));
        const QString log = todaysLog(w);
        QVERIFY2(log.contains("Waiting for the database engine to open " + w.databaseFile()),
                 qPrintable(log));
        QVERIFY2(log.contains("The database engine answered after "), qPrintable(log));
        QCOMPARE(w.ui.texts(), QStringList{"Error opening database " + w.databaseFile() +
                                           "\nTallivo is already running with this database."});
        isql.closeWriteChannel();
        QVERIFY(isql.waitForFinished(30000));
    }

    // The wait window is told the server a start waits for, to name it; a start on
    // a file of this machine names none.
    void engineWaitNamesTheServer()
    {
        TTestWorld w;
        w.createDatabase();
        TWaitsTold told;
        Tdm dm;
        dm.SetEngineWaitWindow(&told);
        dm.SetEngineWaitNotice(0); // said at once, however quickly the engine answers
        QCOMPARE(dm.DataModuleCreate(), Tdm::TStartResult::Ok);
        QCOMPARE(told.waits, (QList<bool>{true, false}));
        const QString server = w.onServer() ? TTestServer::FromEnvironment().server : QString();
        QCOMPARE(told.words,
                 (QStringList{Tdm::EngineWaitText(server), Tdm::EngineWaitText(server)}));
    }

    void databaseInAnotherFolder()
    {
        TTestWorld w;
        w.createDatabase();
        const QString other = w.dataFolder() + "books";
        QDir().mkpath(other);
        QVERIFY(QFile::rename(w.databaseFileOnDisk(), other + "/tlvdb.gdb"));
        TIniFile(w.iniFile()).WriteString("db", "path", other);
        Tdm dm;
        QCOMPARE(dm.DataModuleCreate(), Tdm::TStartResult::Ok);
        QCOMPARE(dm.DatabaseFile(), other + "/tlvdb.gdb");
    }

    void lastSFUpdateRules_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("rewritten");
        QTest::newRow("older than the program") << "01/01/2000 10:00:00" << true;
        QTest::newRow("later than the program") << "01/01/2099 10:00:00" << false;
        QTest::newRow("unreadable counts as now") << "garbage" << false;
        QTest::newRow("same second") << "<exe>" << false;
    }
    void lastSFUpdateRules()
    {
        QFETCH(QString, stored);
        QFETCH(bool, rewritten);
        TTestWorld w;
        if (stored == "<exe>")
            stored = exeTime().toString("MM/dd/yyyy HH:mm:ss");
        TIniFile(w.iniFile()).WriteString("UPDATER", "LastSFUpdate", stored);
        w.startDataModule();
        const QString now = TIniFile(w.iniFile()).ReadString("UPDATER", "LastSFUpdate", "");
        QCOMPARE(now != stored, rewritten);
        if (rewritten)
            QCOMPARE(TlvDate::parseDateTime(now), exeTime());
        QCOMPARE(todaysLog(w).contains("Saving Update Date from exetime: "), rewritten);
        QVERIFY(todaysLog(w).contains("Read LastSFUpdate from INIFile: "));
    }

    void existingUpdateUrlIsKept()
    {
        TTestWorld w;
        TIniFile(w.iniFile()).WriteString("updater", "updateurl", "https://mirror.example/u.ini");
        w.startDataModule();
        QCOMPARE(TIniFile(w.iniFile()).ReadString("UPDATER", "UpdateURL", ""),
                 QStringLiteral("https://mirror.example/u.ini"));
    }

    // The indexes of the program's queries reach a database made before them at
    // its next start, in place of the ones they replace; the revision stays 15.
    void startAddsMissingIndexes()
    {
        TTestWorld w;
        w.startDataModule();
        w.stopDataModule();
        w.execOnFile({"drop index IX_TRANSACT_CREDIT_DATE", "drop index IX_NAMELIST_NAME",
                      "create index IX_TRANSACT_CREDIT on TRANSACT (FILERID, CREDITACCOUNTID)",
                      "create index IX_NAMELIST_TYPE on NAMELIST (FILERID, NAMETYPEID)"});
        const auto indexes = [&w] {
            QStringList names;
            for (const char *name : {"IX_TRANSACT_CREDIT_DATE", "IX_NAMELIST_NAME",
                                     "IX_TRANSACT_CREDIT", "IX_NAMELIST_TYPE"})
                if (w.scalar(QStringLiteral("select count(*) from RDB$INDICES "
                                            "where RDB$INDEX_NAME = ?"),
                             {QString::fromLatin1(name)})
                        .toInt() == 1)
                    names << QString::fromLatin1(name);
            return names;
        };
        w.startDataModule();
        const QStringList expected{"IX_TRANSACT_CREDIT_DATE", "IX_NAMELIST_NAME"};
        QCOMPARE(indexes(), expected);
        QCOMPARE(w.scalar("select DATABASEREVISION from GLOBALCONTROL").toInt(), 15);
        QVERIFY(!todaysLog(w).contains("Exception during index check."));
        // the index columns, in order
        QCOMPARE(
            w.scalar("select list(trim(RDB$FIELD_NAME), ',') from (select RDB$FIELD_NAME "
                     "from RDB$INDEX_SEGMENTS where RDB$INDEX_NAME = 'IX_TRANSACT_CREDIT_DATE' "
                     "order by RDB$FIELD_POSITION)")
                .toString(),
            QStringLiteral("FILERID,CREDITACCOUNTID,TRANSDATE"));
        // and a start with everything in place changes nothing
        w.stopDataModule();
        w.startDataModule();
        QCOMPARE(indexes(), expected);
    }

    // The engine's index statistics are computed again at a start when the books
    // grew much since they were (tables are made empty and filled later), and at a
    // start that brings a filled database to the current revision; a small growth
    // leaves them as they are.
    void indexStatisticsAtStart_data()
    {
        QTest::addColumn<int>("transactions");
        QTest::addColumn<bool>("olderRevision");
        QTest::addColumn<bool>("computed");
        QTest::newRow("books grew much") << 3000 << false << true;
        QTest::newRow("books grew a little") << 500 << false << false;
        QTest::newRow("revision upgrade of filled books") << 500 << true << true;
    }

    void indexStatisticsAtStart()
    {
        QFETCH(int, transactions);
        QFETCH(bool, olderRevision);
        QFETCH(bool, computed);
        TTestWorld w;
        Tdm &dm = w.startDataModule();
        w.addCommittee("123-4567");
        GenerateBooks(dm, "123-4567", transactions / 5, transactions);
        const auto selectivity = [&w](const char *index) {
            return w
                .scalar("select RDB$STATISTICS from RDB$INDICES where RDB$INDEX_NAME = ?",
                        {QString::fromLatin1(index)})
                .toDouble();
        };
        QCOMPARE(selectivity("IX_TRANSACT_DATE"), 0.0); // made empty, filled later
        w.stopDataModule();
        if (olderRevision)
            w.execOnFile({"update GLOBALCONTROL set DATABASEREVISION = 13"});
        w.startDataModule();
        for (const char *index : {"PK_TRANSACT", "IX_TRANSACT_DATE", "IX_TRANSACT_ACCOUNTS",
                                  "IX_TRANSACT_MASTER", "PK_NAMELIST", "IX_NAMELIST_NAME"})
            QVERIFY2((selectivity(index) > 0) == computed, index);
        if (computed) // one entry a row
            QCOMPARE(qRound(1.0 / selectivity("PK_TRANSACT")), transactions);
        QVERIFY(!todaysLog(w).contains("Exception during index statistics."));
    }

    void dataChangedSinceStart()
    {
        TTestWorld w;
        Tdm &dm = w.startDataModule();
        w.addCommittee("123-4567");
        QVERIFY(!dm.DataChangedSinceStart()); // a committee row is not books data
        dm.ExecSQL(
            "insert into NAMELIST (FILERID, NAMEID, NAMETS, NAMETYPEID, NAME, ADDRESS1, CITY, "
            "STATE, ZIP, MODIFIED_DATE, MODIFIED_USER) values ('999-9999', 1, CURRENT_TIMESTAMP, "
            "1, 'Other', 'a', 'b', 'KV', '1', CURRENT_TIMESTAMP, 'USER')");
        QVERIFY(!dm.DataChangedSinceStart()); // another committee's change
        dm.ExecSQL("insert into TRANSACT (FILERID, TRANSID, AMOUNT, MODIFIED_DATE, MODIFIED_USER) "
                   "values ('123-4567', 1, 5, '01/01/2001', 'USER')");
        QVERIFY(!dm.DataChangedSinceStart()); // stamped before the start
        dm.SetSessionStart(QDateTime(QDate(1960, 1, 1), QTime(0, 0)));
        QVERIFY(dm.DataChangedSinceStart()); // after a delete or restore
        dm.SetSessionStart(QDateTime::currentDateTime().addSecs(-5));
        dm.ExecSQL(
            "insert into NAMELIST (FILERID, NAMEID, NAMETS, NAMETYPEID, NAME, ADDRESS1, CITY, "
            "STATE, ZIP, MODIFIED_DATE, MODIFIED_USER) values ('123-4567', 1, CURRENT_TIMESTAMP, "
            "1, 'O''Brien', 'a', 'b', 'KV', '1', CURRENT_TIMESTAMP, 'USER')");
        QVERIFY(dm.DataChangedSinceStart());
    }

    void nextIdsPerCommittee()
    {
        TTestWorld w;
        Tdm &dm = w.startDataModule();
        w.addCommittee("123-4567");
        QCOMPARE(dm.GetNextID(Tdm::TIdKind::TransId), 1);
        dm.ExecSQL("insert into TRANSACT (FILERID, TRANSID, AMOUNT) values ('123-4567', 41, 5)");
        dm.ExecSQL("insert into TRANSACT (FILERID, TRANSID, AMOUNT) values ('999-9999', 500, 5)");
        QCOMPARE(dm.GetNextID("TRANSACT", "TRANSID"), 42);
        QCOMPARE(dm.GetNextID("NameList", "NameID"), 1);
        // a filer id with a quote is only ever a value
        dm.OptData().SetLastOrg("12'3");
        QCOMPARE(dm.GetNextID(Tdm::TIdKind::TransId), 1);
    }

    // A local folder that the settings name and that is not there yet is made, as
    // the data folder is, the owner's only.
    void setupToolMakesTheFolderTheSettingsName()
    {
        TTestWorld w;
        const QString tool = qEnvironmentVariable("TALLIVO_TEST_BINARY_DIR") + "/TallivoInitDb";
        if (!QFile::exists(tool))
            QSKIP("TallivoInitDb not built");
        const QString folder = w.dataFolder() + "books/2014";
        QDir().mkpath(w.dataFolder());
        TIniFile(w.iniFile()).WriteString("db", "path", folder);
        QProcess p;
        p.start(tool, {});
        QVERIFY(p.waitForFinished(60000));
        QVERIFY2(p.exitCode() == 0, p.readAllStandardError().constData());
        QVERIFY(QFile::exists(folder + "/tlvdb.gdb"));
        QCOMPARE(QFile::permissions(folder) &
                     ~(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                       QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser),
                 QFileDevice::Permissions());
    }

    // A name the engine reads as a server's that it cannot reach gets the engine's
    // reason, not "The database file does not exist." of a local file.
    void nameTheEngineRefusesGetsItsReason()
    {
        TTestWorld w;
        QDir().mkpath(w.dataFolder());
        TIniFile(w.iniFile()).WriteString("db", "path", "./books:2014");
        Tdm dm;
        QCOMPARE(dm.DataModuleCreate(), Tdm::TStartResult::Fatal);
        const QString text = w.ui.lastText();
        QVERIFY2(text.startsWith("Error opening database ./books:2014/tlvdb.gdb\n"),
                 qPrintable(text));
        QVERIFY2(text.contains("Unable to complete network request to host \".\""),
                 qPrintable(text));
    }

    // The setup tool reads the settings too: a file holding the database password
    // that others may read is made the owner's alone, and the tool says so once.
    void setupToolMakesThePasswordSettingsPrivate()
    {
        TTestWorld w;
        const QString tool = qEnvironmentVariable("TALLIVO_TEST_BINARY_DIR") + "/TallivoInitDb";
        if (!QFile::exists(tool))
            QSKIP("TallivoInitDb not built");
        QDir().mkpath(w.dataFolder());
        TIniFile ini(w.iniFile());
        if (!ini.ValueExists("db", "password"))
            ini.WriteString("db", "password", TDatabaseSetup::DefaultDatabasePassword());
        const auto readable = QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                              QFileDevice::ReadGroup | QFileDevice::ReadOther;
        QVERIFY(QFile::setPermissions(w.iniFile(), readable));
        const QString said = "The settings file " + w.iniFile() +
                             " holds the database password and other users could read it: it is "
                             "now readable by its owner only.";
        for (int run = 0; run < 2; ++run) {
            QProcess p;
            p.start(tool, {});
            QVERIFY(p.waitForFinished(60000));
            QVERIFY2(p.exitCode() == 0, p.readAllStandardError().constData());
            QCOMPARE(QString::fromLocal8Bit(p.readAllStandardOutput()).count(said),
                     run == 0 ? 1 : 0);
            QCOMPARE(QFile::permissions(w.iniFile()),
                     QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser |
                         QFileDevice::WriteUser);
        }
    }

    // TallivoInitDb on books that answer: whole books are left as they are (0);
    // books a set-up stopped half-way left (no revision, nothing but what it writes)
    // are made again (0); other books without a revision are said and left (1).
    void setupToolOnBooksItFinds_data()
    {
        QTest::addColumn<QString>("state");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QStringList>("says");
        const QString unfinished = "was left unfinished (it holds %1 of the 13 tables of the "
                                   "set-up, no rows and no table GLOBALCONTROL): it is made again.";
        const QString created = "Created the database ";
        QTest::newRow("whole") << "whole" << 0 << QStringList{"The database already exists: "};
        QTest::newRow("engine's file only")
            << "engine's file only" << 0 << QStringList{unfinished.arg(0), created};
        QTest::newRow("some tables") << "some tables" << 0 << QStringList{created};
        QTest::newRow("every definition, no rows")
            << "every definition, no rows" << 0
            << QStringList{"it holds 13 of the 13 tables of the set-up, no rows and no row in "
                           "GLOBALCONTROL): it is made again.",
                           created};
        QTest::newRow("GLOBALCONTROL without its row")
            << "GLOBALCONTROL without its row" << 1
            << QStringList{"is not whole (it holds no row in GLOBALCONTROL, rows in ACCOUNTS, "
                           "ACCTTYPE, COMTYPE, COUNTIES, LIMITS, NAMETYPE, OFFCODE, STATES): it "
                           "is left as it is."};
        QTest::newRow("a table of its own, no revision")
            << "a table of its own, no revision" << 1
            << QStringList{"is not whole (it holds no table GLOBALCONTROL, and what the set-up "
                           "does not make: TABLE OWN_NOTES): it is left as it is."};
    }

    void setupToolOnBooksItFinds()
    {
        QFETCH(QString, state);
        QFETCH(int, exitCode);
        QFETCH(QStringList, says);
        if (!QFile::exists(setupTool()))
            QSKIP("TallivoInitDb not built");
        TTestWorld w;
        prepareBooks(w, state);
        const TToolRun run = runSetupTool();
        for (const QString &words : says)
            QVERIFY2(run.said.contains(words), qPrintable(run.said));
        QCOMPARE(run.exitCode, exitCode);
        if (exitCode == 0) {
            // whole books: the revision and the reference rows
            QCOMPARE(w.scalarOnFile("select DATABASEREVISION from GLOBALCONTROL").toInt(), 1);
            QCOMPARE(w.scalarOnFile("select count(*) from COMTYPE").toInt(), 14);
            QVERIFY(!run.said.contains("Cannot"));
        } else {
            // left as they were
            QCOMPARE(w.scalarOnFile("select count(*) from RDB$RELATIONS where RDB$RELATION_NAME "
                                    "= 'GLOBALCONTROL'")
                         .toInt(),
                     state == "GLOBALCONTROL without its row" ? 1 : 0);
            QVERIFY(QFile::exists(w.databaseFileOnDisk()));
        }
    }

    // A start on books whose revision it cannot read ends, naming the books, as a
    // start on a missing database does; the engine's words are in the log.
    void startOnBooksWithoutRevisionEnds_data()
    {
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("reason");
        QTest::newRow("no GLOBALCONTROL") << "no GLOBALCONTROL"
                                          << "Table unknown";
        QTest::newRow("GLOBALCONTROL without its row") << "GLOBALCONTROL without its row"
                                                       << "GLOBALCONTROL holds no row.";
        QTest::newRow("made in part") << "some tables"
                                      << "Table unknown";
    }

    void startOnBooksWithoutRevisionEnds()
    {
        QFETCH(QString, state);
        QFETCH(QString, reason);
        TTestWorld w;
        prepareBooks(w, state);
        Tdm dm;
        Tdm::TStartResult started = Tdm::TStartResult::Ok;
        try {
            started = dm.DataModuleCreate();
        } catch (const std::exception &e) {
            QFAIL(qPrintable(QString("the start threw: ") + e.what()));
        }
        QCOMPARE(started, Tdm::TStartResult::Fatal);
        QVERIFY(!dm.Connected());
        QCOMPARE(w.ui.shown.size(), 1);
        const QString text = w.ui.lastText();
        QVERIFY2(text.startsWith("Error opening database " + w.databaseFile() + "\n" +
                                 Tdm::UnreadableRevisionText()),
                 qPrintable(text));
        QVERIFY2(text.contains(reason), qPrintable(text));
        const QString log = todaysLog(w);
        QVERIFY2(log.contains("Error opening database " + w.databaseFile()), qPrintable(log));
        QVERIFY2(log.contains(reason), qPrintable(log));
        // nothing was written to the books
        QCOMPARE(w.scalarOnFile("select count(*) from RDB$RELATIONS where RDB$RELATION_NAME "
                                "= 'GLOBALCONTROL'")
                     .toInt(),
                 state == "GLOBALCONTROL without its row" ? 1 : 0);
    }

    // TallivoInitDb beside a program running on its books (the running mark held, the
    // file held by its engine) leaves them to it, as whole books: the program's start
    // then says Tallivo is running.
    void setupToolBesideARunningProgram()
    {
        TLV_LOCAL_BOOKS_ONLY();
        if (!QFile::exists(setupTool()))
            QSKIP("TallivoInitDb not built");
        TTestWorld w;
        w.createDatabase();
        TRunningLock mark;
        QVERIFY(mark.Acquire(TRunningLock::LockFileName(w.dataFolder())));
        QProcess isql;
        holdTheFile(w, isql);
        if (QTest::currentTestFailed() || isql.state() == QProcess::NotRunning)
            return;
        const TToolRun run = runSetupTool();
        isql.closeWriteChannel();
        QVERIFY(isql.waitForFinished(30000));
        QVERIFY2(run.said.contains("The database already exists: " + w.databaseFile()),
                 qPrintable(run.said));
        QCOMPARE(run.exitCode, 0);
    }

    // A local file another process makes while TallivoInitDb waits to create its
    // own (here: the engine held at its start by its lock folder) is never removed
    // when the tool is stopped: the create fails on it, and the tool made nothing.
    void setupToolStoppedRemovesOnlyWhatItMade()
    {
        TLV_LOCAL_BOOKS_ONLY();
        if (!QFile::exists(setupTool()))
            QSKIP("TallivoInitDb not built");
        TTestWorld w;
        QDir().mkpath(w.dataFolder());
        QTemporaryDir lockFolder;
        QVERIFY(QFile::setPermissions(lockFolder.path(), QFileDevice::ReadOwner |
                                                             QFileDevice::WriteOwner |
                                                             QFileDevice::ExeOwner));
        // the engine's first use waits for its start-up lock, which this test holds
        const QString init = lockFolder.path() + "/fb_init";
        QFile held(init);
        QVERIFY(held.open(QIODevice::ReadWrite));
        QVERIFY(::flock(held.handle(), LOCK_EX) == 0);
        QProcess tool;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("FIREBIRD_LOCK", lockFolder.path());
        tool.setProcessEnvironment(env);
        tool.setProcessChannelMode(QProcess::MergedChannels);
        tool.start(setupTool(), {});
        QVERIFY(tool.waitForStarted());
        // past its check for the file, inside the create: it has the lock file open
        const auto waitsAtTheCreate = [&] {
            QDirIterator fds(QStringLiteral("/proc/%1/fd").arg(tool.processId()),
                             QDir::Files | QDir::System);
            while (fds.hasNext())
                if (QFileInfo(fds.next()).symLinkTarget() == init)
                    return true;
            return false;
        };
        bool waits = false;
        for (int i = 0; i < 600 && !waits && tool.state() == QProcess::Running; ++i) {
            QTest::qWait(50);
            waits = waitsAtTheCreate();
        }
        QVERIFY2(waits, qPrintable(QString::fromLocal8Bit(tool.readAll())));
        QVERIFY(!QFile::exists(w.databaseFile()));
        // another's books appear at the path
        {
            QFile other(w.databaseFile());
            QVERIFY(other.open(QIODevice::WriteOnly));
            other.write("another program's books");
        }
        ::kill(pid_t(tool.processId()), SIGINT);
        const bool ended = tool.waitForFinished(15000);
        ::flock(held.handle(), LOCK_UN);
        if (!ended) {
            tool.kill();
            tool.waitForFinished();
        }
        QVERIFY2(ended, "TallivoInitDb did not end on the signal");
        QCOMPARE(tool.exitStatus(), QProcess::CrashExit); // ended by the signal
        QVERIFY2(QFile::exists(w.databaseFile()), "the other program's books were removed");
        QCOMPARE(readAll(w.databaseFile()), QString("another program's books"));
    }

    void setupToolCreatesTheDatabase()
    {
        TTestWorld w;
        const QString tool = qEnvironmentVariable("TALLIVO_TEST_BINARY_DIR") + "/TallivoInitDb";
        if (!QFile::exists(tool))
            QSKIP("TallivoInitDb not built");
        QProcess p;
        p.start(tool, {});
        QVERIFY(p.waitForFinished(60000));
        QCOMPARE(p.exitCode(), 0);
        QVERIFY(QFile::exists(w.databaseFileOnDisk()));
        // the data folder and the books are the owner's only (the server's books
        // have the server's rights)
        const auto others = QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                            QFileDevice::ExeGroup | QFileDevice::ReadOther |
                            QFileDevice::WriteOther | QFileDevice::ExeOther;
        QCOMPARE(QFile::permissions(w.dataFolder()) & others, QFileDevice::Permissions());
        if (!w.onServer())
            QCOMPARE(QFile::permissions(w.databaseFile()) & others, QFileDevice::Permissions());
        QCOMPARE(w.scalarOnFile("select DATABASEREVISION from GLOBALCONTROL").toInt(), 1);
        QVERIFY(w.scalarOnFile("select count(*) from accounts").toInt() >= 26);
        // a second run leaves the existing file alone
        p.start(tool, {});
        QVERIFY(p.waitForFinished(60000));
        QCOMPARE(p.exitCode(), 0);
        QVERIFY(p.readAllStandardOutput().contains("already exists"));
        Tdm &dm = w.startDataModule();
        QCOMPARE(dm.DatabaseRevision(), 1);
    }
};

QTEST_GUILESS_MAIN(TestStartup)
#include "tst_startup.moc"
