// Contribution limits: the limit of each office class, the per-contributor checks
// at their boundaries, and the exact output of the violation scan.
#include "DataModule.h"
#include "DbTransaction.h"
#include "TestDatabase.h"

#include <QSqlQuery>
#include <QTest>
#include <memory>

namespace {

// Measures contributions against the limits in two ways: with the checks for a single contributor,
// whose total and excess come back through TakeFigures, and with the violation scan, whose output
// is recorded by TScanRecord and compared line by line. One world and one data module serve the
// whole class. init puts the committee, the limits of 2014 and the options back to a known state;
// a test then adjusts the committee with setOrg, adds names and transactions, and compares the
// answers of both ways.
const QString Filer = QStringLiteral("123-4567");

// The tests compare this text exactly, down to the two blanks after the first sentence.
const QString ClosingText = QStringLiteral(
    "The limit checks are the baseline limits established by statute and may not account for "
    "special circumstances of the contributions.  It is the committee's treasurer who must make "
    "the final determination if a limit is exceeded.");

// Collects the output of one scan, with lines and statuses kept apart because they arrive mixed
// while the scan runs. Use a new record for each scan, since nothing empties the lists.
struct TScanRecord
{
    QStringList lines;    // "color|text" of kind 1
    QStringList statuses; // kind 2
    // The returned function holds a pointer to this record, so the record must stay in place and
    // alive until the scan is over.
    TLimitScanOutput output()
    {
        return [this](int kind, quint32 color, const QString &text) {
            // The color is written in hex without leading zeros, so black gives "0|" and 0xff
            // gives "ff|". An unknown kind is stored as a line of its own, which makes a
            // comparison of the lines fail instead of losing the output unnoticed.
            if (kind == LimitScanLine)
                lines << QString::number(color, 16) + QLatin1Char('|') + text;
            else if (kind == LimitScanStatus)
                statuses << text;
            else
                lines << QStringLiteral("?kind %1").arg(kind);
        };
    }
};

// This and the next two functions build expected lines in the form in which TScanRecord stores
// them. Red sits in the lowest byte of the color, so red is ff and blue is ff0000.
QString black(const QString &text)
{
    return QStringLiteral("0|") + text;
}
QString red(const QString &text)
{
    return QStringLiteral("ff|") + text;
}
QString blue(const QString &text)
{
    return QStringLiteral("ff0000|") + text;
}

// Turns an amount in the test data into Money. A text that doesn't parse ends the whole run
// through qFatal, so the result is dereferenced only when it holds a value.
Money money(const QString &text)
{
    const auto m = Money::parse(text);
    if (!m)
        qFatal("bad amount in test data: %s", qPrintable(text));
    return *m;
}

} // namespace

// Qt calls init before each row of a data-driven test too, not just before each test. No row
// therefore sees the names, transactions or changed limits of the row before it.
class TestLimits : public QObject
{
    Q_OBJECT

    std::unique_ptr<TTestWorld> world;
    // Points into world, which owns the data module, so it is valid only while world exists.
    Tdm *dm = nullptr;
    // Not reset by init. The numbers keep rising through the run although the rows are deleted, so
    // tests can't rely on a certain transaction number.
    int nextTransId = 1;

    // user4 is a QVariant so that a row can hold NULL as well as an empty text; contributorClasses
    // depends on the difference.
    void addName(int nameId, int type, const QString &name, const QVariant &user4,
                 const QString &filer = Filer)
    {
        world->addName(
            {.filerId = filer, .nameId = nameId, .type = type, .name = name, .user4 = user4});
    }

    // Transactions take the next number.
    void addTrans(int nameId, int debit, int credit, const QString &amount, const QDateTime &date,
                  const QString &filer = Filer)
    {
        world->addTransaction({.filerId = filer,
                               .transId = nextTransId++,
                               .nameId = nameId,
                               .debit = debit,
                               .credit = credit,
                               .amount = money(amount),
                               .date = date});
    }

    // Sets columns of the open committee and reads cdsOrg again.
    void setOrg(const QString &column, const QVariant &value)
    {
        // A column name can't be bound as a parameter, so it is put into the statement as text,
        // while the value is bound. Pass only literal column names.
        world->exec(QStringLiteral("update ORGS set %1 = ? where FILERID = ?").arg(column),
                    {value, Filer});
        // The update goes past cdsOrg, which would otherwise go on showing the old value. After
        // the refresh the dataset is placed on the committee again, as the checks measure the one
        // it stands on.
        dm->cdsOrg()->Refresh();
        QVERIFY(dm->cdsOrg()->Locate(QStringLiteral("FILERID"), Filer));
    }

    static QDateTime day(int y, int m, int d, int hh = 0, int mm = 0)
    {
        return QDateTime(QDate(y, m, d), QTime(hh, mm));
    }

private slots:
    void initTestCase()
    {
        world = std::make_unique<TTestWorld>();
        dm = &world->startDataModule();
        world->openCommittee(Filer, 1);
    }

