// The row writer every repository writes through: a new row, a row changed by its
// key, values that stay values whatever they hold, and names that are refused
// before anything reaches the database.
#include "DataModule.h"
#include "DbError.h"
#include "DbTransaction.h"
#include "RowWriter.h"
#include "TestDatabase.h"

#include <QTest>
#include <memory>

namespace {
const QString Filer = QStringLiteral("123-4567");
// Update takes its key values as a bare list, so they must follow this order: {Filer, 1} means
// FILERID first, then NAMEID.
const QStringList NameKey = {QStringLiteral("FILERID"), QStringLiteral("NAMEID")};

// Every column NAMELIST needs, for a name of the test committee.
TRowWriter::TColumnValues nameRow(int nameId, const QString &name)
{
    const QDateTime now(QDate(2012, 3, 2), QTime(10, 0));
    // The order of the pairs matters. NAME is the fifth pair, and refusesANameThatIsNotAPlainName
    // renames it through row[4], so a column put in front of it would make that test rename
    // something else.
    return {{"FILERID", Filer},     {"NAMEID", nameId},       {"NAMETS", now},
            {"NAMETYPEID", 1},      {"NAME", name},           {"ADDRESS1", "1 Main St"},
            {"CITY", "Frankfort"},  {"STATE", "KV"},          {"ZIP", "40601"},
            {"MODIFIED_DATE", now}, {"MODIFIED_USER", "USER"}};
}
} // namespace

class TestRowWriter : public QObject
{
    Q_OBJECT

    std::unique_ptr<TTestWorld> world;
    // Points into world and owns nothing. It is valid from init() to cleanup(), and both set it
    // together with world.
    Tdm *dm = nullptr;

    QString storedName(int nameId)
    {
        return world
            ->scalar(QStringLiteral("select NAME from NAMELIST where FILERID = ? and NAMEID = ?"),
                     {Filer, nameId})
            .toString();
    }
    int nameCount()
    {
        return world->scalar(QStringLiteral("select count(*) from NAMELIST")).toInt();
    }

private slots:
    // Qt Test runs init() and cleanup() around each data row as well, so a row starts with a new
    // world. The row counts the tests expect rest on that: two inserts give a NAMELIST of exactly
    // 2.
    void init()
    {
        world = std::make_unique<TTestWorld>();
        dm = &world->startDataModule();
        world->openCommittee(Filer);
    }
    void cleanup()
    {
        // The pointer goes first, so it does not outlive the data module that world holds.
        dm = nullptr;
        world.reset();
    }

