// Every report and listing, printed from small books whose amounts pass $10,000
// and whose committee has long values, and read back from the PDF: no printed
// text runs into another, amounts print whole, each value is cut only at the
// edge of its box, and every item prints the field it names.
#include "AccountRegister.h"
#include "AccountsList.h"
#include "DataModule.h"
#include "FakeServices.h"
#include "PdfTestUtil.h"
#include "PeriodReportRun.h"
#include "RecordSet.h"
#include "ReportBooks.h"
#include "ReportEngine.h"
#include "ReportSystem.h"
#include "TLVReportPrinting.h"
#include "TestDatabase.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>
#include <functional>
#include <map>

namespace {
// Filer is added with committee type 1 and owns the transactions of addBooks. IndExpFiler is added
// with type 14 and gets committee data but no transactions, so its two documents print from the
// committee row and a report filled in by hand.
const QString Filer = QStringLiteral("123-4567");
const QString IndExpFiler = QStringLiteral("765-4321");

QDateTime day(int y, int m, int d)
{
    return QDateTime(QDate(y, m, d), QTime(0, 0));
}

// Takes whole cents as a 64-bit number because the largest amount used here, 9999999999 for
// $99,999,999.99, does not fit in 32 bits.
Money cents(qint64 c)
{
    return Money::fromCents(c);
}

// The committee as a treasurer fills it in: long but ordinary values, a bank
// whose name is wider than the one inch the form gives its value, and a stored
// office text that differs from the office the form looks up.
void fillCommittee(TTestWorld &world, const QString &filerId)
{
    // The update changes the row that addCommittee made, so the committee has to exist first; for
    // an unknown FILERID it would change nothing. statementCutsOnlyAtTheBoxEdge looks for these
    // same texts, for example ZIP '400011234' printed as 40001-1234 and CANDOFFICEID 2001 printed
    // as Governor, so a value changed here has to be changed there too.
    world.exec(
        QStringLiteral(
            "update ORGS set NAME = 'Committee to Elect Jane Alexandra Candidate Statewide', "
            "ADDRESS1 "
            "= '1200 Harbor View Boulevard', ADDRESS2 = 'Suite 400', CITY = 'SPRINGDALE', STATE "
            "= 'KV', ZIP = '400011234', MAILADDRESS1 = 'Post Office Box 12345', MAILCITY = "
            "'MAILTOWN', MAILSTATE = 'KV', MAILZIP = '40002', PHONE = '(555) 555-0100', "
            "FAXPHONE = '(555) 555-0101', EMAIL = 'treasurer@janeforgovernor.example.org', "
            "CHNAME = 'Margaret Alexandra Worthington-Smythe', CHADDRESS1 = '9 Elm Road', "
            "CHCITY = 'ELMTOWN', CHSTATE = 'KV', CHZIP = '40003', CHPHONE = '(555) 555-0102', "
            "CHFAXPHONE = '(555) 555-0103', CHOCCUPATION = 'Retired Elementary School "
            "Teacher', CHEMPLOYER = 'School District Number Eleven of the County', CHEMAIL = "
            "'chair@example.org', TRNAME = 'Bartholomew Treasurer Smith', TRADDRESS1 = '77 "
            "Market Street', TRCITY = 'SPRINGDALE', TRSTATE = 'KV', TRZIP = '40001', TRPHONE = "
            "'(555) 555-0104', TRFAXPHONE = '(555) 555-0105', TROCCUPATION = 'Certified Public "
            "Accountant', TREMPLOYER = 'Smith and Daughters Accounting', CANDNAME = 'Jane "
            "Alexandra Candidate', CANDADDRESS1 = '5 Lake Drive', CANDCITY = 'SPRINGDALE', "
            "CANDSTATE = 'KV', CANDZIP = '40001', CANDOFFICEID = 2001, CANDOFFICENAME = 'STORED "
            "OFFICE TEXT', CANDCOUNTYID = 3, CANDPARTY = 'Independent Reform Party', CANDYEAR = "
            "2014, SPONSOR = 'Sponsor & Sons Manufacturing Company', SPONSORRELATIONSHIP = "
            "'Parent corporation of the committee', FINANCIALINSTITUTION1 = 'Ocean State "
            "Community Bank', FINANCIALINSTITUTION2 = 'First National Bank of Kavala', "
            "FINANCIALINSTITUTION3 = 'Harbor Savings and Loan' where FILERID = ?"),
        {filerId});
}

// Every printed text column of the committee filled to its width with the
// widest letter: nothing fits, everything is cut.
void fillCommitteeToTheBrim(TTestWorld &world, const QString &filerId)
{
    struct TColumn
    {
        const char *name;
        int width;
    };
    const TColumn columns[] = {{"NAME", 90},
                               {"ADDRESS1", 40},
                               {"ADDRESS2", 40},
                               {"CITY", 20},
                               {"MAILADDRESS1", 40},
                               {"MAILADDRESS2", 40},
                               {"MAILCITY", 20},
                               {"PHONE", 14},
                               {"FAXPHONE", 14},
                               {"EMAIL", 150},
                               {"CHNAME", 50},
                               {"CHADDRESS1", 40},
                               {"CHADDRESS2", 40},
                               {"CHCITY", 20},
                               {"CHPHONE", 14},
                               {"CHFAXPHONE", 14},
                               {"CHOCCUPATION", 50},
                               {"CHEMPLOYER", 50},
                               {"TRNAME", 50},
                               {"TRADDRESS1", 40},
                               {"TRADDRESS2", 40},
                               {"TRCITY", 20},
                               {"TRPHONE", 14},
                               {"TRFAXPHONE", 14},
                               {"TROCCUPATION", 50},
                               {"TREMPLOYER", 50},
                               {"CANDNAME", 50},
                               {"CANDADDRESS1", 40},
                               {"CANDADDRESS2", 40},
                               {"CANDCITY", 20},
                               {"CANDPARTY", 30},
                               {"SPONSOR", 50},
                               {"SPONSORRELATIONSHIP", 40},
                               {"FINANCIALINSTITUTION1", 30},
                               {"FINANCIALINSTITUTION2", 30},
                               {"FINANCIALINSTITUTION3", 30}};
    // A column name cannot be bound as a parameter, so it is put into the statement from the fixed
    // table above, while the value and the filer id are bound. NAME, for example, receives 90
    // times the letter W.
    for (const TColumn &c : columns)
        world.exec(
            QStringLiteral("update ORGS set %1 = ? where FILERID = ?").arg(QLatin1String(c.name)),
            {QString(c.width, QLatin1Char('W')), filerId});
    // States, zips, ids and the year cannot sensibly be a run of letters, so they get ordinary
    // values. The zips have nine digits, which makes the printed address lines longer than five
    // digits would.
    world.exec(QStringLiteral("update ORGS set MAILSTATE = 'KV', MAILZIP = '999999999', CHSTATE "
                              "= 'KV', CHZIP = '999999999', TRSTATE = 'KV', TRZIP = '999999999', "
                              "CANDSTATE = 'KV', CANDZIP = '999999999', ZIP = '999999999', "
                              "CANDOFFICEID = 2001, CANDCOUNTYID = 3, CANDYEAR = 2014 where "
                              "FILERID = ?"),
               {filerId});
}

// The books: the bank passes $10,000 with a $150.00 receipt, climbs to
// $99,999,999.99 and falls to -$99,999,999.99; a bill stays outstanding.
void addBooks(QSqlDatabase &db, bool longTexts)
{
    // With longTexts the names and the memo are 50 wide letters each, so the columns beside the
    // amounts are under pressure as well. The amounts are the same in both fixtures.
    const QString wide = QString(50, QLatin1Char('W'));
    AddReportName(db, Filer, 1, 1, longTexts ? wide : QStringLiteral("DOE, JANE"),
                  QStringLiteral("12345-6789"), QStringLiteral("Teacher"), QStringLiteral("ACME"));
    AddReportName(db, Filer, 2, 3, longTexts ? wide : QStringLiteral("OCEAN STATE COMMUNITY BANK"),
                  QStringLiteral("12345"));
    AddReportName(db, Filer, 3, 4, longTexts ? wide : QStringLiteral("PRINT SHOP"),
                  QStringLiteral("12345"));
    const QString memo = longTexts ? wide : QStringLiteral("spring mailing");
    // Account 100 is the bank. Named second it takes the amount in, named first it pays the amount
    // out. The first two rows give 11,190.00 + 150.00 = 11,340.00, and the third adds
    // 99,988,659.99 to reach exactly 99,999,999.99.
    AddReportRow(db, Filer, 1, day(2014, 1, 10), 210, 100, cents(1119000), 0, 1, memo);
    AddReportRow(db, Filer, 2, day(2014, 1, 20), 210, 100, cents(15000), 0, 1, memo);
    AddReportRow(db, Filer, 3, day(2014, 2, 1), 310, 100, cents(9998865999), 0, 2, memo);
    // This row pays out the whole balance and leaves $0.00. The next one books a $12,500.00 bill
    // between accounts 400 and 700 without naming account 100, so the bank stays at zero.
    AddReportRow(db, Filer, 4, day(2014, 3, 1), 100, 700, cents(9999999999), 0, 3, memo);
    AddReportRow(db, Filer, 5, day(2014, 4, 1), 400, 700, cents(1250000), 0, 3, memo);
    // Pays $2,500.00 on the bill of row 5, whose number it carries, so $10,000.00 stays owed and
    // the bank stands at -$2,500.00. The last row then takes 99,997,499.99 and lands on exactly
    // -$99,999,999.99.
    AddReportRow(db, Filer, 6, day(2014, 5, 1), 100, 400, cents(250000), 5, 3, memo);
    AddReportRow(db, Filer, 7, day(2014, 6, 1), 100, 700, cents(9999749999), 0, 3, memo);
}

// One document of the program, by what a user would call it.
struct TPrinted
{
    QString what;
    QString file;
    TReportDocument document;
};

// The books of one fixture and every report and listing printed from them.
class TPrintedBooks
{
public:
    // Builds the world in the order the documents need it: committees, their values, the
    // transactions, and then the objects that print them. Each document goes through add, which
    // writes its PDF before the next one is made. A step that does not succeed ends the program
    // through qFatal, because no test could use a half-built fixture.
    explicit TPrintedBooks(bool brim)
    {
        Tdm &dm = m_world.startDataModule();
        SetUserInteraction(&m_world.ui);
        m_world.addCommittee(IndExpFiler, 14);
        m_world.addCommittee(Filer, 1);
        for (const QString &filer : {IndExpFiler, Filer}) {
            if (brim)
                fillCommitteeToTheBrim(m_world, filer);
            else
                fillCommittee(m_world, filer);
        }
        addBooks(dm.tlvdb(), brim);

        // the sources of the documents' views live as long as the documents
        m_printing = std::make_unique<TTLVReportPrinting>(dm.Lookups());
        TTLVReportPrinting &printing = *m_printing;
        // the period report of the first half of 2014
        TReportChoice choice;
        // The custom choice runs from January 1 through June 30, 2014, so the seven transactions
        // of addBooks, dated January 10 to June 1, fall inside it.
        choice.Custom = true;
        choice.ReportName = QStringLiteral("MID-YEAR REPORT");
        choice.FilingPeriodText = QStringLiteral("January 1,2014 through June 30,2014");
        choice.CycleStart = QDate(2013, 1, 1);
        choice.FromDate = QDate(2014, 1, 1);
        choice.ToDate = QDate(2014, 6, 30);
        TPeriodReport report;
        // SetRunState has to come before Compute: it turns the filer, the type and the choice into
        // the report that Compute then fills from the database. The date passed, July 1, 2014, is
        // the day the test's fake clock shows.
        if (!TlvPeriodReport::SetRunState(TlvPeriodReport::ReportRunPartsOf(dm), {Filer, 1, {}, {}},
                                          choice, {}, QDate(2014, 7, 1), report)
                 .IsDone())
            qFatal("no run state for the period report");
        TlvPeriodReport::Compute(dm.tlvdb(), report);
        printing.SetPeriodReport(report);
        add(QStringLiteral("period report"), printing.PeriodReportDocument(report));
        add(QStringLiteral("statement of organisation"), printing.StatementDocument());

        // the listings, as the windows hand over their rows
        m_bank = std::make_unique<TAccountRegister>(dm.tlvdb(), dm.OptData());
        // Opens the account that addBooks moves, so the rows handed to the listing carry the
        // running balance that registerPrintsEveryAmountWhole looks for.
        m_bank->Open(100);
        printing.SetLegends(true);
        add(QStringLiteral("register"),
            printing.ListingDocument(TListingKind::AccountRegister, QStringLiteral("Bank Account"),
                                     m_bank->cdsTrans()));
        m_accounts = std::make_unique<TAccountsList>(dm.Lookups());
        m_accounts->Open();
        add(QStringLiteral("accounts list"),
            printing.ListingDocument(TListingKind::AccountsList, QString(),
                                     m_accounts->Accounts()));

        // the independent-expenditure filer's registration and report
        dm.OptData().SetLastOrg(IndExpFiler);
        // The other filer gets a printing object of its own, since Filer's documents keep reading
        // from the first one. SetLastOrg has to come before OpenOrg, which is not told a filer
        // itself.
        m_filer14 = std::make_unique<TTLVReportPrinting>(dm.Lookups());
        TTLVReportPrinting &filer14 = *m_filer14;
        filer14.OpenOrg();
        filer14.SetLegends(false);
        add(QStringLiteral("registration"), filer14.StatementDocument());
        TPeriodReport indExp;
        // This report is filled in by hand and goes to the printer without SetRunState or Compute.
        // Its type 14 has to agree with the type IndExpFiler was added with.
        indExp.Kind = TPeriodReportKind::IndependentExpenditure;
        indExp.CommitteeTypeId = 14;
        indExp.FilerId = IndExpFiler;
        indExp.ReportName = QStringLiteral("Independent Expenditure Report");
        indExp.FilingPeriod = QStringLiteral("July 1,2014");
        indExp.ReportingPeriod = QStringLiteral("January 1,2013 to July 1,2014");
        add(QStringLiteral("independent expenditure report"), filer14.PeriodReportDocument(indExp));
        // Makes Filer the last used committee again, so the fixture is left as it was before the
        // other filer's two documents were made.
        dm.OptData().SetLastOrg(Filer);
    }
    // The registered object is a member of m_world. The destructor's body runs before the members
    // are destroyed, so the global pointer is cleared while its target still exists.
    ~TPrintedBooks() { SetUserInteraction(nullptr); }