    // Every case starts from a candidate committee for a local office, cycle 2014
    // (election cycle 11/27/2012 to 11/24/2014; individual and PAC limit $2,500,
    // super PAC $5,000), with no names or transactions.
    void init()
    {
        world->exec(QStringLiteral("delete from TRANSACT"));
        world->exec(QStringLiteral("delete from NAMELIST"));
        // Removes the second committee that quotesInFilerIdAndNames adds.
        world->exec(QStringLiteral("delete from ORGS where FILERID <> ?"), {Filer});
        world->exec(QStringLiteral("update ORGS set COMMITTEETYPEID = 1, CANDOFFICEID = NULL, "
                                   "CANDYEAR = NULL, CECDATE = NULL where FILERID = ?"),
                    {Filer});
        // The individual limits of 2014 as delivered (some cases change them).
        world->exec(
            QStringLiteral("update LIMITS set LOCALLIMIT = 2500, STATEWIDELIMIT = 2000, LEGLIMIT = "
                           "2000, CCECLEGLIMIT = 0, CCECSTATEWIDELIMIT = 0 where CYCLE = 2014 and "
                           "CONTRIBUTIONTYPE = 1"));
        // Some tests change these options: cycleWithoutLimits sets another cycle,
        // overLimitWarningApplies turns the warning off, and noCommitteeOpen clears the last
        // committee.
        dm->OptData().SetLastOrg(Filer);
        dm->OptData().CurrentCycle = 2014;
        dm->OptData().DisableOverlimitWarning = false;
        dm->cdsOrg()->Refresh();
        QVERIFY(dm->cdsOrg()->Locate(QStringLiteral("FILERID"), Filer));
        // Several tests end by checking that nothing was shown to the user, so messages from an
        // earlier test must not be left over.
        world->ui.clear();
    }

    void officeClassOfOffice_data()
    {
        QTest::addColumn<int>("office");
        QTest::addColumn<int>("officeClass");
        // The rows stand on both sides of each boundary: 1000 to 1999 is class 0, 2000 to 2999
        // class 1, 3000 to 3999 class 2, and everything else class 3.
        QTest::newRow("none") << 0 << 3;
        QTest::newRow("999") << 999 << 3;
        QTest::newRow("1000 local") << 1000 << 0;
        QTest::newRow("1999 local") << 1999 << 0;
        QTest::newRow("2000 statewide") << 2000 << 1;
        QTest::newRow("2999 statewide") << 2999 << 1;
        QTest::newRow("3000 legislative") << 3000 << 2;
        QTest::newRow("3999 legislative") << 3999 << 2;
        QTest::newRow("4000") << 4000 << 3;
        // Must not be taken for 2500, which is class 1.
        QTest::newRow("negative") << -2500 << 3;
    }
    void officeClassOfOffice()
    {
        QFETCH(int, office);
        QFETCH(int, officeClass);
        QCOMPARE(OfficeClassOfOffice(office), officeClass);
    }

    // Which LIMITS column measures the committee, with distinct amounts in every column.
    void limitColumnByOffice_data()
    {
        QTest::addColumn<QVariant>("office");
        QTest::addColumn<bool>("participating");
        QTest::addColumn<int>("officeClass");
        QTest::addColumn<int>("limit");
        // Class 3 is measured by the local column, just like class 0. Participation changes the
        // column for classes 1 and 2 alone: 200 becomes 500 and 300 becomes 400, while classes 0
        // and 3 stay at 100.
        QTest::newRow("no office") << QVariant() << false << 3 << 100;
        QTest::newRow("no office, participating") << QVariant() << true << 3 << 100;
        QTest::newRow("1500") << QVariant(1500) << false << 0 << 100;
        QTest::newRow("1500 participating") << QVariant(1500) << true << 0 << 100;
        QTest::newRow("2500") << QVariant(2500) << false << 1 << 200;
        QTest::newRow("2500 participating") << QVariant(2500) << true << 1 << 500;
        QTest::newRow("3001") << QVariant(3001) << false << 2 << 300;
        QTest::newRow("3001 participating") << QVariant(3001) << true << 2 << 400;
        QTest::newRow("4000 participating") << QVariant(4000) << true << 3 << 100;
    }
    void limitColumnByOffice()
    {
        QFETCH(QVariant, office);
        QFETCH(bool, participating);
        QFETCH(int, officeClass);
        QFETCH(int, limit);
        world->exec(
            QStringLiteral("update LIMITS set LOCALLIMIT = 100, STATEWIDELIMIT = 200, LEGLIMIT = "
                           "300, CCECLEGLIMIT = 400, CCECSTATEWIDELIMIT = 500 where CYCLE = 2014 "
                           "and CONTRIBUTIONTYPE = 1"));
        setOrg(QStringLiteral("CANDOFFICEID"), office);
        // A date in CECDATE makes the committee a participating one, and NULL makes it an ordinary
        // one; the date itself plays no part in this test.
        setOrg(QStringLiteral("CECDATE"), participating ? QVariant(day(2013, 1, 1)) : QVariant());
        QCOMPARE(dm->GetOfficeClass(), officeClass);
        QCOMPARE(dm->IsParticipatingCommittee(), participating);
        QCOMPARE(dm->GetContributionLimit(2014, LimitTypeIndividual, officeClass, participating),
                 Money::fromDollars(limit));

        // The check measures against the same column.
        addName(1, 1, QStringLiteral("DOE, JANE"), QStringLiteral("IND"));
        // The gift equals the limit exactly, so a check that read another column would show. With
        // a limit of 500, a gift of 500 is within, and one more cent gives an excess of 0.01.
        addTrans(1, 210, 100, QString::number(limit), day(2013, 6, 1));
        Money total, excess;
        QVERIFY(TakeFigures(dm->CheckIndividualLimit(1, Money()), total, excess));
        QVERIFY(!TakeFigures(dm->CheckIndividualLimit(1, Money::fromCents(1)), total, excess));
        QCOMPARE(excess, Money::fromCents(1));
    }

