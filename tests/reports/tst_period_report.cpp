// The period report as computed: summary lines, schedule rows with their
// address blocks and running totals, outstanding bills, and the run state.
#include "PeriodReportRun.h"
#include "RecordSet.h"
#include "ReportBooks.h"
#include "ReportSelectionFormUnit.h"
#include "TLVReport.h"
#include "TestDatabase.h"

#include <QPushButton>
#include <QSqlQuery>
#include <QTest>

namespace {

// The committee whose example books initTestCase loads. Several tests read it and expect exact
// figures, so tests that add transactions put them under filer ids of their own; a row added here
// would move the June figures.
const QString kFiler = QStringLiteral("123-4567");

// Takes month, day, year, while QDate takes year, month, day. The time is midnight, so a test of a
// later hour on a day has to build its own QDateTime, as summaryEdges does.
QDateTime day(int m, int d, int y)
{
    return QDateTime(QDate(y, m, d), QTime(0, 0));
}

Money dollars(int d)
{
    return Money::fromDollars(d);
}

} // namespace

// All tests share one world and one database, built once in initTestCase. They stay apart by filer
// id: a test that adds rows registers its own committee first, then its names, then its
// transactions, and computes a report for that filer. What a test changes under kFiler it has to
// put back.
class TestPeriodReport : public QObject
{
    Q_OBJECT
    std::unique_ptr<TTestWorld> world;
    // Points at the module that world started and is not deleted here. It is valid from
    // initTestCase until world is reset.
    Tdm *dm = nullptr;

    // Adds one name under a filer. The defaults leave occupation, employer and second address line
    // as null, which is how the address tests reach the "not specified" texts and the block
    // without a second address line.
    void addName(const QString &filer, int id, int type, const QString &name, const QString &zip,
                 const QVariant &occupation = {}, const QVariant &employer = {},
                 const QString &address1 = QStringLiteral("12 ELM ST"),
                 const QVariant &address2 = {})
    {
        AddReportName(dm->tlvdb(), filer, id, type, name, zip, occupation, employer, address1,
                      address2);
    }
    // Adds one transaction: the debit account comes before the credit account. master names the
    // transaction that a payment belongs to, 0 for none. nameId defaults to 4, so tests that leave
    // it out first add a name with id 4.
    void addRow(const QString &filer, int id, const QDateTime &date, int debit, int credit,
                Money amount, int master = 0, QVariant nameId = 4, const QString &memo = {},
                const QString &benefit = {}, QVariant candidate = {})
    {
        AddReportRow(dm->tlvdb(), filer, id, date, debit, credit, amount, master, nameId, memo,
                     benefit, candidate);
    }

    // A report over explicit dates for a committee of the given type.
    TPeriodReport compute(const QString &filer, const QDate &cycleStart, const QDate &begin,
                          const QDate &end, int type = 4)
    {
        // The dates are set directly and SetRunState is not called, so these reports test the
        // computation alone, without period lookup or report titles.
        TPeriodReport report;
        report.FilerId = filer;
        report.CommitteeTypeId = type;
        report.CycleStart = cycleStart;
        report.BeginDate = begin;
        report.EndDate = end;
        TlvPeriodReport::Compute(dm->tlvdb(), report);
        return report;
    }

    // Names of the schedules that have rows, in the report's order. A schedule without rows has no
    // entry in ScheduleRows, so a comparison with this list also proves that the others are
    // absent.
    QStringList scheduleNames(const TPeriodReport &report)
    {
        QStringList names;
        for (const TScheduleRows &s : report.ScheduleRows)
            names << s.Schedule.Name;
        return names;
    }

private slots:
    // Runs once before the tests. The data module has to exist before the books are added, since
    // they are written through its connection.
    void initTestCase()
    {
        world = std::make_unique<TTestWorld>();
        dm = &world->startDataModule();
        world->addCommittee(kFiler, 4);
        AddReportExampleBooks(dm->tlvdb(), kFiler);
        // Office 9001 is the valid one, with a four-year term. It gives the office name in the
        // name lookup and address tests, and the term in the candidate tests.
        world->exec(QStringLiteral("insert into OFFCODE (CYCLEYEAR, OFFICEID, OFFICENAME, "
                                   "OFFICETERM) values (2014, 9001, 'GOVERNOR', 4)"));
        // This office and the next have terms of 0 and -2. Both exist so that candidateRunState
        // can show that a term of zero or less stops the run.
        world->exec(QStringLiteral("insert into OFFCODE (CYCLEYEAR, OFFICEID, OFFICENAME, "
                                   "OFFICETERM) values (2014, 9002, 'NO TERM', 0)"));
        world->exec(QStringLiteral("insert into OFFCODE (CYCLEYEAR, OFFICEID, OFFICENAME, "
                                   "OFFICETERM) values (2014, 9003, 'BAD TERM', -2)"));
    }
    // Runs after the last test. dm points to nothing valid from here on.
    void cleanupTestCase() { world.reset(); }

