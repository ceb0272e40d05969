// The settings file: Windows profile semantics.
#include "IniFile.h"
#include "TmpfsMount.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {
// The failed saves told to the handler, while the object lives.
struct TToldFailures
{
    // One entry for each call of the handler, in order: the message and the flag that marks the
    // first failure since the last success. The tests check both the count and the order.
    QList<QPair<QString, bool>> told;
    TToldFailures()
    {
        // The handler is one for the whole process and the lambda holds this object's address, so
        // the object must stay where it was made until its destructor takes the handler away.
        TIniFile::SetSaveFailureHandler([this](const QString &message, bool firstTime) {
            told.append({message, firstTime});
        });
    }
    // Sets no handler rather than the previous one, so two of these must not overlap in time.
    ~TToldFailures() { TIniFile::SetSaveFailureHandler(nullptr); }
};

// Limits the size of the files this process writes, as a full disk would.
struct TFileSizeLimit
{
    // The limits found at the start, which the destructor puts back.
    rlimit old{};
    explicit TFileSizeLimit(rlim_t bytes)
    {
        // By default SIGXFSZ ends the process when a write crosses the limit. Ignored, it lets the
        // write fail with an error instead, which is what the code under test has to handle. The
        // signal stays ignored after this object is gone.
        std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &old);
        rlimit lim = old;
        // Only the soft limit goes down. A process without privileges may raise it again up to the
        // hard limit, so the destructor can undo this. The limit holds for every file the process
        // writes, so keep the object's scope short.
        lim.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &lim);
    }
    ~TFileSizeLimit() { setrlimit(RLIMIT_FSIZE, &old); }
};

// Counts the times a file is opened.
struct TOpenWatch
{
    int fd;
    explicit TOpenWatch(const QString &file)
    {
        // Without IN_NONBLOCK the read in opens() would wait forever once the queue is empty. With
        // it, read returns -1 and the loop ends.
        fd = inotify_init1(IN_NONBLOCK);
        // The watch follows the file that has this name now, not the name. The file must exist
        // already, and another file moved to the name later is not watched.
        inotify_add_watch(fd, QFile::encodeName(file).constData(), IN_OPEN);
    }
    ~TOpenWatch() { close(fd); }
    // Reading takes the events out of the queue, so each call counts only what came since the one
    // before. The kernel may merge equal events that follow each other unread, so rely on zero or
    // more than zero, not on an exact number.
    int opens() const
    {
        int n = 0;
        char buf[4096];
        ssize_t len;
        // One read can return several events of varying length: a fixed header followed by len
        // bytes of name. The inner loop steps by both. For a watch on a file itself, len is 0.
        while ((len = read(fd, buf, sizeof buf)) > 0)
            for (char *p = buf; p < buf + len;
                 p += sizeof(inotify_event) + reinterpret_cast<inotify_event *>(p)->len)
                ++n;
        return n;
    }
};

// Moves both times of an existing file back by an hour, so that a later rewrite shows in the
// modification time however coarse the clock of the file system is.
void setOld(const QString &name)
{
    QFile f(name);
    f.open(QIODevice::ReadWrite);
    const QDateTime hourAgo = QDateTime::currentDateTime().addSecs(-3600);
    f.setFileTime(hourAgo, QFileDevice::FileModificationTime);
    f.setFileTime(hourAgo, QFileDevice::FileAccessTime);
}
} // namespace

