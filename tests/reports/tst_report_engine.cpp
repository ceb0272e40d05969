/*
 * These Qt tests turn small in-memory record sets into laid-out report pages, write them as PDF
 * and read the files back to check text, page counts and positions. The first tests pin the pure
 * text helpers (number, date and lookup formatting, word wrapping), the next ones the page layout,
 * and the last ones the output paths through the setup, preview and file dialogs. Row sets go
 * through a TReportRun into a TReportDocument, which TRvSystem then renders. Clock, printers and
 * user interaction are process-wide services that the tests swap for fakes, so a test that
 * installs one hands it back when it ends.
 */
#include "DataModule.h"
#include "FakeServices.h"
#include "ModalTestUtil.h"
#include "NonRegularFiles.h"
#include "PartWriteTarget.h"
#include "PdfTestUtil.h"
#include "RVSmtTxt.h"
#include "RecordSet.h"
#include "ReportEngine.h"
#include "ReportFormat.h"
#include "ReportSystem.h"
#include "TLVReportPrinting.h"
#include "TestDatabase.h"
#include "Version.h"
#include "WidgetInteraction.h"

#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPrintPreviewWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

namespace {

// The fixed moment the fake clock reports. The afternoon hour matters: the footer check expects
// 06/30/2014 1:05 PM, which shows the change from 24-hour to 12-hour time.
const QDateTime PrintTime(QDate(2014, 6, 30), QTime(13, 5));

// A register's rows as the register window hands them to the listing.
TRecordSet *registerRows(int count, QObject *parent)
{
    // The parent owns the set, so callers keep the plain pointer and never delete it.
    auto *set = new TRecordSet(parent);
    QList<QVariantList> rows;
    // Row i carries the number i + 1 in its reference, donor and memo, credits i + 1 dollars and
    // leaves the debit empty. The balance is the running sum of the credits, (i + 1)(i + 2) / 2,
    // so row 28 credits $28 and shows 28 * 29 / 2 = $406.00.
    for (int i = 0; i < count; ++i)
        rows << QVariantList{QDateTime(QDate(2014, 1, 1).addDays(i), QTime(0, 0)),
                             QStringLiteral("R%1").arg(i + 1),
                             QStringLiteral("DONOR %1").arg(i + 1),
                             QStringLiteral("Contributions"),
                             QStringLiteral("memo %1").arg(i + 1),
                             QVariant::fromValue(Money::fromDollars(i + 1)),
                             QVariant(),
                             QVariant::fromValue(Money::fromDollars((i + 1) * (i + 2) / 2))};
    // The names are matched to the values by position, so a column added here needs its value at
    // the same place in each row above.
    set->SetRows({QStringLiteral("TRANSDATE"), QStringLiteral("REFNO"), QStringLiteral("Name"),
                  QStringLiteral("AccountName"), QStringLiteral("TransMemo"),
                  QStringLiteral("CreditAmount"), QStringLiteral("DebitAmount"),
                  QStringLiteral("Balance")},
                 rows);
    return set;
}

// Gathers what the RegisterReport layout needs to print: its report name, three of the project's
// parameters and the rows under the view name dvRegister. The run does not own the rows, which
// arrive as a plain pointer.
TReportRun listingRun(const TRecordSet *rows, const QString &title)
{
    TReportRun run;
    run.report = QStringLiteral("RegisterReport");
    run.params.insert(QStringLiteral("ReportTitle"), title);
    run.params.insert(QStringLiteral("TLVVer"), TTLVReportPrinting::VersionLine(true));
    run.params.insert(QStringLiteral("LicenseeName"), TTLVReportPrinting::LicenseeText());
    run.views.insert(QStringLiteral("dvRegister"), std::make_shared<TRecordSetView>(rows));
    return run;
}

// The register listing of `count` rows titled `title`, laid out; its rows belong
// to the listing.
struct TListing
{
    // The order of these members matters. The owner has to exist before registerRows uses it as
    // parent, and since members are destroyed in reverse, the document goes before the owner
    // deletes the rows it was built from.
    QObject owner;
    TRecordSet *rows;
    TReportDocument doc;
    TListing(int count, const QString &title) : rows(registerRows(count, &owner))
    {
        doc.AddReport(listingRun(rows, title));
    }
};

// A file standing where a report would be written; false when it cannot be made.
bool writeOldFile(const QString &path)
{
    // The file is closed when f leaves scope, so its contents are on disk by the time the caller
    // goes on. Tests that expect the file to be kept compare it with exactly this text.
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write("old contents") > 0;
}

} // namespace

// Qt Test runs the private slots in the order they are declared. A slot ending in _data fills a
// table first, and the slot of the same name without the ending then runs once for each row,
// fetching the columns by name.
class TestReportEngine : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // The service holds a pointer to the clock, so the clock is static and outlives this
        // function. cleanupTestCase takes the pointer back after the last test.
        static TFakeClock clock(PrintTime);
        SetService(&TServices::clock, &clock);
    }
    void cleanupTestCase() { SetService(&TServices::clock, nullptr); }

    void formatFloat_data();
    void formatFloat();
    void formatDateTime_data();
    void formatDateTime();
    void valueText_data();
    void valueText();
    void smartText_data();
    void smartText();
    void replaceText_data();
    void replaceText();
    void wrapsAtWords();
    void layoutsLoadEveryReport();
    void registerListingRunsOverTwoPages();
    void emptyListingIsOnePageWithHeader();
    void footerThatDoesNotFitStartsAPage();
    void detailRowGrowsWithItsMemo();
    void oddTextsPrintAsStored();
    void unwritablePdfLeavesOldFile();
    void pdfTakenInPart_data();
    void pdfTakenInPart();
    void setupDialogChoosesPdf();
    void savedPdfNames_data();
    void savedPdfNames();
    void saveAsPdfThroughTheFileDialog();
    void printerOutputNeedsAPrinter();
};

