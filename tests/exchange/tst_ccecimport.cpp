// The $5 contributions file check: the header only, a short line, a trailing TAB,
// an extra field, an unreadable file; nothing is written to the database.
#include "CCECImportFormUnit.h"
#include "DataModule.h"
#include "ExchangeInstall.h"
#include "FakeServices.h"
#include "TestDatabase.h"

#include <QFile>
#include <QLineEdit>
#include <QTest>
#include <memory>

// Feeds small text files to the $5 import check and compares the messages it shows with an
// expected list. writeFile puts the bytes of a data row into the world's folder, the import reads
// that path, and world->ui records what a user would see. initTestCase has to run first, since it
// creates world and fills dm from it. The line cutter and the form are also tested directly,
// without a file.
class TestCCECImport : public QObject
{
    Q_OBJECT

    std::unique_ptr<TTestWorld> world;
    Tdm *dm = nullptr;

    QString writeFile(const QByteArray &bytes)
    {
        // The data rows share one file name, so Truncate is needed to drop a longer earlier row.
        // The QFile destructor closes the file on return, so the bytes are written before the
        // import opens the path.
        const QString path = world->dataFolder() + QStringLiteral("five.txt");
        QFile f(path);
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(bytes);
        return path;
    }

private slots:
    void initTestCase()
    {
        world = std::make_unique<TTestWorld>();
        dm = &world->startDataModule();
        world->openCommittee(QStringLiteral("123-4567"), 3);
        SetUserInteraction(&world->ui);
        // The service table is given the address of this object, so it is static and outlives
        // initTestCase.
        static TExchangeRoutines exchange;
        SetService(&TServices::exchange, &exchange);
    }

    // Qt Test calls this before each data row too, so files() can compare the whole message list.
    void init() { world->ui.clear(); }

    void files_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("messages");
        const QByteArray header = "Name\tAmount\tDate\r\n";
        QTest::newRow("header only") << header << QStringList{};
        QTest::newRow("empty file") << QByteArray() << QStringList{};
        QTest::newRow("good lines, blanks trimmed")
            << header + " DOE, JANE \t5.00\t03/01/2013\r\nROE\t5\t03/02/2013\n"
            << QStringList{};
        QTest::newRow("one field short") << header + "DOE\t5.00\r\n"
                                         << QStringList{"Field count different"};
        // The TAB after 5.00 ends the second field and starts no third one, so this line counts as
        // two fields.
        QTest::newRow("trailing TAB before an empty last field")
            << header + "DOE\t5.00\t\r\n"
            << QStringList{"Field count different"};
        QTest::newRow("one field extra") << header + "DOE\t5.00\t03/01/2013\tMORE\r\n"
                                         << QStringList{"Field count different"};
        // Both lines have a wrong count, yet one message is expected: the check ends at the first.
        QTest::newRow("stops at the bad line") << header + "DOE\t5\r\nROE\t5\t03/02/2013\tX\r\n"
                                               << QStringList{"Field count different"};
    }
    void files()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, messages);
        const int before = world->scalar("select count(*) from TRANSACT").toInt();
        dm->Import5Contributions(writeFile(bytes));
        QCOMPARE(world->ui.texts(), messages);
        QCOMPARE(world->scalar("select count(*) from TRANSACT").toInt(), before);
    }

    void unreadableFile()
    {
        const TResult r =
            TlvCCECImport::Import5Contributions(dm->LogFile1(), world->dataFolder() + "none.txt");
        QVERIFY(r.IsFailed());
        QCOMPARE(world->ui.shown.size(), 1);
        QVERIFY(world->ui.lastText().startsWith(QStringLiteral("File error: ")));
    }

    void fieldCutting_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QStringList>("fields");
        QTest::newRow("plain") << "a\tb\tc" << QStringList{"a", "b", "c"};
        QTest::newRow("trailing TAB") << "a\tb\t" << QStringList{"a", "b"};
        QTest::newRow("empty middle") << "a\t\tc" << QStringList{"a", "", "c"};
        // A TAB ends a field: the first closes "a", the second "b", the third an empty field.
        QTest::newRow("two trailing TABs") << "a\tb\t\t" << QStringList{"a", "b", ""};
        QTest::newRow("empty line") << "" << QStringList{};
        QTest::newRow("blanks and controls") << " a \x01\t\x02 b" << QStringList{"a", "b"};
    }
    void fieldCutting()
    {
        QFETCH(QString, line);
        QFETCH(QStringList, fields);
        QCOMPARE(TlvCCECImport::Read5ImportLine(line), fields);
    }

    void dialog()
    {
        TCCECImportForm form;
        QCOMPARE(form.windowTitle(), QStringLiteral("$5 Contribution Import"));
        form.ImportFilenameEdit->setText(QStringLiteral("/tmp/x.txt"));
        QCOMPARE(form.GetImportFileName(), QStringLiteral("/tmp/x.txt"));
    }
};

QTEST_MAIN(TestCCECImport)
#include "tst_ccecimport.moc"
