// The settings file as the running program meets it: a data folder it cannot
// write, a disk that fills while it runs, a file written on Windows.
#include "DataModule.h"
#include "DatabaseSetup.h"
#include "ExchangeInstall.h"
#include "FakeServices.h"
#include "IniFile.h"
#include "MainFormUnit.h"
#include "TallivoApplication.h"
#include "TestDatabase.h"
#include "TmpfsMount.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <sys/stat.h>

namespace {
QByteArray readBytes(const QString &name)
{
    QFile f(name);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

void writeBytes(const QString &name, const QByteArray &bytes)
{
    QFile f(name);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(name));
}

QString todaysLog(const TTestWorld &w)
{
    return QString::fromUtf8(
        readBytes(w.dataFolder() + "log/tlv" + QDate::currentDate().toString("yyyyMMdd") + ".LOG"));
}
} // namespace

class tst_SettingsFile : public QObject
{
    Q_OBJECT

    std::unique_ptr<TTestWorld> world;
    std::unique_ptr<QTemporaryDir> dbDir;
    std::unique_ptr<TTmpfsMount> dataDisk, logDisk;

    // The database in a folder of its own (named by the settings' db path), and
    // the data folder on a small file system of its own with the log folder on
    // another, so that the settings file can be made unwritable while the
    // database and the log are not. Skips the test when mounting is refused.
    bool prepareDataDisk(const QByteArray &settingsBeforeDbPath)
    {
        world->createDatabase();
        dbDir = std::make_unique<QTemporaryDir>();
        if (!QFile::copy(world->databaseFile(), dbDir->filePath("tlvdb.gdb")) ||
            !QFile::remove(world->databaseFile()))
            qFatal("cannot move the database");
        dataDisk = std::make_unique<TTmpfsMount>(world->dataFolder(), 256);
        if (!dataDisk->mounted())
            return false;
        QDir().mkpath(world->dataFolder() + "log");
        logDisk = std::make_unique<TTmpfsMount>(world->dataFolder() + "log", 1024);
        writeBytes(world->iniFile(), settingsBeforeDbPath + "[db]\r\npath=" +
                                         QFile::encodeName(dbDir->path()) + "\r\n");
        return true;
    }

    std::unique_ptr<TMainForm> startForm()
    {
        auto form = std::make_unique<TMainForm>();
        if (form->StartFailed())
            qFatal("start-up failed: %s", qPrintable(world->ui.texts().join(QLatin1Char('|'))));
        return form;
    }

    QStringList settingsTexts() const
    {
        return world->ui.texts().filter(QStringLiteral("The settings file "));
    }

private slots:
    void initTestCase() { TIniFile::SetSaveFailureHandler(ReportSettingsSaveFailure); }
    void cleanupTestCase() { TIniFile::SetSaveFailureHandler(nullptr); }
    void init() { world = std::make_unique<TTestWorld>(); }
    void cleanup()
    {
        logDisk.reset();
        dataDisk.reset();
        world.reset();
        dbDir.reset();
    }

    void readOnlyDataFolder_isSaidOnceAtStart()
    {
        if (!prepareDataDisk("[General]\r\nShowSplash=0\r\n"))
            QSKIP(qPrintable(dataDisk->reason()));
        const QByteArray before = readBytes(world->iniFile());
        QVERIFY2(dataDisk->makeReadOnly(), qPrintable(dataDisk->reason()));
        {
            auto form = startForm();
            QCOMPARE(settingsTexts().size(), 1);
            form->show();
            form->close(); // saves the options, the open windows and the placement
        }
        const QStringList texts = settingsTexts();
        QCOMPARE(texts.size(), 1);
        QVERIFY2(texts.at(0).contains(world->iniFile()) &&
                     texts.at(0).contains("Read-only file system") &&
                     texts.at(0).contains("will not be kept"),
                 qPrintable(texts.at(0)));
        QCOMPARE(world->ui.texts().filter("App Exception").size(), 0);
        QCOMPARE(readBytes(world->iniFile()), before);
        // the log has the notice and each save that failed after it
        const QString log = todaysLog(*world);
        QCOMPARE(log.count(texts.at(0)), 1);
        QVERIFY(log.count(" could not be saved (") >= 2);
    }

