/*
 * Checks the printed period report by rendering it to PDF and reading back the page count, the
 * words and their positions. Hand-built reports, with no computation behind them, go through a
 * TTLVReportPrinting module, either straight to a file, through the setup dialog or through the
 * filing callback. TReportWorld supplies the test data module, the committee, the captured
 * messages and a temporary folder for the files. The fixed clock from initTestCase and the user
 * interaction are global hooks, so they must be in place before a render and taken down before the
 * objects behind them go. Expected figures and page numbers follow from juneReport, so a change
 * there reaches several tests.
 */
#include "DataModule.h"
#include "FakeServices.h"
#include "FilingHooks.h"
#include "ModalTestUtil.h"
#include "PdfTestUtil.h"
#include "PeriodReport.h"
#include "RecordSet.h"
#include "ReportEngine.h"
#include "ReportSystem.h"
#include "TLVReportPrinting.h"
#include "TestDatabase.h"
#include "Version.h"

#include <QLineEdit>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QtTest>

namespace {
// Used both for the committee that TReportWorld adds and for the FilerId of juneReport, so the
// report and the stored committee belong together. The name "Friends of Test" expected on the
// pages is not filled in by juneReport.
const QString Filer = QStringLiteral("123-4567");

// The amounts passed in these tests are whole dollars, so converting from double brings in no
// rounding that could blur a comparison.
Money dollars(double d)
{
    return Money::fromDouble(d);
}

// TotalLine is derived from the column count and is true just for four columns, which here means
// schedule A. The page test still expects a printed total on the three and five column schedules.
TScheduleListRow scheduleDef(const QString &name, int columns, const QString &description,
                             const QString &columnA)
{
    TScheduleListRow s;
    s.Name = name;
    s.Description = description;
    s.NumColumns = columns;
    s.ColumnADesc = columnA;
    s.TotalLine = columns == 4;
    return s;
}

// Name and address go into one text with CR LF between the three lines. The name stays on the
// first line, which is why the position tests can look for "DOE," at the top of the first row.
TScheduleRow row(const QString &name, const QDate &date, double amount)
{
    TScheduleRow r;
    r.AddressML = name + QStringLiteral("\r\n1 Oak St\r\nSPRINGDALE, KV  40001");
    r.TRANSDATE = date;
    r.AMOUNT = dollars(amount);
    return r;
}

// Fills in the totals as well as the rows, so that the numeric total and its formatted text agree.
// An empty row list gives a zero total.
TScheduleRows schedule(const TScheduleListRow &def, std::vector<TScheduleRow> rows)
{
    TScheduleRows s;
    s.Schedule = def;
    s.Rows = std::move(rows);
    Money total;
    // F-3 adds up what is still owed on each bill, the other schedules their amounts. For PRINT
    // SHOP the AMOUNT is 200 but the Balance is 170, so the expected F-3 total is $170.00; adding
    // AMOUNT would give $200.00.
    for (const TScheduleRow &r : s.Rows)
        total += def.Name == QLatin1String("F-3") ? r.Balance : r.AMOUNT;
    s.SumTotalValue = total;
    s.SumTotal = total.format();
    return s;
}

// The June 30 report of 2014 as the computation hands it over: a summary and
// the schedules A, B, D, D-7, F-2 and F-3 with rows (given out of order).
TPeriodReport juneReport()
{
    TPeriodReport r;
    r.Kind = TPeriodReportKind::PreDefined;
    r.FilerId = Filer;
    r.CommitteeTypeId = 1;
    r.CycleStart = QDate(2013, 1, 1);
    r.BeginDate = QDate(2014, 1, 1);
    r.EndDate = QDate(2014, 6, 30);
    r.ReportName = QStringLiteral("JUNE 30 REPORT");
    r.ReportingPeriod = QStringLiteral("January 1,2014 through June 30,2014");
    r.FilingPeriod = QStringLiteral("July 1,2014 through July 15,2014");
    r.Cycle = 2014;
    r.PeriodId = 2;
    r.HasSummary = true;
    // Each pair is this period first, then the total to date. The figures tie up: 1435 + 750 =
    // 2185 and 1100 + 1750 = 2850 for the subtotals, then 2185 - 220 = 1965 and 2850 - 200 - 685 =
    // 1965. An empty Money stands where the page leaves the cell blank.
    r.SummaryLines[0] = {Money(), dollars(1100)};
    r.SummaryLines[1] = {dollars(1435), Money()};
    r.SummaryLines[2] = {dollars(750), dollars(1750)};
    r.SummaryLines[3] = {dollars(2185), dollars(2850)};
    r.SummaryLines[4] = {Money(), dollars(200)};
    r.SummaryLines[5] = {dollars(220), dollars(685)};
    r.SummaryLines[6] = {dollars(1965), dollars(1965)};
    r.ReceiptLines[0] = {dollars(250), dollars(1250)};
    r.ReceiptLines[2] = {dollars(500), dollars(500)};
    r.ReceiptLines[11] = {dollars(750), dollars(1750)};
    r.DisbursementLines[0] = {dollars(170), dollars(470)};
    r.DisbursementLines[8] = {dollars(40), dollars(40)};
    r.DisbursementLines[12] = {dollars(170), dollars(170)};
    const QDate d(2014, 3, 15);
    TScheduleRow a1 = row(QStringLiteral("DOE, JANE"), d, 150);
    // The running total differs from the row's amount of 150, so finding $650.00 on the page shows
    // that the New Balance column prints BALANCE and not AMOUNT.
    a1.BALANCE = dollars(650);
    TScheduleRow a2 = row(QStringLiteral("ROE, RICHARD"), d.addDays(1), 100);
    a2.BALANCE = dollars(100);
    TScheduleRow f3 = row(QStringLiteral("PRINT SHOP"), QDate(2014, 2, 1), 200);
    // The four figures belong together: 60 + 200 - 90 = 170. They all differ, so a value printed
    // under the wrong column is noticed. BALANCE in capitals is left unset on purpose of the F-3
    // row test.
    f3.PriorBalance = dollars(60);
    f3.ThisPeriod = dollars(200);
    f3.Payments = dollars(90);
    f3.Balance = dollars(170);
    // F-3 goes in first and D-7 last, so the pages come out as A, B, D, D-7, F-2, F-3 only if
    // printing sorts them.
    r.ScheduleRows.push_back(
        schedule(scheduleDef("F-3", 5, "OUTSTANDING DEBTS", "Name and Address of Creditor"), {f3}));
    r.ScheduleRows.push_back(schedule(
        scheduleDef("A", 4, "CONTRIBUTIONS FROM INDIVIDUALS", "Name and Address of Contributor"),
        {a1, a2}));
    r.ScheduleRows.push_back(schedule(
        scheduleDef("B", 3, "CONTRIBUTIONS FROM COMMITTEES", "Name and Address of Committee"),
        {row(QStringLiteral("PAC ONE"), d, 500)}));
    r.ScheduleRows.push_back(schedule(
        scheduleDef("D", 3, "EXPENDITURES", "Name and Address of Payee"),
        {row(QStringLiteral("OFFICE SUPPLY"), d, 120), row(QStringLiteral("POST OFFICE"), d, 50)}));
    r.ScheduleRows.push_back(
        schedule(scheduleDef("F-2", 3, "REFUNDS OF CONTRIBUTIONS", "Name and Address of Recipient"),
                 {row(QStringLiteral("DOE, JOHN"), d, 50)}));
    r.ScheduleRows.push_back(
        schedule(scheduleDef("D-7", 3, "OTHER DISBURSEMENTS", "Name and Address of Payee"),
                 {row(QStringLiteral("BANK FEES"), d, 40)}));
    return r;
}

// Everything a render needs, built anew for a test. The constructor starts the data module before
// it adds the committee, and routes messages to world.ui so that a test can read them instead of
// meeting a message box.
struct TReportWorld
{
    TTestWorld world;
    Tdm *dm = nullptr;
    // Declared after world, so the folder with the rendered files is removed before the world is
    // torn down.
    QTemporaryDir dir;

