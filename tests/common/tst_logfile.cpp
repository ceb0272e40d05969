// The daily log: file names, line forms, first line, and the purge of old files.
#include "LogFile.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

// Drives TLogFile against throwaway folders and reads back what reached the disk. lines() turns a
// written log into a list of lines, and touch() plants a file with a chosen age for the purge
// tests. A function ending in _data fills a table, and Qt Test runs the function of the same name
// once for each row. Purge and FormatLine take their date as an argument, so those tests are
// pinned to March 2014, while the log's own file is named after the real current day.
class TestLogFile : public QObject
{
    Q_OBJECT
    static QStringList lines(const QString &file)
    {
        QFile f(file);
        // A missing file and an empty one both give an empty list; purge() below relies on this
        // for rows where nothing is deleted and so nothing is logged.
        if (!f.open(QIODevice::ReadOnly))
            return {}; // none written
        // The text after the last CR LF is an empty piece, and skipping it makes the list size
        // equal the number of lines. A lone LF does not split, so one that slipped through would
        // show up inside an entry.
        return QString::fromLocal8Bit(f.readAll())
            .split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    }
    static void touch(const QString &file, const QDateTime &when)
    {
        QFile f(file);
        f.open(QIODevice::WriteOnly);
        f.write("x\r\n");
        // The bytes must reach the file before its time is set: a buffered write at closing would
        // move the modification time back to now.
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
        // Path() comes back with a slash at the end, which is why the tests join Path() and
        // FileName() with nothing between them.
        log.SetPath("/some/folder");
        QCOMPARE(log.Path(), QStringLiteral("/some/folder/"));
        log.SetPrefix("tlv");
        log.SetExtension("LOG");
        // Prefix, date, point, extension: on 15 March 2014 this would be tlv20140315.LOG.
        QCOMPARE(log.FileName(), "tlv" + QDate::currentDate().toString("yyyyMMdd") + ".LOG");
        // Turning the automatic path on replaces the folder set above.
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
        // The header touches the message directly; the space seen in the other rows belongs to the
        // date or time before it.
        QTest::newRow("bare") << false << false << false << "H:msg";
    }
    void lineForms()
    {
        QFETCH(bool, addDate);
        QFETCH(bool, addTime);
        QFETCH(bool, addMSecs);
        QFETCH(QString, expected);
        TLogFile log;
        // All three switches are set for each row, since a new log has the time on and the
        // milliseconds off.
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
        // Neither data nor data/log exists yet, so the first Log call has to make both levels.
        log.SetPath(dir.filePath("data/log"));
        log.SetPrefix("tlv");
        log.SetExtension("LOG");
        log.SetAddMSecs(true);
        QString event;
        // Each call overwrites event, so after two messages it holds the second one.
        log.OnLogEvent = [&](const QString &line) { event = line; };
        log.Log("IniFile=/x/Tallivo.ini");
        log.Log("second");
        const QStringList l = lines(log.Path() + log.FileName());
        // Two messages give three lines, because a new file starts with a marker line of its own.
        QCOMPARE(l.size(), 3);
        QCOMPARE(l.at(0), QStringLiteral(">>First Entry.<<"));
        QVERIFY(QRegularExpression("^\\d\\d:\\d\\d:\\d\\d\\.\\d\\d\\d IniFile=/x/Tallivo.ini$")
                    .match(l.at(1))
                    .hasMatch());
        // The space before the word shows that the handler gets the line with its time stamp, not
        // the bare message.
        QVERIFY(event.endsWith(QLatin1String(" second")));
    }