    void missingLimitRowOrColumn()
    {
        // A missing row answers zero, and so does a column that holds 0. The amount alone can't
        // tell the two apart; for a whole cycle HasContributionLimits does.
        QCOMPARE(dm->GetContributionLimit(1990, LimitTypeIndividual, 0, false), Money());
        QCOMPARE(dm->GetContributionLimit(2014, 6, 0, false), Money());
        // The participating-candidate columns of the delivered rows are 0.
        QCOMPARE(dm->GetContributionLimit(2014, LimitTypeIndividual, 1, true), Money());
        QCOMPARE(dm->GetContributionLimit(2014, LimitTypeCertifiedCommittee, 0, false),
                 Money::fromDollars(5000));
    }

    // Transactions as "debit>credit:amount" separated by ";" (all inside the window).
    // The check at entry measures them with the new amount; the violation scan
    // measures them alone, refunds subtracted the same way ("scanned": the excess
    // the scan writes, empty when it finds none).
    void individualBoundary_data()
    {
        QTest::addColumn<QString>("transactions");
        QTest::addColumn<QString>("newAmount");
        QTest::addColumn<bool>("within");
        QTest::addColumn<QString>("total");
        QTest::addColumn<QString>("excess");
        QTest::addColumn<QString>("scanned");
        QTest::newRow("nothing") << ""
                                 << "0" << true << "0"
                                 << "0"
                                 << "";
        QTest::newRow("equal to the limit") << "210>100:2500"
                                            << "0" << true << "2500"
                                            << "0"
                                            << "";
        QTest::newRow("one cent over") << "210>100:2500.01"
                                       << "0" << false << "2500.01"
                                       << "0.01"
                                       << "$0.01";
        QTest::newRow("two gifts one cent over") << "210>100:1250;210>100:1250.01"
                                                 << "0" << false << "2500.01"
                                                 << "0.01"
                                                 << "$0.01";
        // Reaching the limit is allowed: 2000 + 500 = 2500 leaves no excess.
        QTest::newRow("new amount reaches the limit") << "210>100:2000"
                                                      << "500" << true << "2500"
                                                      << "0"
                                                      << "";
        // The check adds the new amount, 2000 + 500.01 = 2500.01, and is over by a cent. The scan
        // sees just the stored 2000 and finds nothing.
        QTest::newRow("new amount one cent over") << "210>100:2000"
                                                  << "500.01" << false << "2500.01"
                                                  << "0.01"
                                                  << "";
        QTest::newRow("new amount alone over") << ""
                                               << "2600" << false << "2600"
                                               << "100"
                                               << "";
        // A refund is the gift with its accounts swapped, 100>210 against 210>100, and counts
        // against the total: 2700 - 200 = 2500.
        QTest::newRow("refund subtracted") << "210>100:2700;100>210:200"
                                           << "0" << true << "2500"
                                           << "0"
                                           << "";
        QTest::newRow("refund one cent short") << "210>100:2700;100>210:199.99"
                                               << "0" << false << "2500.01"
                                               << "0.01"
                                               << "$0.01";
        // 1800 + 1800 - 600 - 400.50 = 2599.50, which is 99.50 over. With two gifts and two
        // refunds, a query that paired every gift with every refund would count each of them twice
        // and miss this figure.
        QTest::newRow("refunds of several gifts")
            << "210>100:1800;210>100:1800;100>210:600;100>210:400.5"
            << "0" << false << "2599.5"
            << "99.5"
            << "$99.50";
        // Debit account 500 counts towards the same limit as 210, and the next row subtracts its
        // return in the same way.
        QTest::newRow("in-kind counts") << "500>100:2500.01"
                                        << "0" << false << "2500.01"
                                        << "0.01"
                                        << "$0.01";
        QTest::newRow("in-kind returned subtracted") << "500>100:3000;100>500:500"
                                                     << "0" << true << "2500"
                                                     << "0"
                                                     << "";
        // Account 220 counts for committees, as contributorClasses shows, but not in the total of
        // an individual.
        QTest::newRow("committee account not counted") << "220>100:9000"
                                                       << "0" << true << "0"
                                                       << "0"
                                                       << "";
        QTest::newRow("other receipts not counted") << "240>100:9000;100>700:50;200>100:9000"
                                                    << "0" << true << "0"
                                                    << "0"
                                                    << "";
        // An edit that lowers an amount passes the difference: 2600 - 100 = 2500 is within the
        // limit. The scan runs on the stored 2600 and still reports 100.00.
        QTest::newRow("negative new amount of an edit") << "210>100:2600"
                                                        << "-100" << true << "2500"
                                                        << "0"
                                                        << "$100.00";
    }
    void individualBoundary()
    {
        QFETCH(QString, transactions);
        QFETCH(QString, newAmount);
        QFETCH(bool, within);
        QFETCH(QString, total);
        QFETCH(QString, excess);
        QFETCH(QString, scanned);
        addName(1, 1, QStringLiteral("DOE, JANE"), QStringLiteral("IND"));
        // "210>100:2500" is cut at the colon into the accounts and the amount, and the accounts at
        // ">" into debit and credit. Skipping empty parts lets an empty text mean no transactions.
        for (const QString &t : transactions.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            const QStringList pair = t.section(QLatin1Char(':'), 0, 0).split(QLatin1Char('>'));
            addTrans(1, pair.at(0).toInt(), pair.at(1).toInt(), t.section(QLatin1Char(':'), 1),
                     day(2013, 5, 5));
        }
        // Both start at -1, a value no row expects, so the comparisons prove that the figures are
        // written even when the contributor is within the limit.
        Money gotTotal = Money::fromDollars(-1), gotExcess = Money::fromDollars(-1);
        QCOMPARE(TakeFigures(dm->CheckIndividualLimit(1, money(newAmount)), gotTotal, gotExcess),
                 within);
        QCOMPARE(gotTotal, money(total));
        QCOMPARE(gotExcess, money(excess));

        // the scan, reading the rows itself and, with a change open, through one statement
        QStringList expected = {black("Checking individual contribution limits")};
        if (!scanned.isEmpty())
            expected << red("Individual Contribution Limit Violation: DOE, JANE " + scanned);
        for (const bool inChange : {false, true}) {
            TScanRecord scan;
            std::unique_ptr<TDbTransaction> change;
            // Held by a pointer so that the change is opened in the second pass alone; it ends
            // with that pass.
            if (inChange)
                change = std::make_unique<TDbTransaction>(dm->tlvdb());
            QCOMPARE(dm->ScanLimitViolations(scan.output()), !scanned.isEmpty());
            // Only the head of the output is compared, up to the individual part. The lines about
            // PACs that follow belong to other tests.
            QCOMPARE(scan.lines.mid(0, expected.size()), expected);
        }
    }