    explicit TReportWorld(int committeeType = 1)
    {
        dm = &world.startDataModule();
        world.addCommittee(Filer, committeeType);
        SetUserInteraction(&world.ui);
    }
    // The destructor body runs before the members are destroyed, so the global hook lets go of
    // world.ui while that object still exists.
    ~TReportWorld() { SetUserInteraction(nullptr); }

    // Uses a fresh printing module for each call, so no report is carried over from an earlier
    // one. An empty result means that rendering failed. Calls that keep the default name write to
    // the same path in this world's folder.
    QString render(const TPeriodReport &report, const QString &name = QStringLiteral("r.pdf"))
    {
        TTLVReportPrinting module(dm->Lookups());
        module.SetPeriodReport(report);
        const QString file = dir.filePath(name);
        return module.RenderToPdf(file) ? file : QString();
    }
};

// Takes the first word that starts right of 7.2 and above 0.7, so it relies on schedule names
// being a single word, such as "D-7". With no word in that corner the result is empty and the
// comparison in the caller fails.
QString pageTitle(const QString &file, int page)
{
    // the schedule's name in its box at the top right
    const QList<TPdfWord> words = PdfWords(file, page);
    for (const TPdfWord &w : words)
        if (w.left > 7.2 && w.top < 0.7)
            return w.text;
    return QString();
}
} // namespace