    const std::vector<TPrinted> &Printed() const { return m_printed; }
    const TPrinted &Find(const QString &what) const
    {
        for (const TPrinted &p : m_printed)
            if (p.what == what)
                return p;
        // qFatal does not return, so no value has to follow it. A name that add was not called
        // with ends the program here.
        qFatal("no such document");
    }

private:
    // Takes the document by value, writes it, and only then moves it into m_printed, so a later
    // test can read both the file and the live views. The blanks of the name become underscores:
    // "period report" is written to period_report.pdf.
    void add(const QString &what, TReportDocument document)
    {
        // the views the documents read live in this object: write the PDF now
        const QString file = m_dir.filePath(QString(what).replace(QLatin1Char(' '), '_') + ".pdf");
        if (const TResult written = TRvSystem::WritePdf(document, file); !written.IsDone())
            qFatal("%s", qPrintable(written.Reason()));
        m_printed.push_back({what, file, std::move(document)});
    }

    // Members are destroyed in reverse order, and this order depends on it: first the documents,
    // then the lists and printing objects their views read from, then the directory with the PDFs,
    // and the world with its database last. Moving m_printed up would leave documents whose
    // sources are already gone.
    TTestWorld m_world;
    QTemporaryDir m_dir;
    std::unique_ptr<TTLVReportPrinting> m_printing, m_filer14;
    std::unique_ptr<TAccountRegister> m_bank;
    std::unique_ptr<TAccountsList> m_accounts;
    std::vector<TPrinted> m_printed;
};

// The two fixtures, made when first asked for and dropped at the end.
std::map<bool, std::unique_ptr<TPrintedBooks>> &madeBooks()
{
    static std::map<bool, std::unique_ptr<TPrintedBooks>> made;
    return made;
}

TPrintedBooks &books(bool brim)
{
    // The reference is to the map's own slot, which is empty on first use, so assigning to it
    // stores the fixture. Later rows and tests with the same brim get the same object, and the
    // slow part, filling a database and printing six documents, happens once for each value.
    auto &b = madeBooks()[brim];
    if (!b)
        b = std::make_unique<TPrintedBooks>(brim);
    return *b;
}

// Every item a report's pages print, with the sections they copy resolved for the run.
QList<TLayoutItem> itemsOf(const TReportRun &run)
{
    const TLayoutProject &project = TLayoutProject::Builtin();
    QList<TLayoutItem> out;
    TReportContext ctx;
    ctx.run = &run;
    // A std::function, because the lambda has to call itself by name when it meets a copied
    // section.
    std::function<void(const QList<TLayoutItem> &, int)> walk = [&](const QList<TLayoutItem> &items,
                                                                    int depth) {
        for (const TLayoutItem &item : items) {
            // An ordinary item is collected as it stands. A copy item is not collected itself; the
            // items of the section it names take its place.
            if (item.kind != QLatin1String("copy")) {
                out << item;
                continue;
            }
            // A section name may hold a field in braces, which is replaced by that field's value
            // in this run. With a field X whose value is 14, "Part{X}" would look up the section
            // "Part14". One pair of braces is replaced, the first.
            QString name = item.text;
            static const QRegularExpression ref(QStringLiteral("\\{([^}]*)\\}"));
            const auto m = ref.match(name);
            if (m.hasMatch())
                name.replace(m.capturedStart(), m.capturedLength(),
                             ctx.FieldValue(m.captured(1)).toString());
            // A name that matches no section adds nothing. The depth limit ends the walk if
            // sections copy each other in a circle: page items are at depth 0, and sections are
            // opened down to depth 4.
            if (const TLayoutBand *s = project.Section(name); s && depth < 4)
                walk(s->items, depth + 1);
        }
    };
    // run.report has to name a report of the built-in layout. A page's own items come first, and
    // the header, detail and footer bands are walked only where the page has a body.
    for (const TLayoutPage &page : project.Report(run.report)->pages) {
        walk(page.items, 0);
        if (page.hasBody)
            for (const TLayoutBand *band :
                 {&page.body.header, &page.body.detail, &page.body.footer})
                walk(band->items, 0);
    }
    return out;
}
} // namespace

