// The one way a named file is written: a regular file is replaced only when every
// byte is on the disk, a device or a pipe is written in place and never replaced, a
// link is followed to its file, and a failure says why.
#include "NonRegularFiles.h"
#include "PartWriteTarget.h"
#include "SaveFile.h"
#include "TmpfsMount.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <sys/stat.h>

namespace {

// Writes the bytes in pieces of 64 KiB and commits; false at the first refusal.
bool saveAll(TSaveFile &file, const QByteArray &bytes)
{
    for (qsizetype at = 0; at < bytes.size(); at += 65536) {
        const QByteArray piece = bytes.mid(at, 65536);
        if (file.device().write(piece) != piece.size())
            return false;
    }
    return file.commit();
}

QByteArray someBytes(int size)
{
    QByteArray bytes(size, 'x');
    for (int i = 0; i < size; ++i)
        bytes[i] = char('a' + i % 26);
    return bytes;
}

QByteArray readFile(const QString &name)
{
    QFile f(name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

} // namespace

class TestSaveFile : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;

    QString path(const QString &name) const { return m_dir->filePath(name); }

    // A character device node like the system's (major, minor) one, in the test's
    // folder; skips when making one is refused.
    bool makeDevice(const QString &name, unsigned major, unsigned minor)
    {
        QString why;
        if (MakeDeviceNode(path(name), major, minor, &why))
            return true;
        QTest::qSkip(qPrintable(why), __FILE__, __LINE__);
        return false;
    }

    // The names in the folder besides the ones given: a temporary file left behind.
    QStringList others(const QStringList &known) const
    {
        QStringList left =
            QDir(m_dir->path())
                .entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot);
        for (const QString &k : known)
            left.removeAll(k);
        return left;
    }

private slots:
    void init() { m_dir = std::make_unique<QTemporaryDir>(); }
    void cleanup() { m_dir.reset(); }

    // A device or a pipe is written in place: it stays what it was, nothing is left
    // beside it, and a write it refuses fails with the system's reason.
    void devicesAndPipesAreWrittenInPlace_data()
    {
        QTest::addColumn<QString>("target"); // what the name is
        QTest::addColumn<int>("size");
        QTest::addColumn<bool>("unbuffered");
        QTest::addColumn<QString>("reason"); // empty: written
        const QString full = QStringLiteral("No space left on device");
        QTest::newRow("null device") << "null" << 200000 << false << QString();
        QTest::newRow("full device, one small write") << "full" << 100 << false << full;
        QTest::newRow("full device, unbuffered") << "full" << 200000 << true << full;
        QTest::newRow("link to the full device") << "link to full" << 100 << false << full;
        QTest::newRow("pipe with a reader") << "pipe" << 300000 << false << QString();
        QTest::newRow("pipe with a reader, unbuffered") << "pipe" << 300000 << true << QString();
        QTest::newRow("pipe nobody reads")
            << "pipe, no reader" << 100 << false << "No program is reading from the pipe.";
        QTest::newRow("pipe whose reader goes away")
            << "pipe, reader leaves" << 1000000 << false << "Broken pipe";
    }
    void devicesAndPipesAreWrittenInPlace()
    {
        QFETCH(QString, target);
        QFETCH(int, size);
        QFETCH(bool, unbuffered);
        QFETCH(QString, reason);
        QString name;
        QStringList made;
        mode_t kind = S_IFCHR;
        std::unique_ptr<TPipeReader> reader;
        if (target == QLatin1String("null")) {
            if (!makeDevice(QStringLiteral("null"), 1, 3))
                return;
            name = QStringLiteral("null");
        } else if (target.endsWith(QLatin1String("full"))) {
            if (!makeDevice(QStringLiteral("full"), 1, 7))
                return;
            name = QStringLiteral("full");
            made << name;
            if (target.startsWith(QLatin1String("link"))) {
                QVERIFY(QFile::link(QStringLiteral("full"), path(QStringLiteral("to-full"))));
                name = QStringLiteral("to-full");
                kind = S_IFLNK;
            }
        } else {
            name = QStringLiteral("pipe");
            QVERIFY(::mkfifo(QFile::encodeName(path(name)).constData(), 0600) == 0);
            kind = S_IFIFO;
            if (target != QLatin1String("pipe, no reader")) {
                reader = std::make_unique<TPipeReader>(
                    path(name), target.endsWith(QLatin1String("leaves")) ? 1000 : 0);
                QVERIFY(reader->opened());
            }
        }
        made << name;
        const QByteArray bytes = someBytes(size);

        TSaveFile file(path(name), TSaveFile::TNewFile::Private);
        const bool opened = file.open(QIODevice::WriteOnly |
                                      (unbuffered ? QIODevice::Unbuffered : QIODevice::OpenMode()));
        const bool saved = opened && saveAll(file, bytes);
        QCOMPARE(saved, reason.isEmpty());
        if (!saved)
            QCOMPARE(file.errorString(), reason);
        QCOMPARE(FileKind(path(name)), kind);
        if (kind == S_IFLNK)
            QCOMPARE(FileKind(path(QStringLiteral("full"))), mode_t(S_IFCHR));
        QCOMPARE(others(made), QStringList());
        if (reader) {
            const QByteArray read = reader->finish();
            if (saved)
                QCOMPARE(read, bytes);
        }
    }