    // The report books' June 30 report, chosen in the report selection as a person
    // would: every figure of its summary.
    void juneReportCarriesEveryFigure()
    {
        // OpenCommittee below is given the module's parts but no filer id, so the committee must
        // already be the current one in the module: the filer is set, the list opened and the row
        // located first.
        dm->OptData().SetLastOrg(kFiler);
        dm->cdsOrg()->Open();
        QVERIFY(dm->cdsOrg()->Locate(QStringLiteral("FILERID"), kFiler));
        TReportChoice choice;
        {
            // The form lives in its own block. The choice is copied out before the form is
            // destroyed, and the rest of the test works on that copy.
            TReportSelectionForm form(dm->Calendar(), 4, QDate(2014, 7, 15));
            // A period is identified by cycle and period id together. This row must be current
            // before the button is clicked, because the choice is taken from it.
            QVERIFY(form.cdsPeriod->Locate({QStringLiteral("CYCLE"), QStringLiteral("PERIODID")},
                                           {2014, 2}));
            // click() runs the button's handler before it returns, so the dialog's result can be
            // read on the next line without running the dialog modally.
            form.RunBtn->click();
            QCOMPARE(form.result(), int(QDialog::Accepted));
            choice = form.Choice();
        }
        TPeriodReport report;
        // The function that asks for a year and term is left empty: a committee of type 4 gets its
        // run state without a question. A candidate committee may need it, as candidateRunState
        // shows.
        QVERIFY(TlvPeriodReport::SetRunState(
                    TlvPeriodReport::ReportRunPartsOf(*dm),
                    TlvPeriodReport::OpenCommittee(TlvPeriodReport::ReportRunPartsOf(*dm)), choice,
                    {}, QDate(2014, 7, 15), report)
                    .IsDone());
        QCOMPARE(report.Kind, TPeriodReportKind::PreDefined);
        QCOMPARE(report.ReportName, QStringLiteral("JUNE 30 REPORT"));
        // The cycle named 2014 starts in November 2012. Column A of the summary covers BeginDate
        // to EndDate, column B covers CycleStart to EndDate, so the two differ by what happened
        // between November 2012 and January 2014.
        QCOMPARE(report.CycleStart, QDate(2012, 11, 27));
        QCOMPARE(report.BeginDate, QDate(2014, 1, 1));
        QCOMPARE(report.EndDate, QDate(2014, 5, 31));
        QCOMPARE(report.FilingPeriod, QStringLiteral("June 1,2014 through June 30,2014"));
        QCOMPARE(report.ReportingPeriod, QStringLiteral("January 1,2014 through May 31,2014"));
        QCOMPARE(report.Cycle, 2014);
        QCOMPARE(report.PeriodId, 2);
        TlvPeriodReport::Compute(dm->tlvdb(), report);

        // Every summary column: those named here, and 0 for all others.
        const QMap<QString, int> expected{
            {"SummaryP2_R1A", 250},  {"SummaryP2_R1B", 650},   {"SummaryP2_R3A", 500},
            {"SummaryP2_R3B", 500},  {"SummaryP2_R4A", 750},   {"SummaryP2_R4B", 1150},
            {"SummaryP2_R5A", 50},   {"SummaryP2_R5B", 50},    {"SummaryP2_R6A", 700},
            {"SummaryP2_R6B", 1100}, {"SummaryP2_R8B", 25},    {"SummaryP2_R9B", 25},
            {"SummaryP2_R12A", 700}, {"SummaryP2_R12B", 1125}, {"SummaryP2_D1A", 170},
            {"SummaryP2_D1B", 220},  {"SummaryP2_D9A", 40},    {"SummaryP2_D9B", 40},
            {"SummaryP2_D10A", 210}, {"SummaryP2_D10B", 260},  {"SummaryP2_D12A", 210},
            {"SummaryP2_D12B", 260}, {"SummaryP2_D13A", 100},  {"SummaryP2_D13B", 170},
            {"SummaryData1B", 1100}, {"SummaryData2A", 1475},  {"SummaryData3A", 700},
            {"SummaryData3B", 1125}, {"SummaryData4A", 2175},  {"SummaryData4B", 2225},
            {"SummaryData5B", 50},   {"SummaryData6A", 210},   {"SummaryData6B", 260},
            {"SummaryData7A", 1965}, {"SummaryData7B", 1965}};
        QVERIFY(report.HasSummary);
        // Two columns for 7 summary lines, 12 receipt lines and 13 disbursement lines, 64 in all.
        // Columns with no money in them are present too.
        QCOMPARE(int(report.SummaryData.size()), 14 + 24 + 26);
        for (const TSummaryValue &v : report.SummaryData)
            QVERIFY2(v.Value == dollars(expected.value(v.Column, 0)), qPrintable(v.Column));
        // The name is written in lower case on purpose: the lookup by column name ignores case.
        QCOMPARE(report.SummaryValue(QStringLiteral("summarydata7b")), dollars(1965));
        QCOMPARE(report.SummaryLines[6].ColumnA, dollars(1965));
        QCOMPARE(report.DisbursementLines[12].ColumnB, dollars(170));

        QCOMPARE(scheduleNames(report), (QStringList{"A", "B", "D", "D-7", "F-2", "F-3"}));
        const TScheduleRows *a = report.Schedule(QStringLiteral("A"));
        QCOMPARE(ScheduleIds(a), QList<int>{9});
        QCOMPARE(a->Rows[0].BALANCE, std::optional<Money>(dollars(650)));
        QCOMPARE(a->Rows[0].TRANSDATE, QDate(2014, 1, 1));
        QCOMPARE(a->Rows[0].AMOUNT, dollars(250));
        // An individual's block ends with occupation and employer, and a missing one prints a
        // fixed text instead of being dropped. A nine-digit zip gets its hyphen here.
        QCOMPARE(a->Rows[0].AddressML,
                 QStringLiteral("DOE, JANE\r\n12 ELM ST\r\nSPRINGDALE, KV  12345-6789\r\n"
                                "<<occupation not specified>>\r\nACME"));
        QCOMPARE(a->SumTotal, QStringLiteral("$250.00"));
        const TScheduleRows *b = report.Schedule(QStringLiteral("B"));
        QCOMPARE(ScheduleIds(b), QList<int>{11});
        QCOMPARE(b->Rows[0].BALANCE, std::optional<Money>(dollars(500)));
        // A committee's block stops at the city line, without the texts for a missing occupation
        // or employer. A five-digit zip is printed as it is.
        QCOMPARE(b->Rows[0].AddressML,
                 QStringLiteral("CITIZENS FOR GOOD ROADS\r\n12 ELM ST\r\nSPRINGDALE, KV  12345"));
        const TScheduleRows *d = report.Schedule(QStringLiteral("D"));
        QCOMPARE(ScheduleIds(d), (QList<int>{14, 16, 17}));
        // Schedule D keeps no running total, so BALANCE is absent rather than zero.
        QVERIFY(!d->Rows[0].BALANCE);
        QCOMPARE(d->SumTotalValue, dollars(170));
        QCOMPARE(d->SumTotal, QStringLiteral("$170.00"));
        QCOMPARE(ScheduleIds(report.Schedule(QStringLiteral("D-7"))), QList<int>{10});
        QCOMPARE(ScheduleIds(report.Schedule(QStringLiteral("F-2"))), QList<int>{12});

        const TScheduleRows *f3 = report.Schedule(QStringLiteral("F-3"));
        QCOMPARE(ScheduleIds(f3), (QList<int>{7, 13}));
        // One F-3 row in whole dollars. The balance is the prior balance plus the new bill less
        // the payments: 100 + 0 - 30 = 70 for bill 7, and 0 + 200 - 100 = 100 for bill 13.
        struct TBill
        {
            int prior, thisPeriod, payments, balance;
        };
        const TBill bills[] = {{100, 0, 30, 70}, {0, 200, 100, 100}};
        for (int i = 0; i < 2; ++i) {
            QCOMPARE(f3->Rows[i].PriorBalance, dollars(bills[i].prior));
            QCOMPARE(f3->Rows[i].ThisPeriod, dollars(bills[i].thisPeriod));
            QCOMPARE(f3->Rows[i].Payments, dollars(bills[i].payments));
            QCOMPARE(f3->Rows[i].Balance, dollars(bills[i].balance));
            QCOMPARE(f3->Rows[i].AddressML,
                     QStringLiteral("PRINT SHOP\r\n12 ELM ST\r\nSPRINGDALE, KV  12345"));
        }
        QCOMPARE(f3->SumTotal, QStringLiteral("$170.00"));
        QCOMPARE(f3->Schedule.NumColumns, 5);
        // Schedules holds all the definitions, while ScheduleRows above has entries for just the
        // six with rows.
        QCOMPARE(int(report.Schedules.size()), 17);
    }

