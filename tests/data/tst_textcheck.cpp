// The check every text passes before it is written: the pure routine as tables, and
// the data layer's writers refusing what the tables cannot hold, naming the column,
// on a real database.
#include "CommitteeStore.h"
#include "DataModule.h"
#include "DbError.h"
#include "EditRow.h"
#include "NamesRepository.h"
#include "TestDatabase.h"
#include "TextCheck.h"

#include <QTest>
#include <memory>

namespace {
// The one committee opened for the whole run. The names, the ORGS row and the transactions of the
// tests below all hang on this number.
const QString Filer = QStringLiteral("123-4567");

// "José" typed as a base letter and a combining acute accent.
const QString DecomposedJose = QStringLiteral("Jose") + QChar(0x0301);
// Four UTF-16 units against the five of the decomposed form, so a test can tell by length as well
// as by content whether the two were joined.
const QString ComposedJose = QStringLiteral("Jos") + QChar(0x00E9);
// One character outside the basic plane, which a QString keeps as a surrogate pair, that is, as
// two QChars.
const QString Emoji = QString::fromUtf8("\xF0\x9F\x98\x80"); // U+1F600
} // namespace

// Qt Test runs the private slots in the order they are declared, and each slot with a matching
// _data function once per row of its table. The first two tests call TextCheck directly. The
// others write through TNamesRepository and the data module, then read the database back to see
// what was stored. All of them share one world, so what a test leaves outside NAMELIST and the
// message list is still there for the next.
class TestTextCheck : public QObject
{
    Q_OBJECT

    std::unique_ptr<TTestWorld> world;
    // Not owned: this is the address of the object startDataModule() returns by reference, so
    // nothing here deletes it.
    Tdm *dm = nullptr;

    // Counts the whole table without looking at the committee, which works because init() empties
    // NAMELIST before each test.
    int nameCount()
    {
        return world->scalar(QStringLiteral("select count(*) from NAMELIST")).toInt();
    }

    // A new name row complete but for the one value under test.
    static void fillName(TEditRow &row)
    {
        // Callers overwrite one column afterwards, so every value set here has to pass the check.
        // Otherwise a refusal could come from a column other than the one under test.
        row.Append({});
        row.SetValue(QStringLiteral("NAMETYPEID"), 4);
        row.SetValue(QStringLiteral("NAME"), QStringLiteral("ACME"));
        row.SetValue(QStringLiteral("ADDRESS1"), QStringLiteral("1 Main St"));
        row.SetValue(QStringLiteral("CITY"), QStringLiteral("SPRINGDALE"));
        row.SetValue(QStringLiteral("STATE"), QStringLiteral("KV"));
        row.SetValue(QStringLiteral("ZIP"), QStringLiteral("12345"));
    }

private slots:
    // Runs once, before all tests. The world has to exist before the data module can be taken from
    // it, and the committee is opened last.
    void initTestCase()
    {
        world = std::make_unique<TTestWorld>();
        dm = &world->startDataModule();
        world->openCommittee(Filer, 4);
    }

    // Runs before every test and again before every data row. It does not restore ORGS or
    // TRANSACT: a test that changes those tables must allow for it or clear them itself.
    void init()
    {
        world->exec(QStringLiteral("delete from NAMELIST"));
        world->ui.clear();
    }

    // ---- the routine ----------------------------------------------------------------