// Checks the printed documents from two sides. The first three tests read the words and positions
// back from the PDFs, and everyItemReadsItsOwnField compares the layout's items with the fields of
// the live views. They take their documents from books, so whichever test first asks for a fixture
// pays for building it.
class TestReportPages : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // Static, because SetService keeps a pointer that is used long after this function has
        // returned. The fixed date and time keep the printed pages from depending on the day the
        // test runs.
        static TFakeClock clock(QDateTime(QDate(2014, 7, 1), QTime(16, 45)));
        SetService(&TServices::clock, &clock);
    }
    void cleanupTestCase()
    {
        // The fixtures have to go here, while the application and the fake clock still exist. Left
        // to the function's static map they would be destroyed after main has returned. The clock
        // is taken away afterwards.
        madeBooks().clear();
        SetService(&TServices::clock, nullptr);
    }
    void noTextRunsIntoAnother_data();
    void noTextRunsIntoAnother();
    void registerPrintsEveryAmountWhole();
    void statementCutsOnlyAtTheBoxEdge_data();
    void statementCutsOnlyAtTheBoxEdge();
    void everyItemReadsItsOwnField_data();
    void everyItemReadsItsOwnField();
};

void TestReportPages::noTextRunsIntoAnother_data()
{
    QTest::addColumn<bool>("brim");
    QTest::addColumn<QString>("what");
    // Six documents in two fixtures make twelve rows. The row name goes through a printf format,
    // so the brim rows read like "register, every column full".
    for (bool brim : {false, true})
        for (const char *what : {"period report", "statement of organisation", "register",
                                 "accounts list", "registration", "independent expenditure report"})
            QTest::addRow("%s%s", what, brim ? ", every column full" : "") << brim << what;
}