// Each test works in a temporary folder of its own. A slot ending in _data fills the rows for the
// slot of the same name, which then runs once per row and fetches the columns by name.
class TestIniFile : public QObject
{
    Q_OBJECT
    QString write(const QTemporaryDir &dir, const QByteArray &content)
    {
        // The name is fixed, so a second call with the same folder empties and refills the same
        // file in place. The tests for changes on disk build on that.
        const QString name = dir.filePath("Tallivo.ini");
        QFile f(name);
        f.open(QIODevice::WriteOnly);
        f.write(content);
        return name;
    }
    // Opens without the Text flag, so line ends and encoding come back as the exact bytes on disk.
    // A file that can't be opened gives an empty array.
    QByteArray read(const QString &name)
    {
        QFile f(name);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }

private slots:
    void namesAreCaseInsensitiveAndFirstMatchWins()
    {
        QTemporaryDir dir;
        // Two rivals for the first match: a second key in the same section, and the same key in a
        // second section of the same name. Neither may win.
        TIniFile ini(write(dir, "[General]\r\nLastOrg=123-4567\r\nlastorg=999-0000\r\n"
                                "[general]\r\nLastOrg=555-5555\r\n"));
        QCOMPARE(ini.ReadString("GENERAL", "LASTORG", "x"), QStringLiteral("123-4567"));
        QVERIFY(ini.ValueExists("general", "lastOrg"));
        QVERIFY(!ini.ValueExists("General", "Missing"));
        QVERIFY(ini.SectionExists("GENERAL"));
        QVERIFY(!ini.SectionExists("db"));
    }

    void valuesAreRaw()
    {
        QTemporaryDir dir;
        // After the C++ escapes the file holds path="C:\data\" with its quotes, and a url with
        // blanks around the equals sign and at the end.
        TIniFile ini(write(dir, "[db]\npath=\"C:\\data\\\"\nurl = http://x/y?a=b \n"));
        // Quotes and backslashes are part of the value: nothing is stripped or unescaped.
        QCOMPARE(ini.ReadString("db", "path", ""), QStringLiteral("\"C:\\data\\\""));
        // Only the first equals sign splits the line, so the one in ?a=b stays in the value, while
        // the blanks at both ends go.
        QCOMPARE(ini.ReadString("db", "url", ""), QStringLiteral("http://x/y?a=b"));
    }

    void writesKeepOrderAndReachTheFileAtOnce()
    {
        QTemporaryDir dir;
        const QString name = write(dir, "; comment\n[A]\nx=1\n\n[B]\ny=2\n");
        TIniFile ini(name);
        // Section "a" finds [A] and key "X" finds x. The header keeps its spelling, but the line
        // becomes X=10.
        ini.WriteString("a", "X", "10"); // replaced in place, key spelling kept from the call
        // The new key goes after the last line of [A] but before the blank line that parts it from
        // [B].
        ini.WriteString("A", "z", "3");  // appended to its section
        // A new section gets a blank line ahead of it.
        ini.WriteString("C", "w", "4");  // new section at the end
        // the file's own line ends, for its lines and the new ones
        QCOMPARE(read(name), QByteArray("; comment\n[A]\nX=10\nz=3\n\n[B]\ny=2\n\n[C]\nw=4\n"));
        ini.DeleteKey("B", "y");
        QVERIFY(!TIniFile(name).ValueExists("B", "y"));
        ini.EraseSection("a");
        QVERIFY(!TIniFile(name).SectionExists("A"));
        // ReadSection returns the names of the keys, not their values.
        QCOMPARE(TIniFile(name).ReadSection("C"), QStringList{"w"});
    }

    void newFileIsPrivate()
    {
        QTemporaryDir dir;
        // The folder "sub" does not exist yet, so the write has to create it as well as the file.
        const QString name = dir.filePath("sub/Tallivo.ini");
        TIniFile(name).WriteString("db", "password", "secret");
        QVERIFY(QFile::exists(name));
        // The mask keeps the four read and write bits of group and others. Comparing with an empty
        // set demands that none of them is on.
        QCOMPARE(QFile::permissions(name) & (QFileDevice::ReadGroup | QFileDevice::ReadOther |
                                             QFileDevice::WriteGroup | QFileDevice::WriteOther),
                 QFileDevice::Permissions());
    }

