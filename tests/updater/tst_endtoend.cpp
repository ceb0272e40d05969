// The whole update as a user meets it: test-only builds of Tallivo and
// TallivoUpdate (given the tests' public key, answered by the test driver) in an
// installation folder of their own, and a local update site offering a signed
// newer "Tallivo" marked to run.
#include "DateUtil.h"
#include "IniFile.h"
#include "TestDatabase.h"
#include "UpdateSite.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <sys/stat.h>

class tst_EndToEnd : public QObject
{
    Q_OBJECT

private:
    static QByteArray read(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    static mode_t modeOf(const QString &path)
    {
        struct stat st
        {
        };
        ::stat(QFile::encodeName(path).constData(), &st);
        return st.st_mode & 07777;
    }

    // Whether a process runs the program file at path.
    static bool running(const QString &path)
    {
        const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
        for (const QString &pid : entries)
            if (pid.toInt() > 0 && QFile::symLinkTarget(QStringLiteral("/proc/") + pid +
                                                        QStringLiteral("/exe")) == path)
                return true;
        return false;
    }

private slots:
    void updateFromTheMainProgram()
    {
        TTestWorld world;
        world.createDatabase();
        QTemporaryDir install;
        const QString dir = install.path() + QStringLiteral("/");
        const QString built = qEnvironmentVariable("TALLIVO_TEST_BINARY_DIR") + "/tests/e2e/";
        for (const char *name : {"Tallivo", "TallivoUpdate"})
            QVERIFY2(QFile::copy(built + name, dir + name), name);
        const QByteArray oldProgram = read(dir + "Tallivo");
        const mode_t oldMode = modeOf(dir + "Tallivo");
        QVERIFY(oldMode & S_IXUSR);

        TUpdateSite site;
        QVERIFY(site.start());
        const QString mark = dir + "new-version-ran";
        const QByteArray newProgram =
            "#!/bin/sh\necho \"$0\" > '" + QFile::encodeName(mark) + "'\n";
        site.publishComponent("Tallivo", newProgram);
        // dated tomorrow: newer than the copied program file, whose time the
        // start-up takes as the last update
        site.publishDescription(
            {"Tallivo=" + site.line("Tallivo", TlvDate::formatDate(QDate::currentDate().addDays(1)),
                                    "09:00", "<INSTALLDIR>", 1)});
        site.configure(world.iniFile());
        TIniFile(world.iniFile()).WriteBool("General", "ShowSplash", false);

        const QString shown = dir + "shown.txt";
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("TALLIVO_TEST_ANSWERS", "Yes,No"); // update now: Yes; backup first: No
        env.insert("TALLIVO_TEST_SHOWN", shown);
        env.insert("TALLIVO_TEST_NEXT", "1");
        QProcess tallivo;
        tallivo.setProcessEnvironment(env);
        tallivo.setWorkingDirectory(dir);
        const QDateTime started = QDateTime::currentDateTime().addSecs(-1);
        tallivo.start(dir + "Tallivo", {});
        QVERIFY(tallivo.waitForStarted());

        // Tallivo asks, hands over and closes; the updater runs its steps and
        // starts the new version
        QTRY_VERIFY_WITH_TIMEOUT(tallivo.state() == QProcess::NotRunning, 120000);
        QCOMPARE(tallivo.exitCode(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(mark), 120000);
        const QDateTime ended = QDateTime::currentDateTime().addSecs(1);
        // the updater has ended with its window
        QTRY_VERIFY_WITH_TIMEOUT(!running(dir + "TallivoUpdate"), 30000);

        QCOMPARE(read(mark), (dir + "Tallivo\n").toUtf8());
        QCOMPARE(read(dir + "Tallivo"), newProgram);
        QVERIFY(read(dir + "Tallivo.bak") == oldProgram);
        QCOMPARE(modeOf(dir + "Tallivo"), oldMode);
        const QDateTime applied = TlvDate::parseDateTime(
            TIniFile(world.iniFile()).ReadString("UPDATER", "LastSFUpdate", QString()));
        QVERIFY(applied >= started && applied <= ended);

        const QString texts = QString::fromUtf8(read(shown));
        QVERIFY2(texts.contains("Tallivo: There are updates available for the software."),
                 qPrintable(texts));
        QVERIFY(texts.contains("Tallivo: We recomend that you backup your data"));
        QVERIFY(!texts.contains("TallivoUpdate: Failed"));
    }
};

QTEST_GUILESS_MAIN(tst_EndToEnd)
#include "tst_endtoend.moc"