// Qt Test calls the private slots in the order of declaration, initTestCase before the rest and
// cleanupTestCase after them. A slot ending in _data feeds its rows to the slot of the same name
// without the ending.
class TestPeriodReportPrint : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // The clock is static because the service table keeps its address long after this slot has
        // returned. Its time, 16:45 on July 2, 2014, is what the footers must show as "07/02/2014
        // 4:45 PM".
        static TFakeClock clock(QDateTime(QDate(2014, 7, 2), QTime(16, 45)));
        SetService(&TServices::clock, &clock);
    }
    void cleanupTestCase() { SetService(&TServices::clock, nullptr); }
    void juneReportPages();
    void juneReportPlaces_data();
    void juneReportPlaces();
    void f3RowPrintsEachBillsFigures();
    void emptyCommitteeIsTwoPages();
    void scheduleOverTwoPages();
    void independentExpenditure_data();
    void independentExpenditure();
    void renderToPdfFailures();
    void printThroughSetup();
    void updateCheckFirst_data();
    void updateCheckFirst();
    void filingGetsThePdf();
};

void TestPeriodReportPrint::juneReportPages()
{
    TReportWorld w;
    const QString file = w.render(juneReport());
    QVERIFY(!file.isEmpty());
    // Two summary pages and one page for each of the six schedules.
    QCOMPARE(PdfPageCount(file), 8);
    QCOMPARE(PdfInfo(file, QStringLiteral("Title")), QStringLiteral("TLV Report"));
    QVERIFY(PdfInfo(file, QStringLiteral("Page size")).contains(QStringLiteral("(letter)")));
    const QString p1 = PdfRawText(file, 1);
    for (const char *t :
         {"Secretary of State", "POLITICAL COMMITTEE", "TALLIVO REPORT", "Friends of Test",
          "JUNE 30 REPORT", "January 1,2014 through June 30,2014",
          "July 1,2014 through July 15,2014", "$1,100.00", "$1,435.00", "5d. Subtotal",
          "Candidate Name:", "Office Sought:"})
        QVERIFY2(p1.contains(QLatin1String(t)), t);
    // The closing balance is 1965 both for this period and to date, so one occurrence would mean
    // that a column is missing.
    QCOMPARE(p1.count(QStringLiteral("$1,965.00")), 2);
    const QString p2 = PdfRawText(file, 2);
    for (const char *t :
         {"DETAILED SUMMARY PAGE", "RECEIPTS", "DISBURSEMENTS",
          "4f. Total Contributions Other than Loans and In-Kind [substract 4e from 4d]",
          "13b. Repayment of all other loans (Total from Schedule D-3)",
          "10. Indepedent Expenditures (Total from Schedule D-1)", "$1,750.00"})
        QVERIFY2(p2.contains(QLatin1String(t)), t);
    // the schedules in the order of their names
    const QStringList order{"A", "B", "D", "D-7", "F-2", "F-3"};
    // Sums of the rows in juneReport, in the same order as the names: A is 150 + 100 = 250 and D
    // is 120 + 50 = 170. The two lists must be changed together.
    const QStringList totals{"$250.00", "$500.00", "$170.00", "$40.00", "$50.00", "$170.00"};
    for (int i = 0; i < order.size(); ++i) {
        // Pages 1 and 2 are the summaries, so index 0 (A) is on page 3 and index 5 (F-3) on page
        // 8.
        const int page = i + 3;
        QCOMPARE(pageTitle(file, page), order.at(i));
        const QString text = PdfRawText(file, page);
        QVERIFY2(text.contains(QStringLiteral("Total ") + totals.at(i)),
                 qPrintable(order.at(i) + QLatin1Char(' ') + text));
        QVERIFY(text.contains(QStringLiteral("SCHEDULE")));
        QVERIFY(text.contains(QStringLiteral("JUNE 30 REPORT")));
    }
    QVERIFY(PdfRawText(file, 3).contains(QStringLiteral("New Balance")));
    QVERIFY(PdfRawText(file, 3).contains(QStringLiteral("$650.00")));
    QVERIFY(PdfRawText(file, 8).contains(QStringLiteral("Pay/Credit")));
    for (int page = 1; page <= 8; ++page) {
        const QString text = PdfRawText(file, page);
        QVERIFY(text.contains(QStringLiteral("07/02/2014 4:45 PM Page %1/8").arg(page)));
        // The version is taken from GetVersionText rather than written out, so a new version
        // number does not break the test.
        QVERIFY(text.contains(QStringLiteral("Generated by TQ (Ver ") + GetVersionText() + ")"));
        QVERIFY(text.contains(QStringLiteral("ONLY VALID IF FILED WITH SECRETARY OF STATE")));
    }
}