// In a mask, 0 is a digit that is always printed and # one printed when needed. After a 0, the
// places marked # are padded too, so 0## turns 1 into 001. Digits beyond the mask are kept: 1234
// stays 1234.
void TestReportEngine::formatFloat_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("expected");
    QTest::newRow("account 1") << "0##" << 1.0 << "001";
    QTest::newRow("account 100") << "0##" << 100.0 << "100";
    QTest::newRow("account 1234") << "0##" << 1234.0 << "1234";
    QTest::newRow("grouped") << "#,##0.00" << 1234567.5 << "1,234,567.50";
    QTest::newRow("negative") << "#,##0.00" << -12.345 << "-12.35";
    // A tie goes away from zero, so 2.5 gives 3. Rounding half to even, as some formatting
    // routines do, would give 2.
    QTest::newRow("half away") << "0" << 2.5 << "3";
    QTest::newRow("optional decimals") << "0.##" << 1.5 << "1.5";
    // A comma anywhere before the decimals switches on grouping by thousands, even with a single 0
    // after it, and the $ is copied as it stands: 1234.5 becomes $1,234.50.
    QTest::newRow("literal prefix") << "$,0.00" << 1234.5 << "$1,234.50";
    QTest::newRow("zero") << "#,##0.00" << 0.0 << "0.00";
}

void TestReportEngine::formatFloat()
{
    QFETCH(QString, format);
    QFETCH(double, value);
    QFETCH(QString, expected);
    QCOMPARE(TlvFormat::FormatFloat(format, value), expected);
}

// The masks differ from Qt's own: mm means the month unless it follows an hour, and nn is always
// minutes. Passing them straight to QDateTime::toString would print other text.
void TestReportEngine::formatDateTime_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QDateTime>("value");
    QTest::addColumn<QString>("expected");
    const QDateTime d(QDate(2014, 6, 3), QTime(13, 5, 9));
    QTest::newRow("long date") << "mmmm d,yyyy" << d << "June 3,2014";
    QTest::newRow("short date") << "mm/dd/yyyy" << d << "06/03/2014";
    QTest::newRow("month abbreviation") << "mmm d, yy" << d << "Jun 3, 14";
    QTest::newRow("weekday") << "dddd" << d << "Tuesday";
    // The mm after h is read as minutes, so 13:05 prints 1:05 and not the month 06. The am/pm mark
    // also switches the hour to twelve-hour time and is printed in the case it is written in.
    QTest::newRow("minutes after hours") << "h:mm am/pm" << d << "1:05 pm";
    QTest::newRow("24 hours") << "hh:nn:ss" << d << "13:05:09";
    // Text in quotes is copied without being read as a mask; otherwise the D and y of Day would be
    // taken as date parts.
    QTest::newRow("quoted") << "'Day' d" << d << "Day 3";
    QTest::newRow("december") << "mmmm d,yyyy" << QDateTime(QDate(2013, 12, 31), QTime(0, 0))
                              << "December 31,2013";
}

void TestReportEngine::formatDateTime()
{
    QFETCH(QString, format);
    QFETCH(QDateTime, value);
    QFETCH(QString, expected);
    QCOMPARE(TlvFormat::FormatDateTime(format, value), expected);
}

// With an empty format the type of the value decides how it looks: money gets dollars and
// grouping, a date gets mm/dd/yyyy. A format given by the layout is applied to numbers instead.
void TestReportEngine::valueText_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("expected");
    QTest::newRow("money") << QVariant::fromValue(Money::fromCents(123450)) << ""
                           << "$1,234.50";
    // The minus sign stands before the dollar sign, giving -$0.05 and not $-0.05.
    QTest::newRow("negative money") << QVariant::fromValue(-Money::fromCents(5)) << "$,0.00"
                                    << "-$0.05";
    QTest::newRow("double as money") << QVariant(25.0) << "$,0.00"
                                     << "$25.00";
    // The time of day, here 9:00, is dropped when no format asks for it.
    QTest::newRow("date") << QVariant(QDateTime(QDate(2014, 2, 1), QTime(9, 0))) << ""
                          << "02/01/2014";
    QTest::newRow("account") << QVariant(7) << "0##"
                             << "007";
    // A null prints as nothing even under a money format, so an absent amount does not look like
    // $0.00. The register's empty debit column is such a value.
    QTest::newRow("null") << QVariant() << "$,0.00"
                          << "";
    QTest::newRow("text") << QVariant(QStringLiteral("O'Neil & \"Sons\"")) << ""
                          << "O'Neil & \"Sons\"";
}

void TestReportEngine::valueText()
{
    QFETCH(QVariant, value);
    QFETCH(QString, format);
    QFETCH(QString, expected);
    QCOMPARE(TlvFormat::ValueText(value, format), expected);
}

// The rows cover the order of decisions in SmartDataText: the declared type picks the formatting,
// and text fields may be swapped for a description found in a lookup view. An empty lookupView
// means the item has no lookup.
void TestReportEngine::smartText_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("lookupView");
    QTest::addColumn<QString>("expected");
    QTest::newRow("currency formatted") << "AMOUNT" << int(TRaveDataType::Currency) << "$,0.00"
                                        << ""
                                        << "$1,234.50";
    QTest::newRow("currency unformatted") << "AMOUNT" << int(TRaveDataType::Currency) << ""
                                          << ""
                                          << "1234.50";
    QTest::newRow("integer formatted") << "ACCOUNTID" << int(TRaveDataType::Integer) << "0##"
                                       << ""
                                       << "005";
    QTest::newRow("date formatted") << "TRANSDATE" << int(TRaveDataType::Date) << "mmmm d,yyyy"
                                    << ""
                                    << "June 30,2014";
    QTest::newRow("lookup found") << "CODE" << int(TRaveDataType::String) << ""
                                  << "dvCodes"
                                  << "Individual";
    // A view can look up in itself: CODE is IND in the single row of dvRows, and the NAME of that
    // same row, DOE, is printed.
    QTest::newRow("lookup in its own view") << "CODE" << int(TRaveDataType::String) << ""
                                            << "dvRows"
                                            << "DOE";
    // A code absent from the lookup view, here XX, prints nothing; the raw code is not used in its
    // place.
    QTest::newRow("lookup not found") << "OTHERCODE" << int(TRaveDataType::String) << ""
                                      << "dvCodes"
                                      << "";
    // The account number 5 is printed as it is, although a lookup is set, because its type is
    // Integer. Were the lookup tried, no code would match and the text would be empty.
    QTest::newRow("numbers skip the lookup") << "ACCOUNTID" << int(TRaveDataType::Integer) << ""
                                             << "dvCodes"
                                             << "5";
}