    // The example of received 1,000, refunded 200 against a limit of 760.
    void refundAgainstSmallLimit()
    {
        world->exec(QStringLiteral("update LIMITS set LOCALLIMIT = 760 where CYCLE = 2014 and "
                                   "CONTRIBUTIONTYPE = 1"));
        addName(1, 1, QStringLiteral("DOE, JANE"), QStringLiteral("IND"));
        addTrans(1, 210, 100, QStringLiteral("1000"), day(2013, 5, 5));
        addTrans(1, 100, 210, QStringLiteral("200"), day(2013, 6, 5));
        Money total, excess;
        QVERIFY(!TakeFigures(dm->CheckIndividualLimit(1, Money()), total, excess));
        // The refund comes off before the comparison: 1000 - 200 = 800, which is 40 over 760.
        // Comparing the 1000 received would give an excess of 240.
        QCOMPARE(total, Money::fromDollars(800));
        QCOMPARE(excess, Money::fromDollars(40));
    }

    // The election-cycle window of cycle 2014 runs from 11/27/2012 to 11/24/2014.
    void electionCycleWindow_data()
    {
        QTest::addColumn<QDateTime>("date");
        QTest::addColumn<bool>("counts");
        QTest::newRow("day before the begin") << day(2012, 11, 26, 23, 59) << false;
        QTest::newRow("first day") << day(2012, 11, 27) << true;
        QTest::newRow("inside") << day(2014, 3, 1) << true;
        // The end date counts as a whole day, so a gift at 23:59 on 24 November still belongs to
        // the window, and one at midnight of the 25th doesn't.
        QTest::newRow("last day") << day(2014, 11, 24) << true;
        QTest::newRow("last day, late") << day(2014, 11, 24, 23, 59) << true;
        QTest::newRow("day after the end") << day(2014, 11, 25) << false;
    }
    void electionCycleWindow()
    {
        QFETCH(QDateTime, date);
        QFETCH(bool, counts);
        addName(1, 1, QStringLiteral("DOE, JANE"), QStringLiteral("IND"));
        addTrans(1, 210, 100, QStringLiteral("3000"), date);
        Money total, excess;
        // 3000 is above the limit of 2500, so a gift that counts makes the check fail, and one
        // outside the window leaves a total of zero that passes. This is why counts is negated.
        QCOMPARE(TakeFigures(dm->CheckIndividualLimit(1, Money()), total, excess), !counts);
        QCOMPARE(total, counts ? Money::fromDollars(3000) : Money());
        // The scan uses the same window.
        TScanRecord scan;
        QCOMPARE(dm->ScanLimitViolations(scan.output()), counts);
    }

    // A four-year office looks back to the begin of cycle 2012 (11/23/2010).
    void electionCycleOfFourYearOffice()
    {
        // Both columns are needed: the office gives the length of the term, and the year says
        // which cycle the term ends in.
        setOrg(QStringLiteral("CANDOFFICEID"), 2001);
        setOrg(QStringLiteral("CANDYEAR"), 2014);
        addName(1, 1, QStringLiteral("DOE, JANE"), QStringLiteral("IND"));
        addTrans(1, 210, 100, QStringLiteral("1000"), day(2010, 11, 23));
        addTrans(1, 210, 100, QStringLiteral("1000"), day(2010, 11, 22));
        Money total, excess;
        // This holds even if both gifts were counted, since 1000 + 1000 just reaches the statewide
        // limit of 2000. The total of 1000 below is what proves that the gift of 22 November 2010
        // is left out.
        QVERIFY(TakeFigures(dm->CheckIndividualLimit(1, Money()), total, excess));
        QCOMPARE(total, Money::fromDollars(1000));
        // A committee of another type uses the cycle's own dates.
        setOrg(QStringLiteral("COMMITTEETYPEID"), 2);
        QVERIFY(TakeFigures(dm->CheckIndividualLimit(1, Money()), total, excess));
        // The window now begins on 27 November 2012, so both gifts of 2010 fall outside it.
        QCOMPARE(total, Money());
    }