// Each row gives a page, a word, which occurrence of it to take, and the expected left and top. A
// left of -1.0 means that the left edge is not compared; the two rows that use it check the top
// alone.
void TestPeriodReportPrint::juneReportPlaces_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("word");
    QTest::addColumn<int>("occurrence");
    QTest::addColumn<double>("left");
    QTest::addColumn<double>("top");
    // left edges of left-aligned items, and tops, from the layouts
    QTest::newRow("5a label") << 1 << "5a." << 0 << 0.48 << 6.23;
    QTest::newRow("candidate") << 1 << "Candidate" << 0 << 0.47 << 2.25;
    QTest::newRow("name") << 1 << "Friends" << 0 << 0.47 << 1.49;
    QTest::newRow("address") << 1 << "1" << 0 << 0.48 << 1.66;
    QTest::newRow("filer id box") << 1 << "ID#" << 0 << 6.11 << 2.11;
    QTest::newRow("certification") << 1 << "I" << 0 << 0.42 << 8.62;
    QTest::newRow("footer") << 1 << "Generated" << 0 << 0.42 << 10.63;
    QTest::newRow("detailed title top") << 2 << "DETAILED" << 0 << -1.0 << 0.41;
    QTest::newRow("4a label") << 2 << "4a." << 0 << 0.45 << 1.73;
    QTest::newRow("9 label") << 2 << "9." << 0 << 0.47 << 5.83;
    QTest::newRow("page 2 footer") << 2 << "Generated" << 0 << 0.52 << 10.32;
    QTest::newRow("schedule word") << 3 << "SCHEDULE" << 0 << -1.0 << 0.49;
    QTest::newRow("schedule org") << 3 << "Friends" << 0 << 0.45 << 0.75;
    // The top of the first data row is the sum 1.28 + 0.20 + 0.01 = 1.49, the same sum that
    // f3RowPrintsEachBillsFigures uses for its row.
    QTest::newRow("first row") << 3 << "DOE," << 0 << 0.42 << 1.28 + 0.20 + 0.01;
    QTest::newRow("schedule footer") << 3 << "Generated" << 0 << 0.44 << 10.62;
}