void TestReportEngine::smartText()
{
    QFETCH(QString, field);
    QFETCH(int, type);
    QFETCH(QString, format);
    QFETCH(QString, lookupView);
    QFETCH(QString, expected);
    TReportRun run;
    // One row holds a field of each kind that the table asks for, so the view needs no moving
    // between rows.
    run.views.insert(
        QStringLiteral("dvRows"),
        std::make_shared<TRowsView>(
            QStringList{"AMOUNT", "ACCOUNTID", "TRANSDATE", "CODE", "OTHERCODE", "NAME"},
            QList<QVariantList>{{1234.5, 5, QDate(2014, 6, 30), "IND", "XX", "DOE"}}));
    // IND is put in the second row on purpose: finding Individual shows that the lookup searches
    // past the first row.
    run.views.insert(QStringLiteral("dvCodes"),
                     std::make_shared<TRowsView>(
                         QStringList{"CODE", "DESCRIPTION"},
                         QList<QVariantList>{{"PAC", "Committee"}, {"IND", "Individual"}}));
    TReportContext ctx;
    ctx.run = &run;
    TRaveSmartDataText t;
    t.DataView = QStringLiteral("dvRows");
    t.DataField = field;
    t.DataType = TRaveDataType(type);
    t.DisplayFormat = format;
    // The three lookup properties are set together or left at their defaults. The display column
    // depends on the view, since dvRows has a NAME and dvCodes a DESCRIPTION.
    if (!lookupView.isEmpty()) {
        t.LookupDataView = lookupView;
        t.LookupField = QStringLiteral("CODE");
        t.LookupDisplay = lookupView == QLatin1String("dvRows") ? QStringLiteral("NAME")
                                                                : QStringLiteral("DESCRIPTION");
    }
    QCOMPARE(SmartDataText(t, ctx), expected);
}

// The search text has to be the whole value, not a part of it. YY stays YY, where an ordinary
// replace would give YesYes.
void TestReportEngine::replaceText_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("ignoreCase");
    QTest::addColumn<QString>("expected");
    QTest::newRow("exact") << "Y" << false << "Yes";
    QTest::newRow("case kept") << "y" << false << "y";
    QTest::newRow("case ignored") << "y" << true << "Yes";
    QTest::newRow("whole text only") << "YY" << true << "YY";
}

// Checks the same replacement twice: directly on a filled TRaveReplaceText, and then from a layout
// item whose settings come as JSON. Both have to give the same text, which also shows that the
// JSON names reach the right properties.
void TestReportEngine::replaceText()
{
    QFETCH(QString, value);
    QFETCH(bool, ignoreCase);
    QFETCH(QString, expected);
    TRaveReplaceText t;
    t.SearchText = QStringLiteral("Y");
    t.ReplaceText = QStringLiteral("Yes");
    t.IgnoreCase = ignoreCase;
    QCOMPARE(ReplaceWhole(value, t), expected);
    // and through the engine, as a registered text kind of a layout
    TTLVReportPrinting::RvReportCreate();
    // Find's result is dereferenced below without a check, so the kind has to be known by then.
    // RvReportCreate registers it, and runs once for each data row here, so calling it again must
    // do no harm.
    QVERIFY(TReportItemKinds::IsRegistered(QStringLiteral("TRaveReplaceText")));
    TReportRun run;
    run.views.insert(
        QStringLiteral("dvRows"),
        std::make_shared<TRowsView>(QStringList{"FLAG"}, QList<QVariantList>{{value}}));
    TReportContext ctx;
    ctx.run = &run;
    TLayoutItem item;
    item.kind = QStringLiteral("TRaveReplaceText");
    item.text = QStringLiteral("dvRows.FLAG");
    item.extra =
        QJsonObject{{"SearchText", "Y"}, {"ReplaceText", "Yes"}, {"IgnoreCase", ignoreCase}};
    // The item's text names view and field as dvRows.FLAG; the kind's function reads that value
    // through the context's run before replacing it.
    QCOMPARE((*TReportItemKinds::Find(item.kind))(item, ctx), expected);
}

