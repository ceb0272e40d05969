// The daily log: file names, line forms, first line, and the purge of old files.
#include "LogFile.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

class TestLogFile : public QObject
{
    Q_OBJECT
    static QStringList lines(const QString &file)
    {
        QFile f(file);
        f.open(QIODevice::ReadOnly);
        return QString::fromLocal8Bit(f.readAll())
            .split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    }
    static void touch(const QString &file, const QDateTime &when)
    {
        QFile f(file);
        f.open(QIODevice::WriteOnly);
        f.write("x\r\n");
        f.flush();
        f.setFileTime(when, QFileDevice::FileModificationTime);
    }

private slots:
    void properties()
    {
        TLogFile log;
        QCOMPARE(log.Extension(), QStringLiteral("TXT"));
        QCOMPARE(log.PurgeDays(), quint16(61));
        QVERIFY(log.AddTime());
        QVERIFY(!log.AddMSecs());
        log.SetExtension(QString());
        QCOMPARE(log.Extension(), QStringLiteral("TXT"));
        log.SetPath("/some/folder");
        QCOMPARE(log.Path(), QStringLiteral("/some/folder/"));
        log.SetPrefix("tlv");
        log.SetExtension("LOG");
        QCOMPARE(log.FileName(), "tlv" + QDate::currentDate().toString("yyyyMMdd") + ".LOG");
        log.SetAutoPath(true);
        QVERIFY(log.Path().endsWith(QLatin1String("/LOG/")));
    }

    void lineForms_data()
    {
        QTest::addColumn<bool>("addDate");
        QTest::addColumn<bool>("addTime");
        QTest::addColumn<bool>("addMSecs");
        QTest::addColumn<QString>("expected");
        QTest::newRow("time with msecs") << false << true << true << "14:03:27.125 H:msg";
        QTest::newRow("time") << false << true << false << "14:03:27 H:msg";
        QTest::newRow("date and time") << true << true << true << "20140315 14:03:27.125 H:msg";
        QTest::newRow("date only") << true << false << false << "20140315 H:msg";
        QTest::newRow("bare") << false << false << false << "H:msg";
    }
    void lineForms()
    {
        QFETCH(bool, addDate);
        QFETCH(bool, addTime);
        QFETCH(bool, addMSecs);
        QFETCH(QString, expected);
        TLogFile log;
        log.SetAddDate(addDate);
        log.SetAddTime(addTime);
        log.SetAddMSecs(addMSecs);
        log.SetHeader("H:");
        QCOMPARE(log.FormatLine("msg", QDateTime(QDate(2014, 3, 15), QTime(14, 3, 27, 125))),
                 expected);
    }

    void firstLineAndFolderCreation()
    {
        QTemporaryDir dir;
        TLogFile log;
        log.SetPath(dir.filePath("data/log"));
        log.SetPrefix("tlv");
        log.SetExtension("LOG");
        log.SetAddMSecs(true);
        QString event;
        log.OnLogEvent = [&](const QString &line) { event = line; };
        log.Log("IniFile=/x/Tallivo.ini");
        log.Log("second");
        const QStringList l = lines(log.Path() + log.FileName());
        QCOMPARE(l.size(), 3);
        QCOMPARE(l.at(0), QStringLiteral(">>First Entry.<<"));
        QVERIFY(QRegularExpression("^\\d\\d:\\d\\d:\\d\\d\\.\\d\\d\\d IniFile=/x/Tallivo.ini$")
                    .match(l.at(1))
                    .hasMatch());
        QVERIFY(event.endsWith(QLatin1String(" second")));
    }

    void unwritableLogIsSilent()
    {
        QTemporaryDir dir;
        TLogFile log;
        log.SetPath(dir.path());
        log.SetPrefix("tlv");
        // a folder where the day's file should be: no one can append to it
        QDir().mkpath(log.Path() + log.FileName());
        QString error;
        log.OnWriteError = [&](TLogFile *, const QString &message) { error = message; };
        log.Log("lost"); // no throw, no crash
        QVERIFY(!error.isEmpty());
        log.OnWriteError = nullptr;
        log.Log("lost too"); // dropped silently
    }

    void purgeByWholeDays()
    {
        QTemporaryDir dir;
        TLogFile log;
        log.SetPath(dir.path());
        log.SetPrefix("tlv");
        log.SetExtension("LOG");
        log.SetPurgeDays(30);
        const QDate today(2014, 3, 15);
        const QDateTime midnight(today, QTime(0, 0));
        touch(dir.filePath("tlv20140212.LOG"), midnight.addDays(-31).addSecs(-5 * 3600)); // 31 days
        touch(dir.filePath("tlv20140213.LOG"), midnight.addDays(-30).addSecs(-5 * 3600)); // 30 days
        touch(dir.filePath("tqu20140101.LOG"), midnight.addDays(-60)); // the other program's
        log.Purge(today);
        QVERIFY(!QFile::exists(dir.filePath("tlv20140212.LOG")));
        QVERIFY(QFile::exists(dir.filePath("tlv20140213.LOG")));
        QVERIFY(QFile::exists(dir.filePath("tqu20140101.LOG")));
        // the purge logs what it deleted, in today's file
        const QStringList l = lines(log.Path() + log.FileName());
        QVERIFY(l.last().endsWith("Purging file: " + log.Path() + "tlv20140212.LOG"));
    }

    void destroyStopsThePurgeThreadPromptly()
    {
        QElapsedTimer t;
        t.start();
        {
            TLogFile log;
        }
        QVERIFY(t.elapsed() < 1500);
    }
};

QTEST_GUILESS_MAIN(TestLogFile)
#include "tst_logfile.moc"
