// The pick lists of the committee and name windows, read from a real database.
#include "PickLists.h"
#include "TestDatabase.h"
#include "TypeCodes.h"

#include <QTest>
#include <algorithm>

namespace {
// The order and any repeated text are kept, so a caller can check positions or sort the copy. An
// empty list gives an empty result.
QStringList texts(const TPickList &list)
{
    QStringList out;
    for (const TPickItem &item : list)
        out << item.text;
    return out;
}

// An item counts as found when TPickItem's own comparison says it is equal, so a right text with a
// wrong number is a miss. The named parameter type lets callers write the expected item as a
// braced pair.
bool contains(const TPickList &list, const TPickItem &item)
{
    return list.contains(item);
}
} // namespace

// Qt Test runs each private slot as a test, and one whose name ends in _data supplies the rows for
// its namesake. The tests share one database, which they only read, so they do not depend on each
// other's order.
class TestPickLists : public QObject
{
    Q_OBJECT
    TTestWorld *w = nullptr;
    // Refers to the object that startDataModule hands out by reference. Only w is deleted here.
    Tdm *dm = nullptr;

private slots:
    // Runs once before the first test. The extra offices have to be stored here because the later
    // tests expect them.
    void initTestCase()
    {
        w = new TTestWorld;
        dm = &w->startDataModule();
        // an office of no county is not offered; one of a county is
        w->exec(QStringLiteral("insert into OFFCODE (CYCLEYEAR, OFFICEID, OFFICENAME, COUNTYID) "
                               "values (2012, 9001, 'Aardvark Board', 0)"));
        // "Aardvark Board" sorts before "Abbey Warden", so if the office without a county slipped
        // into the list by name, the check of its first entry would fail too.
        w->exec(QStringLiteral("insert into OFFCODE (CYCLEYEAR, OFFICEID, OFFICENAME, COUNTYID) "
                               "values (2012, 9002, 'Abbey Warden', 5)"));
    }
    void cleanupTestCase() { delete w; }

    // The named type numbers stand for the reference rows the rules mean.
    void typeCodesNameTheirRows_data()
    {
        // Each row below must stream its values in this order and with these types.
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("idColumn");
        QTest::addColumn<QString>("textColumn");
        QTest::addColumn<int>("id");
        QTest::addColumn<QString>("text");
        const QString com = QStringLiteral("COMTYPE"), comId = QStringLiteral("COMMITTEETYPEID"),
                      comText = QStringLiteral("COMMITTEETYPEDESCRIPTION");
        QTest::newRow("candidate")
            << com << comId << comText << TCommitteeType::Candidate << "Candidate Committee";
        QTest::newRow("candidate PAC") << com << comId << comText << TCommitteeType::CandidatePAC
                                       << "Political Committee Supporting or Opposing a Candidate";
        QTest::newRow("ballot measure") << com << comId << comText << TCommitteeType::BallotMeasure
                                        << "Ballot Measure Committee";
        QTest::newRow("recall candidate")
            << com << comId << comText << TCommitteeType::RecallCandidate
            << "Candidate Committee in a Recall Election";
        QTest::newRow("exploratory")
            << com << comId << comText << TCommitteeType::Exploratory << "Exploratory Committee";
        QTest::newRow("unknown") << com << comId << comText << TCommitteeType::Unknown << "Unknown";
        // In NAMETYPE the text column has the same name as the table, so the one string is passed
        // for both.
        const QString name = QStringLiteral("NAMETYPE"), nameId = QStringLiteral("NAMETYPEID");
        QTest::newRow("individual")
            << name << nameId << name << TNameType::Individual << "Individual Contributor";
        QTest::newRow("committee")
            << name << nameId << name << TNameType::Committee << "Committee Contributor";
        QTest::newRow("vendor") << name << nameId << name << TNameType::Vendor << "Vendor";
        QTest::newRow("other") << name << nameId << name << TNameType::Other << "Other";
        QTest::newRow("qualifying solicitor")
            << name << nameId << name << TNameType::QualifyingSolicitor << "Qualifying Solicitor";
        // Here the table is ACCTTYPE but its text column is ACCOUNTTYPE, so the two are given
        // separately.
        const QString acct = QStringLiteral("ACCTTYPE"), acctId = QStringLiteral("ACCOUNTTYPEID");
        QTest::newRow("bank account")
            << acct << acctId << QStringLiteral("ACCOUNTTYPE") << TAccountType::Bank << "Bank";
        QTest::newRow("expense account") << acct << acctId << QStringLiteral("ACCOUNTTYPE")
                                         << TAccountType::Expense << "Expense";
    }
    void typeCodesNameTheirRows()
    {
        QFETCH(QString, table);
        QFETCH(QString, idColumn);
        QFETCH(QString, textColumn);
        QFETCH(int, id);
        QFETCH(QString, text);
        // Table and column names cannot be bound as parameters, so they are put into the
        // statement's text and only the number is bound. The first row asks "select
        // COMMITTEETYPEDESCRIPTION from COMTYPE where COMMITTEETYPEID = ?".
        QCOMPARE(
            w->scalar(
                 QStringLiteral("select %1 from %2 where %3 = ?").arg(textColumn, table, idColumn),
                 {id})
                .toString(),
            text);
    }