void TestReportEngine::wrapsAtWords()
{
    const QStringList lines = TReportText::Wrap(
        QStringLiteral("JOHN Q PUBLIC\r\n1 Main Street Apartment 12\r\nSPRINGDALE, "
                       "AR  72764"),
        10, false, 1.2);
    // The stored text has three lines, so more than three in the result means at least one was
    // wrapped.
    QVERIFY(lines.size() > 3); // the long street line wraps
    QCOMPARE(lines.first(), QStringLiteral("JOHN Q PUBLIC"));
    for (const QString &line : lines) {
        QVERIFY2(!line.startsWith(QLatin1Char(' ')) && !line.endsWith(QLatin1Char(' ')),
                 qPrintable(line));
        // Cut shortens a text to the given width, so a line that comes back unchanged is one that
        // fits. Wrap and Cut have to measure alike for this to hold, or wrapped lines would lose
        // their ends when printed.
        QVERIFY(TReportText::Cut(line, 10, false, 1.2) == line);
    }
    // Joining the lines must give back all words in order. simplified() evens out the two spaces
    // before the zip code, which may or may not fall at a line break.
    QCOMPARE(lines.join(QLatin1Char(' ')).simplified(),
             QStringLiteral("JOHN Q PUBLIC 1 Main Street Apartment 12 SPRINGDALE, AR 72764"));
    // a word wider than the line is broken between characters
    const QStringList broken = TReportText::Wrap(QString(60, QLatin1Char('W')), 10, false, 1.0);
    // Joined without a separator, the pieces must give exactly 60 letters, so no character is lost
    // or doubled where the word is broken.
    QVERIFY(broken.size() >= 3);
    QCOMPARE(broken.join(QString()), QString(60, QLatin1Char('W')));
    // lines that fit keep their spaces, except those before the first word
    const struct
    {
        const char *text;
        QStringList lines;
    } fitting[] = {
        {"", {""}},
        {"two  spaces", {"two  spaces"}},
        {"trailing ", {"trailing "}},
        {"  leading", {"leading"}},
        {"A\r\n  B C\rD", {"A", "B C", "D"}},
    };
    // With room to spare, only stored breaks split the text. A carriage return with line feed
    // counts as one break and a lone carriage return as another, so A, B C and D come out as three
    // lines. An empty text gives one empty line, not an empty list.
    for (const auto &c : fitting)
        QCOMPARE(TReportText::Wrap(QString::fromLatin1(c.text), 10, false, 3.0), c.lines);
}

// Loads the layout built into the program and looks up its reports and shared sections by name.
// The parameter list is compared as a whole, so a changed order fails as well as a missing name.
void TestReportEngine::layoutsLoadEveryReport()
{
    const TLayoutProject &p = TLayoutProject::Builtin();
    QCOMPARE(p.Name(), QStringLiteral("TLV Report"));
    QCOMPARE(p.Parameters(),
             (QStringList{"ReportTitle", "User_Name", "TLVVer", "LicenseeName", "JurisdictionName",
                          "SumTotal", "ReportingPeriod", "FilingPeriod"}));
    for (const char *name :
         {"PeriodReport", "ScheduleReport", "ScheduleF3Report", "IndExpReport",
          "StatementOfOrganization", "IndExpRegistration", "RegisterReport", "AccountsReport"})
        QVERIFY2(p.Report(QLatin1String(name)), name);
    for (const char *name : {"FilerIdBox", "PageFooter", "Header3", "Detail4", "Footer5"})
        QVERIFY2(p.Section(QLatin1String(name)), name);
}

void TestReportEngine::registerListingRunsOverTwoPages()
{
    QTemporaryDir dir;
    // One row more than fits: the header ends at 0.71 + 0.35 = 1.06 inches and each row takes
    // 0.34, so 27 rows reach 1.06 + 9.18 = 10.24. A 28th would end at 10.58, right above the
    // footer at 10.60, and goes to page two.
    TListing listing(28, QStringLiteral("Checking"));
    TReportDocument &doc = listing.doc;
    QCOMPARE(doc.PageCount(), 2);
    const QString file = dir.filePath(QStringLiteral("register.pdf"));
    const TResult written = TRvSystem::WritePdf(doc, file);
    QVERIFY2(written.IsDone(), qPrintable(written.Reason()));
    QCOMPARE(PdfPageCount(file), 2);
    QCOMPARE(PdfInfo(file, QStringLiteral("Title")), QStringLiteral("TLV Report"));
    // PDF sizes are in points, 72 to the inch, so 612 x 792 is Letter paper, 8.5 x 11 inches.
    QVERIFY(PdfInfo(file, QStringLiteral("Page size")).startsWith(QStringLiteral("612 x 792")));
    const QString legend =
        QStringLiteral("ONLY VALID IF FILED WITH ") + JurisdictionName().toUpper();
    for (int page = 1; page <= 2; ++page) {
        // the version line wraps within its part of the footer
        const QString text = PdfRawText(file, page).simplified();
        QCOMPARE(text.count(legend), 2);
        QVERIFY(text.contains(QStringLiteral("Generated by TQ (Ver ") + GetVersionText() + ")"));
        // The total stands on page one as well, so the number of pages has to be known before the
        // first page is drawn.
        QVERIFY(text.contains(QStringLiteral("06/30/2014 1:05 PM Page %1/2").arg(page)));
        QVERIFY(text.contains(QStringLiteral("Checking")));
        QVERIFY(text.contains(QStringLiteral("Account Name"))); // the header on every page
    }
    // The split is checked from both sides: row 27 is the last on page one, and row 28 is on page
    // two and not on page one.
    QVERIFY(PdfText(file, 1).contains(QStringLiteral("DONOR 27")));
    QVERIFY(!PdfText(file, 1).contains(QStringLiteral("DONOR 28")));
    QVERIFY(PdfText(file, 2).contains(QStringLiteral("DONOR 28")));
    QVERIFY(PdfText(file, 2).contains(QStringLiteral("$406.00"))); // the last balance

    // items stand where the layout puts them (inches from the paper's corner)
    struct TPlace
    {
        const char *word;
        int occurrence;
        double left, top;
    };
    // Each sum is the band's position plus the item's offset within it. The body starts at 0.40
    // from the left and 0.71 from the top, its header is 0.35 high, and the texts sit about 0.02
    // inside. The second line of a row lies 0.18 below the row's top, and row two starts 0.34
    // below row one, hence 1.06 + 0.34 + 0.02 = 1.42.
    const TPlace places[] = {
        {"Date", 0, 0.40 + 0.02, 0.71 + 0.02},
        {"RefNo", 0, 0.40 + 0.02, 0.71 + 0.18},
        {"01/01/2014", 0, 0.42, 0.71 + 0.35 + 0.02},
        {"DONOR", 0, 0.40 + 0.80, 1.06 + 0.02},
        {"R1", 0, 0.42, 1.06 + 0.18},
        {"Contributions", 0, 1.20, 1.06 + 0.18},
        {"memo", 0, 0.40 + 4.16, 1.06 + 0.18},
        {"Generated", 0, 0.40 + 0.02, 10.60 + 0.02},
        {"01/02/2014", 0, 0.42, 1.06 + 0.34 + 0.02},
    };
    const QList<TPdfWord> words = PdfWords(file, 1);
    for (const TPlace &p : places) {
        const TPdfWord w = FindPdfWord(words, QLatin1String(p.word), p.occurrence);
        // A negative left stands for a word that was not found, so this comes before the positions
        // are compared.
        QVERIFY2(w.left >= 0, p.word);
        QVERIFY2(qAbs(w.left - p.left) < 0.05,
                 qPrintable(QStringLiteral("%1 left %2").arg(p.word).arg(w.left)));
        QVERIFY2(qAbs(w.top - p.top) < 0.05,
                 qPrintable(QStringLiteral("%1 top %2").arg(p.word).arg(w.top)));
    }
}