    // A message cannot add lines of its own to the log: line breaks and other
    // control characters are written out.
    void messagesStayOnOneLine_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("written");
        // Unescaped, this message would pass for a second entry made at 12:00:00. The LF is
        // expected as two characters, a backslash and an n.
        QTest::newRow("LF") << "Backup failed: /tmp/a\n12:00:00 Backup done"
                            << "Backup failed: /tmp/a\\n12:00:00 Backup done";
        QTest::newRow("CR LF") << "a\r\nb"
                               << "a\\r\\nb";
        // The literal is cut before the b because a hex escape takes in every hex digit that
        // follows: "\x0cb" would be one character. U+2028 is the Unicode line separator, which
        // also breaks a line.
        QTest::newRow("other controls") << QString("a\x0b\x0c"
                                                   "b") +
                                               QChar(0x2028) + "c"
                                        << "a\\u000b\\u000cb\\u2028c";
        QTest::newRow("TAB and text stay") << "File:\t/tmp/Ünïcode.txt"
                                           << "File:\t/tmp/Ünïcode.txt";
    }
    void messagesStayOnOneLine()
    {
        QFETCH(QString, message);
        QFETCH(QString, written);
        QTemporaryDir dir;
        TLogFile log;
        log.SetPath(dir.path());
        log.SetPrefix("tlv");
        // Without a time stamp the stored line is exactly the escaped message, so it can be
        // compared whole.
        log.SetAddTime(false);
        log.Log(message);
        QCOMPARE(lines(log.Path() + log.FileName()),
                 (QStringList{QStringLiteral(">>First Entry.<<"), written}));
    }

    // The log names contributors: a new folder and a new file are the owner's only.
    void newFilesArePrivate()
    {
        QTemporaryDir dir;
        TLogFile log;
        log.SetPath(dir.filePath("data/log"));
        log.SetPrefix("tlv");
        log.Log("first");
        const auto others = QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                            QFileDevice::ExeGroup | QFileDevice::ReadOther |
                            QFileDevice::WriteOther | QFileDevice::ExeOther;
        // Only the group and other bits are compared; the owner's bits are masked out and may be
        // anything.
        QCOMPARE(QFile::permissions(log.Path() + log.FileName()) & others,
                 QFileDevice::Permissions());
        QCOMPARE(QFile::permissions(dir.filePath("data")) & others, QFileDevice::Permissions());
        QCOMPARE(QFile::permissions(dir.filePath("data/log")) & others, QFileDevice::Permissions());
    }

    void unwritableLogIsSilent()
    {
        QTemporaryDir dir;
        TLogFile log;
        log.SetPath(dir.path());
        log.SetPrefix("tlv");
        // a folder where the day's file should be: no one can append to it
        QDir().mkpath(log.Path() + log.FileName());
        // The handler fills this, so text in it proves that the failed append was reported rather
        // than thrown.
        QString error;
        log.OnWriteError = [&](TLogFile *, const QString &message) { error = message; };
        log.Log("lost"); // no throw, no crash
        QVERIFY(!error.isEmpty());
        log.OnWriteError = nullptr;
        log.Log("lost too"); // dropped silently
    }

    // Which files a purge with PurgeDays 30 on 15 Mar 2014 deletes: those of the log's
    // own prefix and extension whose last change is more than 30 whole days before
    // the start of that day.
    void purge_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("purgeDays");
        // Counted back from midnight at the start of 15 March; a negative number lies after that
        // midnight.
        QTest::addColumn<qint64>("secondsBeforeToday");
        QTest::addColumn<bool>("purged");
        const qint64 day = 86400;
        QTest::newRow("31 days and 5 hours")
            << "tlv20140212.LOG" << 30 << 31 * day + 5 * 3600 << true;
        QTest::newRow("exactly 31 days") << "tlv20140212.LOG" << 30 << 31 * day << true;
        // 31 * 86,400 - 1 is 2,678,399 seconds, which holds 30 whole days. 30 is not more than 30,
        // so the file stays; one second more and it goes.
        QTest::newRow("a second short of 31 days: 30 whole days")
            << "tlv20140213.LOG" << 30 << 31 * day - 1 << false;
        QTest::newRow("30 days and 5 hours")
            << "tlv20140213.LOG" << 30 << 30 * day + 5 * 3600 << false;
        QTest::newRow("written today") << "tlv20140315.LOG" << 30 << qint64(-3600) << false;
        QTest::newRow("the other program's file") << "tqu20140101.LOG" << 30 << 60 * day << false;
        QTest::newRow("another extension") << "tlv20140101.TXT" << 30 << 60 * day << false;
        // 3,600 seconds are 0 whole days, not more than 0, so even with no days kept yesterday's
        // file stays. In the next row 90,000 seconds make 1 whole day, and the file goes.
        QTest::newRow("no days kept: yesterday evening")
            << "tlv20140314.LOG" << 0 << qint64(3600) << false;
        QTest::newRow("no days kept: the day before")
            << "tlv20140313.LOG" << 0 << day + 3600 << true;
    }
    void purge()
    {
        QFETCH(QString, file);
        QFETCH(int, purgeDays);
        QFETCH(qint64, secondsBeforeToday);
        QFETCH(bool, purged);
        QTemporaryDir dir;
        TLogFile log;
        log.SetPath(dir.path());
        log.SetPrefix("tlv");
        log.SetExtension("LOG");
        log.SetPurgeDays(quint16(purgeDays));
        const QDate today(2014, 3, 15);
        touch(dir.filePath(file), QDateTime(today, QTime(0, 0)).addSecs(-secondsBeforeToday));
        log.Purge(today);
        QCOMPARE(!QFile::exists(dir.filePath(file)), purged);
        // the purge logs what it deleted, in today's file
        const QString logged = "Purging file: " + log.Path() + file;
        // Deleting a file writes a log line, which creates the log for the real current day in the
        // same folder. When nothing is deleted that file never appears and the list is empty.
        const QStringList l = lines(log.Path() + log.FileName());
        QCOMPARE(!l.isEmpty() && l.last().endsWith(logged), purged);
    }

    void purgeDeletesInNameOrderAndKeepsTheRest()
    {
        QTemporaryDir dir;
        TLogFile log;
        log.SetPath(dir.path());
        log.SetPrefix("tlv");
        log.SetExtension("LOG");
        log.SetPurgeDays(10);
        const QDate today(2014, 3, 15);
        const QDateTime midnight(today, QTime(0, 0));
        // The files are made out of name order and share one modification time, so neither
        // creation order nor age can produce the sorted result expected below.
        for (const char *name : {"tlv20140102.LOG", "tlv20140101.LOG", "tlv20140103.LOG"})
            touch(dir.filePath(name), midnight.addDays(-40));
        touch(dir.filePath("tlv20140310.LOG"), midnight.addDays(-5));
        // A folder whose name begins like an old log: it must survive the purge.
        QDir().mkpath(dir.filePath("tlv20130101.LOG.d"));
        log.Purge(today);
        QStringList purged;
        // The filter passes over the marker line that opens the new log.
        for (const QString &line : lines(log.Path() + log.FileName()))
            if (line.contains(QLatin1String("Purging file: ")))
                purged << line.section(QLatin1Char('/'), -1);
        QCOMPARE(purged, QStringList({"tlv20140101.LOG", "tlv20140102.LOG", "tlv20140103.LOG"}));
        QStringList left =
            QDir(dir.path()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
        // The log's own file comes last because names sort by their date digits and today is later
        // than 10 March 2014.
        QCOMPARE(left, QStringList({"tlv20130101.LOG.d", "tlv20140310.LOG", log.FileName()}));
    }

    // The purge thread runs only when the date changes: making and destroying a log
    // on the same day deletes nothing, however old the files.
    void lifetimeWithoutDateChangeDeletesNothing()
    {
        QTemporaryDir dir;
        const QString old = dir.filePath("tlv20000101.LOG");
        touch(old, QDateTime::currentDateTime().addYears(-20));
        {
            // The inner block destroys the log before the check, so the destructor is covered as
            // well.
            TLogFile log;
            log.SetPath(dir.path());
            log.SetPrefix("tlv");
            log.SetExtension("LOG");
            // With one day kept, a 20-year-old file would be deleted if a purge ran at all.
            log.SetPurgeDays(1);
        }
        QVERIFY(QFile::exists(old));
    }
};

// Runs the tests under a QCoreApplication, so no display is needed. The moc include after it is
// required because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestLogFile)
#include "tst_logfile.moc"