    // Contributor classes: who is limited, and by which limit.
    void contributorClasses_data()
    {
        QTest::addColumn<int>("nameType");
        QTest::addColumn<QVariant>("user4");
        QTest::addColumn<int>("account");
        QTest::addColumn<QString>("checkedAs"); // "individual", "pac", "superpac", "none"
        QTest::newRow("individual") << 1 << QVariant("IND") << 210 << "individual";
        QTest::newRow("family") << 1 << QVariant("FAM") << 210 << "none";
        // NULL and an empty text differ for an individual: without any class he is not limited,
        // while an empty class is measured like IND.
        QTest::newRow("individual without class") << 1 << QVariant() << 210 << "none";
        QTest::newRow("individual, empty class") << 1 << QVariant("") << 210 << "individual";
        QTest::newRow("pac") << 2 << QVariant("PAC") << 220 << "pac";
        QTest::newRow("party") << 2 << QVariant("PARTY") << 220 << "pac";
        QTest::newRow("super pac") << 2 << QVariant("SPAC") << 220 << "superpac";
        // Blanks around the class are ignored but case is not: " SPAC " gets the super PAC limit,
        // while "spac" in the next row is measured as an ordinary PAC.
        QTest::newRow("super pac with blanks") << 2 << QVariant(" SPAC ") << 220 << "superpac";
        QTest::newRow("spac in lower case") << 2 << QVariant("spac") << 220 << "pac";
        QTest::newRow("committee without class") << 2 << QVariant() << 220 << "none";
        QTest::newRow("vendor") << 4 << QVariant("IND") << 210 << "none";
    }
    void contributorClasses()
    {
        QFETCH(int, nameType);
        QFETCH(QVariant, user4);
        QFETCH(int, account);
        QFETCH(QString, checkedAs);
        addName(7, nameType, QStringLiteral("GIVER"), user4);
        // 3000 tells the limits apart with one amount: 500 over the 2500 of individuals and PACs,
        // and within the 5000 of super PACs.
        addTrans(7, account, 100, QStringLiteral("3000"), day(2013, 2, 2));

        Money total, excess;
        // The name type picks the check, so the vendor of type 4 goes through the individual check
        // and must come out as not limited.
        const bool committee = nameType == 2;
        const bool within = committee
                                ? TakeFigures(dm->CheckCommitteeLimit(7, Money()), total, excess)
                                : TakeFigures(dm->CheckIndividualLimit(7, Money()), total, excess);
        if (checkedAs == QLatin1String("none")) {
            // Not in the class: only the new amount is measured.
            QVERIFY(within);
            QCOMPARE(total, Money());
        } else if (checkedAs == QLatin1String("superpac")) {
            QVERIFY(within); // $5,000
            QCOMPARE(total, Money::fromDollars(3000));
        } else {
            QVERIFY(!within); // $2,500
            QCOMPARE(excess, Money::fromDollars(500));
        }

        // The scan lists the name in the same class: $3,000 is over the individual and
        // PAC limits and within the super PAC one.
        TScanRecord scan;
        const bool found = dm->ScanLimitViolations(scan.output());
        QStringList statuses;
        QString violation;
        if (checkedAs == QLatin1String("individual")) {
            // The counter stands before the name for individuals and after it for committees.
            statuses << QStringLiteral("Scanning: (1 of 1) GIVER");
            violation = QStringLiteral("Individual Contribution Limit Violation: GIVER $500.00");
        } else if (checkedAs == QLatin1String("pac")) {
            statuses << QStringLiteral("Scanning: GIVER (1 of 1)");
            violation = QStringLiteral("PAC Contribution Limit Violation: GIVER $500.00");
        } else if (checkedAs == QLatin1String("superpac")) {
            statuses << QStringLiteral("Scanning: GIVER (1 of 1)");
        }
        // The scan ends by sending an empty status, even when it has listed nobody.
        statuses << QString();
        QCOMPARE(scan.statuses, statuses);
        QCOMPARE(found, !violation.isEmpty());
        if (found)
            QCOMPARE(scan.lines.at(checkedAs == QLatin1String("pac") ? 2 : 1), red(violation));
    }

    void committeeCheckOfMissingName()
    {
        Money total, excess;
        // A name id without a row is measured by the PAC limit: 2500 just passes, and 2501 is over
        // by 1.
        QVERIFY(TakeFigures(dm->CheckCommitteeLimit(999, Money::fromDollars(2500)), total, excess));
        QVERIFY(
            !TakeFigures(dm->CheckCommitteeLimit(999, Money::fromDollars(2501)), total, excess));
        QCOMPARE(excess, Money::fromDollars(1));
    }

    void overLimitWarningApplies_data()
    {
        QTest::addColumn<int>("committeeType");
        QTest::addColumn<bool>("disabled");
        QTest::addColumn<bool>("applies");
        // Each type is tried with the option off and on. The option can only take the warning
        // away: for types 1, 9 and 11 it switches it off, and for the types in the second loop
        // there is no warning either way.
        for (int type : {1, 9, 11}) {
            QTest::addRow("type %d", type) << type << false << true;
            QTest::addRow("type %d, disabled", type) << type << true << false;
        }
        for (int type : {2, 3, 12, 14}) {
            QTest::addRow("type %d", type) << type << false << false;
            QTest::addRow("type %d, disabled", type) << type << true << false;
        }
    }
    void overLimitWarningApplies()
    {
        QFETCH(int, committeeType);
        QFETCH(bool, disabled);
        QFETCH(bool, applies);
        setOrg(QStringLiteral("COMMITTEETYPEID"), committeeType);
        dm->OptData().SetDisableOverlimitWarning(disabled);
        QCOMPARE(dm->OverLimitWarningApplies(), applies);
    }