// A report without rows still gives a full page with column header and page number, not an empty
// document.
void TestReportEngine::emptyListingIsOnePageWithHeader()
{
    QTemporaryDir dir;
    TListing listing(0, QStringLiteral("Savings"));
    TReportDocument &doc = listing.doc;
    QCOMPARE(doc.PageCount(), 1);
    const QString file = dir.filePath(QStringLiteral("empty.pdf"));
    QVERIFY(TRvSystem::WritePdf(doc, file).IsDone());
    const QString text = PdfRawText(file, 1);
    QVERIFY(text.contains(QStringLiteral("Account Name")));
    QVERIFY(text.contains(QStringLiteral("Page 1/1")));
}

// The body is 1.0 high: 0.1 for the header and 0.3 for each row, so three rows fill it exactly.
// The footer needs another 0.2. With two rows the sum is 0.1 + 0.6 + 0.2 = 0.9 and all fits; with
// three the footer has to move to a page of its own.
void TestReportEngine::footerThatDoesNotFitStartsAPage()
{
    // a body with room for the header and three rows, and a footer band
    const QByteArray json = R"({"name":"t","sections":{},"reports":{"R":{"pages":[{"name":"P",
        "items":[["text",0.2,0.4,3,"HEADING","10l"],["pageinfo",10.6,0.4,4,"","6lw"]],
        "body":{"top":1,"left":0.4,"width":7,"height":1.0,"view":"dv",
          "header":{"height":0.1,"items":[["text",0,0,2,"COLUMNS","10l"]]},
          "detail":{"height":0.3,"items":[["data",0,0,2,"dv.N","10l"]]},
          "footer":{"height":0.2,"items":[["text",0,0,2,"TOTALLINE","10l"]]}}}]}}})";
    const TLayoutProject project = TLayoutProject::FromJson(json);
    struct TCase
    {
        int rows, pages;
    };
    // Three rows go on each page, and a page that is full leaves no room for the footer. Five rows
    // make 3 + 2 with the footer on page two, while six make 3 + 3 and send the footer to page
    // three. Seven also take three pages, the last holding one row and the footer.
    for (const TCase c : {TCase{1, 1}, TCase{2, 1}, TCase{3, 2}, TCase{4, 2}, TCase{5, 2},
                          TCase{6, 3}, TCase{7, 3}}) {
        TReportRun run;
        run.report = QStringLiteral("R");
        auto view = std::make_shared<TRowsView>();
        view->SetFields({QStringLiteral("N")});
        for (int i = 0; i < c.rows; ++i)
            view->AddRow(QVariantList{QStringLiteral("ROW%1").arg(i + 1)});
        run.views.insert(QStringLiteral("dv"), view);
        TReportDocument doc(project);
        doc.AddReport(run);
        QCOMPARE(doc.PageCount(), c.pages);
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("f.pdf"));
        QVERIFY(TRvSystem::WritePdf(doc, file).IsDone());
        const QString all = PdfText(file);
        QCOMPARE(all.count(QStringLiteral("TOTALLINE")), 1);
        // The page heading and column header appear once on each page, even on a page that holds
        // nothing but the footer. The footer itself comes once, on the last page.
        QCOMPARE(all.count(QStringLiteral("HEADING")), c.pages);
        QCOMPARE(all.count(QStringLiteral("COLUMNS")), c.pages);
        QVERIFY(PdfText(file, c.pages).contains(QStringLiteral("TOTALLINE")));
    }
}

// The detail band takes its box and memo from a shared section by way of a copy item, so the
// growth of a memo inside the section has to reach the band that copies it. The N column sits at
// the top of each row, which makes the distance between its words the height of a row.
void TestReportEngine::detailRowGrowsWithItsMemo()
{
    const QByteArray json = R"({"name":"t","sections":{"Row":{"height":0.3,"items":[
          ["box",0,0,2,0.3],["memo",0.01,0.02,1.9,"dv.ML","10l"]]}},
        "reports":{"R":{"pages":[{"name":"P","items":[],
        "body":{"top":1,"left":0.4,"width":7,"height":9,"view":"dv",
          "detail":{"height":0.3,"items":[["copy",0,0,"Row"],["data",0,3,2,"dv.N","10l"]]}}}]}}})";
    const TLayoutProject project = TLayoutProject::FromJson(json);
    TReportRun run;
    run.report = QStringLiteral("R");
    run.views.insert(QStringLiteral("dv"),
                     std::make_shared<TRowsView>(QStringList{"ML", "N"},
                                                 QList<QVariantList>{{"ONE LINE", "FIRST"},
                                                                     {"A\r\nB\r\nC\r\nD", "SECOND"},
                                                                     {"X", "THIRD"}}));
    TReportDocument doc(project);
    doc.AddReport(run);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("m.pdf"));
    QVERIFY(TRvSystem::WritePdf(doc, file).IsDone());
    const QList<TPdfWord> words = PdfWords(file, 1);
    const double first = FindPdfWord(words, QStringLiteral("FIRST")).top;
    const double second = FindPdfWord(words, QStringLiteral("SECOND")).top;
    const double third = FindPdfWord(words, QStringLiteral("THIRD")).top;
    // One line of text fits in the 0.3 the layout gives, so FIRST and SECOND are just that far
    // apart.
    QVERIFY(qAbs(second - first - 0.30) < 0.02); // a one-line row keeps its height
    const double four = 4 * TReportText::LineHeight(10, false);
    // The second memo has four lines, and its row must be higher than the four together. A row
    // left at 0.3 would have THIRD printed over the memo's last lines.
    QVERIFY2(third - second > four, qPrintable(QString::number(third - second)));
    QVERIFY(FindPdfWord(words, QStringLiteral("D")).top < third);
}