    // Texts a hand-built statement would have broken on are stored as they are.
    void insertsAndUpdatesByKeyWithEveryValueBound_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::newRow("plain") << "Ann Smith"
                               << "Ann Jones";
        // Pasted between quotes, the second text would close the literal early and add another
        // assignment. Bound, it must come back character for character.
        QTest::newRow("quotes") << "O'Brien \"Bob\""
                                << "x' , NAME = 'y";
        // The second text is made of the mark that stands for a parameter in SQL, so a writer that
        // looked for marks inside values would miscount them.
        QTest::newRow("statement in a value") << "a'); delete from NAMELIST; --"
                                              << "? ? ?";
        QTest::newRow("accents") << QString::fromUtf8("Zoë Ångström")
                                 << QString::fromUtf8("Müller £5 €");
    }
    void insertsAndUpdatesByKeyWithEveryValueBound()
    {
        QFETCH(QString, first);
        QFETCH(QString, second);
        {
            // The block ends the transaction before the names are read back. The commit has to
            // come first, as the last statement inside it.
            TDbTransaction tr(dm->tlvdb());
            // No key columns are given here because this writer just inserts. The updates below
            // need a second writer built with NameKey.
            TRowWriter writer(dm->tlvdb(), QStringLiteral("NAMELIST"));
            writer.Insert(nameRow(1, first));
            writer.Insert(nameRow(2, QStringLiteral("Other Name"))); // the same statement again
            tr.Commit();
        }
        QCOMPARE(storedName(1), first);
        QCOMPARE(storedName(2), QStringLiteral("Other Name"));

        TRowWriter writer(dm->tlvdb(), QStringLiteral("NAMELIST"), NameKey);
        {
            TDbTransaction tr(dm->tlvdb());
            // Update returns the number of rows it changed. The new values come first, then the
            // key values that choose the row.
            QCOMPARE(writer.Update({{"NAME", second}, {"CITY", "Lexington"}}, {Filer, 1}), 1);
            tr.Commit();
        }
        QCOMPARE(storedName(1), second);
        QCOMPARE(world->scalar(QStringLiteral("select CITY from NAMELIST where NAMEID = 1")),
                 QVariant(QStringLiteral("Lexington")));
        QCOMPARE(storedName(2), QStringLiteral("Other Name")); // only the keyed row
        {
            TDbTransaction tr(dm->tlvdb());
            // The two calls miss on different halves of the key: first an unknown NAMEID for a
            // known filer, then NAMEID 1, which exists, for an unknown filer. If either key column
            // were left out of the condition, one of them would change a row and return a count
            // above 0.
            QCOMPARE(writer.Update({{"NAME", "Nobody"}}, {Filer, 99}), 0); // no such key
            QCOMPARE(writer.Update({{"NAME", "Nobody"}}, {QStringLiteral("999-9999"), 1}), 0);
            tr.Commit();
        }
        QCOMPARE(storedName(1), second);
        // An update that finds no row must not turn into an insert, so the count stays at 2.
        QCOMPARE(nameCount(), 2);
    }

    // One writer for a new row, then a change of a row, then a new row again: each
    // call runs its own statement, also when the change names the very columns of
    // the insert (the statement prepared last is reused only for the same kind).
    void oneWriterInsertsThenUpdates_data()
    {
        QTest::addColumn<QStringList>("changed"); // the columns the update sets
        QStringList all;
        for (const auto &cv : nameRow(1, QString()))
            all << cv.first;
        // This case also sets FILERID and NAMEID, to the values they already have. Insert and
        // update then name the same eleven columns, so the column list alone cannot tell the two
        // statements apart.
        QTest::newRow("the columns of the insert") << all;
        QTest::newRow("some columns") << QStringList{"NAME", "CITY"};
        QTest::newRow("one column") << QStringList{"NAME"};
    }
    void oneWriterInsertsThenUpdates()
    {
        QFETCH(QStringList, changed);
        // Builds the update from nameRow(), keeping the columns in changed and their order. CITY
        // becomes Lexington, as the Frankfort of nameRow() would leave a changed city looking like
        // an untouched one.
        const auto change = [&changed](int nameId, const QString &name) {
            TRowWriter::TColumnValues values;
            for (const auto &cv : nameRow(nameId, name))
                if (changed.contains(cv.first))
                    values << (cv.first == QLatin1String("CITY")
                                   ? qMakePair(cv.first, QVariant("Lexington"))
                                   : cv);
            return values;
        };
        {
            TDbTransaction tr(dm->tlvdb());
            TRowWriter writer(dm->tlvdb(), QStringLiteral("NAMELIST"), NameKey);
            writer.Insert(nameRow(1, QStringLiteral("Ann Smith")));
            QCOMPARE(writer.Update(change(1, QStringLiteral("Ann Jones")), {Filer, 1}), 1);
            writer.Insert(nameRow(2, QStringLiteral("Bob Brown")));
            QCOMPARE(writer.Update(change(2, QStringLiteral("Bob Green")), {Filer, 2}), 1);
            // Row 3 was not inserted, so the third update returns 0 and the count below is still
            // 2.
            QCOMPARE(writer.Update(change(3, QStringLiteral("Nobody")), {Filer, 3}), 0);
            tr.Commit();
        }
        QCOMPARE(nameCount(), 2);
        QCOMPARE(storedName(1), QStringLiteral("Ann Jones"));
        QCOMPARE(storedName(2), QStringLiteral("Bob Green"));
        // Both rows went through the same update, so the answer is 2 in each case: Lexington when
        // CITY was among the changed columns, otherwise the Frankfort of the insert.
        QCOMPARE(world
                     ->scalar(QStringLiteral("select count(*) from NAMELIST where CITY = ?"),
                              {changed.contains("CITY") ? "Lexington" : "Frankfort"})
                     .toInt(),
                 2);
    }

    // Table and column names come from the program; anything else is refused before
    // a statement is run, and nothing is written.
    void refusesANameThatIsNotAPlainName_data()
    {
        // Each case spoils one of the three names and leaves the other two acceptable, so the
        // refusal can be traced to that name.
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("key");
        QTest::newRow("table with a statement") << "NAMELIST; delete from NAMELIST"
                                                << "NAME"
                                                << "NAMEID";
        QTest::newRow("column with a clause") << "NAMELIST"
                                              << "NAME = 'x', CITY"
                                              << "NAMEID";
        // Put in front of "= ?", this text would end in a comparison of 1 with the bound NAMEID.
        // With the value 1 used below, that would hold for any row.
        QTest::newRow("key with a condition") << "NAMELIST"
                                              << "NAME"
                                              << "NAMEID = NAMEID or 1";
        QTest::newRow("quoted column") << "NAMELIST"
                                       << "\"NAME\""
                                       << "NAMEID";
        QTest::newRow("lower case") << "namelist"
                                    << "NAME"
                                    << "NAMEID";
        QTest::newRow("empty column") << "NAMELIST"
                                      << ""
                                      << "NAMEID";
        QTest::newRow("digit first") << "NAMELIST"
                                     << "1NAME"
                                     << "NAMEID";
    }
    void refusesANameThatIsNotAPlainName()
    {
        QFETCH(QString, table);
        QFETCH(QString, column);
        QFETCH(QString, key);
        world->addName({.filerId = Filer, .nameId = 1, .type = 1, .name = "Ann Smith"});
        // Writer and call are both inside the attempt, so the error may come from the constructor
        // or from Insert or Update. The bad key has to be refused for an insert too, although an
        // insert has no condition to put it in.
        const auto attempt = [&](bool update) {
            TDbTransaction tr(dm->tlvdb());
            TRowWriter writer(dm->tlvdb(), table, {QStringLiteral("FILERID"), key});
            if (update) {
                (void)writer.Update({{column, "Changed"}}, {Filer, 1});
            } else {
                TRowWriter::TColumnValues row = nameRow(2, QStringLiteral("New"));
                // Replaces the name NAME and keeps its value, see nameRow().
                row[4].first = column;
                writer.Insert(row);
            }
            tr.Commit();
        };
        QVERIFY_THROWS_EXCEPTION(TDbError, attempt(true));
        QVERIFY_THROWS_EXCEPTION(TDbError, attempt(false));
        QCOMPARE(storedName(1), QStringLiteral("Ann Smith"));
        QCOMPARE(nameCount(), 1);
    }

    void plainNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("plain");
        QTest::newRow("table") << "TRANSACT" << true;
        QTest::newRow("underscore and digit") << "MODIFIED_DATE2" << true;
        QTest::newRow("blank inside") << "MODIFIED DATE" << false;
        QTest::newRow("trailing blank") << "NAME " << false;
        QTest::newRow("lower case") << "Name" << false;
        QTest::newRow("leading underscore") << "_NAME" << false;
        // The accented letter is upper case, so a test for upper case in the Unicode sense would
        // let it through. Letters have to be A to Z.
        QTest::newRow("accented") << QString::fromUtf8("NAMÉ") << false;
        QTest::newRow("dot") << "T.NAME" << false;
    }
    void plainNames()
    {
        QFETCH(QString, name);
        QFETCH(bool, plain);
        QCOMPARE(TRowWriter::IsPlainName(name), plain);
    }
};

QTEST_MAIN(TestRowWriter)
#include "tst_rowwriter.moc"
