/*
 * Checks the printed committee statement end to end: an ORGS row is written to a test database,
 * loaded by the report object, turned into a PDF, and the text and word positions are read back
 * from that file. One data-driven test stops earlier and compares single fields of the loaded
 * dataset. Two others enter through the printing call with its modal setup dialog, once answered
 * and once with the database closed. Each test builds its own world and data module, then adds a
 * committee before using the report; the clock is shared by the whole run.
 */
#include "DataModule.h"
#include "FakeServices.h"
#include "ModalTestUtil.h"
#include "PdfTestUtil.h"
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
// The key shared by addCommittee and the update in fillCommittee; the type 14 test also expects it
// as printed text.
const QString Filer = QStringLiteral("123-4567");

// Fills a committee's row: every group's address, the candidate, the sponsor.
void fillCommittee(TTestWorld &world, const QString &name, bool withAddress)
{
    // This is an update, so addCommittee must already have created the row. Placeholders are bound
    // in order: name, first address line, filer. Without an address a null string is bound while
    // suite, city and ZIP stay set, and MAILADDRESS1 is null beside a filled mailing city. Both
    // cases test that a missing first line suppresses the rest.
    world.exec(QStringLiteral(
                   "update ORGS set NAME = ?, ADDRESS1 = ?, ADDRESS2 = 'Suite 2', CITY = "
                   "'SPRINGDALE', STATE = 'KV', ZIP = '400011234', MAILADDRESS1 = null, MAILCITY "
                   "= 'MAILTOWN', MAILSTATE = 'KV', MAILZIP = '40002', PHONE = '(555) 555-0100', "
                   "FAXPHONE = '(555) 555-0101', EMAIL = 'committee@example.org', CHNAME = 'Chair "
                   "O''Hara', CHADDRESS1 = '9 Elm Road', CHCITY = 'ELMTOWN', CHSTATE = 'KV', CHZIP "
                   "= '40003', CHPHONE = '(555) 555-0102', CHOCCUPATION = 'Teacher', CHEMPLOYER = "
                   "'School District Number Eleven of the County', CHEMAIL = 'chair@example.org', "
                   "TRNAME = 'Treasurer Smith', TROCCUPATION = 'Accountant', CANDNAME = 'Jane "
                   "Candidate', CANDOFFICEID = 2001, CANDCOUNTYID = 3, CANDPARTY = 'Independent', "
                   "CANDYEAR = 2014, SPONSOR = 'Sponsor & Sons', FINANCIALINSTITUTION1 = 'First "
                   "National Bank of Kavala' where FILERID = ?"),
               {name, withAddress ? QVariant(QStringLiteral("1 Main Street")) : QVariant(QString()),
                Filer});
}

QString writeStatement(Tdm &dm, const QString &file)
{
    // Returns the reason text of the write result; callers take an empty string as success.
    TTLVReportPrinting report(dm.Lookups());
    report.OpenOrg();
    report.SetLegends(false);
    return TRvSystem::WritePdf(report.StatementDocument(), file).Reason();
}
} // namespace

class TestStatement : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // Static because the service table keeps a pointer to it after this function returns. The
        // fixed time keeps whatever reads this clock independent of the day of the run.
        static TFakeClock clock(QDateTime(QDate(2014, 7, 1), QTime(9, 30)));
        SetService(&TServices::clock, &clock);
    }
    void cleanupTestCase() { SetService(&TServices::clock, nullptr); }
    void committeeRow_data();
    void committeeRow();
    void statementPrintsWholeValues();
    void registrationOfTypeFourteen();
    void printThroughSetup();
    void databaseErrorStopsBeforeAnyPage();
};