// Quotes, an ampersand and accented letters must come through the PDF unchanged, so nothing on the
// way may escape them or drop them from the font's encoding.
void TestReportEngine::oddTextsPrintAsStored()
{
    QTemporaryDir dir;
    QObject owner;
    TRecordSet *rows = registerRows(1, &owner);
    rows->SetValue(0, QStringLiteral("Name"), QStringLiteral("O'Brien & \"Sons\" Café Señor"));
    rows->SetValue(0, QStringLiteral("TransMemo"),
                   QStringLiteral("Ünïcödé ") + QString(80, QLatin1Char('M')));
    TReportDocument doc;
    doc.AddReport(listingRun(rows, QStringLiteral("Checking")));
    const QString file = dir.filePath(QStringLiteral("odd.pdf"));
    QVERIFY(TRvSystem::WritePdf(doc, file).IsDone());
    const QString text = PdfText(file, 1);
    QVERIFY(text.contains(QStringLiteral("O'Brien & \"Sons\" Café Señor")));
    // a memo wider than its box is cut at the box
    QVERIFY(text.contains(QStringLiteral("Ünïcödé MMM")));
    // The start of the memo is there and the full run of 80 letters is not. Together the two
    // checks tell a cut memo from one that is missing or runs on past its box.
    QVERIFY(!text.contains(QStringLiteral("Ünïcödé ") + QString(80, QLatin1Char('M'))));
}

