// The filing calendar: the period of a date, cycle bounds, the election cycle and sums.
#include "DataModule.h"
#include "DateUtil.h"
#include "TestDatabase.h"

#include <QTest>

// Checks the date and sum functions of one data module against fixed dates and amounts.
// initTestCase builds the world with two committees and leaves cdsOrg on the first; the tests
// share all of it. Options and ORGS columns therefore carry over from one test or row to the next,
// which is why each electionCycle row first writes its own three columns through setCommittee.
class TestCalendar : public QObject
{
    Q_OBJECT
    TTestWorld *w = nullptr;
    Tdm *dm = nullptr;

    // Writes straight to the table, behind the back of cdsOrg, so the dataset has to be refreshed
    // and placed on the committee again before the calendar is asked. An invalid QVariant stands
    // for NULL.
    void setCommittee(int type, const QVariant &candYear, const QVariant &office)
    {
        dm->ExecSQL("update ORGS set COMMITTEETYPEID = ?, CANDYEAR = ?, CANDOFFICEID = ? "
                    "where FILERID = '123-4567'",
                    {type, candYear, office});
        dm->cdsOrg()->Refresh();
        QVERIFY(dm->cdsOrg()->Locate("FILERID", "123-4567"));
    }

private slots:
    void initTestCase()
    {
        w = new TTestWorld;
        dm = &w->startDataModule();
        w->addCommittee("123-4567");
        w->addCommittee("999-0001", 2);
        dm->OptData().SetLastOrg("123-4567");
        dm->cdsOrg()->Open();
        QVERIFY(dm->cdsOrg()->Locate("FILERID", "123-4567"));
    }
    void cleanupTestCase() { delete w; }

    void periodOfADate_data()
    {
        QTest::addColumn<QDate>("date");
        QTest::addColumn<int>("cycle");
        QTest::addColumn<int>("period");
        // This date lies in more than one period, and the lower id must win.
        QTest::newRow("overlap goes to the lower id") << QDate(2011, 5, 15) << 2012 << 1;
        QTest::newRow("pre-election 2013") << QDate(2013, 5, 1) << 2014 << 7;
        QTest::newRow("post-election 2013") << QDate(2013, 11, 1) << 2014 << 8;
        QTest::newRow("period 1 from 26 Nov 2013") << QDate(2013, 12, 1) << 2014 << 1;
        QTest::newRow("end day belongs") << QDate(2014, 5, 31) << 2014 << 2;
        QTest::newRow("next day") << QDate(2014, 6, 1) << 2014 << 3;
        QTest::newRow("first day of the calendar") << QDate(2008, 11, 25) << 2010 << 1;
        // A date outside every period answers cycle 0 and period 0, not an error.
        QTest::newRow("before every period") << QDate(2001, 1, 1) << 0 << 0;
        QTest::newRow("after every period") << QDate(2026, 12, 17) << 0 << 0;
    }
    void periodOfADate()
    {
        QFETCH(QDate, date);
        QFETCH(int, cycle);
        QFETCH(int, period);
        // Starting at -1 proves that the call writes both values, even where the expected answer
        // is 0.
        int c = -1, p = -1;
        // The last second of the day shows that a period's end day counts in full: 31 May 2014 is
        // still period 2, while 1 June is period 3.
        dm->GetPeriodForDate(QDateTime(date, QTime(23, 59, 59)), c, p);
        QCOMPARE(c, cycle);
        QCOMPARE(p, period);
    }

    void currentPeriodTest()
    {
        TOptData &o = dm->OptData();
        o.SetCurrentCycle(2014);
        o.SetCurrentPeriod(2);
        QVERIFY(dm->IsDateInCurrentPeriod(QDateTime(QDate(2014, 5, 31), QTime(18, 0))));
        QVERIFY(!dm->IsDateInCurrentPeriod(QDateTime(QDate(2014, 6, 1), QTime(0, 0))));
        o.SetDisablePeriodCheck(true);
        QVERIFY(dm->IsDateInCurrentPeriod(QDateTime(QDate(2001, 1, 1), QTime(0, 0))));
        // The check has to be back on here; otherwise the next date would pass because of the
        // option and not because no period is current.
        o.SetDisablePeriodCheck(false);
        // a date outside every period passes only when no period is current
        o.SetCurrentCycle(0);
        o.SetCurrentPeriod(0);
        QVERIFY(dm->IsDateInCurrentPeriod(QDateTime(QDate(2001, 1, 1), QTime(0, 0))));
    }

    void cycleBounds()
    {
        QCOMPARE(dm->GetCycleBeginDate(2012).date(), QDate(2010, 11, 23));
        QCOMPARE(dm->GetCycleEndDate(2012).date(), QDate(2012, 11, 26));
        // Cycles join without a gap: 2012 ends on 26 November 2012 and 2014 begins the day after.
        QCOMPARE(dm->GetCycleBeginDate(2014).date(), QDate(2012, 11, 27));
        QCOMPARE(dm->GetCycleBeginDate(1990), TlvDate::zeroDateTime());
        QCOMPARE(dm->GetCycleEndDate(1990), TlvDate::zeroDateTime());
    }