    void nameLookupWithOfficeAndCityLine()
    {
        // The office and year are set for this test alone, on a name of the shared books. They are
        // cleared again at the end so that later reports on kFiler see the name as it was.
        world->exec(QStringLiteral("update NAMELIST set OFFICEID = 9001, CANDYEAR = 2014 where "
                                   "FILERID = ? and NAMEID = 1"),
                    {kFiler});
        TReportRepository repo(dm->tlvdb(), kFiler);
        const std::optional<TReportName> jane = repo.ReadName(1);
        QVERIFY(jane);
        QCOMPARE(jane->NAME, QStringLiteral("DOE, JANE"));
        QCOMPARE(jane->OFFICENAME, QStringLiteral("GOVERNOR"));
        QCOMPARE(jane->CANDYEAR, QStringLiteral("2014"));
        QCOMPARE(jane->ADDRESS3, QStringLiteral("SPRINGDALE, KV  12345-6789"));
        // A missing name gives an empty result, not an error. The next check shows that a name id
        // counts within its filer: id 1 exists under kFiler but is not found under another filer.
        QVERIFY(!repo.ReadName(99));
        QVERIFY(!TReportRepository(dm->tlvdb(), QStringLiteral("NONE")).ReadName(1));
        world->exec(QStringLiteral("update NAMELIST set OFFICEID = NULL, CANDYEAR = NULL where "
                                   "FILERID = ? and NAMEID = 1"),
                    {kFiler});
    }

    void scheduleListIsTheSeventeenDefinitions()
    {
        TTLVReport module(dm->tlvdb(), kFiler);
        // Called twice on purpose: the second call has to replace the list. If it appended, the
        // size below would be 34.
        module.FillSchedules();
        module.FillSchedules();
        QCOMPARE(int(module.cdsSchedules.size()), 17);
        QStringList names;
        for (size_t i = 0; i < module.cdsSchedules.size(); ++i) {
            // Def is the row's index in the definition table. Other tests pick schedules by that
            // index, such as 5 for D and 6 for D-1, so the order of the table matters.
            QCOMPARE(module.cdsSchedules[i].Def, int(i));
            names << module.cdsSchedules[i].Name;
        }
        QCOMPARE(names, (QStringList{"A", "A-1", "B", "C", "C-1", "D", "D-1", "D-2", "D-3", "D-4",
                                     "D-5", "D-6", "D-7", "E", "F-1", "F-2", "F-3"}));
        // The names are already in plain string order, in which "A" comes before "A-1" and "A-1"
        // before "B". A new definition has to be inserted where it keeps that order.
        QStringList sorted = names;
        sorted.sort();
        QCOMPARE(sorted, names);
        const TScheduleListRow &a = module.cdsSchedules[0];
        QCOMPARE(a.Description, QStringLiteral("Contributions more than $25 (from INDIVIDUALS)"));
        QCOMPARE(a.ColumnADesc,
                 QStringLiteral("Name, Address, Occupation and Employer of Contributor"));
        QVERIFY(a.TotalLine);
        QCOMPARE(a.NumColumns, 4);
        QVERIFY(module.ReportSetup()[6].HasField(QStringLiteral("benefit")));
        // F-3, the last definition, lists no account pairs. Its rows are bills with their
        // payments, worked out apart from the pair query that serves the other schedules.
        QVERIFY(module.ReportSetup()[16].Trans.empty());
    }

    void pairLinesFollowTheSchedulesPairs_data()
    {
        QTest::addColumn<int>("def");
        QTest::addColumn<QString>("lines");
        QTest::addColumn<QVariantList>("values");
        // Each pair binds its debit account first and its credit account second. The values must
        // stay in the order of the question marks, because they are matched by position.
        QTest::newRow("A") << 0 << "(T.DEBITACCOUNTID=?\nAND T.CREDITACCOUNTID=?)"
                           << QVariantList{210, 100};
        // A pair that takes any credit account leaves out the credit condition altogether, so one
        // question mark and one value remain.
        QTest::newRow("C: any credit") << 3 << "T.DEBITACCOUNTID=?" << QVariantList{300};
        // Two pairs are joined with OR, each in its own brackets, and the values run on pair by
        // pair: 100, 400, then 100, 700.
        QTest::newRow("D: two pairs")
            << 5
            << "(T.DEBITACCOUNTID=?\nAND T.CREDITACCOUNTID=?)\nOR\n(T.DEBITACCOUNTID=?\nAND "
               "T.CREDITACCOUNTID=?)"
            << QVariantList{100, 400, 100, 700};
    }
    void pairLinesFollowTheSchedulesPairs()
    {
        QFETCH(int, def);
        QFETCH(QString, lines);
        QFETCH(QVariantList, values);
        // The second argument is the table alias put before each account column, which lets the
        // same lines fit into the larger row statement below.
        const TReportStatement s = TReportRepository::PairLines(
            ReportSetupTable()[size_t(def)].Pairs(), QStringLiteral("T"));
        QCOMPARE(s.Sql, lines);
        QCOMPARE(s.Values, values);
        // The row statement holds the pair lines and every value bound, none pasted in.
        TTLVReport module(dm->tlvdb(), QStringLiteral("O'BRIEN"));
        // The dates and the schedule have to be set before PrepareScheduleQuery, which builds the
        // statement from them. The statement is examined here and not run, so the filer needs no
        // data.
        module.BeginDate = QDate(2014, 1, 1);
        module.EndDate = QDate(2014, 5, 31);
        module.CurrentSchedule = def;
        module.PrepareScheduleQuery();
        QVERIFY(module.qryTrans.Sql.contains(lines));
        QVERIFY(!module.qryTrans.Sql.contains(QStringLiteral("BRIEN")));
        QVERIFY(!module.qryTrans.Sql.contains(QStringLiteral("SELECT *")));
        // The filer is the first value bound. Its apostrophe would end a quoted string early if
        // the name were pasted into the statement, so finding it whole among the values and absent
        // from the text proves the binding.
        QCOMPARE(module.qryTrans.Values.first(), QVariant(QStringLiteral("O'BRIEN")));
    }