    void scanOfEmptyCommittee()
    {
        TScanRecord scan;
        QVERIFY(!dm->ScanLimitViolations(scan.output()));
        // All three headings are written even when there are no contributors. The blue line
        // appears only when nothing was found, and the empty line and the closing text end the
        // output in both cases.
        const QStringList expected = {black("Checking individual contribution limits"),
                                      black("Checking PAC contribution limits"),
                                      black("Checking Super PAC contribution limits"),
                                      blue("No limit violations found"),
                                      black(QString()),
                                      black(ClosingText)};
        QCOMPARE(scan.lines, expected);
        QCOMPARE(scan.statuses, QStringList{QString()});
    }

    void scanWithViolations()
    {
        // The ids run against the alphabet, so the expected order shows that the scan sorts by
        // name and not by id.
        addName(1, 1, QStringLiteral("ZED, ZOE"), QStringLiteral("IND"));
        addName(2, 1, QStringLiteral("ADAMS, AL"), QStringLiteral("IND"));
        addName(3, 1, QStringLiteral("MILLER, MO"), QStringLiteral("IND"));
        addName(4, 2, QStringLiteral("BIG PAC"), QStringLiteral("PAC"));
        addName(5, 2, QStringLiteral("HUGE PAC"), QStringLiteral("SPAC"));
        addName(6, 1, QStringLiteral("FAMILY, FRAN"), QStringLiteral("FAM"));
        addTrans(1, 210, 100, QStringLiteral("3734.50"), day(2013, 1, 1)); // over by 1,234.50
        addTrans(2, 210, 100, QStringLiteral("2500"), day(2013, 1, 1));    // at the limit
        addTrans(3, 100, 700, QStringLiteral("10"), day(2013, 1, 1));      // no contribution
        // Accounts 220 and 500 add up for a committee: neither gift alone is over 2500, but 2000 +
        // 600 = 2600 is.
        addTrans(4, 220, 100, QStringLiteral("2000"), day(2013, 1, 1));
        addTrans(4, 500, 100, QStringLiteral("600"), day(2013, 2, 1));     // over by 100
        addTrans(5, 220, 100, QStringLiteral("5000.01"), day(2013, 1, 1)); // over by 0.01
        addTrans(6, 210, 100, QStringLiteral("90000"), day(2013, 1, 1));

        TScanRecord scan;
        QVERIFY(dm->ScanLimitViolations(scan.output()));
        // Contributors within their limit get no line, and amounts are written without a thousands
        // separator.
        const QStringList expected = {
            black("Checking individual contribution limits"),
            red("Individual Contribution Limit Violation: ZED, ZOE $1234.50"),
            black("Checking PAC contribution limits"),
            red("PAC Contribution Limit Violation: BIG PAC $100.00"),
            black("Checking Super PAC contribution limits"),
            red("Super PAC Contribution Limit Violation: HUGE PAC $0.01"),
            black(QString()),
            black(ClosingText)};
        QCOMPARE(scan.lines, expected);
        // The scan goes through the names of a class whether or not they gave anything: MILLER, MO
        // has no contribution and is still 2 of 3. FAMILY, FRAN isn't limited, so she is neither
        // listed nor counted.
        const QStringList statuses = {
            "Scanning: (1 of 3) ADAMS, AL", "Scanning: (2 of 3) MILLER, MO",
            "Scanning: (3 of 3) ZED, ZOE",  "Scanning: BIG PAC (1 of 1)",
            "Scanning: HUGE PAC (1 of 1)",  ""};
        QCOMPARE(scan.statuses, statuses);
    }