void TestStatement::committeeRow_data()
{
    QTest::addColumn<bool>("withAddress");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("expected");
    // The stored 400011234 is split after five digits into 40001-1234, with two blanks between
    // state and ZIP.
    QTest::newRow("city line, nine digits") << true << "Address3"
                                            << "SPRINGDALE, KV  40001-1234";
    QTest::newRow("address") << true << "Address"
                             << "1 Main Street, Suite 2, SPRINGDALE, KV  40001-1234";
    QTest::newRow("address block") << true << "AddressML"
                                   << "1 Main Street\r\nSuite 2\r\nSPRINGDALE, KV  40001-1234";
    // The city line is built on its own, so it is filled here even though MAILADDRESS1 is null;
    // the combined MailAddress below is empty for the same row.
    QTest::newRow("city line, five digits") << true << "MailAddress3"
                                            << "MAILTOWN, KV  40002";
    QTest::newRow("no mailing line 1") << true << "MailAddress"
                                       << "";
    // fillCommittee sets no second line for the chairman, so the two remaining parts must join
    // without an empty piece between the commas.
    QTest::newRow("chairman") << true << "ChAddress"
                              << "9 Elm Road, ELMTOWN, KV  40003";
    QTest::newRow("type") << true << "COMMITTEETYPEDESCRIPTION"
                          << "Candidate Committee";
    // The row holds only the number 2001 in CANDOFFICEID; the name has to come from a lookup, as
    // does the county for 3.
    QTest::newRow("office") << true << "CandOfficeName"
                            << "Governor";
    QTest::newRow("county") << true << "COUNTYNAME"
                            << "Calloway";
    QTest::newRow("no line 1: no address") << false << "Address"
                                           << "";
    QTest::newRow("no line 1: no block") << false << "AddressML"
                                         << "";
}

void TestStatement::committeeRow()
{
    QFETCH(bool, withAddress);
    QFETCH(QString, field);
    QFETCH(QString, expected);
    TTestWorld world;
    Tdm &dm = world.startDataModule();
    world.addCommittee(Filer, 1);
    fillCommittee(world, QStringLiteral("Friends of Jane"), withAddress);
    TTLVReportPrinting report(dm.Lookups());
    report.OpenOrg();
    // Checked first so that the field read below surely belongs to the one committee added.
    QCOMPARE(report.cdsOrg()->RecordCount(), 1);
    QCOMPARE(report.cdsOrg()->AsString(field), expected);
}

void TestStatement::statementPrintsWholeValues()
{
    TTestWorld world;
    Tdm &dm = world.startDataModule();
    world.addCommittee(Filer, 1);
    // Quotes, an ampersand and accented letters test the text encoding. The 31 leading characters
    // plus 55 wide letters make 86, too many for the box.
    const QString name =
        QStringLiteral("Friends of \"Jane\" & Señor Café ") + QString(55, QLatin1Char('W'));
    fillCommittee(world, name, true);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("soo.pdf"));
    QCOMPARE(writeStatement(dm, file), QString());
    QCOMPARE(PdfPageCount(file), 1);
    const QString text = PdfRawText(file, 1);
    for (const char *expected :
         {"Secretary of State", "POLITICAL COMMITTEE", "STATEMENT OF ORGANIZATION",
          "Initial Registration", "NAME OF POLITICAL COMMITTEE", "K.R.S. 16-902(C).",
          // whole values, as wide as their boxes let them be
          "1 Main Street, Suite 2, SPRINGDALE, KV 40001-1234", // the text tool keeps one blank
          "School District Number Eleven of the County", "Candidate Committee", "Governor",
          "Calloway", "Independent", "2014", "Chair O'Hara", "committee@example.org",
          "Sponsor & Sons", "relating to tallivo and reporting.", "Generated by TQ (Ver ",
          "ONLY VALID IF FILED WITH SECRETARY OF STATE"})
        QVERIFY2(text.contains(QLatin1String(expected)) ||
                     text.simplified().contains(QLatin1String(expected)),
                 expected); // sentences wrap over lines
    // At least three of the 55 letters must survive, which proves the cut falls inside the run and
    // not in the readable part.
    QVERIFY(text.contains(QStringLiteral("Friends of \"Jane\" & Señor Café WWW")));
    // the committee name is cut at its box; the bank's name fits in its own
    QVERIFY(!text.contains(name));
    QVERIFY(text.contains(QStringLiteral("First National Bank of Kavala")));
    QVERIFY(text.contains(QStringLiteral("Page 1/1")));
    // The search is case-sensitive, so the "Initial Registration" expected above does not match;
    // only the heading of the type 14 form would.
    QVERIFY(!text.contains(QStringLiteral("REGISTRATION")));
    // the mailing address has no line 1: nothing printed for it
    QVERIFY(!text.contains(QStringLiteral("MAILTOWN")));

    struct TPlace
    {
        const char *word;
        double left, top;
    };
    // Labels and values are both sampled, so a shift of either is noticed. Positions use the unit
    // PdfWords returns.
    const TPlace places[] = {{"ADDRESS", 0.42, 1.86},  {"1", 0.44, 1.99},
                             {"MAILING", 0.42, 2.20},  {"Governor", 4.93, 7.22},
                             {"Calloway", 0.44, 7.58}, {"ID#", 6.11, 0.99},
                             {"YEAR", 7.01, 7.47}};
    const QList<TPdfWord> words = PdfWords(file, 1);
    for (const TPlace &p : places) {
        const TPdfWord w = FindPdfWord(words, QLatin1String(p.word));
        // Both offsets must stay under 0.05: Governor, expected at left 4.93, passes only between
        // 4.88 and 4.98. The message gives the position actually found.
        QVERIFY2(qAbs(w.left - p.left) < 0.05 && qAbs(w.top - p.top) < 0.05,
                 qPrintable(QStringLiteral("%1 at %2, %3").arg(p.word).arg(w.left).arg(w.top)));
    }
}