    void states_codeIsTextAndValue()
    {
        const TPickList states = TPickLists(dm->tlvdb()).States();
        QCOMPARE(states.size(), 52);
        QCOMPARE(states.first(), (TPickItem{QStringLiteral("AK"), QStringLiteral("AK")}));
        QVERIFY(contains(states, {QStringLiteral("KV"), QStringLiteral("KV")}));
        // Equal neighbours would pass this check, as it only looks for a text that is smaller than
        // the one before it.
        QVERIFY(
            std::is_sorted(states.begin(), states.end(),
                           [](const TPickItem &a, const TPickItem &b) { return a.text < b.text; }));
        for (const TPickItem &s : states)
            QCOMPARE(s.value.toString(), s.text);
    }

    void offices_onlyOtherOfficeAndCountyOffices()
    {
        TPickLists lists(dm->tlvdb());
        const TPickList stored = lists.Offices();
        const TPickList byName = lists.OfficesByName();
        // the table's order: "Other Office" was stored first
        QCOMPARE(stored.first(), (TPickItem{QStringLiteral("Other Office"), 1}));
        QCOMPARE(byName.first(), (TPickItem{QStringLiteral("Abbey Warden"), 9002}));
        QVERIFY(
            std::is_sorted(byName.begin(), byName.end(),
                           [](const TPickItem &a, const TPickItem &b) { return a.text < b.text; }));
        // Both lists are reduced to their texts and sorted, so this compares which offices they
        // offer and leaves their different orders out of it.
        QStringList a = texts(stored), b = texts(byName);
        a.sort();
        b.sort();
        QCOMPARE(a, b);
        for (const TPickList &list : {stored, byName}) {
            QVERIFY(contains(list, {QStringLiteral("Governor"), 2001}));
            QVERIFY(contains(list, {QStringLiteral("Supervisor - Aldera"), 1101}));
            QVERIFY(!texts(list).contains(QStringLiteral("Lieutenant Governor")));
            QVERIFY(!texts(list).contains(QStringLiteral("Aardvark Board")));
            // The type is checked apart from the value, because the number must arrive as an int
            // and not as text that merely converts to one.
            QCOMPARE(list.first().value.typeId(), QMetaType::Int);
        }
    }

    void counties_byName()
    {
        const TPickList counties = TPickLists(dm->tlvdb()).Counties();
        // With the first and last entries below, the count ties down both ends of the list, and
        // the sort check covers what lies between.
        QCOMPARE(counties.size(), 12);
        QCOMPARE(counties.first(), (TPickItem{QStringLiteral("Aldera"), 1}));
        QCOMPARE(counties.last(), (TPickItem{QStringLiteral("Linden"), 12}));
        QVERIFY(
            std::is_sorted(counties.begin(), counties.end(),
                           [](const TPickItem &a, const TPickItem &b) { return a.text < b.text; }));
    }
};

// Supplies main with an application object around the tests. The moc file has to be included after
// the class, since a Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestPickLists)
#include "tst_picklists.moc"