// RenderPdf reports a failure in two ways, by its result and by a message to the user, and both
// are checked. The fake world records the messages instead of opening a dialog that would wait for
// an answer.
void TestReportEngine::unwritablePdfLeavesOldFile()
{
    QTemporaryDir dir;
    TTestWorld world;
    SetUserInteraction(&world.ui);
    TListing listing(3, QStringLiteral("Checking"));
    TReportDocument &doc = listing.doc;
    struct TCase
    {
        const char *name;
        QString path;
    };
    const QString old = dir.filePath(QStringLiteral("old.pdf"));
    QVERIFY(writeOldFile(old));
    QDir(dir.path()).mkdir(QStringLiteral("locked"));
    QFile::setPermissions(dir.filePath(QStringLiteral("locked")),
                          QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    // Three targets that cannot be opened as a file: a folder that does not exist, a path that
    // goes through a plain file, and a path that is itself a folder.
    const TCase cases[] = {
        {"missing folder", dir.filePath(QStringLiteral("no/such/folder/r.pdf"))},
        {"a file for a folder", old + QStringLiteral("/r.pdf")},
        {"a folder", dir.path()},
    };
    for (const TCase &c : cases) {
        // The messages are cleared for each case, or the text left by the previous one would
        // satisfy the check.
        world.ui.clear();
        QVERIFY2(TRvSystem::RenderPdf(doc, c.path).IsFailed(), c.name);
        QVERIFY2(world.ui.lastText().startsWith(QStringLiteral("Excection generating report. ")),
                 c.name);
    }
    QFile::setPermissions(dir.filePath(QStringLiteral("locked")),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // an old file is replaced only by a whole new one
    QVERIFY(TRvSystem::RenderPdf(doc, old).IsDone());
    // The old text is not a PDF, so counting one page in the file shows that the new report took
    // its place.
    QCOMPARE(PdfPageCount(old), 1);
    SetUserInteraction(nullptr);
}

// A PDF that its file takes in part (the pipe's reader leaves, the disk fills, the
// device is full) is told with the system's reason after the program's words.
void TestReportEngine::pdfTakenInPart_data()
{
    QTest::addColumn<QString>("target"); // "pipe", "disk" or "device"
    QTest::addColumn<QString>("reason");
    QTest::newRow("reader leaves") << "pipe"
                                   << "Broken pipe";
    QTest::newRow("disk fills") << "disk"
                                << "No space left on device";
    QTest::newRow("full device") << "device"
                                 << "No space left on device";
}

void TestReportEngine::pdfTakenInPart()
{
    QFETCH(QString, target);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    TTestWorld world;
    SetUserInteraction(&world.ui);
    // At the 27 rows a page seen in the two-page listing, 120 rows make five pages.
    TListing listing(120, QStringLiteral("Checking")); // pages enough to pass what is taken
    std::unique_ptr<TPartWriteTarget> partly;
    QString name = dir.filePath(QStringLiteral("full.pdf"));
    if (target == QLatin1String("device")) {
        QString why;
        // On Linux, character device 1, 7 is the full device, which answers each write with "No
        // space left on device". Where the node cannot be made, the test is skipped with the
        // reason and does not fail.
        if (!MakeDeviceNode(name, 1, 7, &why))
            QSKIP(qPrintable(why));
    } else {
        partly = std::make_unique<TPartWriteTarget>(target, dir.filePath(QStringLiteral("partly")),
                                                    QStringLiteral("report.pdf"), "old", 4);
        // A target this system cannot offer skips the test, while one that should work but is not
        // ready fails it.
        if (partly->skipped())
            QSKIP(qPrintable(partly->why()));
        QVERIFY2(partly->ready(), qPrintable(partly->why()));
        name = partly->name();
    }
    QVERIFY(TRvSystem::RenderPdf(listing.doc, name).IsFailed());
    const QString told = world.ui.lastText();
    QVERIFY2(told.startsWith(QStringLiteral("Excection generating report. ")), qPrintable(told));
    // The system's own reason has to close the message, so the error must be kept from the failed
    // write until the user is told.
    QVERIFY2(told.endsWith(reason), qPrintable(told));
    // For the device no TPartWriteTarget was made, so the pointer is null. For the pipe, the count
    // shows that the reader really took its share before it left, which makes this a broken write
    // and not a failed open.
    if (partly && !partly->disk())
        QCOMPARE(partly->pipeRead().size(), TPartWriteTarget::PipeTakes);
    SetUserInteraction(nullptr);
}

// Goes through the setup dialog's outcomes in turn: a file, a cancel and the preview. Execute
// blocks while its dialogs are open, so each WhenModal answer is prepared before the call and kept
// alive in its own block until the call returns.
void TestReportEngine::setupDialogChoosesPdf()
{
    QTemporaryDir dir;
    TTestWorld world;
    SetUserInteraction(&world.ui);
    TListing listing(2, QStringLiteral("Checking"));
    TReportDocument &doc = listing.doc;
    const QString file = dir.filePath(QStringLiteral("chosen.pdf"));
    {
        auto answer = WhenModal<TReportSetupForm>([file](TReportSetupForm *form) {
            QCOMPARE(form->windowTitle(), QStringLiteral("Report Setup"));
            // Preview is the choice the dialog opens with; the last part of this test relies on it
            // by accepting the form untouched.
            QVERIFY(form->PreviewRadio->isChecked());
            form->FileRadio->setChecked(true);
            form->FileNameEdit->setText(file);
            form->accept();
        });
        QVERIFY(TRvSystem::Execute(doc, QString(), nullptr));
    }
    QCOMPARE(PdfPageCount(file), 1);
    // a cancel produces nothing
    {
        auto answer = WhenModal<TReportSetupForm>([](TReportSetupForm *form) { form->reject(); });
        // Execute returns false when the user cancels, so callers can tell that no report came
        // out.
        QVERIFY(!TRvSystem::Execute(doc, QString(), nullptr));
    }
    // the preview needs no printer; it opens at zoom 100 with every page
    TServicesScope services;
    TFakePrinters none;
    services.set(&TServices::printers, &none);
    {
        auto setup = WhenModal<TReportSetupForm>([](TReportSetupForm *form) { form->accept(); });
        // One Execute call opens both dialogs, so the answer for the preview has to be waiting
        // before the setup form is accepted. Closing the preview by reject still counts as output
        // done, and Execute returns true.
        auto preview = WhenModal<TReportPreviewForm>([](TReportPreviewForm *form) {
            QCOMPARE(form->windowTitle(), QStringLiteral("Report Preview"));
            QCOMPARE(form->Preview->zoomFactor(), 1.0);
            QCOMPARE(form->Preview->pageCount(), 1);
            form->reject();
        });
        QVERIFY(TRvSystem::Execute(doc, QString(), nullptr));
    }
    // No message was shown in any of the three runs, including the preview without a printer.
    QVERIFY(world.ui.shown.isEmpty());
    SetUserInteraction(nullptr);
}

// A name without an extension gets .pdf, and it is the completed name that must be checked for an
// existing file. The answer column is what the user would say if asked, and asked tells whether
// the program should put the question at all.
void TestReportEngine::savedPdfNames_data()
{
    QTest::addColumn<QString>("way"); // "preview", "browse" or "typed" (in the setup's edit)
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("exists"); // the file the report would replace is there
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("written"); // empty: nothing written
    QTest::addColumn<bool>("asked");
    const int yes = int(TMsgResult::Yes);
    const int no = int(TMsgResult::No);
    QTest::newRow("preview, no extension") << "preview"
                                           << "report" << false << yes << "report.pdf" << false;
    QTest::newRow("preview, no extension, replace")
        << "preview"
        << "report" << true << yes << "report.pdf" << true;
    QTest::newRow("preview, no extension, keep") << "preview"
                                                 << "report" << true << no << "" << true;
    // a name with its extension was asked about by the file dialog itself
    QTest::newRow("preview, .pdf typed") << "preview"
                                         << "report.pdf" << true << no << "report.pdf" << false;
    // An extension the user typed is kept, so report.v2 does not become report.v2.pdf. A bare dot
    // at the end is no extension: report. becomes report.pdf, with one dot.
    QTest::newRow("preview, another extension")
        << "preview"
        << "report.v2" << false << yes << "report.v2" << false;
    QTest::newRow("preview, a dot at the end")
        << "preview"
        << "report." << false << yes << "report.pdf" << false;
    QTest::newRow("setup, browsed") << "browse"
                                    << "listing" << false << yes << "listing.pdf" << false;
    QTest::newRow("setup, browsed, keep") << "browse"
                                          << "listing" << true << no << "" << true;
    QTest::newRow("setup, typed") << "typed"
                                  << "listing" << false << yes << "listing.pdf" << false;
    // A name typed into the setup form has passed no file dialog, so here the program asks even
    // though the extension is given.
    QTest::newRow("setup, typed, replace") << "typed"
                                           << "listing.pdf" << true << yes << "listing.pdf" << true;
    QTest::newRow("setup, typed, keep") << "typed"
                                        << "listing" << true << no << "" << true;
}

void TestReportEngine::savedPdfNames()
{
    QFETCH(QString, way);
    QFETCH(QString, typed);
    QFETCH(bool, exists);
    QFETCH(int, answer);
    QFETCH(QString, written);
    QFETCH(bool, asked);
    QTemporaryDir dir;
    TTestWorld world;
    SetUserInteraction(&world.ui);
    TListing listing(2, QStringLiteral("Saved Listing"));
    TReportDocument &doc = listing.doc;
    const QString typedPath = dir.filePath(typed);
    // where the report goes, or would have gone had the user said Yes
    const QString target =
        dir.filePath(written.isEmpty() ? typed + QStringLiteral(".pdf") : written);
    if (exists)
        QVERIFY(writeOldFile(target));
    // Replies are laid out beforehand: this one for the question about replacing and, below,
    // fileNames for the file dialog.
    world.ui.answers = {TMsgResult(answer)};
    if (way == QLatin1String("preview")) {
        world.ui.fileNames = {typedPath};
        TReportPreviewForm preview(doc, QString());
        preview.show();
        preview.SaveButton->click();
    } else {
        // the setup dialog stays open after a No: Cancel then ends the output
        auto setup = WhenModal<TReportSetupForm>([&](TReportSetupForm *form) {
            form->FileRadio->setChecked(true);
            if (way == QLatin1String("browse")) {
                world.ui.fileNames = {typedPath};
                form->BrowseButton->click();
            } else {
                form->FileNameEdit->setText(typedPath);
            }
            // After a Yes, or without a question, the form closes by itself. After a No it is
            // still visible and has to be rejected, or Execute would never return; it then returns
            // false, as the comparison below expects.
            form->OkButton->click();
            if (form->isVisible())
                form->reject();
        });
        QCOMPARE(TRvSystem::Execute(doc, QString(), nullptr), !written.isEmpty());
    }
    SetUserInteraction(nullptr);
    const QString question = QFileInfo(target).fileName() +
                             QStringLiteral(" already exists.\rDo you want to replace it?");
    // The whole list of messages is compared, so a question asked twice or any other message fails
    // too.
    QCOMPARE(world.ui.texts(), asked ? QStringList{question} : QStringList());
    if (written.isEmpty()) {
        QFile f(target);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("old contents"));
    } else {
        QVERIFY2(PdfText(dir.filePath(written)).contains(QStringLiteral("Saved Listing")),
                 qPrintable(written));
    }
    // nothing written under the name as typed when it was not the name used
    if (typedPath != target && typedPath != dir.filePath(written))
        QVERIFY(!QFileInfo::exists(typedPath));
}

// The program's own file dialog: a name typed without an extension saves a PDF
// file with one, and an existing one is replaced only after a Yes.
void TestReportEngine::saveAsPdfThroughTheFileDialog()
{
    QTemporaryDir dir;
    TTestWorld world;
    // Real dialogs instead of the recording fake, so the path from the button through QFileDialog
    // and QMessageBox is run as a user would see it.
    TWidgetInteraction ui;
    SetUserInteraction(&ui);
    TListing listing(2, QStringLiteral("Typed Name"));
    TReportDocument &doc = listing.doc;
    TReportPreviewForm preview(doc, QString());
    preview.show();
    // Used for both saves. It checks that the dialog is set up for saving PDF files, then enters
    // the name without an extension.
    const auto type = [&dir](QFileDialog *dialog) {
        QCOMPARE(dialog->acceptMode(), QFileDialog::AcceptSave);
        QVERIFY(dialog->nameFilters().join(QString()).contains(QStringLiteral("*.pdf")));
        dialog->setDirectory(dir.path());
        dialog->selectFile(QStringLiteral("typed"));
        // accept() is protected in QFileDialog but public in QDialog, hence the cast. The call is
        // virtual, so the file dialog's own handling still runs.
        static_cast<QDialog *>(dialog)->accept(); // as the Save button does
    };
    {
        // The click opens the dialog and does not return until it closes, so the answer has to be
        // in place first.
        auto choose = WhenModal<QFileDialog>(type);
        preview.SaveButton->click();
    }
    const QString pdf = dir.filePath(QStringLiteral("typed.pdf"));
    QVERIFY(PdfText(pdf).contains(QStringLiteral("Typed Name")));
    QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("typed"))));
    // the same name again: asked, and No keeps the file
    QVERIFY(writeOldFile(pdf));
    QString question;
    {
        auto choose = WhenModal<QFileDialog>(type);
        // The question comes after the file dialog has closed, but within the same click, so both
        // answers are prepared together.
        auto ask = WhenModal<QMessageBox>([&question](QMessageBox *box) {
            question = box->text();
            box->button(QMessageBox::No)->click();
        });
        preview.SaveButton->click();
    }
    SetUserInteraction(nullptr);
    // The message box shows a line feed between the two sentences, where the recording fake in
    // savedPdfNames receives a carriage return.
    QCOMPARE(question, QStringLiteral("typed.pdf already exists.\nDo you want to replace it?"));
    QFile f(pdf);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), QByteArray("old contents"));
}

