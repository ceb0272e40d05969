// The updater's window driven through its steps against a local update site.
#include "DownloadUpdateFormUnit.h"
#include "RunningLock.h"
#include "TestDatabase.h"
#include "UpdateSite.h"
#include "UpdateTestKey.h"
#include "WebUpdaterUnit.h"

#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QtTest>

namespace {
const QString Running =
    QStringLiteral("Tallivo is still running. Please close it before continuing");
}

class tst_DownloadUpdateForm : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TTestWorld> world;
    std::unique_ptr<TUpdateSite> site;
    std::unique_ptr<QTemporaryDir> install;

    QString installDir() const { return install->path() + QStringLiteral("/"); }
    QString markFile() const { return installDir() + QStringLiteral("ran"); }
    QByteArray script(const QString &name) const
    {
        return "#!/bin/sh\necho " + name.toUtf8() + " >> '" + QFile::encodeName(markFile()) + "'\n";
    }
    QByteArray read(const QString &path) const
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    std::unique_ptr<TDownloadUpdateForm> openForm()
    {
        auto form = std::make_unique<TDownloadUpdateForm>(installDir() + "Tallivo");
        form->WebUpdater()->InstallDir = installDir();
        form->show();
        return form;
    }
    QString logText(TDownloadUpdateForm &form) const
    {
        QFile f(form.LogFile1()->Path() + form.LogFile1()->FileName());
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

private slots:
    void init()
    {
        world = std::make_unique<TTestWorld>();
        QDir().mkpath(world->dataFolder());
        site = std::make_unique<TUpdateSite>();
        QVERIFY(site->start());
        install = std::make_unique<QTemporaryDir>();
        site->configure(world->iniFile(), QStringLiteral("01/01/2013 00:00:00"));
        TWebUpdater::DefaultPublicKey = TlvTestKey::PublicKey();
    }
    void cleanup()
    {
        TWebUpdater::DefaultPublicKey.clear();
        install.reset();
        site.reset();
        world.reset();
    }

    void welcomePage()
    {
        auto form = openForm();
        QCOMPARE(form->windowTitle(), QStringLiteral("Tallivo Updater"));
        QCOMPARE(form->size(), QSize(523, 281));
        QCOMPARE(form->Pages->currentWidget(), form->Page1);
        QCOMPARE(form->InstructionsMemo->toPlainText().split('\n').size(), 7);
        QVERIFY(form->DownloadProgressBar->isHidden());
        QCOMPARE(form->TargetExe, installDir() + "Tallivo");
    }

    void cancelOrEscapeCloses_data()
    {
        QTest::addColumn<bool>("escape");
        QTest::addColumn<bool>("listed"); // on the list page rather than the welcome page
        QTest::newRow("Cancel, welcome") << false << false;
        QTest::newRow("Escape, welcome") << true << false;
        QTest::newRow("Cancel, list") << false << true;
        QTest::newRow("Escape, list") << true << true;
    }
    void cancelOrEscapeCloses()
    {
        QFETCH(bool, escape);
        QFETCH(bool, listed);
        site->publishComponent("Runner", script("Runner"));
        site->publishDescription(
            {"a=" + site->line("Runner", "01/15/2014", "09:00", "<INSTALLDIR>", 1)});
        auto form = openForm();
        if (listed) {
            form->NextButtonClick();
            QCOMPARE(form->Step, quint8(1));
        }
        if (escape)
            QTest::keyClick(form.get(), Qt::Key_Escape);
        else
            QTest::mouseClick(form->Button2, Qt::LeftButton);
        QVERIFY(!form->isVisible());
        QCOMPARE(site->server.requestedPaths().count("/files/Runner"), 0);
        QVERIFY(!QFile::exists(installDir() + "Runner"));
    }

    void refusesWhileTallivoRuns()
    {
        site->publishDescription({});
        auto form = openForm();
        {
            TRunningLock lock;
            QVERIFY(lock.Acquire(TRunningLock::LockFileName(world->dataFolder())));
            form->NextButtonClick();
            QCOMPARE(world->ui.texts(), QStringList{Running});
            QCOMPARE(form->Pages->currentWidget(), form->Page1);
            QCOMPARE(form->Step, quint8(0));
            QVERIFY(site->server.requests().isEmpty());
        }
        form->NextButtonClick(); // Tallivo has ended
        QCOMPARE(form->Pages->currentWidget(), form->Page2);
        QCOMPARE(form->Step, quint8(3));
    }

    void noUpdates()
    {
        site->publishDescription(
            {"a=" + site->line("Tallivo", "01/15/2012", "09:00", "<INSTALLDIR>", 1)});
        auto form = openForm();
        form->NextButtonClick();
        QCOMPARE(form->ListRows(), QStringList{"<no updates>"});
        QCOMPARE(form->MemoLines(), QStringList{"You software is up to date."});
        QCOMPARE(form->Step, quint8(3));
        form->NextButtonClick();
        QVERIFY(!form->isVisible());
        QVERIFY(!QFile::exists(markFile()));
    }

    void failedCheckStaysOnStepZero()
    {
        site->server.setStatus("/upd/tlvupdate.ini", 500, "Internal Server Error");
        auto form = openForm();
        form->NextButtonClick();
        QCOMPARE(form->Step, quint8(0));
        QCOMPARE(form->Pages->currentWidget(), form->Page2);
        QCOMPARE(world->ui.shown.size(), 1);
        QCOMPARE(world->ui.shown.first().caption, QStringLiteral("HTTP Error"));
        QVERIFY(form->MemoLines().first().startsWith("Checking for updates on web site... "));
        // Next tries again
        site->publishDescription({});
        form->NextButtonClick();
        QCOMPARE(form->Step, quint8(3));
    }

    void twoEntriesDownloadApplyAndRun()
    {
        QFile old(installDir() + "Helper");
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("old helper");
        old.close();
        site->publishComponent("Helper", QByteArray(2000, 'h'));
        site->publishComponent("Runner", script("Runner"), true, "9.0.0.1");
        site->publishDescription(
            {"a=" + site->line("Helper", "01/15/2014", "00:00", "<INSTALLDIR>", 0),
             "b=" + site->line("Runner", "01/15/2014", "10:30", "<INSTALLDIR>", 1, "9.1")});
        auto form = openForm();
        QList<int> values;
        connect(form->DownloadProgressBar, &QProgressBar::valueChanged, this,
                [&values](int v) { values << v; });
        form->NextButtonClick();
        QCOMPARE(form->ListRows(), QStringList({"Helper;99.0.0.40;01/15/2014;NO",
                                                "Runner;9.0.0.1;01/15/2014 10:30:00;YES"}));
        QCOMPARE(form->MemoLines(), QStringList({"Updates are available.", "",
                                                 "Click Next to download and apply update."}));
        QCOMPARE(form->Step, quint8(1));

        // the download lines pass through the memo; the window's own lines end there
        QStringList seen;
        form->WebUpdater()->OnDownloadEnd = [&] {
            seen = form->MemoLines();
            form->DownloadProgressBar->hide();
        };
        form->NextButtonClick();
        QVERIFY(seen.contains("Downloading Helper(2000)"));
        QVERIFY(!values.isEmpty());
        QCOMPARE(values.last(), 100);
        // each read climbs from 0 to 100
        for (qsizetype i = 1; i < values.size(); ++i)
            QVERIFY(values[i] == 0 || values[i] >= values[i - 1]);
        QCOMPARE(values.count(100), 3); // the description, Helper and Runner
        const QStringList memo = form->MemoLines();
        QCOMPARE(memo.size(), 6);
        QCOMPARE(memo.mid(0, 2), QStringList({"Update(s) downloaded successfully.", ""}));
        QVERIFY(memo[2].startsWith("Saving Update Date: "));
        QCOMPARE(memo.mid(3),
                 QStringList({"Update(s) applied successfully.", "", "Click Next to continue."}));
        QCOMPARE(form->Step, quint8(3));
        QCOMPARE(read(installDir() + "Helper"), QByteArray(2000, 'h'));
        QCOMPARE(read(installDir() + "Helper.bak"), QByteArray("old helper"));

        // the log holds the engine's status lines only
        const QString log = logText(*form);
        QVERIFY(log.contains("Checking for updates on web site... "));
        QVERIFY(log.contains(memo[2]));
        QVERIFY(!log.contains("Update(s) applied successfully."));
        QVERIFY(!log.contains("Downloading "));
        QVERIFY(!log.contains("Updates are available."));
        QVERIFY(form->LogFile1()->FileName().startsWith("tqu"));
        QVERIFY(form->LogFile1()->FileName().endsWith(".LOG"));

        form->NextButtonClick();
        QVERIFY(!form->isVisible());
        QTRY_COMPARE(read(markFile()), QByteArray("Runner\n"));
    }

    void stepErrorIsShownAndRepeated()
    {
        site->publishComponent("Runner", script("Runner"));
        site->publishDescription(
            {"a=" + site->line("Runner", "01/15/2014", "09:00", "<INSTALLDIR>", 1)});
        auto form = openForm();
        form->NextButtonClick();
        QCOMPARE(form->Step, quint8(1));
        // the download file cannot be made: the step ends with the reason shown
        const QString temp = form->WebUpdater()->TempFolder;
        form->WebUpdater()->TempFolder = install->path() + "/no-such-folder/";
        form->NextButtonClick();
        QCOMPARE(world->ui.shown.size(), 1);
        QVERIFY2(world->ui.shown.first().text.contains("no-such-folder"),
                 qPrintable(world->ui.shown.first().text));
        QCOMPARE(form->Step, quint8(1));
        QVERIFY(form->NextButton->isEnabled());
        // Next repeats the step
        form->WebUpdater()->TempFolder = temp;
        form->NextButtonClick();
        QCOMPARE(form->Step, quint8(3));
        QCOMPARE(read(installDir() + "Runner"), script("Runner"));
    }

    void unknownSizeShowsABusyBar()
    {
        TTestHttpServer::TRoute route;
        route.body = QByteArray(3000, 'x');
        route.mode = TTestHttpServer::TMode::NoLength;
        site->server.setRoute("/files/Data", route);
        site->server.setFile("/files/Data.sig",
                             TlvTestKey::SignComponent("Data", TUpdateSite::version(), route.body));
        site->publishDescription({"a=" + site->line("Data", "01/15/2014", "09:00")});
        auto form = openForm();
        form->NextButtonClick();
        QList<int> maxima;
        auto progress = form->WebUpdater()->OnDownloadProgress;
        form->WebUpdater()->OnDownloadProgress = [&](qint64 count) {
            progress(count);
            maxima << form->DownloadProgressBar->maximum();
        };
        form->NextButtonClick();
        QVERIFY(!maxima.isEmpty());
        QCOMPARE(maxima.first(), 0);
        QCOMPARE(form->MemoLines().first(), QStringLiteral("Update(s) downloaded successfully."));
        QCOMPARE(read(installDir() + "Data"), route.body);
    }

    void cancelDuringTheDownload()
    {
        QFile old(installDir() + "Tallivo");
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("old program");
        old.close();
        TTestHttpServer::TRoute stall;
        stall.body = QByteArray(8000, 'n');
        stall.mode = TTestHttpServer::TMode::Stall;
        stall.cutAt = 1000;
        site->server.setRoute("/files/Tallivo", stall);
        site->publishDescription({"a=" + site->line("Tallivo", "01/15/2014", "09:00")});
        auto form = openForm();
        form->NextButtonClick();
        QCOMPARE(form->Step, quint8(1));
        bool nextWasEnabled = true;
        form->WebUpdater()->OnDownloadProgress = [&](qint64) {
            nextWasEnabled = form->NextButton->isEnabled();
            QMetaObject::invokeMethod(form->Button2, &QPushButton::click, Qt::QueuedConnection);
        };
        form->NextButtonClick();
        QVERIFY(!nextWasEnabled);
        QVERIFY(!form->isVisible());
        QVERIFY(world->ui.shown.isEmpty()); // no download error box for a cancel
        QCOMPARE(read(installDir() + "Tallivo"), QByteArray("old program"));
        QCOMPARE(QDir(form->WebUpdater()->TempFolder).entryList({"Tallivo*"}, QDir::Files),
                 QStringList());
    }
};

QTEST_MAIN(tst_DownloadUpdateForm)
#include "tst_downloadupdateform.moc"