    // Running totals: same-day rows by TRANSID, earlier rows of the cycle, and
    // rows without a name.
    void runningTotalsByNameAndOrder()
    {
        const QString filer = QStringLiteral("RUN-1");
        world->addCommittee(filer, 4);
        addName(filer, 1, 1, QStringLiteral("ROE, RICHARD"), QStringLiteral("12345"),
                QStringLiteral("CLERK"), QStringLiteral("CITY"));
        // Name id 0 is a real name here. It is there to be told apart from a transaction whose
        // name id is null.
        addName(filer, 0, 1, QStringLiteral("ZERO, ZED"), QStringLiteral("12345"),
                QStringLiteral("CLERK"), QStringLiteral("CITY"));
        // Before the cycle: not counted. In the cycle before the period: counted.
        addRow(filer, 1, day(1, 5, 2012), 210, 100, dollars(1000), 0, 1);
        // Inside the cycle but before the period: it gets no row on the schedule, yet starts the
        // running total of name 1 at 100.
        addRow(filer, 2, day(12, 1, 2012), 210, 100, dollars(100), 0, 1);
        // Same day, higher id entered first.
        addRow(filer, 6, day(2, 1, 2014), 210, 100, dollars(30), 0, 1);
        addRow(filer, 5, day(2, 1, 2014), 210, 100, dollars(20), 0, 1);
        addRow(filer, 7, day(3, 1, 2014), 210, 100, dollars(40), 0, 0);
        // This row has no name at all. It is listed and counts in the schedule's total, but its
        // 500 joins no name's running total.
        addRow(filer, 8, day(3, 2, 2014), 210, 100, dollars(500), 0, QVariant());
        addRow(filer, 9, day(3, 3, 2014), 210, 100, dollars(5), 0, 0);
        // Not the schedule's pair, and a zero amount: no row, nothing added.
        addRow(filer, 10, day(3, 4, 2014), 220, 100, dollars(700), 0, 1);
        addRow(filer, 11, day(3, 5, 2014), 210, 100, Money(), 0, 1);
        const TPeriodReport report =
            compute(filer, QDate(2012, 11, 27), QDate(2014, 1, 1), QDate(2014, 5, 31));
        const TScheduleRows *a = report.Schedule(QStringLiteral("A"));
        QVERIFY(a);
        QCOMPARE(ScheduleIds(a), (QList<int>{5, 6, 7, 8, 9}));
        // Name 1 starts at 100: 100 + 20 = 120 for row 5, then 150 for row 6. Name 0 has 40 at row
        // 7. Row 8 has no name and shows the 40 of name 0 without adding its 500, so row 9
        // continues at 40 + 5 = 45.
        const int balances[] = {120, 150, 40, 40, 45};
        for (int i = 0; i < 5; ++i)
            QCOMPARE(a->Rows[size_t(i)].BALANCE, std::optional<Money>(dollars(balances[i])));
        // The row without a name is listed with empty name columns.
        QCOMPARE(a->Rows[3].AddressML, QStringLiteral(",   "));
        // 20 + 30 + 40 + 500 + 5. The schedule's total adds the amounts of the listed rows,
        // including the one without a name, and takes nothing from before the period.
        QCOMPARE(a->SumTotalValue, dollars(595));
    }

    void addressBlocks_data()
    {
        QTest::addColumn<int>("debit");
        QTest::addColumn<int>("credit");
        QTest::addColumn<int>("nameType");
        QTest::addColumn<QString>("address2");
        QTest::addColumn<QString>("memo");
        QTest::addColumn<QString>("benefit");
        QTest::addColumn<QString>("schedule");
        QTest::addColumn<QString>("block");
        // The city line that ends the address part of every block below. All rows use the same
        // nine-digit zip.
        const QString city = QStringLiteral("SPRINGDALE, KV  12345-6789");
        QTest::newRow("committee without occupation on E, received")
            << 500 << 100 << 2 << ""
            << ""
            << ""
            << "E"
            << "O'NEIL \"BIG\" CO\r\n12 ELM ST\r\n" + city + "\r\nCONTRIBUTION";
        // Schedule E shows both directions of in-kind goods, so its block closes with a word for
        // the direction: EXPENDITURE here, CONTRIBUTION in the row above. The memo comes before
        // that word and after occupation and employer.
        QTest::newRow("individual on E, given")
            << 100 << 510 << 1 << "SUITE 4"
            << "DINNER 'GALA'"
            << ""
            << "E"
            << "O'NEIL \"BIG\" CO\r\n12 ELM ST\r\nSUITE 4\r\n" + city +
                   "\r\n<<occupation not specified>>\r\n<<employer not specified>>\r\n"
                   "DINNER 'GALA'\r\nEXPENDITURE";
        // A repayment's block ends at the city line: neither the memo nor the missing occupation
        // and employer are printed, although the name is an individual's.
        QTest::newRow("repayment shows no memo") << 100 << 300 << 1 << ""
                                                 << "NOT SHOWN"
                                                 << ""
                                                 << "D-4"
                                                 << "O'NEIL \"BIG\" CO\r\n12 ELM ST\r\n" + city;
        // Schedule D-1 adds the candidate the money was about, taken from a second name record
        // with its office and year. Mark "B" prints Benefitted; the next row shows that an empty
        // mark prints Opposed.
        QTest::newRow("independent expenditure for")
            << 100 << 410 << 4 << ""
            << "ADS"
            << "B"
            << "D-1"
            << "O'NEIL \"BIG\" CO\r\n12 ELM ST\r\n" + city +
                   "\r\nADS\r\nBenefitted\r\nCandidate:SMITH, ANN\r\nOffice:GOVERNOR\r\nYear:2014";
        QTest::newRow("independent expenditure, no benefit mark")
            << 100 << 410 << 4 << ""
            << ""
            << ""
            << "D-1"
            << "O'NEIL \"BIG\" CO\r\n12 ELM ST\r\n" + city +
                   "\r\nOpposed\r\nCandidate:SMITH, ANN\r\nOffice:GOVERNOR\r\nYear:2014";
    }
    void addressBlocks()
    {
        QFETCH(int, debit);
        QFETCH(int, credit);
        QFETCH(int, nameType);
        QFETCH(QString, address2);
        QFETCH(QString, memo);
        QFETCH(QString, benefit);
        QFETCH(QString, schedule);
        QFETCH(QString, block);
        // The data rows share one database, so the counter gives each its own filer and one row's
        // transaction cannot appear in another's report. The apostrophe in the id puts a quote
        // through the statements that use the filer.
        static int n = 0;
        const QString filer = QStringLiteral("ADR'%1").arg(++n);
        world->addCommittee(filer, 4);
        addName(filer, 1, nameType, QStringLiteral("O'NEIL \"BIG\" CO"),
                QStringLiteral("123456789"), {}, {}, QStringLiteral("12 ELM ST"),
                address2.isEmpty() ? QVariant() : QVariant(address2));
        addName(filer, 2, 6, QStringLiteral("SMITH, ANN"), QStringLiteral("12345"));
        world->exec(QStringLiteral("update NAMELIST set OFFICEID = 9001, CANDYEAR = 2014 where "
                                   "FILERID = ? and NAMEID = 2"),
                    {filer});
        // The candidate, name 2, is attached to every transaction here, whatever its schedule. The
        // blocks that are not for D-1 therefore also prove that the candidate stays off them.
        addRow(filer, 1, day(3, 1, 2014), debit, credit, dollars(10), 0, 1, memo, benefit, 2);
        const TPeriodReport report =
            compute(filer, QDate(2012, 11, 27), QDate(2014, 1, 1), QDate(2014, 5, 31));
        const TScheduleRows *s = report.Schedule(schedule);
        QVERIFY(s);
        QCOMPARE(s->Rows.size(), size_t(1));
        QCOMPARE(s->Rows[0].AddressML, block);
    }