    // A link is followed to its file, which is replaced and keeps its mode; the
    // link stays a link. A link to no file yet makes that file.
    void linksLeadToTheirFile_data()
    {
        QTest::addColumn<QString>("link"); // where the link points
        QTest::newRow("to a file beside it") << "books.tqb";
        QTest::newRow("through another link") << "middle";
        QTest::newRow("by its full path") << "<full>";
    }
    void linksLeadToTheirFile()
    {
        QFETCH(QString, link);
        const QString file = path(QStringLiteral("books.tqb"));
        {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly) && f.write("old\r\n") == 5);
        }
        const auto mode = QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                          QFileDevice::ReadGroup | QFileDevice::ReadOther;
        QVERIFY(QFile::setPermissions(file, mode));
        QVERIFY(QFile::link(QStringLiteral("books.tqb"), path(QStringLiteral("middle"))));
        QVERIFY(QFile::link(link == QLatin1String("<full>") ? file : link,
                            path(QStringLiteral("chosen"))));
        TSaveFile save(path(QStringLiteral("chosen")), TSaveFile::TNewFile::Private);
        QVERIFY(save.open());
        QCOMPARE(save.targetName(), file);
        QVERIFY(saveAll(save, "new\r\n"));
        QCOMPARE(readFile(file), QByteArray("new\r\n"));
        QCOMPARE(QFile::permissions(file), mode | QFileDevice::ReadUser | QFileDevice::WriteUser);
        QCOMPARE(FileKind(path(QStringLiteral("chosen"))), mode_t(S_IFLNK));
        QCOMPARE(FileKind(path(QStringLiteral("middle"))), mode_t(S_IFLNK));
        QCOMPARE(others({QStringLiteral("books.tqb"), QStringLiteral("middle"),
                         QStringLiteral("chosen")}),
                 QStringList());
    }

    void linkToNoFileYet()
    {
        QVERIFY(QFile::link(QStringLiteral("new.txt"), path(QStringLiteral("chosen"))));
        TSaveFile save(path(QStringLiteral("chosen")), TSaveFile::TNewFile::Private);
        QVERIFY(save.open());
        QVERIFY(saveAll(save, "made\r\n"));
        QCOMPARE(readFile(path(QStringLiteral("new.txt"))), QByteArray("made\r\n"));
        QCOMPARE(QFile::permissions(path(QStringLiteral("new.txt"))),
                 QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser |
                     QFileDevice::WriteUser);
        QCOMPARE(FileKind(path(QStringLiteral("chosen"))), mode_t(S_IFLNK));
    }

    void linksInACircle()
    {
        QVERIFY(QFile::link(QStringLiteral("b"), path(QStringLiteral("a"))));
        QVERIFY(QFile::link(QStringLiteral("a"), path(QStringLiteral("b"))));
        TSaveFile save(path(QStringLiteral("a")));
        QVERIFY(!save.open());
        QCOMPARE(save.errorString(), QString::fromLocal8Bit(std::strerror(ELOOP)));
        QCOMPARE(FileKind(path(QStringLiteral("a"))), mode_t(S_IFLNK));
    }

    // A full disk: the old file stays byte for byte, nothing is left beside it, and
    // the reason is the system's, whether the disk fills on a write or on the
    // flush at the end.
    void fullDiskKeepsTheOldFileAndSaysWhy_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<bool>("unbuffered");
        QTest::newRow("one small write, buffered") << 100 << false;
        QTest::newRow("many writes, buffered") << 300000 << false;
        QTest::newRow("many writes, unbuffered") << 300000 << true;
    }
    void fullDiskKeepsTheOldFileAndSaysWhy()
    {
        QFETCH(int, size);
        QFETCH(bool, unbuffered);
        const QString folder = path(QStringLiteral("disk"));
        TTmpfsMount disk(folder, 64);
        if (!disk.mounted())
            QSKIP(qPrintable(disk.reason()));
        const QString name = folder + QStringLiteral("/export.txt");
        {
            QFile f(name);
            QVERIFY(f.open(QIODevice::WriteOnly) && f.write("last week\r\n") == 11);
        }
        QVERIFY(disk.fill());
        TSaveFile file(name);
        QVERIFY(file.open(QIODevice::WriteOnly |
                          (unbuffered ? QIODevice::Unbuffered : QIODevice::OpenMode())));
        QVERIFY(!saveAll(file, someBytes(size)));
        QCOMPARE(file.errorString(), QStringLiteral("No space left on device"));
        QCOMPARE(readFile(name), QByteArray("last week\r\n"));
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden),
                 QStringList({QStringLiteral("export.txt"), QStringLiteral("filler")}));
    }

    // A write that goes through in part (the disk fills, or the pipe's reader goes,
    // in the middle of it) fails with the system's reason, at the write and at the
    // commit; nothing takes the old file's place.
    void writeThatGoesThroughInPart_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<int>("piece"); // the bytes handed to each write
        QTest::addColumn<bool>("unbuffered");
        QTest::addColumn<QString>("reason");
        const QString full = QStringLiteral("No space left on device");
        const QString broken = QStringLiteral("Broken pipe");
        QTest::newRow("disk fills, one write") << "disk" << 100000 << false << full;
        QTest::newRow("disk fills, one write, unbuffered") << "disk" << 100000 << true << full;
        QTest::newRow("disk fills, small writes") << "disk" << 1000 << false << full;
        QTest::newRow("disk fills, small writes, unbuffered") << "disk" << 1000 << true << full;
        QTest::newRow("reader leaves, one write") << "pipe" << 100000 << false << broken;
        QTest::newRow("reader leaves, small writes") << "pipe" << 1000 << false << broken;
    }
    void writeThatGoesThroughInPart()
    {
        QFETCH(QString, target);
        QFETCH(int, piece);
        QFETCH(bool, unbuffered);
        QFETCH(QString, reason);
        const QByteArray old("last week\r\n");
        // the disk not filled: of its 64 KiB the old file takes a page, 61,440 bytes are free
        TPartWriteTarget partly(target, path(QStringLiteral("partly")),
                                QStringLiteral("export.txt"), old, -1);
        if (partly.skipped())
            QSKIP(qPrintable(partly.why()));
        QVERIFY2(partly.ready(), qPrintable(partly.why()));
        const QString name = partly.name();
        const QByteArray bytes = someBytes(100000);
        TSaveFile file(name);
        QVERIFY(file.open(QIODevice::WriteOnly |
                          (unbuffered ? QIODevice::Unbuffered : QIODevice::OpenMode())));
        qsizetype at = 0;
        for (; at < bytes.size(); at += piece) {
            const QByteArray part = bytes.mid(at, piece);
            if (file.device().write(part) != part.size())
                break;
        }
        if (at < bytes.size()) // the write that failed says why
            QCOMPARE(file.device().errorString(), reason);
        QVERIFY(!file.commit());
        QCOMPARE(file.errorString(), reason);
        if (partly.disk()) {
            QCOMPARE(partly.bytesNow(), old);
            QCOMPARE(partly.filesNow(), partly.filesExpected());
        } else {
            QCOMPARE(partly.pipeRead(), bytes.left(TPartWriteTarget::PipeTakes));
            QCOMPARE(FileKind(name), mode_t(S_IFIFO));
            // the signal of a broken pipe is not ignored here (the test's crash
            // handler takes it, as the system's default would end the program):
            // the writes held it back
            struct sigaction onPipe
            {
            };
            QVERIFY(::sigaction(SIGPIPE, nullptr, &onPipe) == 0);
            QVERIFY(onPipe.sa_handler != SIG_IGN);
        }
    }
};

QTEST_GUILESS_MAIN(TestSaveFile)
#include "tst_savefile.moc"