    // A settings file that holds the database password is the owner's alone: one
    // others may read, written by hand, is made private at start and the log says
    // so once; a file without the password is left as it is.
    void passwordSettings_areMadePrivateAtStart_data()
    {
        QTest::addColumn<QByteArray>("settings");
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("madePrivate");
        const QByteArray password =
            "[db]\npassword=" + TDatabaseSetup::DefaultDatabasePassword().toUtf8() + "\n";
        QTest::newRow("password, 0644") << password << 0644 << true;
        QTest::newRow("password, 0640") << password << 0640 << true;
        QTest::newRow("password, 0604") << password << 0604 << true;
        QTest::newRow("no password, 0644")
            << QByteArray("[General]\nShowSplash=0\n") << 0644 << false;
        QTest::newRow("password, 0600") << password << 0600 << false;
    }

    void passwordSettings_areMadePrivateAtStart()
    {
        QFETCH(QByteArray, settings);
        QFETCH(int, mode);
        QFETCH(bool, madePrivate);
        TLV_LOCAL_BOOKS_ONLY(); // the world's settings name the server's password
        QDir().mkpath(world->dataFolder());
        writeBytes(world->iniFile(), settings);
        const QByteArray file = QFile::encodeName(world->iniFile());
        QCOMPARE(::chmod(file.constData(), mode_t(mode)), 0);
        const auto modeNow = [&file] {
            struct stat info;
            return ::stat(file.constData(), &info) == 0 ? int(info.st_mode & 07777) : -1;
        };
        const QString said = QStringLiteral("The settings file %1 holds the database password "
                                            "and other users could read it: it is now readable "
                                            "by its owner only.")
                                 .arg(world->iniFile());
        for (int start = 0; start < 2; ++start) {
            world->startDataModule();
            world->stopDataModule();
            QCOMPARE(modeNow(), madePrivate ? 0600 : mode);
        }
        QCOMPARE(todaysLog(*world).count(said), madePrivate ? 1 : 0);
        QVERIFY(world->ui.texts().filter(said).isEmpty()); // the log's, not a message
    }

    void fullDisk_keepsTheFileAndReachesTheGeneralHandler()
    {
        if (!prepareDataDisk("[General]\r\nShowSplash=0\r\nExportFile=/home/r\xe9mi/x.txt\r\n"))
            QSKIP(qPrintable(dataDisk->reason()));
        auto form = startForm();
        QVERIFY(settingsTexts().isEmpty());
        const QByteArray before = readBytes(world->iniFile());
        QVERIFY(dataDisk->fill());
        form->show();
        form->close();
        form.reset();

        QCOMPARE(readBytes(world->iniFile()), before);
        const QStringList texts = world->ui.texts();
        QCOMPARE(texts.size(), 1);
        QVERIFY2(texts.at(0).startsWith("App Exception: The settings file " + world->iniFile() +
                                        " could not be saved (") &&
                     texts.at(0).contains("No space left on device"),
                 qPrintable(texts.at(0)));
        const QString log = todaysLog(*world);
        QCOMPARE(log.count(texts.at(0)), 1);
        QVERIFY(log.count(" could not be saved (") >= 2);
    }