void TestPeriodReportPrint::juneReportPlaces()
{
    QFETCH(int, page);
    QFETCH(QString, word);
    QFETCH(int, occurrence);
    QFETCH(double, left);
    QFETCH(double, top);
    // Kept across the data rows so that the report is rendered once and not again for each word.
    // The file lives in the world's temporary folder, so the world has to stay alive as long as
    // rows still read the file.
    static TReportWorld *world = nullptr;
    static QString file;
    if (!world) {
        world = new TReportWorld;
        file = world->render(juneReport());
    }
    const TPdfWord w = FindPdfWord(PdfWords(file, page), word, occurrence);
    // A negative left is taken as the word not being on the page. Without this check the row would
    // fail later with a bare number instead of the word that is missing.
    QVERIFY2(w.left >= 0, qPrintable(word));
    if (left >= 0)
        QVERIFY2(qAbs(w.left - left) < 0.05, qPrintable(QString::number(w.left)));
    QVERIFY2(qAbs(w.top - top) < 0.05, qPrintable(QString::number(w.top)));
    // The row "schedule footer" ends the shared world, so it has to stay the last one in the data
    // table. A row placed after it would find the pointer null and render the report again. The
    // world's destructor also clears the global user interaction, which the next tests set for
    // themselves.
    if (QByteArray(QTest::currentDataTag()) == "schedule footer") {
        delete world;
        world = nullptr;
    }
}

void TestPeriodReportPrint::f3RowPrintsEachBillsFigures()
{
    // The F-3 rows hold the running total BALANCE (empty there) beside each
    // bill's own Balance: every cell of the row prints the bill's figure.
    TReportWorld w;
    const QString file = w.render(juneReport());
    QCOMPARE(pageTitle(file, 8), QStringLiteral("F-3"));
    const QList<TPdfWord> words = PdfWords(file, 8);
    const double rowTop = 1.28 + 0.20 + 0.01;
    struct TCell
    {
        const char *column;
        const char *value;
        // The figures are compared by their right edge, which stays the same for "$60.00" and
        // "$200.00" although their widths differ.
        double right; // the right edge of the cell's text
    };
    // Each edge is a left margin of 0.40, the offset of the column and its width of 0.90. Prior
    // Bal gives 0.40 + 3.75 + 0.90 = 5.05, and the columns after it follow at 6.05, 7.05 and 8.05.
    const TCell cells[] = {{"Prior Bal", "$60.00", 0.40 + 3.75 + 0.90},
                           {"This Period", "$200.00", 0.40 + 4.75 + 0.90},
                           {"Pay/Credit", "$90.00", 0.40 + 5.75 + 0.90},
                           {"Balance", "$170.00", 0.40 + 6.75 + 0.90}};
    for (const TCell &c : cells) {
        bool found = false;
        // Value, top and right edge must match in one and the same word. The $170.00 of the total
        // line therefore cannot stand in for the cell in the row, as it is not at the row's top.
        for (const TPdfWord &word : words)
            found = found || (word.text == QLatin1String(c.value) &&
                              qAbs(word.top - rowTop) < 0.05 && qAbs(word.right - c.right) < 0.05);
        QVERIFY2(found, c.column);
    }
    // the total under the Balance column as well
    QVERIFY(PdfRawText(file, 8).contains(QStringLiteral("Total $170.00")));
}

void TestPeriodReportPrint::emptyCommitteeIsTwoPages()
{
    TReportWorld w;
    TPeriodReport r = juneReport();
    // Only the figures and the schedules are cleared; the heading and HasSummary stay as in June.
    // Both summary pages are therefore still printed, with zeros, and no schedule page follows.
    r.SummaryLines = {};
    r.ReceiptLines = {};
    r.DisbursementLines = {};
    r.ScheduleRows.clear();
    const QString file = w.render(r);
    QCOMPARE(PdfPageCount(file), 2);
    const QString p1 = PdfRawText(file, 1);
    // 5a, 6a and 5b leave one cell each empty: 14 cells less 3
    QCOMPARE(p1.count(QStringLiteral("$0.00")), 11);
    QCOMPARE(PdfRawText(file, 2).count(QStringLiteral("$0.00")), 50);
    // nothing printed in the grey cells
    const QList<TPdfWord> words = PdfWords(file, 1);
    // The count of zeros alone would not tell which cells are blank. Each word is therefore placed
    // by its top in row 5a, 5b or 6a and by its left edge in a column, and it fails if it falls in
    // this period of 5a or 6a or in the to date cell of 5b.
    for (const TPdfWord &word : words) {
        const bool row5a = qAbs(word.top - 6.23) < 0.05, row5b = qAbs(word.top - 6.49) < 0.05,
                   row6a = qAbs(word.top - 7.24) < 0.05;
        const bool thisPeriod = word.left > 5.08 && word.left < 6.58;
        const bool toDate = word.left > 6.58 && word.left < 8.08;
        QVERIFY2(!((row5a || row6a) && thisPeriod) && !(row5b && toDate), qPrintable(word.text));
    }
}