    // A bill paid in parts whose sum, added as doubles, is not exactly its amount: paid
    // in full it is no outstanding debt; a cent left or paid over keeps it on F-3.
    void billPaidInPartsLeavesF3_data()
    {
        QTest::addColumn<int>("billCents");
        QTest::addColumn<QStringList>("settled"); // "P" payment or "C" vendor credit + cents
        QTest::addColumn<bool>("listed");
        QTest::newRow("1.07 paid with 0.36 and 0.71") << 107 << QStringList{"P36", "P71"} << false;
        QTest::newRow("1.07 paid with 0.71 and 0.36") << 107 << QStringList{"P71", "P36"} << false;
        // A vendor credit settles a bill just as a payment does. In doubles 0.10 + 0.20 gives
        // 0.30000000000000004, so this bill would not come to zero without exact cents.
        QTest::newRow("0.30 credited 0.10 and paid 0.20")
            << 30 << QStringList{"C10", "P20"} << false;
        QTest::newRow("0.60 paid with 0.10, 0.20 and 0.30")
            << 60 << QStringList{"P10", "P20", "P30"} << false;
        QTest::newRow("5.35 paid with five times 1.07")
            << 535 << QStringList{"P107", "P107", "P107", "P107", "P107"} << false;
        QTest::newRow("a cent left") << 107 << QStringList{"P36", "P70"} << true;
        // 10 + 21 - 30 leaves one cent too much paid. The bill stays listed because its balance is
        // not zero; a test for a balance above zero would drop it.
        QTest::newRow("paid a cent over") << 30 << QStringList{"C10", "P21"} << true;
        QTest::newRow("nothing paid") << 107 << QStringList{} << true;
    }
    void billPaidInPartsLeavesF3()
    {
        QFETCH(int, billCents);
        QFETCH(QStringList, settled);
        QFETCH(bool, listed);
        static int n = 0;
        const QString filer = QStringLiteral("F3-%1").arg(++n);
        world->addCommittee(filer, 4);
        addName(filer, 4, 4, QStringLiteral("PRINT SHOP"), QStringLiteral("12345"));
        // The bill itself is transaction 1, debit 400 and credit 700. The parts below take ids
        // from 2 upward and name it as their master.
        addRow(filer, 1, day(2, 1, 2014), 400, 700, Money::fromCents(billCents));
        int id = 1;
        Money paid;
        for (const QString &part : settled) {
            // The first letter is the kind and the rest the cents: "P36" is a payment of 0.36.
            const Money amount = Money::fromCents(part.mid(1).toInt());
            const bool credit = part.startsWith(QLatin1Char('C'));
            ++id;
            // A payment and a vendor credit both credit account 400, which the bill debited, and
            // differ in the debit account: 100 for a payment, 700 for a credit. The id is also
            // used as the day in March, so the parts fall on successive days.
            addRow(filer, id, day(3, id, 2014), credit ? 700 : 100, 400, amount, 1);
            paid += amount;
        }
        const TPeriodReport r =
            compute(filer, QDate(2012, 11, 27), QDate(2014, 1, 1), QDate(2014, 5, 31));
        const TScheduleRows *f3 = r.Schedule(QStringLiteral("F-3"));
        // With nothing owed the schedule may be missing from the report, so f3 is read directly
        // only in the listed case below.
        QCOMPARE(ScheduleIds(f3), listed ? QList<int>{1} : QList<int>{});
        // The balance keeps its sign: 1.07 less 1.06 is 0.01, and 0.30 less 0.31 is -0.01.
        if (listed)
            QCOMPARE(f3->Rows[0].Balance, Money::fromCents(billCents) - paid);
    }

    // Name and two address lines take 50 + 2 + 40 + 2 + 40 = 134 characters, with each line break
    // counted as two. The memo alone is longer than what remains, so the cut falls at the end of
    // the block and the name and address survive whole.
    void longBlocksAreCutAt240()
    {
        TReportSourceRow row;
        row.NAME = QString(50, 'N');
        row.ADDRESS1 = QString(40, 'A');
        row.ADDRESS2 = QString(40, 'B');
        row.CITY = QStringLiteral("SPRINGDALE");
        row.TRANSMEMO = QString(255, 'M');
        const QString block = TTLVReport::AddressML(ReportSetupTable()[2], row);
        QCOMPARE(block.size(), 240);
        QVERIFY(block.startsWith(row.NAME + "\r\n" + row.ADDRESS1 + "\r\n" + row.ADDRESS2));
        QString text;
        // AppendLine skips empty text and puts the line break before a line, not after it. An
        // empty start, an empty middle and the end therefore leave no stray breaks.
        TTLVReport::AppendLine(text, QString());
        TTLVReport::AppendLine(text, QStringLiteral("ONE"));
        TTLVReport::AppendLine(text, QString());
        TTLVReport::AppendLine(text, QStringLiteral("TWO"));
        QCOMPARE(text, QStringLiteral("ONE\r\nTWO"));
    }