    // A file name with a line break chosen in the backup, restore or export dialog
    // is refused there: after the close the settings file, read back, holds no line
    // of it, and the database of the next start is the one of this start.
    void fileNameWithALineBreak_neverReachesTheSettings_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("breaks");
        QTest::newRow("backup, LF") << "backup"
                                    << "\n";
        QTest::newRow("backup, CR LF") << "backup"
                                       << "\r\n";
        QTest::newRow("restore, LF") << "restore"
                                     << "\n";
        QTest::newRow("names export, CR") << "names"
                                          << "\r";
        QTest::newRow("contributors export, LF") << "contributors"
                                                 << "\n";
    }
    void fileNameWithALineBreak_neverReachesTheSettings()
    {
        QFETCH(QString, command);
        QFETCH(QString, breaks);
        world->startDataModule();
        world->addCommittee("123-4567");
        world->stopDataModule();
        writeBytes(world->iniFile(), "[General]\r\nShowSplash=0\r\nLastOrg=123-4567\r\n");
        TExchangeRoutines exchange;
        TServicesScope services;
        services.set(&TServices::exchange, &exchange);
        const QString chosen = world->dataFolder() + "x.tqb" + breaks + "[db]" + breaks +
                               "path=otherhost:/srv/tlvdb.gdb" + breaks;
        {
            auto form = startForm();
            QCOMPARE(g_dm->OptData().GetLastOrg(), QStringLiteral("123-4567"));
            form->show();
            world->ui.fileNames << chosen;
            world->ui.answers << TMsgResult::Yes << TMsgResult::Yes;
            if (command == QLatin1String("backup"))
                form->Backup1Click();
            else if (command == QLatin1String("restore"))
                form->Restore1Click();
            else if (command == QLatin1String("names"))
                form->ExportNames1Click();
            else
                form->ExportContributors1Click();
            QVERIFY(world->ui.fileNames.isEmpty()); // the dialog was shown
            form->close();
        }
        QCOMPARE(world->ui.texts().filter("line break").size(), 1);
        QVERIFY2(
            world->ui.texts().contains("The file name holds a line break and cannot be used:\r" +
                                       QString(chosen).replace("\r", "\\r").replace("\n", "\\n")),
            qPrintable(world->ui.texts().join('|')));
        QVERIFY(QDir(world->dataFolder()).entryList({"x.tqb*"}).isEmpty()); // nothing written

        const QByteArray after = readBytes(world->iniFile());
        QVERIFY2(!after.contains("otherhost") && !after.contains("[db]"), after.constData());
        TIniFile ini(world->iniFile());
        QVERIFY(!ini.SectionExists("db"));
        QCOMPARE(ini.ReadString("General", "BackupFile", "none"), QStringLiteral(""));
        QCOMPARE(ini.ReadString("General", "ExportFile", "none"), QStringLiteral(""));
        QCOMPARE(ini.ReadInteger("General", "BackupCount", 0), 1); // the close was saved
        // the next start opens the database it opened before
        auto again = startForm();
        QCOMPARE(g_dm->tlvdb().databaseName(), world->databaseFile());
    }

    // A file written on Windows keeps every line the program does not change, byte
    // for byte, through a start and a close.
    void windowsFile_survivesAStartAndAClose()
    {
        world->createDatabase();
        const QByteArray lines[] = {
            "; Comit\xe9 de campagne\r\n",
            "[General]\r\n",
            "ShowSplash=0\r\n",
            "ExportFile=/home/r\xe9mi/export.txt\r\n",
            "BackupFile=/home/r\xe9mi/tlv2data.tqb\r\n",
            "MergeDoc=/home/r\xe9mi/lettre.doc\r\n",
        };
        QByteArray before;
        for (const QByteArray &line : lines)
            before += line;
        QDir().mkpath(world->dataFolder());
        writeBytes(world->iniFile(), before);
        {
            auto form = startForm();
            QCOMPARE(g_dm->OptData().ExportFile, QString::fromUtf8("/home/rémi/export.txt"));
            form->show();
            form->close();
        }
        QVERIFY(world->ui.texts().isEmpty());
        const QByteArray after = readBytes(world->iniFile());
        qsizetype at = 0;
        for (const QByteArray &line : lines) {
            const qsizetype found = after.indexOf(line, at);
            QVERIFY2(found >= 0, line.constData());
            at = found + line.size();
        }
        QVERIFY(!after.contains("\xef\xbf\xbd")); // no U+FFFD
        QVERIFY(!after.contains("\xc3"));         // nothing turned to UTF-8
        QVERIFY(after.contains("[UPDATER]\r\nLastSFUpdate="));
        QVERIFY(after.contains("BackupCount=1\r\n"));
        QCOMPARE(TIniFile(world->iniFile()).ReadString("General", "MergeDoc", ""),
                 QString::fromUtf8("/home/rémi/lettre.doc"));
    }
};

QTEST_MAIN(tst_SettingsFile)
#include "tst_settingsfile.moc"