void TestReportPages::noTextRunsIntoAnother()
{
    QFETCH(bool, brim);
    QFETCH(QString, what);
    const TPrinted &printed = books(brim).Find(what);
    QVERIFY(PdfPageCount(printed.file) >= 1);
    const QStringList overlaps = PdfOverlappingWords(printed.file);
    QVERIFY2(overlaps.isEmpty(), qPrintable(overlaps.mid(0, 8).join(QLatin1Char('\n'))));
    // every amount prints whole and on its own: never cut ("$99,999,999.") nor
    // joined to another ("$150.00$11,340.00"); "$25" is the forms' own text
    static const QRegularExpression amount(QStringLiteral("^-?\\$\\d{1,3}(,\\d{3})*\\.\\d\\d$"));
    // Pages are counted from 1. A word with a dollar sign has to match the pattern from end to
    // end, so "$11,340.00" passes, while "$1134.00", without its comma, does not.
    for (int page = 1; page <= PdfPageCount(printed.file); ++page)
        for (const TPdfWord &w : PdfWords(printed.file, page))
            if (w.text.contains(QLatin1Char('$')) && w.text != QLatin1String("$25"))
                QVERIFY2(amount.match(w.text).hasMatch(),
                         qPrintable(QStringLiteral("page %1: %2").arg(page).arg(w.text)));
    // the legends of the footer on every page, each whole
    const QString all = PdfRawText(printed.file).simplified();
    const QString legend = TTLVReportPrinting::LicenseeText();
    const int pages = PdfPageCount(printed.file);
    const bool listing = what == QLatin1String("register") || what == "accounts list";
    // The counts are totals over the document. A listing carries the licensee text twice on a page
    // and the other documents once, so a listing of three pages needs six of them and three
    // generator lines.
    QCOMPARE(int(all.count(legend)), pages * (listing ? 2 : 1));
    QCOMPARE(int(all.count(QStringLiteral("Generated by TQ (Ver "))), pages);
}