    // The period's first and last day belong to it; the summary's edges.
    void summaryEdges()
    {
        const QString filer = QStringLiteral("EDGE-1");
        world->addCommittee(filer, 4);
        addName(filer, 4, 4, QStringLiteral("VENDOR"), QStringLiteral("12345"));
        addRow(filer, 1, day(1, 1, 2014), 210, 100, dollars(10)); // first day
        // One minute before midnight on the last day. A comparison with the plain end date, which
        // means its midnight, would lose this row.
        addRow(filer, 2, QDateTime(QDate(2014, 5, 31), QTime(23, 59)), 210, 100, dollars(20));
        addRow(filer, 3, day(6, 1, 2014), 210, 100, dollars(40));    // after the period
        addRow(filer, 4, day(12, 31, 2013), 210, 100, dollars(80));  // before: line 2 only
        // Dated on the first day of the cycle, which belongs to the cycle just as the period's
        // first day belongs to the period.
        addRow(filer, 5, day(11, 27, 2012), 300, 420, dollars(3));   // interest: R7 B and K1
        addRow(filer, 6, day(12, 1, 2013), 400, 700, dollars(100));  // bill before the period
        addRow(filer, 7, day(2, 1, 2014), 100, 400, dollars(60), 6); // paid in the period
        addRow(filer, 8, day(6, 2, 2014), 100, 400, dollars(40), 6); // paid after the end
        addRow(filer, 9, day(1, 2, 2012), 630, 1, dollars(9));       // debt before the cycle
        const TPeriodReport r =
            compute(filer, QDate(2012, 11, 27), QDate(2014, 1, 1), QDate(2014, 5, 31));
        // Column A takes 10 + 20. Column B adds the 80 from December 2013 for 110. The 40 from
        // June 1 is in neither, since both columns stop at the end date.
        QCOMPARE(r.ReceiptLines[0].ColumnA, dollars(30));
        QCOMPARE(r.ReceiptLines[0].ColumnB, dollars(110));
        QCOMPARE(r.ReceiptLines[6].ColumnA, Money());
        QCOMPARE(r.ReceiptLines[6].ColumnB, dollars(3));
        QCOMPARE(r.DisbursementLines[12].ColumnA, Money());
        QCOMPARE(r.DisbursementLines[12].ColumnB, dollars(40));
        QCOMPARE(r.SummaryLines[4].ColumnB, Money()); // the old debt is before the cycle
        // K0 = 0 - 0 + 0; K1 = 80 - 0 + 3.
        QCOMPARE(r.SummaryLines[1].ColumnA, dollars(83));
        const TScheduleRows *f3 = r.Schedule(QStringLiteral("F-3"));
        QVERIFY(f3);
        QCOMPARE(f3->Rows[0].PriorBalance, dollars(100));
        QCOMPARE(f3->Rows[0].Payments, dollars(60));
        QCOMPARE(f3->Rows[0].Balance, dollars(40));
        QCOMPARE(ScheduleIds(r.Schedule(QStringLiteral("A"))), (QList<int>{1, 2}));

        // Cycle start on the period's first day: line 2 A equals line 1 B.
        const TPeriodReport same =
            compute(filer, QDate(2014, 1, 1), QDate(2014, 1, 1), QDate(2014, 5, 31));
        QCOMPARE(same.SummaryLines[1].ColumnA, same.SummaryLines[0].ColumnB);
    }

    // Every account pair a summary line counts: one row of the pair in the period
    // shows on that line and on the totals over it, and on no other line.
    void summaryLineOfEveryPair_data()
    {
        QTest::addColumn<int>("debit");
        QTest::addColumn<int>("credit");
        // The columns that show the row's amount: R receipts, D disbursements and S
        // the summary page by line number; a closing A or B names one column (else
        // both); "-" the columns it is subtracted from.
        QTest::addColumn<QString>("lines");
        const QString receipts = QStringLiteral(" R12 S3 S4 S7");
        const QString refunds = QStringLiteral(" R5 -R6 -R12 -S3 -S4 -S7");
        const QString spent = QStringLiteral(" D10 D12 S6 -S7");
        auto row = [](const char *tag, int debit, int credit, const QString &lines) {
            QTest::newRow(tag) << debit << credit << lines;
        };
        row("individual contribution", 210, 100, "R1 R4 R6" + receipts);
        row("contribution of a candidate", 200, 100, "R2 R4 R6" + receipts);
        row("committee contribution", 220, 100, "R3 R4 R6" + receipts);
        row("individual refund", 100, 210, refunds);
        row("committee refund", 100, 220, refunds);
        row("candidate loan", 300, 100, "R7 R9" + receipts);
        row("candidate loan interest", 300, 420, "R7 R9" + receipts);
        row("other loan", 310, 100, "R8 R9" + receipts);
        row("other loan interest", 310, 420, "R8 R9" + receipts);
        row("in-kind contribution", 500, 100, "R10" + receipts);
        row("other receipt 230", 230, 100, "R11" + receipts);
        row("other receipt 240", 240, 100, "R11" + receipts);
        row("other receipt 610", 610, 100, "R11" + receipts);
        row("loan made repaid", 320, 100, "R11" + receipts);
        row("bill paid", 100, 400, "D1" + spent);
        row("payable paid", 100, 700, "D1" + spent);
        row("expenditure 410", 100, 410, "D2" + spent);
        row("in-kind used", 100, 510, "D3" + spent);
        row("in-kind used, any debit", 210, 510, "D3" + spent);
        row("loan made", 100, 320, "D4" + spent);
        row("candidate loan repaid", 100, 300, "D5 D7" + spent);
        row("other loan repaid", 100, 310, "D6 D7" + spent);
        row("expenditure 600", 100, 600, "D8" + spent);
        row("expenditure 440", 100, 440, "D9" + spent);
        row("transferred debt paid", 100, 630, "D9 -S5B" + spent);
        row("disbursement returned", 710, 100, "D11 -D12 -S6 S7");
        row("bill owed", 400, 700, "D13");
        row("previous surplus", 620, 100, "S1B S2A S4 S7");
        row("debt transferred", 630, 1, "S5B");
    }
    void summaryLineOfEveryPair()
    {
        QFETCH(int, debit);
        QFETCH(int, credit);
        QFETCH(QString, lines);
        // The filer is made from the account pair, so a pair may appear just once in the data
        // table; a repeat would add a second committee with the same id.
        const QString filer = QStringLiteral("PAIR-%1-%2").arg(debit).arg(credit);
        world->addCommittee(filer, 4);
        addName(filer, 4, 4, QStringLiteral("VENDOR"), QStringLiteral("12345"));
        // The single row lies in both the period and the cycle, so a line without a closing A or B
        // has the same amount in both columns.
        addRow(filer, 1, day(3, 3, 2014), debit, credit, dollars(7));
        const TPeriodReport r =
            compute(filer, QDate(2012, 11, 27), QDate(2014, 1, 1), QDate(2014, 5, 31));

        QMap<QString, Money> expected;
        for (QString line : lines.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            const Money amount = line.startsWith(QLatin1Char('-')) ? -dollars(7) : dollars(7);
            if (line.startsWith(QLatin1Char('-')))
                line.remove(0, 1);
            // Builds the report's column name: "R12" becomes SummaryP2_R12 and "S5B" becomes
            // SummaryData5B. The minus sign has to be gone by now, because the first letter
            // decides the prefix.
            const QString column =
                (line.startsWith(QLatin1Char('S')) ? QStringLiteral("SummaryData")
                                                   : QStringLiteral("SummaryP2_") + line.at(0)) +
                line.mid(1);
            if (line.endsWith(QLatin1Char('A')) || line.endsWith(QLatin1Char('B'))) {
                expected.insert(column, amount);
            } else {
                expected.insert(column + QLatin1Char('A'), amount);
                expected.insert(column + QLatin1Char('B'), amount);
            }
        }
        int named = 0;
        for (const TSummaryValue &v : r.SummaryData) {
            named += expected.contains(v.Column) ? 1 : 0;
            // A column not named in the data has the default Money, which is zero, as its expected
            // value. This is how a pair leaking onto another line is caught.
            QVERIFY2(v.Value == expected.value(v.Column),
                     qPrintable(v.Column + QStringLiteral(" is ") + v.Value.format()));
        }
        QCOMPARE(named, int(expected.size())); // every column named here exists
    }