    void check_data()
    {
        // check() takes an empty refusal to mean that the text must be accepted. A row that
        // expects a refusal therefore needs some text in the last column, and its stored column is
        // not looked at.
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("oneLine");
        QTest::addColumn<QString>("stored");  // when it may be stored
        QTest::addColumn<QString>("refusal"); // a part of the refusal otherwise

        QTest::newRow("plain") << "SMITH, JOHN" << 50 << true << "SMITH, JOHN"
                               << "";
        // The euro sign and Œ are in Windows-1252 but not in Latin-1, so this row would fail if
        // the check allowed only Latin-1.
        QTest::newRow("Western European letters and signs")
            << QString::fromUtf8("Müller-Lüdenscheidt € µ ß Œ") << 50 << true
            << QString::fromUtf8("Müller-Lüdenscheidt € µ ß Œ") << "";
        // Five units typed, four after composing: the row fits a width of 4 only if the accent is
        // joined before the length is taken.
        QTest::newRow("decomposed accent becomes one letter")
            << DecomposedJose << 4 << true << ComposedJose << "";
        // None of the three characters is in Windows-1252; the refusal is expected to name the
        // first.
        QTest::newRow("Chinese") << QString::fromUtf8("王小明") << 50 << true << ""
                                 << QString::fromUtf8("\"王\" (U+738B)");
        // The refusal must show the whole code point. Walking the text QChar by QChar would report
        // half of a surrogate pair instead.
        QTest::newRow("emoji") << QStringLiteral("Hi ") + Emoji << 50 << true << ""
                               << QStringLiteral("\"") + Emoji + QStringLiteral("\" (U+1F600)");
        // Looks like a Latin M but is not in Windows-1252. It is also what Unicode upper-casing
        // makes of the micro sign, which is why the upper-case test below keeps that sign as it
        // is.
        QTest::newRow("Greek capital mu")
            << QString(QChar(0x039C)) << 50 << true << "" << QStringLiteral("(U+039C)");
        QTest::newRow("TAB") << "5\tMain" << 50 << true << ""
                             << "(TAB)";
        // Joined from pieces, because a plain C string would end at the NUL and the test would see
        // only "5".
        QTest::newRow("NUL") << QStringLiteral("5") + QChar(0) + QStringLiteral("Main") << 50
                             << true << ""
                             << "(NUL)";
        QTest::newRow("line feed") << "5\nMain" << 50 << true << ""
                                   << "(LF, a line break)";
        QTest::newRow("escape") << "5\x1b" << 50 << true << ""
                                << "(U+001B)";
        // The byte 0x85 is a printable sign in Windows-1252, but the code point U+0085 is a
        // control character and must be refused as one.
        QTest::newRow("C1 control") << QStringLiteral("5") + QChar(0x0085) << 50 << true << ""
                                    << "(U+0085)";
        // With oneLine false, CR, LF and TAB are allowed and come back unchanged.
        QTest::newRow("line breaks in a longer text")
            << "one\r\ntwo\tthree" << 255 << false << "one\r\ntwo\tthree"
            << "";
        // Allowing several lines does not let every control character in: NUL is still refused.
        QTest::newRow("NUL in a longer text")
            << QStringLiteral("one") + QChar(0) << 255 << false << ""
            << "(NUL)";
        QTest::newRow("exactly the width")
            << QString(10, QLatin1Char('x')) << 10 << true << QString(10, QLatin1Char('x')) << "";
        QTest::newRow("one over the width") << QString(11, QLatin1Char('x')) << 10 << true << ""
                                            << "is too long: 11 characters, at most 10 fit.";
        // Ten units typed become eight, exactly the width. Counted before composing, the text
        // would be refused as too long.
        QTest::newRow("width counted after normalising")
            << DecomposedJose + DecomposedJose << 8 << true << ComposedJose + ComposedJose << "";
        // A width of 0 means no limit, so 300 characters pass.
        QTest::newRow("no width") << QString(300, QLatin1Char('x')) << 0 << true
                                  << QString(300, QLatin1Char('x')) << "";
    }
    void check()
    {
        QFETCH(QString, value);
        QFETCH(int, width);
        QFETCH(bool, oneLine);
        QFETCH(QString, stored);
        QFETCH(QString, refusal);
        const TextCheck::TChecked checked =
            TextCheck::Check(value, QStringLiteral("Address"), width, oneLine);
        if (refusal.isEmpty()) {
            QVERIFY2(checked.Ok(), qPrintable(checked.refusal));
            QCOMPARE(checked.text, stored);
            return;
        }
        QVERIFY(!checked.Ok());
        // the field is named by its label, with what is wrong
        QVERIFY2(checked.refusal.startsWith(QLatin1String("The text of \"Address\" ")),
                 qPrintable(checked.refusal));
        QVERIFY2(checked.refusal.contains(refusal), qPrintable(checked.refusal));
    }