void TestReportPages::registerPrintsEveryAmountWhole()
{
    const TPrinted &printed = books(false).Find(QStringLiteral("register"));
    QCOMPARE(PdfPageCount(printed.file), 1);
    const QList<TPdfWord> words = PdfWords(printed.file, 1);
    // each amount stands whole in its own column, ending at the column's right edge
    struct TAmount
    {
        const char *text;
        double right;
    };
    // The right edges come to 5.82, 6.95 and 8.08. They lie 1.13 apart, so the tolerance of 0.03
    // used below cannot take one column for another.
    const double credit = 0.40 + 4.34 + 1.08, debit = 0.40 + 5.47 + 1.08,
                 balance = 0.40 + 6.60 + 1.08;
    // These are the sums worked out in addBooks. $99,999,999.99 is listed twice because it has to
    // appear both as a balance and as a debit, and only the position tells the two apart.
    const TAmount amounts[] = {
        {"$11,190.00", credit},     {"$150.00", credit},         {"$11,340.00", balance},
        {"$99,988,659.99", credit}, {"$99,999,999.99", balance}, {"$99,999,999.99", debit},
        {"$0.00", balance},         {"$2,500.00", debit},        {"-$2,500.00", balance},
        {"$99,997,499.99", debit},  {"-$99,999,999.99", balance}};
    for (const TAmount &a : amounts) {
        bool found = false;
        for (const TPdfWord &w : words)
            found = found || (w.text == QLatin1String(a.text) && qAbs(w.right - a.right) < 0.03);
        QVERIFY2(found, a.text);
    }
}