    void emptyCommitteeIsAllZero()
    {
        const QString filer = QStringLiteral("EMPTY-1");
        world->addCommittee(filer, 4);
        const TPeriodReport r =
            compute(filer, QDate(2012, 11, 27), QDate(2014, 1, 1), QDate(2014, 5, 31));
        QVERIFY(r.ScheduleRows.empty());
        // The summary is complete even without transactions, while ScheduleRows above is empty:
        // unused lines are printed as zero, unused schedules are left out.
        QCOMPARE(int(r.SummaryData.size()), 64);
        for (const TSummaryValue &v : r.SummaryData)
            QVERIFY2(v.Value.isZero(), qPrintable(v.Column));
    }

    void independentExpenditureFilerListsD1Only()
    {
        const QString filer = QStringLiteral("IE-1");
        world->addCommittee(filer, 14);
        addName(filer, 4, 4, QStringLiteral("VENDOR"), QStringLiteral("12345"));
        addRow(filer, 1, day(3, 1, 2014), 100, 410, dollars(75));
        // A paid bill, which would be on schedule D for a type 4 committee. It is here to be left
        // out for type 14.
        addRow(filer, 2, day(3, 2, 2014), 100, 400, dollars(15));
        // The choice passed below is empty, so the cycle has to come from this setting. The report
        // then runs from the start of that cycle to the date handed to SetRunState.
        dm->OptData().SetCurrentCycle(2014);
        TPeriodReport report;
        TReportCommittee committee{filer, 14, {}, {}};
        QVERIFY(TlvPeriodReport::SetRunState(TlvPeriodReport::ReportRunPartsOf(*dm), committee, {},
                                             {}, QDate(2014, 7, 4), report)
                    .IsDone());
        QCOMPARE(report.Kind, TPeriodReportKind::IndependentExpenditure);
        QCOMPARE(report.CycleStart, QDate(2012, 11, 27));
        QCOMPARE(report.BeginDate, QDate(2012, 11, 27));
        QCOMPARE(report.EndDate, QDate(2014, 7, 4));
        QCOMPARE(report.ReportName, QStringLiteral("Independent Expenditure Report"));
        QCOMPARE(report.FilingPeriod, QStringLiteral("July 4,2014"));
        QCOMPARE(report.ReportingPeriod, QStringLiteral("November 27,2012 to July 4,2014"));
        TlvPeriodReport::Compute(dm->tlvdb(), report);
        // HasSummary tells the absence of a summary apart from one whose lines are all zero, as in
        // emptyCommitteeIsAllZero.
        QVERIFY(!report.HasSummary);
        QVERIFY(report.SummaryData.empty());
        QCOMPARE(scheduleNames(report), QStringList{"D-1"});
    }

    void candidateCycle_data()
    {
        QTest::addColumn<int>("year");
        QTest::addColumn<int>("term");
        QTest::addColumn<int>("periodCycle");
        QTest::addColumn<int>("cycle");
        // The result is the first two-year cycle of the office term. A four-year term ending in
        // 2012 covers the cycles 2010 and 2012, so it is 2012 - 4 + 2 = 2010.
        QTest::newRow("2012, four years, 2012") << 2012 << 4 << 2012 << 2010;
        QTest::newRow("2012, four years, 2010") << 2012 << 4 << 2010 << 2010;
        // 2008 lies before the term that starts at 2010, so the result steps back one whole term,
        // 2010 - 4 = 2006. A period later than the term, as in the next row, moves nothing.
        QTest::newRow("2012, four years, 2008") << 2012 << 4 << 2008 << 2006;
        QTest::newRow("2012, four years, 2014 keeps") << 2012 << 4 << 2014 << 2010;
        // An odd year is first lowered to the even year before it: 2010 - 4 + 2 = 2008.
        QTest::newRow("2011 counts as 2010, 2010") << 2011 << 4 << 2010 << 2008;
        QTest::newRow("2011 counts as 2010, 2008") << 2011 << 4 << 2008 << 2008;
        QTest::newRow("two years") << 2014 << 2 << 2014 << 2014;
        // 2016 - 6 + 2 = 2012. The period's cycle 2014 lies inside that term, so no step back is
        // needed.
        QTest::newRow("six years") << 2016 << 6 << 2014 << 2012;
    }
    void candidateCycle()
    {
        QFETCH(int, year);
        QFETCH(int, term);
        QFETCH(int, periodCycle);
        QFETCH(int, cycle);
        QCOMPARE(TlvPeriodReport::CandidateCycle(year, term, periodCycle), cycle);
    }