void TestPeriodReportPrint::scheduleOverTwoPages()
{
    TReportWorld w;
    TPeriodReport r = juneReport();
    std::vector<TScheduleRow> many;
    for (int i = 0; i < 40; ++i)
        many.push_back(row(QStringLiteral("DONOR %1").arg(i + 1), QDate(2014, 2, 1), 10));
    // Replaces the June schedules, so that every page from the third on belongs to A. The 40 rows
    // of 10 add up to the $400.00 looked for below.
    r.ScheduleRows = {schedule(
        scheduleDef("A", 3, "CONTRIBUTIONS FROM INDIVIDUALS", "Name and Address of Contributor"),
        many)};
    const QString file = w.render(r);
    const int pages = PdfPageCount(file);
    // Two summary pages and at least two for the schedule. The exact number is left open because
    // it depends on how many rows fit on a page.
    QVERIFY(pages >= 4);
    int totals = 0;
    for (int page = 3; page <= pages; ++page) {
        const QString text = PdfRawText(file, page);
        QCOMPARE(pageTitle(file, page), QStringLiteral("A"));
        QVERIFY(text.contains(QStringLiteral("CONTRIBUTIONS FROM INDIVIDUALS")));
        QVERIFY(text.contains(QStringLiteral("Name and Address of Contributor")));
        totals += int(text.count(QStringLiteral("Total $400.00")));
        QVERIFY(text.contains(QStringLiteral("Page %1/%2").arg(page).arg(pages)));
    }
    // The heading and the column title repeat on each page, but the total is printed once.
    // Together with the next check this puts it on the last page, under the last donor.
    QCOMPARE(totals, 1);
    QVERIFY(PdfRawText(file, pages).contains(QStringLiteral("Total $400.00")));
    QVERIFY(PdfRawText(file, pages).contains(QStringLiteral("DONOR 40")));
}

void TestPeriodReportPrint::independentExpenditure_data()
{
    QTest::addColumn<bool>("withD1");
    QTest::addColumn<int>("pages");
    QTest::newRow("with D-1 rows") << true << 2;
    QTest::newRow("without D-1 rows") << false << 1;
}

void TestPeriodReportPrint::independentExpenditure()
{
    QFETCH(bool, withD1);
    QFETCH(int, pages);
    // The committee in the world gets the same type, 14, as the report below; the default of 1 is
    // for the other reports.
    TReportWorld w(14);
    TPeriodReport r;
    r.Kind = TPeriodReportKind::IndependentExpenditure;
    r.CommitteeTypeId = 14;
    r.ReportName = QStringLiteral("Independent Expenditure Report");
    r.FilingPeriod = QStringLiteral("July 2,2014");
    r.ReportingPeriod = QStringLiteral("January 1,2013 to July 2,2014");
    // rows of other schedules never print for this filer
    r.ScheduleRows.push_back(
        schedule(scheduleDef("A", 3, "CONTRIBUTIONS", "Name"), {row("DOE", QDate(2014, 1, 2), 5)}));
    if (withD1)
        r.ScheduleRows.push_back(
            schedule(scheduleDef("D-1", 3, "INDEPENDENT EXPENDITURES", "Payee"),
                     {row("TV STATION", QDate(2014, 5, 1), 900)}));
    // The report has one cover page in place of the two summary pages, so the D-1 schedule, when
    // there is one, is page 2. Schedule A is passed in both cases and must not add a page.
    const QString file = w.render(r);
    QCOMPARE(PdfPageCount(file), pages);
    const QString p1 = PdfRawText(file, 1);
    for (const char *t : {"CORPORATION OR LABOR ORGANIZATION", "Independent Expenditure Report",
                          "January 1,2013 to July 2,2014", "Filing Date", "July 2,2014"})
        QVERIFY2(p1.contains(QLatin1String(t)), t);
    QVERIFY(!p1.contains(QStringLiteral("SUMMARY")));
    if (withD1) {
        QCOMPARE(pageTitle(file, 2), QStringLiteral("D-1"));
        QVERIFY(PdfRawText(file, 2).contains(QStringLiteral("Total $900.00")));
    }
    QVERIFY(!PdfRawText(file).contains(QStringLiteral("DOE")));
}