void TestStatement::registrationOfTypeFourteen()
{
    TTestWorld world;
    Tdm &dm = world.startDataModule();
    world.addCommittee(Filer, 14);
    fillCommittee(world, QStringLiteral("Acme Corporation"), false);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("reg.pdf"));
    QCOMPARE(writeStatement(dm, file), QString());
    QCOMPARE(PdfPageCount(file), 1);
    const QString text = PdfRawText(file, 1);
    for (const char *expected :
         {"Corporation, Limited Liability Company or Labor Organization", "REGISTRATION",
          "AUTHORIZING PERSON INFORMATION", "EMAIL ADDRESS", "chair@example.org", "TITLE",
          "Teacher", "Independent Expenditure Filer", "Acme Corporation", "123-4567"})
        QVERIFY2(text.contains(QLatin1String(expected)), expected);
    QVERIFY(!text.contains(QStringLiteral("STATEMENT OF ORGANIZATION")));
    // fillCommittee did set candidate columns, so the section is absent because of the type and
    // not for want of data.
    QVERIFY(!text.contains(QStringLiteral("CANDIDATE INFO")));
    // without line 1 no address prints, though the city is set
    QVERIFY(!text.contains(QStringLiteral("SPRINGDALE")));
}

void TestStatement::printThroughSetup()
{
    TTestWorld world;
    // The world owns this object, so the global pointer is cleared at the end of the test, before
    // the world is destroyed.
    SetUserInteraction(&world.ui);
    Tdm &dm = world.startDataModule();
    world.addCommittee(Filer, 1);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("soo.pdf"));
    TTLVReportPrinting report(dm.Lookups());
    {
        // The answer must be armed before printing starts, because the modal dialog holds control
        // until it is closed. The inner block ends its life right after the call.
        auto answer = WhenModal<TReportSetupForm>([&](TReportSetupForm *setup) {
            setup->FileRadio->setChecked(true);
            setup->FileNameEdit->setText(file);
            setup->accept();
        });
        report.PrintStatementOfOrganization();
    }
    QVERIFY(!report.cdsOrg()); // closed again
    // fillCommittee is not called here, so this name is the one addCommittee gives.
    QVERIFY(PdfRawText(file, 1).contains(QStringLiteral("Friends of Test")));
    QVERIFY(world.ui.shown.isEmpty());
    SetUserInteraction(nullptr);
}

void TestStatement::databaseErrorStopsBeforeAnyPage()
{
    TTestWorld world;
    SetUserInteraction(&world.ui);
    Tdm &dm = world.startDataModule();
    world.addCommittee(Filer, 1);
    // Closed only after the committee exists, so the failure comes from the connection and not
    // from a missing row.
    dm.tlvdb().close(); // the connection is gone
    TTLVReportPrinting report(dm.Lookups());
    // Should the dialog appear after all, rejecting it keeps the test from hanging, and answered()
    // then reports it.
    auto answer = WhenModal<TReportSetupForm>([](TReportSetupForm *setup) { setup->reject(); });
    QVERIFY_THROWS_EXCEPTION(std::exception, report.PrintStatementOfOrganization());
    answer.disarm();
    QVERIFY(!answer.answered()); // no setup dialog, no page
    // The dataset must be gone after an exception too, just as after a successful print.
    QVERIFY(!report.cdsOrg());
    SetUserInteraction(nullptr);
}

QTEST_MAIN(TestStatement)
#include "tst_statement.moc"