    // A value (or name) with a line break never splits a line: the write is
    // refused, the file stays as it was and the failure handler hears of it.
    void lineBreaksAreNotWritten_data()
    {
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        // Written as it stands, this value would end its own line and add a [db] section with a
        // path. The other rows try the same with other line breaks, and through the key and the
        // section name.
        QTest::newRow("LF in a value") << "General"
                                       << "BackupFile"
                                       << "/tmp/x.tqb\n[db]\npath=evil:/srv/tlvdb.gdb";
        QTest::newRow("CR in a value") << "General"
                                       << "ExportFile"
                                       << "a.txt\r[db]\rpath=h:/d";
        QTest::newRow("CR LF in a value") << "General"
                                          << "MergeDoc"
                                          << "a\r\npath=h:/d";
        QTest::newRow("LF in a key") << "Restore"
                                     << "TNamesListForm\n[db]\npath"
                                     << "h:/d";
        // Between the brackets of a header this name would give two headers, [General] and [db],
        // with the path below the second.
        QTest::newRow("LF in a section") << "General]\n[db"
                                         << "path"
                                         << "h:/d";
    }
    void lineBreaksAreNotWritten()
    {
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(QString, value);
        QTemporaryDir dir;
        const QByteArray before("[General]\r\nLastOrg=123-4567\r\n");
        const QString name = write(dir, before);
        QStringList told;
        // The lambda refers to a local list, so the handler must be gone before this function
        // returns. QVERIFY and QCOMPARE return at once on failure, which is why no check stands
        // between here and the reset.
        TIniFile::SetSaveFailureHandler([&told](const QString &message, bool) { told << message; });
        TIniFile ini(name);
        ini.WriteString(section, key, value);
        TIniFile::SetSaveFailureHandler(nullptr);
        QVERIFY(!ini.lastWriteOk());
        // Byte for byte the same: a refused write must not touch the file in any way.
        QCOMPARE(read(name), before);
        QVERIFY(!TIniFile(name).SectionExists("db"));
        QCOMPARE(told.size(), 1);
        QVERIFY2(told.first().contains(QLatin1String("holds a line break")),
                 qPrintable(told.first()));
        // The message has to stay on one line too, even when the name or value it concerns has a
        // break in it.
        QVERIFY(!told.first().contains(QLatin1Char('\n')) &&
                !told.first().contains(QLatin1Char('\r')));
        // the next write goes through as usual
        ini.WriteString("General", "BackupFile", "/tmp/x.tqb");
        // lastWriteOk() speaks of the latest write only, so the earlier refusal no longer shows.
        QVERIFY(ini.lastWriteOk());
        QCOMPARE(TIniFile(name).ReadString("General", "BackupFile", ""),
                 QStringLiteral("/tmp/x.tqb"));
    }