    // The scan lists the contributors in the engine's order of the names (their
    // bytes without their trailing blanks, the shorter first, then the name id), the same whether
    // it reads them itself or, with a change open on the connection, through one statement.
    void scanOrderOfNames()
    {
        const QStringList names = {
            QStringLiteral("AB"),      QStringLiteral("AB "), QStringLiteral("AB\t"),
            QStringLiteral("AB!"),     QStringLiteral("A B"), QStringLiteral("ab"),
            QStringLiteral("\u00C4B"), // 0xC4 in WIN1252
            QStringLiteral("\u20ACB"), // 0x80
            QStringLiteral("\u00FF"),  // 0xFF
            QStringLiteral("AB"),      QStringLiteral("ABC"), QStringLiteral("O'BRIEN, PAT"),
            QStringLiteral(""),        QStringLiteral(" ")};
        // ids in reverse, so that equal names show their order by id
        int nameId = 100;
        // Each name is stored twice, as an individual with an even id and as a committee with the
        // next odd one. The ids fall by 2, so nameId % 4 is 0 for 100, 2 for 98 and 0 for 96.
        // Super PACs and PACs take turns, and each gets half of the names.
        for (const QString &name : names) {
            addName(nameId, 1, name, QStringLiteral("IND"));
            addName(nameId + 1, 2, name,
                    nameId % 4 ? QStringLiteral("PAC") : QStringLiteral("SPAC"));
            // 10 keeps every individual within the limit, while 6000 is over both 2500 and 5000,
            // so every committee gives a violation.
            addTrans(nameId, 210, 100, QStringLiteral("10"), day(2013, 1, 1));
            addTrans(nameId + 1, 220, 100, QStringLiteral("6000"), day(2013, 1, 1));
            nameId -= 2;
        }
        QStringList expected;
        // The classes in the order of the scan: individuals, PACs, super PACs. The flag has no
        // effect for type 1, where the condition in the query is already true.
        for (const auto &[type, spac] : {std::pair{1, false}, {2, false}, {2, true}}) {
            // The expected order is taken from the database itself, so the test needs no copy of
            // the rules for comparing names.
            QSqlQuery q(dm->tlvdb());
            QVERIFY(q.prepare(
                QStringLiteral("select NAME from NAMELIST where FILERID = ? and NAMETYPEID = ? and "
                               "(NAMETYPEID = 1 or (USER4 = 'SPAC') = ?) order by NAME, NAMEID")));
            q.addBindValue(Filer);
            q.addBindValue(type);
            q.addBindValue(spac);
            QVERIFY(q.exec());
            QStringList ordered;
            while (q.next())
                ordered << q.value(0).toString();
            // Makes sure that the query finds all names of the class; a short list would otherwise
            // show up as a confusing difference in the counters.
            QCOMPARE(ordered.size(), type == 1 ? names.size() : names.size() / 2);
            for (int i = 0; i < ordered.size(); ++i) {
                const QString counter = QStringLiteral("%1 of %2").arg(i + 1).arg(ordered.size());
                expected << (type == 1
                                 ? QStringLiteral("Scanning: (%1) %2").arg(counter, ordered.at(i))
                                 : QStringLiteral("Scanning: %1 (%2)").arg(ordered.at(i), counter));
            }
        }
        expected << QString();
        TScanRecord direct;
        QVERIFY(dm->ScanLimitViolations(direct.output()));
        QCOMPARE(direct.statuses, expected);
        // Three headings, one violation for each of the 14 committees, the empty line and the
        // closing text: 3 + 14 + 2 = 19.
        QCOMPARE(direct.lines.size(), 3 + names.size() + 2);

        TScanRecord inChange;
        {
            TDbTransaction change(dm->tlvdb());
            QVERIFY(change.Owner());
            QVERIFY(dm->ScanLimitViolations(inChange.output()));
        }
        QCOMPARE(inChange.statuses, direct.statuses);
        QCOMPARE(inChange.lines, direct.lines);
    }

    // A cycle without LIMITS rows (the first after the delivered ones, one before
    // them) has no known limits: the check passes with the total, the scan says so
    // in one line instead of listing every contributor as over by his total.
    void cycleWithoutLimits_data()
    {
        QTest::addColumn<int>("cycle");
        QTest::addColumn<QDateTime>("date");
        QTest::addColumn<QString>("total");
        QTest::addColumn<QString>("which"); // the cycle as the message names it
        // The calendar knows cycle 2016, so the gift of March 2015 still counts towards the total.
        // Cycle 1990 has no dates, and its total is zero.
        QTest::newRow("after the delivered limits") << 2016 << day(2015, 3, 1) << "2900"
                                                    << "2016";
        QTest::newRow("before them, no periods either") << 1990 << day(2013, 4, 4) << "0"
                                                        << "1990";
        // today past the calendar's last period: no cycle at all
        QTest::newRow("no cycle") << 0 << day(2013, 4, 4) << "0"
                                  << "current";
    }
    void cycleWithoutLimits()
    {
        QFETCH(int, cycle);
        QFETCH(QDateTime, date);
        QFETCH(QString, total);
        QFETCH(QString, which);
        // Guards the premise of the test: if limits for one of these cycles were ever delivered,
        // it would fail here and not in the checks below.
        QCOMPARE(
            world->scalar(QStringLiteral("select count(*) from LIMITS where CYCLE = ?"), {cycle})
                .toInt(),
            0);
        QVERIFY(dm->HasContributionLimits(2014));
        QVERIFY(!dm->HasContributionLimits(cycle));
        dm->OptData().CurrentCycle = cycle;
        addName(1, 1, QStringLiteral("DOE, JANE"), QStringLiteral("IND"));
        addName(2, 2, QStringLiteral("BIG PAC"), QStringLiteral("PAC"));
        addName(3, 2, QStringLiteral("HUGE PAC"), QStringLiteral("SPAC"));
        addTrans(1, 210, 100, QStringLiteral("2900"), date);
        addTrans(2, 220, 100, QStringLiteral("2900"), date);
        addTrans(3, 220, 100, QStringLiteral("2900"), date);
        for (int nameId : {1, 2, 3}) {
            Money gotTotal, excess = Money::fromDollars(-1);
            QVERIFY(
                nameId == 1
                    ? TakeFigures(dm->CheckIndividualLimit(1, money("500")), gotTotal, excess)
                    : TakeFigures(dm->CheckCommitteeLimit(nameId, money("500")), gotTotal, excess));
            // For 2016 that is 2900 + 500 = 3400, more than any limit of 2014 used here, and yet
            // it passes with no excess.
            QCOMPARE(gotTotal, money(total) + money("500"));
            QCOMPARE(excess, Money());
        }
        TScanRecord scan;
        QVERIFY(!dm->ScanLimitViolations(scan.output()));
        const QString said = QStringLiteral("No contribution limits are known for the %1 election "
                                            "cycle: contributions are not checked against a "
                                            "limit.")
                                 .arg(which);
        // This one line replaces the whole usual output: no headings, no line saying that no
        // violations were found, and no closing text.
        QCOMPARE(scan.lines, QStringList{blue(said)});
        QCOMPARE(TLimits::NoLimitsText(cycle), said);
        QVERIFY(world->ui.shown.isEmpty());
    }