    void electionCycle_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QVariant>("candYear");
        QTest::addColumn<QVariant>("office");
        QTest::addColumn<int>("cycle");
        QTest::addColumn<QDate>("begin");
        // A four-year term spans two cycles, so the begin is that of cycle 2012 and not the 27
        // November 2012 of cycle 2014.
        QTest::newRow("four-year office")
            << 1 << QVariant(2014) << QVariant(3001) << 2014 << QDate(2010, 11, 23);
        QTest::newRow("two-year office")
            << 1 << QVariant(2014) << QVariant(3002) << 2014 << QDate(2012, 11, 27);
        QTest::newRow("odd year counts as the even one")
            << 1 << QVariant(2015) << QVariant(3002) << 2014 << QDate(2012, 11, 27);
        // 2018 less one term of four years is 2014, so the window is the same as for a candidate
        // of 2014.
        QTest::newRow("later year steps back by terms")
            << 9 << QVariant(2018) << QVariant(3001) << 2014 << QDate(2010, 11, 23);
        QTest::newRow("no year: the cycle itself")
            << 11 << QVariant() << QVariant(3002) << 2014 << QDate(2012, 11, 27);
        // This row and the next two have no usable term, and each falls back to the two years of
        // the cycle itself.
        QTest::newRow("no office: two years")
            << 1 << QVariant(2014) << QVariant() << 2014 << QDate(2012, 11, 27);
        QTest::newRow("office of term 0: two years")
            << 1 << QVariant(2014) << QVariant(1401) << 2014 << QDate(2012, 11, 27);
        QTest::newRow("unknown office: two years")
            << 1 << QVariant(2014) << QVariant(987654) << 2014 << QDate(2012, 11, 27);
        QTest::newRow("not a candidate committee")
            << 2 << QVariant(2014) << QVariant(3001) << 2014 << QDate(2012, 11, 27);
        QTest::newRow("a cycle the calendar lacks: the zero date")
            << 2 << QVariant(2014) << QVariant(3001) << 2030 << QDate(1899, 12, 30);
        QTest::newRow("a candidate's cycle the calendar lacks: the zero date")
            << 1 << QVariant(2030) << QVariant(3001) << 2030 << QDate(1899, 12, 30);
    }
    void electionCycle()
    {
        QFETCH(int, type);
        QFETCH(QVariant, candYear);
        QFETCH(QVariant, office);
        QFETCH(int, cycle);
        QFETCH(QDate, begin);
        setCommittee(type, candYear, office);
        QCOMPARE(dm->GetElectionCycleBegin(cycle).date(), begin);
        // The office and the year move the begin; the end stays that of the cycle in each row.
        QCOMPARE(dm->GetElectionCycleEnd(cycle), dm->GetCycleEndDate(cycle));
        // Read at once, as whole days: the first day and the day after the last.
        QDateTime first, afterLast;
        dm->Calendar().GetElectionCycleRange(cycle, first, afterLast);
        QCOMPARE(first, TlvDate::startOf(begin));
        QCOMPARE(afterLast, TlvDate::rangeEnd(dm->GetElectionCycleEnd(cycle).date()));
        // Unknown offices and cycles must get their answer without a message to the user.
        QVERIFY(w->ui.shown.isEmpty());
    }

    void sums()
    {
        const auto add = [&](int id, const QDateTime &when, int debit, int credit, double amount,
                             const QString &filer = "123-4567") {
            w->addTransaction({.filerId = filer,
                               .transId = id,
                               .debit = debit,
                               .credit = credit,
                               .amount = Money::fromDouble(amount),
                               .date = when});
        };
        const QDate from(2014, 1, 1), to(2014, 5, 31);
        // Rows 1 and 2 lie on the first and last day of the range, rows 3 and 4 one day outside
        // it. Row 5 uses other accounts and row 6 another committee.
        add(1, QDateTime(from, QTime(0, 0)), 210, 100, 100.10);
        add(2, QDateTime(to, QTime(23, 59, 59)), 210, 100, 0.20);      // late on the last day
        add(3, QDateTime(to.addDays(1), QTime(0, 0)), 210, 100, 1000); // the next day
        add(4, QDateTime(from.addDays(-1), QTime(23, 0)), 210, 100, 1000);
        add(5, QDateTime(QDate(2014, 2, 1), QTime(0, 0)), 100, 700, 40);
        add(6, QDateTime(QDate(2014, 2, 1), QTime(0, 0)), 210, 100, 7, "999-0001");
        // If the times counted, 15:00 would shut out row 1 at midnight and 01:00 would shut out
        // row 2 late on the last day.
        const QDateTime f(from, QTime(15, 0)), t(to, QTime(1, 0)); // times of day are dropped
        // Rows 1 and 2 remain: 100.10 + 0.20 = 100.30.
        QCOMPARE(dm->SumTransactions("123-4567", 210, 100, f, t), Money::fromCents(10030));
        // Account 0 matches any account, so the 40 of row 5 joins in: 140.30.
        QCOMPARE(dm->SumTransactions("123-4567", 0, 0, f, t), Money::fromCents(14030));
        QCOMPARE(dm->SumTransactions("123-4567", 100, 0, f, t), Money::fromDollars(40));
        QCOMPARE(dm->SumTransactions("123-4567", 0, 100, f, t), Money::fromCents(10030));
        QCOMPARE(dm->SumTransactions("123-4567", 220, 100, f, t), Money());
        // A quote in the committee id must be taken as plain text: it finds no rows and gives zero
        // instead of breaking the statement.
        QCOMPARE(dm->SumTransactions("12'3-4567", 0, 0, f, t), Money());
    }
};

QTEST_GUILESS_MAIN(TestCalendar)
#include "tst_calendar.moc"
