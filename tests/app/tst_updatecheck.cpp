// The main program's update check against a local update site, and the hand-over
// to the updater.
#include "DataModule.h"
#include "DateUtil.h"
#include "FakeServices.h"
#include "IniFile.h"
#include "MainFormUnit.h"
#include "TestDatabase.h"
#include "UpdateCheck.h"
#include "UpdateSite.h"
#include "UpdateTestKey.h"
#include "WebUpdaterUnit.h"

#include <QAction>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {
QDate tomorrow()
{
    return QDate::currentDate().addDays(1);
}
const QString longAgo = QStringLiteral("01/01/2013 00:00:00");
const QString Question = QStringLiteral("There are updates available for the software.\r"
                                        "Would you like to update the software now?");
const QString BackupQuestion = QStringLiteral("We recomend that you backup your data prior to "
                                              "this operation.\nWould you like to backup your "
                                              "data now?");
const QString Reminder = QStringLiteral("We recommend that you periodically backup your data.  "
                                        "Would you like to backup your data now?");
} // namespace

class tst_UpdateCheck : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TTestWorld> world;
    std::unique_ptr<TUpdateSite> site;
    QTemporaryDir folder;

    TIniFile ini() const { return TIniFile(world->iniFile()); }

    // A committee, no splash; the site offers one component dated tomorrow (the
    // start-up counts the program file's own time as an update, so the component
    // must be newer than the test program); the settings name the site (unless
    // withUrl is false) and the last update.
    void prepare(const QString &lastUpdate, bool withUrl = true)
    {
        world->startDataModule();
        world->addCommittee(QStringLiteral("123-4567"));
        world->stopDataModule();
        ini().WriteString(QStringLiteral("General"), QStringLiteral("LastOrg"),
                          QStringLiteral("123-4567"));
        ini().WriteBool(QStringLiteral("General"), QStringLiteral("ShowSplash"), false);
        site->publishComponent(QStringLiteral("Tallivo"), "new program");
        site->publishDescription(
            {"a=" + site->line(QStringLiteral("Tallivo"), TlvDate::formatDate(tomorrow()),
                               QStringLiteral("09:00"), QStringLiteral("<INSTALLDIR>"), 1)});
        if (withUrl)
            site->configure(world->iniFile(), lastUpdate);
        else // an empty address: never the default one, which is outside
            ini().WriteString(QStringLiteral("UPDATER"), QStringLiteral("UpdateURL"), QString());
        if (!withUrl)
            ini().WriteString(QStringLiteral("UPDATER"), QStringLiteral("LastSFUpdate"),
                              lastUpdate);
    }

    std::unique_ptr<TMainForm> startForm()
    {
        auto form = std::make_unique<TMainForm>();
        if (form->StartFailed())
            qFatal("start-up failed: %s", qPrintable(world->ui.texts().join(QLatin1Char('|'))));
        form->show();
        return form;
    }

    // A stand-in updater: a script that leaves a mark when it runs.
    QString fakeUpdater()
    {
        const QString path = folder.path() + QStringLiteral("/TallivoUpdate");
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write("#!/bin/sh\ntouch '" + QFile::encodeName(markFile()) + "'\n");
        f.close();
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        return path;
    }
    QString markFile() const { return folder.path() + QStringLiteral("/updater-ran"); }

    QString logText() const
    {
        QFile f(g_dm->LogFile1().Path() + g_dm->LogFile1().FileName());
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

private slots:
    void init()
    {
        world = std::make_unique<TTestWorld>();
        world->createDatabase();
        site = std::make_unique<TUpdateSite>();
        QVERIFY(site->start());
        TWebUpdater::DefaultPublicKey = TlvTestKey::PublicKey();
        TUpdateCheck::UpdaterPath.clear();
        QFile::remove(markFile());
    }
    void cleanup()
    {
        TWebUpdater::DefaultPublicKey.clear();
        TUpdateCheck::UpdaterPath.clear();
        site.reset();
        world.reset();
    }

    void startupAsksWhenUpdatesWait()
    {
        prepare(longAgo);
        world->ui.answers = {TMsgResult::No};
        auto form = startForm();
        QTRY_VERIFY(world->ui.texts().contains(Question));
        QCOMPARE(world->ui.texts(), QStringList{Question});
        QVERIFY(site->server.requestedPaths().contains("/upd/tlvupdate.ini"));
        QVERIFY(form->isVisible());
        QVERIFY(logText().contains(QStringLiteral("Update available...")));
    }

    // The start's check runs beside the window: while a server drips the
    // description a byte at a time, the test itself goes on (nothing holds the
    // event loop), the window takes input, and a close ends the check at once,
    // with no question and no error box after it.
    void closeDuringTheStartupCheck()
    {
        prepare(longAgo);
        TTestHttpServer::TRoute drip;
        drip.body = "[GENERAL]\r\nName=Tallivo\r\n[FILES]\r\n";
        drip.mode = TTestHttpServer::TMode::Drip;
        drip.dripMs = 300; // some 10 s in all
        site->server.setRoute(QStringLiteral("/upd/tlvupdate.ini"), drip);
        auto form = startForm();
        QTRY_VERIFY(site->server.requestedPaths().contains("/upd/tlvupdate.ini"));
        QVERIFY(form->UpdateCheckRunning());
        // a key typed meanwhile reaches the window
        bool typed = false;
        QAction probe(form.get());
        probe.setShortcut(QKeySequence(QStringLiteral("Ctrl+F12")));
        form->addAction(&probe);
        connect(&probe, &QAction::triggered, this, [&typed] { typed = true; });
        QTest::keyClick(form.get(), Qt::Key_F12, Qt::ControlModifier);
        QVERIFY(typed);
        QVERIFY(form->UpdateCheckRunning());

        form->MenuAction(QStringLiteral("Exit1"))->trigger();
        QTRY_VERIFY(!form->isVisible());
        QVERIFY(!form->UpdateCheckRunning());
        // the client left before the answer was all there
        QTRY_COMPARE(site->server.droppedByClient(), 1);
        QTest::qWait(300);
        QCOMPARE(world->ui.texts(), QStringList());
    }

    void menuCommand_data()
    {
        QTest::addColumn<QString>("lastUpdate");
        QTest::addColumn<bool>("withUrl");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<QString>("logged");
        QTest::newRow("0: up to date")
            << TlvDate::formatDate(tomorrow().addDays(1)) + " 00:00:00" << true
            << QStringList{"Your software is up to date..."} << "No update available...";
        QTest::newRow("-1: no address") << longAgo << false << QStringList()
                                        << "Update URL is not set correctly in TQ INI. \"\"";
        QTest::newRow("1: asked") << longAgo << true << QStringList{Question}
                                  << "Update available...";
    }
    void menuCommand()
    {
        QFETCH(QString, lastUpdate);
        QFETCH(bool, withUrl);
        QFETCH(QStringList, messages);
        QFETCH(QString, logged);
        prepare(lastUpdate, withUrl);
        world->ui.answers = {TMsgResult::No, TMsgResult::No};
        auto form = startForm();
        // the start-up check has run once it has logged its result
        QTRY_VERIFY(logText().contains(logged));
        world->ui.clear();
        form->CheckforUpdate1Click();
        QCOMPARE(world->ui.texts(), messages);
    }

    void missingUpdaterKeepsTheWindow()
    {
        prepare(longAgo);
        TUpdateCheck::UpdaterPath = folder.path() + QStringLiteral("/NoSuchUpdater");
        world->ui.answers = {TMsgResult::No, TMsgResult::Yes, TMsgResult::No};
        auto form = startForm();
        QTRY_VERIFY(world->ui.texts().contains(Question));
        world->ui.clear();
        form->CheckforUpdate1Click();
        QCOMPARE(world->ui.texts(), QStringList({Question, BackupQuestion,
                                                 "Could not run " + TUpdateCheck::UpdaterPath +
                                                     " : \n\nNo such file or directory"}));
        QCOMPARE(world->ui.shown.last().caption, QStringLiteral("Error"));
        QVERIFY(form->isVisible());
        QVERIFY(!g_dm->ClosingForUpdate());
        QVERIFY(g_dm->OptData().LastUpdateCheckDate.isValid());
    }

    void handOver_data()
    {
        // answers after "update now?" Yes: the backup question, then (after a
        // backup that cannot be written) "Continue without a backup?"
        QTest::addColumn<QList<TMsgResult>>("answers");
        QTest::addColumn<bool>("handedOver");
        QTest::newRow("no backup") << QList<TMsgResult>{TMsgResult::No} << true;
        QTest::newRow("backup failed, go on")
            << QList<TMsgResult>{TMsgResult::Yes, TMsgResult::Ok, TMsgResult::Yes} << true;
        QTest::newRow("backup failed, stop")
            << QList<TMsgResult>{TMsgResult::Yes, TMsgResult::Ok, TMsgResult::No} << false;
    }
    void handOver()
    {
        QFETCH(QList<TMsgResult>, answers);
        QFETCH(bool, handedOver);
        prepare(longAgo);
        // the twelfth close would ask for a backup; data changed would run the check-up
        ini().WriteInteger(QStringLiteral("General"), QStringLiteral("BackupCount"), 11);
        TUpdateCheck::UpdaterPath = fakeUpdater();
        world->ui.answers = QList<TMsgResult>{TMsgResult::Yes} + answers;
        // a backup file in a folder that is not there cannot be written
        world->ui.fileNames = {folder.path() + QStringLiteral("/missing/backup.tqb")};
        auto form = startForm();
        QTRY_VERIFY(world->ui.texts().contains(BackupQuestion));
        if (!handedOver) {
            QVERIFY(form->isVisible());
            QVERIFY(!g_dm->ClosingForUpdate());
            QTest::qWait(100);
            QVERIFY(!QFile::exists(markFile()));
            return;
        }
        QTRY_VERIFY(QFile::exists(markFile()));
        QTRY_VERIFY(!form->isVisible());
        QVERIFY(!world->ui.texts().contains(Reminder));
        QVERIFY(!world->ui.texts().contains(QStringLiteral("Limit Checkup")));
        QVERIFY(!ini()
                     .ReadString(QStringLiteral("General"), QStringLiteral("LastUpdateCheckDate"),
                                 QString())
                     .isEmpty());
        QCOMPARE(ini().ReadInteger(QStringLiteral("General"), QStringLiteral("BackupCount"), -1),
                 12);
    }
};

QTEST_MAIN(tst_UpdateCheck)
#include "tst_updatecheck.moc"