// Goes from failure to success with a single module: no report set, then paths that cannot be
// written, then a good path. A failed render must return false, show a message and leave an
// existing file as it was, and it must not spoil the next render.
void TestPeriodReportPrint::renderToPdfFailures()
{
    TReportWorld w;
    const QString old = w.dir.filePath(QStringLiteral("old.pdf"));
    {
        // The inner block closes the file, so its three bytes are on disk before the module is
        // pointed at the same path.
        QFile f(old);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("old");
    }
    TTLVReportPrinting module(w.dm->Lookups());
    // nothing set up yet
    QVERIFY(!module.RenderToPdf(old));
    QVERIFY(w.world.ui.lastText().startsWith(QStringLiteral("Excection generating report. ")));
    module.SetPeriodReport(juneReport());
    struct TCase
    {
        const char *name;
        QString path;
    };
    for (const TCase &c : {TCase{"missing folder", w.dir.filePath(QStringLiteral("no/r.pdf"))},
                           TCase{"file as folder", old + QStringLiteral("/r.pdf")},
                           TCase{"a folder", w.dir.path()}}) {
        // Cleared for each case, so that a message left by the case before cannot satisfy the
        // check.
        w.world.ui.clear();
        QVERIFY2(!module.RenderToPdf(c.path), c.name);
        QVERIFY2(w.world.ui.lastText().startsWith(QStringLiteral("Excection generating report. ")),
                 c.name);
    }
    // The first render, made without a report, was aimed at this very file. Its old content shows
    // that a failed run neither empties nor replaces it.
    QFile f(old);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), QByteArray("old"));
    f.close();
    w.world.ui.clear();
    QVERIFY(module.RenderToPdf(old));
    QCOMPARE(PdfPageCount(old), 8);
    QVERIFY(w.world.ui.shown.isEmpty());
}

void TestPeriodReportPrint::printThroughSetup()
{
    TReportWorld w;
    TServicesScope services;
    TFakePrinters none; // the file needs no printer
    services.set(&TServices::printers, &none);
    const QString file = w.dir.filePath(QStringLiteral("setup.pdf"));
    TTLVReportPrinting module(w.dm->Lookups());
    {
        // The handler has to be in place before PrintPeriodReport is called, since the dialog
        // opens inside that call, and answer stays in scope until the call is over. It checks that
        // preview is the starting choice before it switches to the file.
        auto answer = WhenModal<TReportSetupForm>([&](TReportSetupForm *setup) {
            QVERIFY(setup->PreviewRadio->isChecked());
            setup->FileRadio->setChecked(true);
            setup->FileNameEdit->setText(file);
            setup->accept();
        });
        module.PrintPeriodReport(juneReport());
    }
    QCOMPARE(PdfPageCount(file), 8);
    QVERIFY(w.world.ui.shown.isEmpty());
}

// A positive count asks the user, while 0 and -1 ask nothing and let the report go on, so a failed
// check does not hold up printing. Answering yes shows a second message and stops the report;
// answering no leaves it at the one question.
void TestPeriodReportPrint::updateCheckFirst_data()
{
    QTest::addColumn<int>("available");
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("goesOn");
    QTest::addColumn<int>("messages");
    QTest::newRow("updates, yes") << 1 << int(TMsgResult::Yes) << false << 2;
    QTest::newRow("updates, no") << 1 << int(TMsgResult::No) << true << 1;
    QTest::newRow("no updates") << 0 << int(TMsgResult::Yes) << true << 0;
    QTest::newRow("check failed") << -1 << int(TMsgResult::Yes) << true << 0;
}