    void typedReads_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("asInt");
        QTest::addColumn<bool>("asBool");
        // The test passes 42 and true as defaults. A row with 42 therefore expects the default,
        // and its true is that default as well, not a reading of the text.
        QTest::newRow("zero") << "0" << 0 << false;
        QTest::newRow("one") << "1" << 1 << true;
        QTest::newRow("any non-zero") << "-7" << -7 << true;
        QTest::newRow("hex") << "0x10" << 16 << true;
        QTest::newRow("text gives default") << "true" << 42 << true;
        // A number must fill the whole value: "1a" is not read as 1.
        QTest::newRow("garbage gives default") << "1a" << 42 << true;
        // The key is there with nothing after the equals sign, and still the default comes back.
        QTest::newRow("empty gives default") << "" << 42 << true;
    }
    void typedReads()
    {
        QFETCH(QString, value);
        QFETCH(int, asInt);
        QFETCH(bool, asBool);
        QTemporaryDir dir;
        TIniFile ini(write(dir, "[S]\nk=" + value.toUtf8() + "\n"));
        QCOMPARE(ini.ReadInteger("S", "k", 42), asInt);
        QCOMPARE(ini.ReadBool("S", "k", true), asBool);
    }

    void dateTimes()
    {
        QTemporaryDir dir;
        // The second value has the month first and a 12-hour clock, so 2:03:27 PM must be read as
        // 14:03:27.
        TIniFile ini(write(dir, "[U]\nbad=yesterday\nold=03/15/2014 2:03:27 PM\n"));
        const QDateTime def(QDate(2000, 1, 1), QTime(0, 0));
        QCOMPARE(ini.ReadDateTime("U", "bad", def), def);
        QCOMPARE(ini.ReadDateTime("U", "old", def),
                 QDateTime(QDate(2014, 3, 15), QTime(14, 3, 27)));
        const QDateTime t(QDate(2026, 12, 17), QTime(4, 9, 36));
        ini.WriteDateTime("U", "new", t);
        // Written with a 24-hour clock and leading zeros, without AM or PM. Reading therefore has
        // to accept both this form and the one above.
        QCOMPARE(ini.ReadString("U", "new", ""), QStringLiteral("12/17/2026 04:09:36"));
        QCOMPARE(ini.ReadDateTime("U", "new", def), t);
    }

    // A line no call changed goes back as it was read; a changed or new line is
    // written in the encoding the file was read in.
    void encodingAndUntouchedLines_data()
    {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        // The expected file as bytes, since a comparison of decoded text would hide a change of
        // encoding or line ends.
        QTest::addColumn<QByteArray>("after");
        // The lone byte E9 followed by "m" is not valid UTF-8, so this file can't be taken for
        // UTF-8. A hex escape runs on over further hex digits, so the character after it must not
        // be one; "m" ends it.
        const QByteArray ansi = "[General]\r\nExportFile=/home/r\xe9mi/export.txt\r\n"
                                "LastOrg=123-4567\r\n";
        const QByteArray utf8 = "[General]\r\nExportFile=/home/r\xc3\xa9mi/export.txt\r\n"
                                "LastOrg=123-4567\r\n";
        QTest::newRow("Windows-1252, another key changed")
            << ansi << "General"
            << "LastOrg"
            << "999-0000"
            << QByteArray("[General]\r\nExportFile=/home/r\xe9mi/export.txt\r\n"
                          "LastOrg=999-0000\r\n");
        QTest::newRow("Windows-1252, the line changed")
            << ansi << "General"
            << "ExportFile" << QString::fromUtf8("/srv/comité/names.txt")
            << QByteArray("[General]\r\nExportFile=/srv/comit\xe9/names.txt\r\n"
                          "LastOrg=123-4567\r\n");
        // The blank line before the new section ends in CR LF, like the rest of the file.
        QTest::newRow("Windows-1252, a new section")
            << ansi << "UPDATER"
            << "UpdateURL"
            << "https://u.example/u.ini"
            << ansi + "\r\n[UPDATER]\r\nUpdateURL=https://u.example/u.ini\r\n";
        // Windows-1252 has no omega, and a file can have only one encoding. So here an untouched
        // line does change its bytes: the E9 in ExportFile becomes C3 A9.
        QTest::newRow("Windows-1252, a character it lacks turns the file to UTF-8")
            << ansi << "General"
            << "BackupFile" << QString::fromUtf8("/srv/Ωmega.tqb")
            << QByteArray("[General]\r\nExportFile=/home/r\xc3\xa9mi/export.txt\r\n"
                          "LastOrg=123-4567\r\nBackupFile=/srv/\xce\xa9mega.tqb\r\n");
        QTest::newRow("UTF-8, another key changed")
            << utf8 << "General"
            << "LastOrg"
            << "999-0000"
            << QByteArray("[General]\r\nExportFile=/home/r\xc3\xa9mi/export.txt\r\n"
                          "LastOrg=999-0000\r\n");
        QTest::newRow("UTF-8, the line changed")
            << utf8 << "General"
            << "ExportFile" << QString::fromUtf8("/srv/comité/names.txt")
            << QByteArray("[General]\r\nExportFile=/srv/comit\xc3\xa9/names.txt\r\n"
                          "LastOrg=123-4567\r\n");
        // The mark must neither hide the [General] header behind it nor get lost on saving.
        QTest::newRow("UTF-8 with its mark")
            << "\xef\xbb\xbf" + utf8 << "General"
            << "LastOrg"
            << "999-0000"
            << QByteArray("\xef\xbb\xbf[General]\r\nExportFile=/home/r\xc3\xa9mi/export.txt\r\n"
                          "LastOrg=999-0000\r\n");
        // LF, CR LF and a lone CR all end a line. The last line has no end, and changing its value
        // does not add one.
        QTest::newRow("mixed line ends, odd spacing and comments kept")
            << QByteArray("; mine\n[General]\r\n  LastOrg = 123-4567  \rShowSplash=1\n"
                          "BackupCount=3")
            << "General"
            << "BackupCount"
            << "4"
            << QByteArray("; mine\n[General]\r\n  LastOrg = 123-4567  \rShowSplash=1\n"
                          "BackupCount=4");
        // LastOrg=1 must first get a line end, or the new key would run on into its value. The new
        // line ends in LF, as the file's other line does.
        QTest::newRow("a new key after a last line without its end")
            << QByteArray("[General]\nLastOrg=1") << "General"
            << "Sounds"
            << "0" << QByteArray("[General]\nLastOrg=1\nSounds=0\n");
    }
    void encodingAndUntouchedLines()
    {
        QFETCH(QByteArray, before);
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(QByteArray, after);
        QTemporaryDir dir;
        const QString name = write(dir, before);
        TIniFile ini(name);
        // the text reads the same whichever encoding the file has
        if (before.contains("r\xe9mi") || before.contains("r\xc3\xa9mi"))
            QCOMPARE(ini.ReadString("General", "ExportFile", ""),
                     QString::fromUtf8("/home/rémi/export.txt"));
        ini.WriteString(section, key, value);
        QVERIFY(ini.lastWriteOk());
        QCOMPARE(read(name), after);
        QCOMPARE(TIniFile(name).ReadString(section, key, ""), value);
    }

    void writingTheValueItHoldsLeavesTheFileAlone()
    {
        QTemporaryDir dir;
        const QString name = write(dir, "[General]\nShowSplash = 1\n");
        setOld(name);
        // Read back from the disk rather than taken from the clock, since a file system may round
        // the times it stores.
        const QDateTime before = QFileInfo(name).lastModified();
        TIniFile ini(name);
        // The file holds 1 for this key, which already means true. The blanks around the equals
        // sign don't count as a difference and are not tidied away.
        ini.WriteBool("General", "ShowSplash", true);
        QVERIFY(ini.lastWriteOk());
        QCOMPARE(read(name), QByteArray("[General]\nShowSplash = 1\n"));
        QCOMPARE(QFileInfo(name).lastModified(), before);
    }

    // A save that fails leaves the old file byte for byte, drops the change, and
    // is told once until a save succeeds again.
    void failedSaveKeepsTheOldFile_data()
    {
        QTest::addColumn<QString>("cause");
        QTest::newRow("full disk") << "tmpfs";
        QTest::newRow("file size limit") << "rlimit";
    }
    void failedSaveKeepsTheOldFile()
    {
        QFETCH(QString, cause);
        QTemporaryDir dir;
        // Stays null for the file size limit, and the checks of disk below choose the cause by
        // that. Declared after dir, it is destroyed first, before dir removes the folder tree.
        std::unique_ptr<TTmpfsMount> disk;
        QString folder = dir.path();
        if (cause == "tmpfs") {
            folder = dir.filePath("disk");
            disk = std::make_unique<TTmpfsMount>(folder, 64);
            if (!disk->mounted())
                QSKIP(qPrintable(disk->reason()));
        }
        const QString name = folder + "/Tallivo.ini";
        const QByteArray old =
            "[General]\r\nLastOrg=123-4567\r\nExportFile=/home/r\xe9mi/x.txt\r\n";
        {
            // The block closes the file, so all its bytes are on their way before TIniFile looks
            // at it.
            QFile f(name);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(old);
        }
        TIniFile ini(name);
        QCOMPARE(ini.ReadString("General", "LastOrg", ""), QStringLiteral("123-4567"));
        TToldFailures failures;
        const QString longValue(300, QLatin1Char('v'));
        {
            // The limit ends with this block, so the checks and the save after it run without one.
            std::unique_ptr<TFileSizeLimit> limit;
            if (disk)
                QVERIFY(disk->fill());
            else
                limit = std::make_unique<TFileSizeLimit>(64);
            ini.WriteString("General", "LastOrg", longValue);
            QVERIFY(!ini.lastWriteOk());
            QCOMPARE(read(name), old);
            // The change is dropped in memory as well: a read gives what the file holds, not what
            // could not be saved.
            QCOMPARE(ini.ReadString("General", "LastOrg", ""), QStringLiteral("123-4567"));
            ini.WriteString("General", "BackupFile", longValue);
            QVERIFY(!ini.lastWriteOk());
            QCOMPARE(read(name), old);
        }
        QCOMPARE(failures.told.size(), 2);
        QVERIFY(failures.told.at(0).first.contains(QDir::toNativeSeparators(name)));
        QVERIFY(failures.told.at(0).first.contains("could not be saved"));
        // Both failures reach the handler, but only the first is marked as new, because no save
        // succeeded between them.
        QCOMPARE(failures.told.at(0).second, true);
        QCOMPARE(failures.told.at(1).second, false);
        // no temporary file is left beside it
        QCOMPARE(QDir(folder).entryList({"Tallivo.ini*"}, QDir::Files | QDir::Hidden),
                 QStringList{"Tallivo.ini"});

        // room again: the next save goes through, and a later failure is told anew
        if (disk)
            QVERIFY(QFile::remove(folder + "/filler"));
        // This success is what makes the next failure count as a first one again.
        ini.WriteString("General", "LastOrg", "999-0000");
        QVERIFY(ini.lastWriteOk());
        QCOMPARE(TIniFile(name).ReadString("General", "LastOrg", ""), QStringLiteral("999-0000"));
        QVERIFY(read(name).contains("ExportFile=/home/r\xe9mi/x.txt\r\n"));
        {
            std::unique_ptr<TFileSizeLimit> limit;
            if (disk)
                QVERIFY(disk->fill());
            else
                limit = std::make_unique<TFileSizeLimit>(64);
            // The third failure in all, and the first since the successful save, so its flag must
            // be true.
            ini.WriteString("General", "LastOrg", longValue);
        }
        QCOMPARE(failures.told.size(), 3);
        QCOMPARE(failures.told.at(2).second, true);
    }

    void checkWritable_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("reason");
        // An empty reason stands for a file that can be written, where CheckWritable() must answer
        // with an empty string.
        QTest::newRow("writable") << "writable"
                                  << "";
        QTest::newRow("read-only file system") << "ro-mount"
                                               << "Read-only file system";
        QTest::newRow("read-only file") << "ro-file"
                                        << "the file is read-only";
        QTest::newRow("read-only folder") << "ro-folder"
                                          << "Permission denied";
    }
    void checkWritable()
    {
        QFETCH(QString, kind);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        const QString folder = dir.filePath("data");
        std::unique_ptr<TTmpfsMount> disk;
        if (kind == "ro-mount") {
            disk = std::make_unique<TTmpfsMount>(folder, 64);
            if (!disk->mounted())
                QSKIP(qPrintable(disk->reason()));
        }
        // Permission bits don't stop root, so these two cases would find everything writable.
        if ((kind == "ro-file" || kind == "ro-folder") && geteuid() == 0)
            QSKIP("root writes to a read-only file or folder; the read-only file system case "
                  "covers it");
        QDir().mkpath(folder);
        const QString name = folder + "/Tallivo.ini";
        {
            QFile f(name);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("[General]\nLastOrg=1\n");
        }
        // Only now, since the file had to be created while the mount still took writes.
        if (disk)
            QVERIFY2(disk->makeReadOnly(), qPrintable(disk->reason()));
        if (kind == "ro-file")
            QFile::setPermissions(name, QFileDevice::ReadOwner);
        // The file itself stays writable here. The case shows that a folder which takes no new
        // entries is enough for the answer to be a refusal.
        if (kind == "ro-folder")
            QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner);

        TToldFailures failures;
        TIniFile ini(name);
        const QString answer = ini.CheckWritable();
        if (reason.isEmpty()) {
            QCOMPARE(answer, QString());
        } else {
            QVERIFY2(answer.contains(reason), qPrintable(answer));
            QVERIFY(answer.contains(QDir::toNativeSeparators(name)));
            // said already: the failures that follow are not told as new
            ini.WriteString("General", "LastOrg", "2");
            QVERIFY(!ini.lastWriteOk());
            // A single entry, from WriteString: CheckWritable() gives its answer to the caller and
            // does not call the handler. It still counts as having told the user, so the flag is
            // false.
            QCOMPARE(failures.told.size(), 1);
            QCOMPARE(failures.told.at(0).second, false);
            QCOMPARE(read(name), QByteArray("[General]\nLastOrg=1\n"));
        }
        // Without write permission on the folder, the temporary directory could not remove the
        // file in it.
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                          QFileDevice::ExeOwner);
    }

    // Every TIniFile on a file shares what was read of it; a change on disk is seen.
    void sharedAndKeptUpToDate()
    {
        QTemporaryDir dir;
        const QString name = write(dir, "[General]\r\nLastOrg=123-4567\r\n");
        TIniFile first(name);
        // Another spelling of the same path, which must lead to the same shared content.
        TIniFile second(dir.path() + "/./Tallivo.ini");
        QCOMPARE(first.ReadString("General", "LastOrg", ""), QStringLiteral("123-4567"));
        QCOMPARE(second.ReadString("General", "LastOrg", ""), QStringLiteral("123-4567"));
        second.WriteString("General", "LastOrg", "999-0000");
        QCOMPARE(first.ReadString("General", "LastOrg", ""), QStringLiteral("999-0000"));

        // changed in place, same size, at once: seen
        write(dir, "[General]\r\nLastOrg=555-5555\r\n");
        // Old and new content have the same length, so the size alone can't give the change away.
        QCOMPARE(first.ReadString("General", "LastOrg", ""), QStringLiteral("555-5555"));
        // replaced by another file (as an editor saves): seen
        {
            const QString other = dir.filePath("other.ini");
            QFile f(other);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("[General]\nLastOrg=777-0000\nSounds=0\n");
            f.close();
            // QFile::rename does not overwrite an existing file, so the old one has to go first.
            QFile::remove(name);
            QVERIFY(QFile::rename(other, name));
        }
        QCOMPARE(second.ReadString("General", "LastOrg", ""), QStringLiteral("777-0000"));
        // The default is true, so false can only come from the new file.
        QVERIFY(!first.ReadBool("General", "Sounds", true));
        // removed: nothing left to read
        QFile::remove(name);
        QVERIFY(!first.SectionExists("General"));
        // The save starts from an empty file: Sounds and the other old lines must not come back
        // from memory. A file made anew gets CR LF, though the last one read had LF.
        first.WriteString("General", "LastOrg", "1");
        QCOMPARE(read(name), QByteArray("[General]\r\nLastOrg=1\r\n"));
    }

    void parsedOnceNotPerKey()
    {
        QTemporaryDir dir;
        QByteArray content = "[General]\r\n";
        for (int i = 0; i < 2000; ++i)
            content += "Key" + QByteArray::number(i) + "=" + QByteArray::number(i) + "\r\n";
        const QString name = write(dir, content);
        // Opens the file itself, so it has to come before the watch starts.
        setOld(name);
        TIniFile ini(name);
        // The first read loads the file. The watch starts after it, so that this opening is not
        // counted.
        QCOMPARE(ini.ReadInteger("General", "Key0", -1), 0);
        TOpenWatch watch(name);
        for (int i = 0; i < 2000; i += 37)
            QCOMPARE(ini.ReadInteger("General", "Key" + QString::number(i), -1), i);
        // A new object on the same file must use the shared content too, without opening the file.
        QVERIFY(TIniFile(name).ValueExists("general", "key1999"));
        QCOMPARE(watch.opens(), 0);
        // and a change on disk is still seen
        write(dir, "[General]\r\nKey0=5\r\n");
        // The file is replaced by a shorter one, and the value 5 instead of 0 proves that the old
        // content was given up.
        QCOMPARE(ini.ReadInteger("General", "Key0", -1), 5);
        QVERIFY(watch.opens() > 0);
    }
};

// Runs the tests with a QCoreApplication, so they need no display.
QTEST_GUILESS_MAIN(TestIniFile)
#include "tst_inifile.moc"