void TestReportPages::statementCutsOnlyAtTheBoxEdge_data()
{
    QTest::addColumn<bool>("brim");
    QTest::addColumn<QString>("what");
    QTest::addColumn<QString>("report");
    for (bool brim : {false, true}) {
        const char *tag = brim ? ", every column full" : "";
        QTest::addRow("statement%s", tag) << brim << "statement of organisation"
                                          << "StatementOfOrganization";
        QTest::addRow("registration%s", tag) << brim << "registration"
                                             << "IndExpRegistration";
    }
}

void TestReportPages::statementCutsOnlyAtTheBoxEdge()
{
    QFETCH(bool, brim);
    QFETCH(QString, what);
    QFETCH(QString, report);
    const TPrinted &printed = books(brim).Find(what);
    const QList<TPdfWord> words = PdfWords(printed.file, 1);
    QVERIFY(!words.isEmpty());
    // the boxes and the rules that part them, from the layout
    const TLayoutPage &page = TLayoutProject::Builtin().Report(report)->pages.first();
    int inBoxes = 0;
    for (const TPdfWord &w : words) {
        const double middle = (w.top + w.bottom) / 2;
        for (const TLayoutItem &item : page.items) {
            // Boxes of width 1 or less are left out, and so is each item that is neither a box nor
            // a vertical rule. What remains is compared with a word when the word's vertical
            // middle lies within the item's height, so a word touching the line above or below is
            // not counted there.
            const bool box = item.kind == QLatin1String("box") && item.width > 1;
            const bool rule = item.kind == QLatin1String("vline");
            if ((!box && !rule) || middle < item.top || middle > item.top + item.height)
                continue;
            const QString where =
                QStringLiteral("'%1' at %2..%3").arg(w.text).arg(w.left).arg(w.right);
            if (box) {
                ++inBoxes;
                // The word has to lie inside the box on both sides. A word that meets several wide
                // boxes at its height is checked against each of them.
                QVERIFY2(w.left >= item.left && w.right <= item.left + item.width,
                         qPrintable(where));
            } else {
                // A word may end at the rule or begin at it, but not cross it: with a rule at
                // 4.10, a word from 3.50 to 4.05 passes and one from 4.02 to 4.20 does not.
                QVERIFY2(w.right <= item.left || w.left >= item.left, qPrintable(where));
            }
        }
    }
    // Guards the loop above: if the positions of words and boxes did not line up at all, no check
    // would run and the test would pass without having looked at anything.
    QVERIFY(inBoxes > 20);
    const QString text = PdfRawText(printed.file, 1);
    if (brim) {
        // cut, and as much as the box holds: the name runs to its box's end
        QVERIFY(!text.contains(QString(90, QLatin1Char('W'))));
        double widest = 0;
        for (const TPdfWord &w : words)
            if (w.text.startsWith(QStringLiteral("WWWWWWWWWW")))
                widest = std::max(widest, w.right);
        // The other half of the rule: a value cut too early would also stay inside its box. The
        // longest run of letters has to reach beyond 8.10 - 0.04 - 0.15 = 7.91, so less than about
        // one letter of room is left unused.
        QVERIFY2(widest > 8.10 - 0.04 - 0.15, qPrintable(QString::number(widest)));
        return;
    }
    // values the boxes hold print whole
    const bool registration = what == QLatin1String("registration");
    // The address line is put together from ADDRESS1, ADDRESS2, CITY, STATE and ZIP of
    // fillCommittee, so it checks the joining and the dash in the zip as well as the width. These
    // four texts are expected on both forms.
    QStringList whole{"Committee to Elect Jane Alexandra Candidate Statewide",
                      "1200 Harbor View Boulevard, Suite 400, SPRINGDALE, KV 40001-1234",
                      "treasurer@janeforgovernor.example.org",
                      "Margaret Alexandra Worthington-Smythe"};
    if (!registration)
        whole << "Ocean State Community Bank"
              << "First National Bank of Kavala"
              << "Harbor Savings and Loan"
              << "School District Number Eleven of the County"
              << "Retired Elementary School Teacher"
              << "Certified Public Accountant"
              << "Parent corporation of the committee"
              << "Independent Reform Party"
              << "Jane Alexandra Candidate"
              // the office the form looks up, not the text stored beside it
              << "Governor";
    // Blanks and line ends are reduced to single blanks first, so a value that the PDF text breaks
    // over two lines is still found.
    for (const QString &value : whole)
        QVERIFY2(text.simplified().contains(value), qPrintable(value));
    QVERIFY(!text.contains(QStringLiteral("STORED OFFICE TEXT")));
}