void TestPeriodReportPrint::updateCheckFirst()
{
    QFETCH(int, available);
    QFETCH(int, answer);
    QFETCH(bool, goesOn);
    QFETCH(int, messages);
    TScriptedInteraction ui;
    SetUserInteraction(&ui);
    ui.answers << TMsgResult(answer);
    int updaterRuns = 0;
    QCOMPARE(CheckUpdatesBeforeReport([available] { return available; },
                                      [&updaterRuns] { ++updaterRuns; }),
             goesOn);
    QCOMPARE(int(ui.shown.size()), messages);
    // The updater and the report exclude each other: the updater runs once when the report is held
    // back and not at all when it goes on.
    QCOMPARE(updaterRuns, goesOn ? 0 : 1);
    if (messages > 0)
        QCOMPARE(ui.shown.first().text, QStringLiteral("There are updates available for the "
                                                       "software.\rWould you like to update the "
                                                       "software now?"));
    if (messages > 1)
        QCOMPARE(ui.shown.at(1).text,
                 QStringLiteral("After the software has been updated, remember "
                                "you still need to run the report again "
                                "after the update!!"));
    SetUserInteraction(nullptr);
}

void TestPeriodReportPrint::filingGetsThePdf()
{
    TReportWorld w;
    TTLVReportPrinting printing(w.dm->Lookups());
    // Holds the committee store by reference; the fake filing below compares addresses to see that
    // the very same store arrives.
    const TFilingParts filingParts{w.dm->CommitteeStore(), w.dm->GetTempFolder(), false};
    // the credentials were asked before the report was computed
    TPeriodReport report = juneReport();
    // With user and password already in the report, FilePeriodReport must pass them on. The
    // credentials callback of the fake fails the test if it is called all the same.
    report.FilingUser = QStringLiteral("filer");
    report.FilingPassword = QStringLiteral("secret");
    // without the filing windows the run stops there
    TServicesScope services;
    services.set(&TServices::filing, nullptr);
    QVERIFY(!FilePeriodReport(printing, filingParts, nullptr, report));
    QList<TFilingRequest> requests;
    QList<int> pages;
    TFakeFiling filing;
    // they are not asked again
    filing.credentials = [](QWidget *, QString &, QString &) {
        QTest::qFail("credentials asked again", __FILE__, __LINE__);
        return false;
    };
    // Plays the filing window: it notes the request and calls renderPdf with a path of its own
    // choice, so the PDF is made only when filing asks for it. A failed render is noted as -1,
    // which cannot match the expected 8 pages.
    filing.file = [&](const TFilingParts &parts, QWidget *, const TFilingRequest &request,
                      const TRenderPdf &renderPdf) {
        QCOMPARE(&parts.store, &w.dm->CommitteeStore());
        requests << request;
        const QString file = w.dir.filePath(QStringLiteral("filing.pdf"));
        pages << (renderPdf(file) ? PdfPageCount(file) : -1);
    };
    services.set(&TServices::filing, &filing);
    QVERIFY(FilePeriodReport(printing, filingParts, nullptr, report));
    QCOMPARE(requests.size(), 1);
    QCOMPARE(requests.first().ReportName, QStringLiteral("JUNE 30 REPORT"));
    QCOMPARE(requests.first().Cycle, 2014);
    QCOMPARE(requests.first().Period, 2);
    QCOMPARE(requests.first().StartDate, QDate(2014, 1, 1));
    QCOMPARE(requests.first().EndDate, QDate(2014, 6, 30));
    QCOMPARE(requests.first().FilingUser, QStringLiteral("filer"));
    QCOMPARE(requests.first().FilingPassword, QStringLiteral("secret"));
    QVERIFY(!requests.first().CustomReport);
    QCOMPARE(pages, QList<int>{8});
    // a report chosen for filing goes to the filing window, not to the setup dialog
    TPeriodReport forFiling = report;
    forFiling.FilingRequested = true;
    PrintComputedReport({w.dm->Lookups(), filingParts}, nullptr, forFiling);
    QCOMPARE(requests.size(), 2);
    QCOMPARE(pages, (QList<int>{8, 8}));
}

QTEST_MAIN(TestPeriodReportPrint)
#include "tst_period_report_print.moc"