// With the fake printer list in place, choosing the printer must end in a message and a false
// result, without a print job being tried.
void TestReportEngine::printerOutputNeedsAPrinter()
{
    TTestWorld world;
    SetUserInteraction(&world.ui);
    TListing listing(2, QStringLiteral("Checking"));
    TReportDocument &doc = listing.doc;
    TServicesScope services;
    TFakePrinters none;
    services.set(&TServices::printers, &none);
    {
        auto setup = WhenModal<TReportSetupForm>([](TReportSetupForm *form) {
            form->PrinterRadio->setChecked(true);
            form->accept();
        });
        QVERIFY(!TRvSystem::Execute(doc, QString(), nullptr));
    }
    QCOMPARE(world.ui.lastText(), TRvSystem::NoPrintersText());
    QCOMPARE(world.ui.lastText(),
             QStringLiteral("No Printers intalled.  Setup at least one printer "
                            "in Windows and select a default."));
    // the preview's own print asks the same
    world.ui.clear();
    {
        TReportPreviewForm form(doc, QString());
        // The preview form is used without being shown; click() triggers the button all the same.
        form.PrintButton->click();
    }
    QCOMPARE(world.ui.lastText(), TRvSystem::NoPrintersText());
    SetUserInteraction(nullptr);
}

// Supplies main() with the application object the widgets need. The class with Q_OBJECT is
// declared in this source file, so the output of moc has to be included after it.
QTEST_MAIN(TestReportEngine)
#include "tst_report_engine.moc"