    // The expected values keep to characters Windows-1252 has and to the length typed. Full
    // Unicode rules would turn µ into the Greek capital U+039C and ß into SS, which would lengthen
    // the text. ÿ and œ do change, because their capitals Ÿ and Œ are in the code page.
    void upperStaysInsideWindows1252_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("upper");
        QTest::newRow("ASCII") << "smith, john"
                               << "SMITH, JOHN";
        QTest::newRow("accents") << QString::fromUtf8("josé ñúñez")
                                 << QString::fromUtf8("JOSÉ ÑÚÑEZ");
        QTest::newRow("micro sign stays")
            << QString::fromUtf8("µ-tech") << QString::fromUtf8("µ-TECH");
        QTest::newRow("sharp s stays one letter")
            << QString::fromUtf8("straße") << QString::fromUtf8("STRAßE");
        QTest::newRow("y diaeresis has its capital in 1252")
            << QString::fromUtf8("ÿ") << QString::fromUtf8("Ÿ");
        QTest::newRow("oe ligature") << QString::fromUtf8("œuvre") << QString::fromUtf8("ŒUVRE");
        QTest::newRow("emoji untouched")
            << Emoji + QStringLiteral("a") << Emoji + QStringLiteral("A");
    }
    void upperStaysInsideWindows1252()
    {
        QFETCH(QString, typed);
        QFETCH(QString, upper);
        const QString got = TextCheck::UpperWin1252(typed);
        QCOMPARE(got, upper);
    }

    // ---- the writers of the data layer ----------------------------------------------

    void nameWriterRefusesWhatTheTableCannotHold_data()
    {
        // The refusal column holds the start of the expected message, compared with startsWith, so
        // the rows about a character may stop before the advice that follows. The label in these
        // messages is the column name itself.
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("over-long name") << "NAME" << QString(200, QLatin1Char('A'))
                                        << "The text of \"NAME\" is too long: 200 characters, "
                                           "at most 50 fit.";
        QTest::newRow("over-long e-mail") << "EMAIL" << QString(31, QLatin1Char('a'))
                                          << "The text of \"EMAIL\" is too long: 31 characters, "
                                             "at most 30 fit.";
        QTest::newRow("Chinese city") << "CITY" << QString::fromUtf8("北京")
                                      << "The text of \"CITY\" holds the character \"北\"";
        QTest::newRow("TAB in the address") << "ADDRESS1"
                                            << "1\tMain"
                                            << "The text of \"ADDRESS1\" holds a control "
                                               "character (TAB)";
    }
    void nameWriterRefusesWhatTheTableCannotHold()
    {
        QFETCH(QString, column);
        QFETCH(QString, value);
        QFETCH(QString, refusal);
        TEditRow row(TNamesRepository::Fields());
        fillName(row);
        row.SetValue(column, value);
        TNamesRepository repo(dm->tlvdb());
        try {
            repo.Insert(Filer, row);
            // Reached only if Insert did not throw. QFAIL records the failure and returns from the
            // test, so the checks after the catch are skipped.
            QFAIL("the write must be refused");
        } catch (const TDbError &e) {
            QVERIFY2(e.message().startsWith(refusal), qPrintable(e.message()));
            // not the engine's words
            QVERIFY(!e.message().contains(QLatin1String("truncation"), Qt::CaseInsensitive));
            QVERIFY(!e.message().contains(QLatin1String("transliterate"), Qt::CaseInsensitive));
            // A refused value must not look like a broken connection to callers that tell the two
            // apart.
            QVERIFY(!e.ConnectionLost());
        }
        // The refusal must leave neither a row nor an open transaction behind.
        QCOMPARE(nameCount(), 0);
        QVERIFY(!dm->InTransaction());
    }

    void nameWriterStoresTheComposedForm()
    {
        TEditRow row(TNamesRepository::Fields());
        fillName(row);
        row.SetValue(QStringLiteral("NAME"), DecomposedJose);
        TNamesRepository repo(dm->tlvdb());
        const int id = repo.Insert(Filer, row);
        QCOMPARE(world->scalar(QStringLiteral("select NAME from NAMELIST where NAMEID = ?"), {id})
                     .toString(),
                 ComposedJose);

        // a change is checked the same way, and leaves the row as it was when refused
        row.SetValue(QStringLiteral("CITY"), QString(21, QLatin1Char('C')));
        QVERIFY_THROWS_EXCEPTION(TDbError, repo.Update(Filer, id, row));
        QCOMPARE(world->scalar(QStringLiteral("select CITY from NAMELIST where NAMEID = ?"), {id})
                     .toString(),
                 QStringLiteral("SPRINGDALE"));
    }

    // Unlike the repository, which throws TDbError, SaveOrgRow reports a refusal by returning
    // Failed and showing a message, so the test reads both.
    void committeeWriterNamesTheColumnAndItsWidth()
    {
        QVariantMap changes{{"FILERID", Filer}, {"NAME", QString(200, QLatin1Char('N'))}};
        QCOMPARE(dm->SaveOrgRow(changes, false), TWriteResult::Failed);
        QCOMPARE(world->ui.texts(),
                 QStringList{QStringLiteral("Error posting data: The text of \"NAME\" is too "
                                            "long: 200 characters, at most 90 fit.")});
        QCOMPARE(world->scalar(QStringLiteral("select NAME from ORGS where FILERID = ?"), {Filer})
                     .toString(),
                 QStringLiteral("Friends of Test"));
        QVERIFY(!dm->InTransaction());

        // a decomposed accent is stored composed
        world->ui.clear();
        // The same map is used again with only NAME replaced. This write succeeds and init() does
        // not undo it, so the committee keeps this name for the rest of the run.
        changes[QStringLiteral("NAME")] = DecomposedJose;
        QCOMPARE(dm->SaveOrgRow(changes, false), TWriteResult::Done);
        QCOMPARE(world->ui.texts(), QStringList());
        QCOMPARE(world->scalar(QStringLiteral("select NAME from ORGS where FILERID = ?"), {Filer})
                     .toString(),
                 ComposedJose);
    }

    // Here the message is compared whole, behind the heading the data module puts before it.
    // storedMemo counts only in rows where told is empty.
    void transactionWriterNamesTheColumnAndItsWidth_data()
    {
        QTest::addColumn<QString>("memo");
        QTest::addColumn<QString>("refNo");
        QTest::addColumn<QString>("told"); // empty: posted
        QTest::addColumn<QString>("storedMemo");
        QTest::newRow("over-long memo") << QString(256, QLatin1Char('m')) << ""
                                        << "The text of \"TRANSMEMO\" is too long: "
                                           "256 characters, at most 255 fit."
                                        << "";
        QTest::newRow("over-long reference") << ""
                                             << "12345678901"
                                             << "The text of \"REFNO\" "
                                                "is too long: 11 characters, at most 10 fit."
                                             << "";
        QTest::newRow("TAB in the memo") << "a\tb"
                                         << ""
                                         << "The text of \"TRANSMEMO\" holds a "
                                            "control character (TAB), which cannot be kept in a "
                                            "one-line field. Please remove it."
                                         << "";
        QTest::newRow("decomposed accent in the memo")
            << QStringLiteral("for ") + DecomposedJose << ""
            << "" << QStringLiteral("for ") + ComposedJose;
    }
    void transactionWriterNamesTheColumnAndItsWidth()
    {
        QFETCH(QString, memo);
        QFETCH(QString, refNo);
        QFETCH(QString, told);
        QFETCH(QString, storedMemo);
        // The last data row posts a transaction, and init() leaves this table alone. Without the
        // delete, leftover rows would spoil the count of 0 and the select without a where clause
        // further down.
        world->exec(QStringLiteral("delete from TRANSACT"));
        // init() has just emptied NAMELIST, so the name that the transaction is posted for has to
        // be added again for each row.
        world->addName({.filerId = Filer, .nameId = 1});
        int transId = 0;
        const TWriteResult r =
            TakeNumber(dm->PostTransaction(1, 210, QDateTime(QDate(2012, 3, 2), QTime(0, 0)), 100,
                                           Money::fromDollars(5), 0, memo, refNo),
                       transId);
        const int rows = world->scalar(QStringLiteral("select count(*) from TRANSACT")).toInt();
        if (told.isEmpty()) {
            QCOMPARE(r, TWriteResult::Done);
            QCOMPARE(world->ui.texts(), QStringList());
            // Needs no where clause, since the transaction just posted is the only one in the
            // table.
            QCOMPARE(world->scalar(QStringLiteral("select TRANSMEMO from TRANSACT")).toString(),
                     storedMemo);
            return;
        }
        QCOMPARE(r, TWriteResult::Failed);
        QCOMPARE(world->ui.texts(),
                 QStringList{QStringLiteral("Error adding transaction.\n") + told});
        QCOMPARE(rows, 0);
        QVERIFY(!dm->InTransaction());
    }
};

QTEST_MAIN(TestTextCheck)
#include "tst_textcheck.moc"