    // The run state of a candidate committee: its office term, or the year and
    // term asked for; the stops.
    void candidateRunState_data()
    {
        // An invalid QVariant here or in the year column means that the committee has no such
        // value on record.
        QTest::addColumn<QVariant>("office");
        QTest::addColumn<QVariant>("year");
        // -1 means that the question must not be asked at all.
        QTest::addColumn<int>("askedYear"); // 0: cancelled
        QTest::addColumn<int>("askedTerm");
        QTest::addColumn<int>("result"); // TResult kind
        QTest::addColumn<QDate>("cycleStart");
        QTest::addColumn<QString>("message");
        const int done = int(TResult::Done), failed = int(TResult::Failed),
                  refused = int(TResult::Refused);
        // The term gives 2016 - 4 + 2 = 2014 as the cycle, and the cycle 2014 starts on November
        // 27, 2012.
        QTest::newRow("office term 4")
            << QVariant(9001) << QVariant(2016) << -1 << -1 << done << QDate(2012, 11, 27) << "";
        QTest::newRow("office term 0") << QVariant(9002) << QVariant(2014) << -1 << -1 << failed
                                       << QDate() << "Invalid office code set.";
        QTest::newRow("office term below 0") << QVariant(9003) << QVariant(2014) << -1 << -1
                                             << failed << QDate() << "Invalid office code set.";
        QTest::newRow("asked, two years")
            << QVariant() << QVariant(2014) << 2014 << 2 << done << QDate(2012, 11, 27) << "";
        // The office alone is not enough: without a year the question is asked. Cancelling it
        // refuses the run without a message, unlike the failures, which show one.
        QTest::newRow("asked, cancelled")
            << QVariant(9001) << QVariant() << 0 << 0 << refused << QDate() << "";
        // The term leads to cycle 2010 - 4 + 2 = 2008, for which there are no filing periods to
        // take a start date from, so the run stops.
        QTest::newRow("cycle without periods")
            << QVariant(9001) << QVariant(2010) << -1 << -1 << failed << QDate()
            << "No filing periods found for cycle 2008.";
    }
    void candidateRunState()
    {
        QFETCH(QVariant, office);
        QFETCH(QVariant, year);
        QFETCH(int, askedYear);
        QFETCH(int, askedTerm);
        QFETCH(int, result);
        QFETCH(QDate, cycleStart);
        QFETCH(QString, message);
        TReportCommittee committee{QStringLiteral("CAND-1"), 1, {}, {}};
        if (office.isValid())
            committee.CandOfficeId = office.toInt();
        if (year.isValid())
            committee.CandYear = year.toInt();
        TReportChoice choice;
        choice.Cycle = 2014;
        choice.PeriodId = 2;
        choice.PeriodName = QStringLiteral("JUNE 30 REPORT");
        choice.BeginDate = QDate(2014, 1, 1);
        choice.EndDate = QDate(2014, 5, 31);
        choice.BeginFilingDate = QDate(2014, 6, 1);
        choice.EndFilingDate = QDate(2014, 7, 1);
        bool asked = false;
        int askedCycle = 0;
        // Stands in for the question to the user. It records that it was called and for which
        // cycle, fills in the answer, and returns false for a cancelled question.
        const TAskYearTerm ask = [&](int periodCycle, int &y, int &t) {
            asked = true;
            askedCycle = periodCycle;
            y = askedYear;
            t = askedTerm;
            return askedYear != 0;
        };
        // The messages are collected over the whole test run. Clearing them first means that
        // lastText() below is this run's message, or empty when none was shown.
        world->ui.clear();
        TPeriodReport report;
        const TResult r =
            TlvPeriodReport::SetRunState(TlvPeriodReport::ReportRunPartsOf(*dm), committee, choice,
                                         ask, QDate(2014, 7, 1), report);
        QCOMPARE(int(r.Kind()), result);
        QCOMPARE(asked, askedYear >= 0);
        if (asked)
            QCOMPARE(askedCycle, 2014);
        QCOMPARE(world->ui.lastText(), message);
        // The start date is compared for a finished run alone; the rows that stop have no date to
        // expect.
        if (r.IsDone())
            QCOMPARE(report.CycleStart, cycleStart);
    }

    void customRunState()
    {
        TReportChoice choice;
        choice.Custom = true;
        choice.ReportName = QStringLiteral("Mid-Year");
        choice.CycleStart = QDate(2012, 11, 27);
        choice.FromDate = QDate(2014, 1, 1);
        choice.ToDate = QDate(2014, 5, 31);
        choice.FilingPeriodText = QStringLiteral("Spring 2014");
        choice.Cycle = 2014; // the list's row does not count
        TPeriodReport report;
        QVERIFY(TlvPeriodReport::SetRunState(TlvPeriodReport::ReportRunPartsOf(*dm),
                                             {kFiler, 4, {}, {}}, choice, {}, QDate(2014, 7, 1),
                                             report)
                    .IsDone());
        QCOMPARE(report.Kind, TPeriodReportKind::Custom);
        QCOMPARE(report.ReportName, QStringLiteral("Mid-Year"));
        // A custom report has no filing period of its own. The text typed for it appears as the
        // reporting period instead, and the cycle and period id stay 0.
        QCOMPARE(report.FilingPeriod, QStringLiteral("n/a"));
        QCOMPARE(report.ReportingPeriod, QStringLiteral("Spring 2014"));
        QCOMPARE(report.Cycle, 0);
        QCOMPARE(report.PeriodId, 0);
        // The same dates as the June report: the same figures.
        TlvPeriodReport::Compute(dm->tlvdb(), report);
        QCOMPARE(report.SummaryValue(QStringLiteral("SummaryData7A")), dollars(1965));
    }

    // A database error ends the computation and leaves the report as it was.
    void databaseErrorLeavesNoReport()
    {
        TPeriodReport report;
        report.FilerId = kFiler;
        report.CommitteeTypeId = 4;
        report.ReportName = QStringLiteral("KEPT");
        report.CycleStart = QDate(2012, 11, 27);
        report.BeginDate = QDate(2014, 1, 1);
        report.EndDate = QDate(2014, 5, 31);
        // A cloned connection copies the settings but is not opened, so the first query on it
        // fails. The shared connection stays open for other tests.
        const QSqlDatabase closed =
            QSqlDatabase::cloneDatabase(dm->tlvdb(), QStringLiteral("closed-copy"));
        // The error has to reach the caller as an exception. The checks after it show that no
        // partly filled summary or schedules are left in the report, and that the fields the
        // caller set are kept.
        QVERIFY_THROWS_EXCEPTION(TDbError, TlvPeriodReport::Compute(closed, report));
        QVERIFY(report.SummaryData.empty());
        QVERIFY(report.ScheduleRows.empty());
        QCOMPARE(report.ReportName, QStringLiteral("KEPT"));
    }
};

// The test class is declared in this source file, so its generated meta-object code has to be
// included here, after the class, for the slots to be found and run.
QTEST_MAIN(TestPeriodReport)
#include "tst_period_report.moc"