    // Input that must give the ordinary answer: quotes, a cycle without periods, no
    // committee open, a name id that is not there.
    void quotesInFilerIdAndNames()
    {
        const QString quoted = QStringLiteral("12'-4567");
        world->addCommittee(quoted, 1, QStringLiteral("O'Hara's Friends"));
        dm->cdsOrg()->Refresh();
        // Moving cdsOrg to the quoted committee makes it the one that the checks below measure.
        QVERIFY(dm->cdsOrg()->Locate(QStringLiteral("FILERID"), quoted));
        addName(1, 1, QStringLiteral("O'BRIEN, PAT"), QStringLiteral("IND"), quoted);
        addName(2, 2, QStringLiteral("KIDS' PAC"), QStringLiteral("PAC"), quoted);
        addTrans(1, 210, 100, QStringLiteral("2600"), day(2013, 4, 4), quoted);
        addTrans(2, 220, 100, QStringLiteral("2500"), day(2013, 4, 4), quoted);
        // The same name ids under the first committee do not count here.
        addName(1, 1, QStringLiteral("O'BRIEN, PAT"), QStringLiteral("IND"));
        // Same name id, other committee: if the checks left out the committee id, the total would
        // be 7600 instead of 2600.
        addTrans(1, 210, 100, QStringLiteral("5000"), day(2013, 4, 4));
        Money total, excess;
        QVERIFY(!TakeFigures(dm->CheckIndividualLimit(1, Money()), total, excess));
        QCOMPARE(total, Money::fromDollars(2600));
        QVERIFY(TakeFigures(dm->CheckCommitteeLimit(2, Money()), total, excess));
        TScanRecord scan;
        QVERIFY(dm->ScanLimitViolations(scan.output()));
        QCOMPARE(scan.lines.at(1),
                 red("Individual Contribution Limit Violation: O'BRIEN, PAT $100.00"));
        QVERIFY(scan.statuses.contains(QStringLiteral("Scanning: KIDS' PAC (1 of 1)")));
        QVERIFY(world->ui.shown.isEmpty());
    }

    void officeWithoutTerm()
    {
        // Lieutenant Governor has no term: two years, so cycle 2014 begins 11/27/2012.
        setOrg(QStringLiteral("CANDOFFICEID"), 2099);
        setOrg(QStringLiteral("CANDYEAR"), 2014);
        QCOMPARE(dm->GetElectionCycleBegin(2014).date(), QDate(2012, 11, 27));
        // An office that is not in the list at all.
        setOrg(QStringLiteral("CANDOFFICEID"), 2998);
        QCOMPARE(dm->GetElectionCycleBegin(2014).date(), QDate(2012, 11, 27));
        addName(1, 1, QStringLiteral("DOE, JANE"), QStringLiteral("IND"));
        // Office 2998 is not in the list, but its number still puts it in the statewide class.
        // 2000.01 is a cent over that limit and would pass under the local one of 2500.
        addTrans(1, 210, 100, QStringLiteral("2000.01"), day(2013, 4, 4));
        Money total, excess;
        QVERIFY(
            !TakeFigures(dm->CheckIndividualLimit(1, Money()), total, excess)); // statewide $2,000
        QCOMPARE(excess, Money::fromCents(1));
        QVERIFY(world->ui.shown.isEmpty());
    }

    void noCommitteeOpen()
    {
        addName(1, 1, QStringLiteral("DOE, JANE"), QStringLiteral("IND"));
        addTrans(1, 210, 100, QStringLiteral("3000"), day(2013, 4, 4));
        // Both are undone, the remembered committee and the open dataset, so that neither can
        // supply a committee to the checks.
        dm->OptData().SetLastOrg(QString());
        dm->cdsOrg()->Close();
        Money total, excess;
        QVERIFY(TakeFigures(dm->CheckIndividualLimit(1, Money()), total, excess));
        // The 3000 is stored, but without an open committee it belongs to nobody's total.
        QCOMPARE(total, Money());
        QVERIFY(!dm->OverLimitWarningApplies());
        TScanRecord scan;
        QVERIFY(!dm->ScanLimitViolations(scan.output()));
        // The same number of lines as in scanOfEmptyCommittee: three headings, the line for no
        // violations, the empty line and the closing text.
        QCOMPARE(scan.lines.size(), 6);
        // The scan can be called without an output function, for its answer alone.
        QVERIFY(!dm->ScanLimitViolations(nullptr));
        // init refreshes cdsOrg and locates the committee but doesn't open the dataset, so it must
        // be left open here.
        dm->cdsOrg()->Open();
    }
};

// Runs the tests on a QCoreApplication, without a GUI. The include that follows is needed because
// a class with Q_OBJECT is declared in a source file and not in a header.
QTEST_GUILESS_MAIN(TestLimits)
#include "tst_limits.moc"