void TestReportPages::everyItemReadsItsOwnField_data()
{
    QTest::addColumn<QString>("what");
    for (const char *what : {"period report", "statement of organisation", "register",
                             "accounts list", "registration", "independent expenditure report"})
        QTest::newRow(what) << what;
}

void TestReportPages::everyItemReadsItsOwnField()
{
    // Where a view holds two fields whose names differ only in case (the F-3
    // rows' running BALANCE and each bill's Balance, the committee's stored
    // CANDOFFICENAME and the looked-up CandOfficeName), an item names one of
    // them exactly: the lookup takes the exact name first.
    QFETCH(QString, what);
    // The fixture with ordinary values is enough here, since the check concerns field names and
    // not widths. It reads the live document, not its PDF.
    const TReportDocument &doc = books(false).Find(what).document;
    int twins = 0;
    for (int r = 0; r < doc.RunCount(); ++r) {
        const TReportRun &run = doc.Run(r);
        for (const TLayoutItem &item : itemsOf(run)) {
            // Only data and memo items that name a view read a field from it; fixed texts, boxes
            // and lines have nothing to compare.
            if (item.view.isEmpty() ||
                (item.kind != QLatin1String("data") && item.kind != QLatin1String("memo")))
                continue;
            TReportContext ctx;
            ctx.run = &run;
            const TReportView *view = ctx.View(item.view);
            QVERIFY2(view, qPrintable(item.text));
            QStringList alike;
            // Collects the view's fields that equal the item's field when case is ignored. None
            // means the item would print nothing from this view; one leaves no doubt, whatever its
            // case.
            for (const QString &f : view->FieldNames())
                if (f.compare(item.field, Qt::CaseInsensitive) == 0)
                    alike << f;
            QVERIFY2(!alike.isEmpty(), qPrintable(run.report + ": " + item.text));
            if (alike.size() < 2)
                continue;
            ++twins;
            // With two candidates, for example BALANCE and Balance, the item has to be written
            // exactly like one of them. "balance" would be refused, because it would not say which
            // of the two is meant.
            QVERIFY2(alike.contains(item.field), qPrintable(run.report + ": " + item.text));
        }
    }
    // These two documents are known to hold such pairs. If none turned up, the exact-name check
    // above would not have run for them.
    if (what == QLatin1String("period report") || what == "statement of organisation")
        QVERIFY(twins > 0);
}

QTEST_MAIN(TestReportPages)
#include "tst_report_pages.moc"
