// Names, lookups and formatting: the pure name and date routines as tables, and
// the data module's lookups, name offers, committee row and sounds on a real
// database.
#include "DataModule.h"
#include "NameUtil.h"
#include "TestDatabase.h"

#include <QSignalSpy>
#include <QTest>
#include <memory>

namespace {

// The one committee that init keeps in ORGS and restores before every row, so tests that count
// committees expect 1. A test that adds another committee can leave it behind, because the next
// init deletes every other id.
const QString Filer = QStringLiteral("123-4567");

// The name windows, scripted: records what was asked and answers from fields.
class TFakeNameDialogs : public TNameDialogs
{
public:
    // Keeps the offered list exactly as passed and answers with chosenType. No window opens, so a
    // test must set its answer before it calls the data module.
    int SelectNameType(const QList<int> &nameTypes) override
    {
        selectCalls << nameTypes;
        return chosenType;
    }
    int EnterNewName(int nameTypeId, const QString &name) override
    {
        // Joins type and name into one text, such as "2:DOE", so a single comparison checks both
        // which type was entered and which name was handed over.
        entryCalls << QStringLiteral("%1:%2").arg(nameTypeId).arg(name);
        return newNameId;
    }
    // AddName takes -1 from the type choice as a cancel, so a test that forgets to set this gets
    // the cancelled path and no entry call.
    int chosenType = -1;
    // The id AddName passes back once the name is entered; -1 stands for leaving the entry window
    // without saving.
    int newNameId = -1;
    QList<QList<int>> selectCalls;
    QStringList entryCalls;
};

// Counts beeps for the sounds test and leaves everything else to the scripted base. The count
// starts at zero per object, so each row makes its own.
class TCountingInteraction : public TScriptedInteraction
{
public:
    void Beep() override { ++beeps; }
    int beeps = 0;
};

} // namespace

// All tests share one database and one data module, built once in initTestCase. Qt Test calls init
// before every test function and again before every data row, so rows don't depend on each other
// as long as init restores whatever a test changes. A function whose name ends in _data fills the
// table for the function named without that ending.
class TestNames : public QObject
{
    Q_OBJECT

    std::unique_ptr<TTestWorld> world;
    // Points at the object startDataModule returns by reference; it is set once and never deleted
    // here, and is used only while world exists.
    Tdm *dm = nullptr;

    // Stores one name row directly in the database, by default for Filer. It shares its name with
    // the argument-free slot addName below, which is a test; Qt Test runs only private slots
    // without arguments, so this overload is never run as one.
    void addName(int nameId, int type, const QString &name, const QString &filer = Filer)
    {
        world->addName({.filerId = filer, .nameId = nameId, .type = type, .name = name});
    }

    // A complete new committee row for the writer.
    static QVariantMap newCommittee(const QString &filerId)
    {
        // Leaves out STATE, so that a saved row shows the default being filled in. "City" is
        // written in mixed case on purpose of use: the save must still reach the column CITY.
        // CHNAME and TRNAME are needed, since a new row without either is turned down.
        return {{"FILERID", filerId},      {"COMMITTEETYPEID", 1},    {"NAME", "New Friends"},
                {"ADDRESS1", "2 Elm St"},  {"City", "Springdale"},    {"ZIP", "123456789"},
                {"CHNAME", "Chair Woman"}, {"TRNAME", "Treasure Man"}};
    }

private slots:
    // Runs once before all tests. The world has to exist before its data module can start, and the
    // committee is opened last, on top of both.
    void initTestCase()
    {
        world = std::make_unique<TTestWorld>();
        dm = &world->startDataModule();
        world->openCommittee(Filer, 1);
    }

    // Puts the shared state back before each function and each data row. Database rows come first,
    // then the data module's own state, then the record of messages.
    void init()
    {
        world->exec(QStringLiteral("delete from NAMELIST"));
        // Removes committees that earlier tests saved or added, such as O'2-7654 or 999-0000.
        // Without this the checks that ORGS holds exactly one row would fail.
        world->exec(QStringLiteral("delete from ORGS where FILERID <> ?"), {Filer});
        // Restores only the columns named here. A test that relies on another column of this row
        // has to set it itself, as committeeCalculatedFields does with the mailing and chairman
        // columns.
        world->exec(
            QStringLiteral("update ORGS set COMMITTEETYPEID = 1, NAME = 'Friends of Test', "
                           "ADDRESS1 = '1 Main St', ADDRESS2 = NULL, CITY = 'Capital City', "
                           "STATE = 'KV', ZIP = '40001' where FILERID = ?"),
            {Filer});
        // The rows were changed by plain SQL behind the dataset, so it must read them again or it
        // would still show what the previous test left.
        dm->cdsOrg()->Refresh();
        // currentFilerIdAndExistence leaves a padded id here, and the duplicate count depends on
        // the current committee.
        dm->OptData().SetLastOrg(Filer);
        dm->OptData().Sounds = true;
        // A failed QCOMPARE returns from the test at once and skips its closing
        // SetNameDialogs(nullptr). Clearing it here keeps the data module from holding a pointer
        // to a fake that no longer exists.
        dm->SetNameDialogs(nullptr);
        // Comes last, so a message shown during the reset isn't counted in the next test. Answers
        // are emptied too, because one left unused would answer the next test's first question.
        world->ui.clear();
        world->ui.answers.clear();
    }

    // ---- the routines without a database ------------------------------------------

    void properCaseName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("proper");
        // Empty input gives empty output.
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("plain") << "SMITH"
                               << "Smith";
        QTest::newRow("lower case") << "smith, john"
                                    << "Smith, John";
        // After a leading Mc the next letter is a capital again; Mac follows the same rule.
        QTest::newRow("Mc") << "MCDONALD"
                            << "McDonald";
        QTest::newRow("Mc in lower case") << "mcdonald"
                                          << "McDonald";
        QTest::newRow("Mac") << "MACDONALD"
                             << "MacDonald";
        // The Mac rule looks only at the first three letters and not at what follows, so even a
        // single remaining letter is raised: MACK becomes MacK.
        QTest::newRow("Mac before one letter") << "MACK"
                                               << "MacK";
        // Van gets no such treatment: VANCE stays one word with one capital. In VAN DYKE the D is
        // a capital only because a blank comes before it.
        QTest::newRow("Van in a word") << "VANCE"
                                       << "Vance";
        QTest::newRow("Van before a blank") << "VAN DYKE"
                                            << "Van Dyke";
        // An apostrophe starts a new part of the name, as a hyphen does in the next row, so the
        // letter after it is a capital.
        QTest::newRow("apostrophe") << "O'BRIEN"
                                    << "O'Brien";
        QTest::newRow("hyphen") << "JOHN-PAUL"
                                << "John-Paul";
        QTest::newRow("III") << "SMITH III"
                             << "Smith III";
        // II and IV keep their capitals only as the last word after another one. The rows below
        // show the limits: SMITH IV JR gives Iv, II SMITH gives Ii, and II alone gives Ii.
        QTest::newRow("II at the end") << "SMITH II"
                                       << "Smith II";
        QTest::newRow("IV at the end") << "SMITH IV"
                                       << "Smith IV";
        QTest::newRow("IV before more") << "SMITH IV JR"
                                        << "Smith Iv Jr";
        QTest::newRow("II at the start") << "II SMITH"
                                         << "Ii Smith";
        // The name ends in the letters AN after IV, so a numeral must be matched as a whole word
        // and not as a piece of one.
        QTest::newRow("Ivan") << "IVAN"
                              << "Ivan";
        QTest::newRow("II alone") << "II"
                                  << "Ii";
        // With no letter after the prefix there is nothing to raise, and the code must not read
        // past the end of the text. The single M below tests the same edge.
        QTest::newRow("MC alone") << "MC"
                                  << "Mc";
        QTest::newRow("M alone") << "M"
                                 << "M";
        QTest::newRow("Mc after a blank") << "RONALD MCDONALD"
                                          << "Ronald McDonald";
        // Both a period and a digit make the next letter a capital, so 2ND becomes 2Nd. The row
        // pins this result, odd as it looks.
        QTest::newRow("period and digit") << "ST.JOHN 2ND"
                                          << "St.John 2Nd";
        // Accented letters must count as letters: at the start of a word they are capitals, and
        // inside it they are lowered, without starting a new word after them.
        QTest::newRow("letters outside A to Z") << "\u00C9MILE Z\u00D6E"
                                                << "\u00C9mile Z\u00F6e";
        QTest::newRow("tilde and acute") << "PE\u00D1A, JOS\u00C9"
                                         << "Pe\u00F1a, Jos\u00E9";
        QTest::newRow("acute and diaeresis") << "RAM\u00CDREZ, ZO\u00CB"
                                             << "Ram\u00EDrez, Zo\u00EB";
        QTest::newRow("accented letters in lower case") << "pe\u00F1a, \u00E9mile"
                                                        << "Pe\u00F1a, \u00C9mile";
        // The letter raised after Mc may itself be accented. In the next row the accented letter
        // follows Van, which raises nothing, so it is lowered.
        QTest::newRow("accented letter after Mc") << "MC\u00C9LROY"
                                                  << "Mc\u00C9lroy";
        QTest::newRow("accented letter after Van") << "VAN\u00C9"
                                                   << "Van\u00E9";
        // The capital Y with diaeresis lies beyond Latin-1 while its small form lies inside it, so
        // a case change limited to one Latin-1 byte would miss such letters.
        QTest::newRow("letters beyond Latin-1") << "\u0160KODA-\u017DI\u017DEK \u0178VES"
                                                << "\u0160koda-\u017Di\u017Eek \u0178ves";
        // The sharp s must come through as one unchanged letter; turning it into SS and back would
        // alter the length of the name.
        QTest::newRow("sharp s and ae") << "STRA\u00DFE \u00C6BLE"
                                        << "Stra\u00DFe \u00C6ble";
        // Blanks are neither trimmed nor merged: this routine changes letter case only.
        QTest::newRow("double blanks kept") << "A  B "
                                            << "A  B ";
    }
    void properCaseName()
    {
        QFETCH(QString, name);
        QFETCH(QString, proper);
        QCOMPARE(ProperCaseName(name), proper);
    }

    void splitName_data()
    {
        QTest::addColumn<QString>("name");
        // The order of the expected list is the order of the output arguments, not the order in
        // the stored text, where the last name stands first.
        QTest::addColumn<QStringList>("parts"); // first, middle, last, suffix
        QTest::newRow("empty") << "" << QStringList{"", "", "", ""};
        QTest::newRow("blanks only") << "   " << QStringList{"", "", "", ""};
        // The first two commas cut the text into last name, given names and suffix. The given
        // names are cut again at the first blank: "JOHN A" gives JOHN and A.
        QTest::newRow("full") << "SMITH, JOHN A, JR" << QStringList{"JOHN", "A", "SMITH", "JR"};
        // Only the first given name is split off; all that follows it stays together as the middle
        // name.
        QTest::newRow("two middle names")
            << "SMITH, JOHN ALAN B" << QStringList{"JOHN", "ALAN B", "SMITH", ""};
        // Without a comma the whole text is the last name, which keeps the name of a business in
        // one piece.
        QTest::newRow("no comma") << "ACME PRINTING" << QStringList{"", "", "ACME PRINTING", ""};
        // Two commas in a row still count as two, so JR lands in the suffix and doesn't slide into
        // the first name.
        QTest::newRow("two commas, nothing between")
            << "SMITH,,JR" << QStringList{"", "", "SMITH", "JR"};
        // Each part is trimmed, and a run of blanks between given names counts as one separator,
        // so "JANE   Q" yields Q without leading blanks.
        QTest::newRow("blanks around everything")
            << "  DOE ,  JANE   Q  ,  III " << QStringList{"JANE", "Q", "DOE", "III"};
        QTest::newRow("first only") << "DOE, JANE" << QStringList{"JANE", "", "DOE", ""};
        // Commas after the second no longer separate anything: the rest stays in the suffix as
        // "MD, PHD".
        QTest::newRow("suffix with comma inside")
            << "DOE, JANE, MD, PHD" << QStringList{"JANE", "", "DOE", "MD, PHD"};
        QTest::newRow("apostrophe") << "O'BRIEN, PAT" << QStringList{"PAT", "", "O'BRIEN", ""};
    }
    void splitName()
    {
        QFETCH(QString, name);
        QFETCH(QStringList, parts);
        // Filled beforehand so that an output the routine forgets to set shows up as "x"; the
        // empty-name rows would otherwise pass by accident.
        QString first = "x", middle = "x", last = "x", suffix = "x";
        SplitName(name, first, middle, last, suffix);
        // The extra parentheses are needed because the commas inside the braces would otherwise
        // split the macro's arguments.
        QCOMPARE((QStringList{first, middle, last, suffix}), parts);
        // The overload that returns a structure must agree with the one that fills references, so
        // every row runs through both.
        const TNameParts p = SplitName(name);
        QCOMPARE((QStringList{p.first, p.middle, p.last, p.suffix}), parts);
    }

    void isValidEmail_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::newRow("plain") << "jane.doe@example.com" << true;
        // The shortest local part that passes has two characters, a letter first and a letter or
        // digit last; "j" alone fails further down.
        QTest::newRow("two-letter local part") << "jd@example.org" << true;
        QTest::newRow("underscore and hyphen") << "j_d-x@mail-host.example.com" << true;
        QTest::newRow("upper case") << "JANE@EXAMPLE.COM" << true;
        QTest::newRow("digit at the end of the local part") << "jane2@example.com" << true;
        // Unlike the local part, a part of the domain may begin with a digit.
        QTest::newRow("digits in the domain") << "jane@123mail.co" << true;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("one-letter local part") << "j@example.com" << false;
        QTest::newRow("local part begins with a digit") << "2jane@example.com" << false;
        QTest::newRow("local part begins with an underscore") << "_jane@example.com" << false;
        QTest::newRow("local part ends in a dot") << "jane.@example.com" << false;
        // Each domain part before the ending needs at least two characters, so this stricter rule
        // turns down an address that looks well formed otherwise.
        QTest::newRow("one-character domain part") << "jane@e.com" << false;
        QTest::newRow("no dot in the domain") << "jane@example" << false;
        QTest::newRow("one-letter ending") << "jane@example.c" << false;
        // The ending takes letters only, and at least two of them.
        QTest::newRow("digit in the ending") << "jane@example.c0m" << false;
        QTest::newRow("no at sign") << "jane.example.com" << false;
        QTest::newRow("two at signs") << "jane@doe@example.com" << false;
        // In a regular expression a plain $ also matches just before a final line break, so a
        // pattern anchored that way would accept this text. The whole input has to match.
        QTest::newRow("trailing line break") << "jane@example.com\n" << false;
        QTest::newRow("trailing CR LF") << "jane@example.com\r\n" << false;
        QTest::newRow("leading line break") << "\njane@example.com" << false;
        // Contains one complete address on its first line; a check that matched line by line would
        // accept it.
        QTest::newRow("line break inside") << "jane@example.com\nx@example.com" << false;
        QTest::newRow("trailing blank") << "jane@example.com " << false;
        QTest::newRow("leading blank") << " jane@example.com" << false;
        // The local part takes unaccented letters only, unlike the name routine above, which
        // handles accented ones.
        QTest::newRow("letter outside A to Z") << "j\u00E9r\u00F4me@example.com" << false;
    }
    void isValidEmail()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QCOMPARE(IsValidEmail(text), valid);
    }

    void quotedDates()
    {
        // The result carries its own single quotes, ready to be placed in a statement. Month comes
        // before day and hours run to 24: 5 March 2012, 14:07:09 gives '03/05/2012 14:07:09', with
        // zeros filled in.
        QCOMPARE(QuotedDateTime(QDateTime(QDate(2012, 3, 5), QTime(14, 7, 9))),
                 QStringLiteral("'03/05/2012 14:07:09'"));
        // Given a date with a time, QuotedDate drops the time instead of rounding; the next check
        // uses the overload for a plain date.
        QCOMPARE(QuotedDate(QDateTime(QDate(2012, 3, 5), QTime(14, 7, 9))),
                 QStringLiteral("'03/05/2012'"));
        QCOMPARE(QuotedDate(QDate(1999, 12, 31)), QStringLiteral("'12/31/1999'"));
        // Midnight is written out in full, so the text has the same shape at every hour.
        QCOMPARE(QuotedDateTime(QDateTime(QDate(2014, 11, 24), QTime(0, 0))),
                 QStringLiteral("'11/24/2014 00:00:00'"));
    }

    void nameTypes_data()
    {
        QTest::addColumn<int>("id");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("longName");
        QTest::addColumn<QString>("caption");
        QTest::newRow("1") << 1 << "I"
                           << "Individual"
                           << "Individual Contributor";
        QTest::newRow("2") << 2 << "P"
                           << "Political Committee"
                           << "Committee Contributor";
        QTest::newRow("3") << 3 << "B"
                           << "Bank"
                           << "Bank";
        QTest::newRow("4") << 4 << "V"
                           << "Vendor"
                           << "Vendor";
        QTest::newRow("5") << 5 << "C"
                           << "Candidate"
                           << "Candidate";
        QTest::newRow("6") << 6 << "O"
                           << "Other"
                           << "Other";
        // Types 7 and 8 have codes of two letters, so a code can't be handled as a single
        // character. Their captions also drop the CEC that the long names carry.
        QTest::newRow("7") << 7 << "QC"
                           << "CEC Qualifying Contributor"
                           << "Qualifying Contributor";
        QTest::newRow("8") << 8 << "QS"
                           << "CEC Qualifying Solicitor"
                           << "Qualifying Solicitor";
        // An id outside 1 to 8 gets the code U and empty texts instead of an error; 0 and 9 are
        // the two ids just past the ends of the range.
        QTest::newRow("0") << 0 << "U"
                           << ""
                           << "";
        QTest::newRow("9") << 9 << "U"
                           << ""
                           << "";
        // -1 is the one id without a type that still has a caption, "Name"; AddName uses the same
        // value for any type. The row for -2 shows that other negative ids don't share it.
        QTest::newRow("-1") << -1 << "U"
                            << ""
                            << "Name";
        QTest::newRow("-2") << -2 << "U"
                            << ""
                            << "";
    }
    void nameTypes()
    {
        QFETCH(int, id);
        QFETCH(QString, code);
        QFETCH(QString, longName);
        QFETCH(QString, caption);
        QCOMPARE(NameTypeCode(id), code);
        QCOMPARE(NameTypeName(id), longName);
        QCOMPARE(Tdm::GetNameTypeCaption(id), caption);
        // U stands for several ids, so it can't be turned back into one; only the eight real codes
        // are checked in both directions.
        if (code != QLatin1String("U"))
            QCOMPARE(NameTypeCodeToID(code), id);
    }

    void nameTypeCodeToIdRefusals()
    {
        // A code must match exactly: wrong letter case, the first letter of QC or QS alone, and a
        // blank on either side all give -1, and so does U itself.
        for (const char *code : {"U", "i", "qc", "Q", "", " I", "I "})
            QCOMPARE(NameTypeCodeToID(QLatin1String(code)), -1);
    }

    void cityStateZip_data()
    {
        QTest::addColumn<QString>("zip");
        QTest::addColumn<QString>("line");
        // Two blanks separate state and zip, and the dash goes after the fifth digit: 123456789
        // becomes 12345-6789.
        QTest::newRow("nine digits") << "123456789"
                                     << "SPRINGDALE, KV  12345-6789";
        QTest::newRow("five digits") << "12345"
                                     << "SPRINGDALE, KV  12345";
        // Any digits after the fifth form an extension, even a single one.
        QTest::newRow("six digits") << "123456"
                                    << "SPRINGDALE, KV  12345-6";
        // Anything after the ninth digit is cut off, so 1234567890 reads the same as 123456789.
        QTest::newRow("longer than nine") << "1234567890"
                                          << "SPRINGDALE, KV  12345-6789";
        // The two blanks after the state stay even without a zip, which is why the empty addresses
        // in committeeCalculatedFields end in blanks.
        QTest::newRow("empty") << ""
                               << "SPRINGDALE, KV  ";
        // A dash already stored must not be doubled: the result equals that of the nine plain
        // digits. With no digits after it, as in the next row, the dash disappears.
        QTest::newRow("stored with its dash") << "12345-6789"
                                              << "SPRINGDALE, KV  12345-6789";
        QTest::newRow("dash without extension") << "12345-"
                                                << "SPRINGDALE, KV  12345";
        QTest::newRow("dash and a short extension") << "12345-67"
                                                    << "SPRINGDALE, KV  12345-67";
    }
    void cityStateZip()
    {
        QFETCH(QString, zip);
        QFETCH(QString, line);
        QCOMPARE(FormatCityStateZip(QStringLiteral("SPRINGDALE"), QStringLiteral("KV"), zip), line);
    }

    void nameExportFields()
    {
        TRecordSet set;
        // Called before the rows are set; the added fields then work from each row's NAMETYPEID
        // and NAME.
        Tdm::AddNameExportFields(set, true);
        // The last two rows cover missing data: a null type and the unknown type 12 both give U,
        // and a null name gives four empty parts.
        set.SetRows({"NAMETYPEID", "NAME"}, {{1, "SMITH, JOHN A, JR"},
                                             {7, "ACME PRINTING"},
                                             {QVariant(), "DOE,,III"},
                                             {12, QVariant()}});
        const QStringList fields = {"Type", "LASTNAME", "FIRSTNAME", "MIDDLENAME", "SUFFIX"};
        const QList<QStringList> expected = {{"I", "SMITH", "JOHN", "A", "JR"},
                                             {"QC", "ACME PRINTING", "", "", ""},
                                             {"U", "DOE", "", "", "III"},
                                             {"U", "", "", "", ""}};
        for (int r = 0; r < expected.size(); ++r) {
            QStringList got;
            for (const QString &f : fields)
                got << set.Value(r, f).toString();
            QCOMPARE(got, expected.at(r));
        }
        TRecordSet typeOnly;
        // With false only Type is added. Type 4 gives V, and asking for LASTNAME finds no such
        // field.
        Tdm::AddNameExportFields(typeOnly, false);
        typeOnly.SetRows({"NAMETYPEID", "NAME"}, {{4, "X, Y"}});
        QCOMPARE(typeOnly.Value(0, "Type").toString(), QStringLiteral("V"));
        QVERIFY(!typeOnly.HasField("LASTNAME"));
    }

    // ---- lookups on the database ------------------------------------------------------

    void lookupValue_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QVariant>("values");
        QTest::addColumn<QString>("results");
        QTest::addColumn<int>("status");
        QTest::addColumn<QVariant>("result");
        // The three outcomes are kept as int because the table column is declared as int; the test
        // casts the real status the same way.
        const int found = int(TLookupStatus::Found), none = int(TLookupStatus::NotFound),
                  refused = int(TLookupStatus::Refused);
        QTest::newRow("office name")
            << "OffCode"
            << "OfficeID" << QVariant(2001) << "OfficeName" << found << QVariant("Governor");
        // A key given as text is accepted for a numeric column when it reads as a number. The
        // table and column names here also differ in letter case from the row above.
        QTest::newRow("office by text key")
            << "OFFCODE"
            << "OFFICEID" << QVariant("3002") << "OfficeTerm" << found << QVariant(2);
        // Column names are trimmed and may differ in letter case, and result columns are separated
        // by semicolons. Asking for two columns gives a list in the order asked.
        QTest::newRow("two columns") << "offcode"
                                     << " officeid " << QVariant(2001) << "OfficeName; OfficeTerm"
                                     << found << QVariant(QVariantList{"Governor", 4});
        // A key of several columns takes its values as a list, matched by position: Cycle is 2014
        // and ContributionType is 3.
        QTest::newRow("two-column key")
            << "Limits"
            << "Cycle;ContributionType" << QVariant(QVariantList{2014, 3}) << "LocalLimit" << found
            << QVariant(5000.0);
        // The same key in reverse order must find the same row, so the check for a full key goes
        // by names and not by position.
        QTest::newRow("key in another order")
            << "Limits"
            << "ContributionType;Cycle" << QVariant(QVariantList{3, 2014}) << "LocalLimit" << found
            << QVariant(5000.0);
        QTest::newRow("state") << "States"
                               << "StateID" << QVariant("AZ") << "StateName" << found
                               << QVariant("Arizona");
        // A valid question without a matching row is NotFound; Refused is kept for questions that
        // are not allowed at all.
        QTest::newRow("no such office")
            << "OffCode"
            << "OfficeID" << QVariant(9999) << "OfficeName" << none << QVariant();
        // A null key value is an allowed question that finds nothing.
        QTest::newRow("null key") << "OffCode"
                                  << "OfficeID" << QVariant() << "OfficeName" << none << QVariant();
        // The text isn't a number, so it matches no office. The same words placed in the statement
        // itself would have matched every row.
        QTest::newRow("text for a number")
            << "OffCode"
            << "OfficeID" << QVariant("1 or 1=1") << "OfficeName" << none << QVariant();
        QTest::newRow("quote in a text key")
            << "States"
            << "StateID" << QVariant("A'") << "StateName" << none << QVariant();
        // Tables outside the offered list are refused, whether or not the database has them.
        QTest::newRow("unknown table") << "Passwords"
                                       << "ID" << QVariant(1) << "Secret" << refused << QVariant();
        QTest::newRow("statement as a table")
            << "OffCode; delete from ORGS"
            << "OfficeID" << QVariant(1) << "OfficeName" << refused << QVariant();
        // ORGS does have TRNAME, since the save tests write it, but the lookup doesn't offer it:
        // being a real column is not enough.
        QTest::newRow("column not offered")
            << "Orgs"
            << "FilerID" << QVariant(Filer) << "TRNAME" << refused << QVariant();
        QTest::newRow("expression as a column")
            << "OffCode"
            << "OfficeID" << QVariant(2001) << "OfficeName || 'x'" << refused << QVariant();
        QTest::newRow("star") << "OffCode"
                              << "OfficeID" << QVariant(2001) << "*" << refused << QVariant();
        // At least one result column is required; an empty list is refused, not answered with an
        // empty result.
        QTest::newRow("no result column")
            << "OffCode"
            << "OfficeID" << QVariant(2001) << "" << refused << QVariant();
        // OfficeName is offered as a result, yet it is refused as a key, so a column's role
        // matters as well as its name.
        QTest::newRow("not the key")
            << "OffCode"
            << "OfficeName" << QVariant("Governor") << "OfficeID" << refused << QVariant();
        // NameList is looked up by FilerID and NameID together, as in lookupOfNameRow; an id alone
        // could match names of several committees.
        QTest::newRow("part of the key")
            << "NameList"
            << "NameID" << QVariant(1) << "Name" << refused << QVariant();
        // Two key columns need two values; a single value is refused before anything is read.
        QTest::newRow("too few values")
            << "Limits"
            << "Cycle;ContributionType" << QVariant(2014) << "LocalLimit" << refused << QVariant();
        // The number of columns and values is right, but one key column appears twice and the
        // other is missing, so counting alone would not catch it.
        QTest::newRow("key twice") << "Limits"
                                   << "Cycle;Cycle" << QVariant(QVariantList{2014, 2014})
                                   << "LocalLimit" << refused << QVariant();
    }
    void lookupValue()
    {
        QFETCH(QString, table);
        QFETCH(QString, keys);
        QFETCH(QVariant, values);
        QFETCH(QString, results);
        QFETCH(int, status);
        QFETCH(QVariant, result);
        // Starts with a value so the test can tell that a lookup without a result sets the output
        // to null and doesn't leave the caller's old value in place.
        QVariant got = QStringLiteral("stale");
        QCOMPARE(int(dm->LookupValue(table, keys, values, results, got)), status);
        // Values are compared as text, element by element, because the database may return another
        // numeric type than the table holds: 5000.0 and an equal number of another type both read
        // "5000".
        if (result.typeId() == QMetaType::QVariantList) {
            const QVariantList want = result.toList(), have = got.toList();
            QCOMPARE(have.size(), want.size());
            for (int i = 0; i < want.size(); ++i)
                QCOMPARE(have.at(i).toString(), want.at(i).toString());
        } else if (result.isNull()) {
            QVERIFY(got.isNull());
        } else {
            QCOMPARE(got.toString(), result.toString());
        }
        // Neither a refusal nor a missing row may show a message; only a failing database does, as
        // officeLookupsReportFailures checks.
        QVERIFY(world->ui.shown.isEmpty());
        // Proves that the row with "delete from ORGS" in its table name changed nothing.
        QCOMPARE(world->scalar(QStringLiteral("select count(*) from ORGS")).toInt(), 1);
    }

    void lookupOfNameRow()
    {
        addName(3, 1, QStringLiteral("O'BRIEN, PAT"));
        QVariant v;
        QCOMPARE(dm->LookupValue(QStringLiteral("NameList"), QStringLiteral("FilerID;NameID"),
                                 QVariantList{Filer, 3}, QStringLiteral("Name"), v),
                 TLookupStatus::Found);
        QCOMPARE(v.toString(), QStringLiteral("O'BRIEN, PAT"));
        // Here the quotes are part of the key value and must be compared as plain text, so no
        // filer matches. The variable still holds the name found above, which the lookup has to
        // clear.
        QCOMPARE(dm->LookupValue(QStringLiteral("NameList"), QStringLiteral("FilerID;NameID"),
                                 QVariantList{QStringLiteral("x' or '1'='1"), 3},
                                 QStringLiteral("Name"), v),
                 TLookupStatus::NotFound);
        QVERIFY(v.isNull());
    }

    void officeLookups_data()
    {
        QTest::addColumn<int>("office");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("term");
        QTest::newRow("governor") << 2001 << "Governor" << 4;
        QTest::newRow("state representative") << 3002 << "State Representative" << 2;
        // An office with a name but no term gives 0, the same number as an unknown office, so a
        // caller can't tell the two apart by the term alone.
        QTest::newRow("no term") << 2099 << "Lieutenant Governor" << 0;
        QTest::newRow("not in the list") << 9999 << "" << 0;
        QTest::newRow("negative") << -1 << "" << 0;
    }
    void officeLookups()
    {
        QFETCH(int, office);
        QFETCH(QString, name);
        QFETCH(int, term);
        QCOMPARE(dm->GetOfficeName(office), name);
        QCOMPARE(dm->GetOfficeTerm(office), term);
        QVERIFY(world->ui.shown.isEmpty());
    }

    // A failing lookup is shown and gives the neutral value.
    void officeLookupsReportFailures()
    {
        // Renaming the column makes the lookup's statement fail in the database, which is a
        // different case from finding no row.
        world->exec(QStringLiteral("alter table OFFCODE alter column OFFICETERM to OFFICETERM_X"));
        QCOMPARE(dm->GetOfficeTerm(2001), 0);
        QCOMPARE(world->ui.shown.size(), 1);
        QVERIFY(world->ui.lastText().startsWith(QStringLiteral("LookupTerm: ")));
        // init restores rows but not the structure of tables, so each renamed column has to get
        // its name back within this test.
        world->exec(QStringLiteral("alter table OFFCODE alter column OFFICETERM_X to OFFICETERM"));
        world->exec(QStringLiteral("alter table OFFCODE alter column OFFICENAME to OFFICENAME_X"));
        QCOMPARE(dm->GetOfficeName(2001), QString());
        QVERIFY(world->ui.lastText().startsWith(QStringLiteral("OfficeLookup: ")));
        world->exec(QStringLiteral("alter table OFFCODE alter column OFFICENAME_X to OFFICENAME"));
        // After both names are restored the lookup works again, so a failure leaves nothing behind
        // that blocks later calls.
        QCOMPARE(dm->GetOfficeTerm(2001), 4);
    }

    void currentFilerIdAndExistence()
    {
        // The stored id may carry blanks, and GetCurrentFilerID trims them before use.
        dm->OptData().SetLastOrg(QStringLiteral("  123-4567 "));
        QCOMPARE(dm->GetCurrentFilerID(), Filer);
        QVERIFY(dm->FilerIDExists(Filer));
        QVERIFY(!dm->FilerIDExists(QStringLiteral("123-4568")));
        QVERIFY(!dm->FilerIDExists(QStringLiteral("x' or '1'='1")));
        QVERIFY(!dm->FilerIDExists(QString()));
        // An apostrophe in a real id must be found as well, not merely tolerated in ids that don't
        // exist.
        world->addCommittee(QStringLiteral("O'1-2345"), 2);
        QVERIFY(dm->FilerIDExists(QStringLiteral("O'1-2345")));
    }

    void countDuplicateNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("nameId");
        QTest::addColumn<int>("count");
        // The id -1 stands for a name not yet saved, so nothing is left out: ids 1 and 2 match,
        // while id 3 has type 4.
        QTest::newRow("same name and type, new") << "DOE, JANE" << 1 << -1 << 2;
        // A saved name is not its own duplicate: without id 1 only id 2 remains.
        QTest::newRow("own id not counted") << "DOE, JANE" << 1 << 1 << 1;
        QTest::newRow("other type") << "DOE, JANE" << 4 << -1 << 1;
        // The comparison respects letter case, so "Doe, Jane" doesn't match the stored capitals.
        QTest::newRow("other letter case") << "Doe, Jane" << 1 << -1 << 0;
        QTest::newRow("quote") << "O'BRIEN, PAT" << 1 << -1 << 1;
        QTest::newRow("quote, own id") << "O'BRIEN, PAT" << 1 << 5 << 0;
        QTest::newRow("injection text") << "x' or '1'='1" << 1 << -1 << 0;
        QTest::newRow("other committee only") << "ELSEWHERE" << 1 << -1 << 0;
    }
    void countDuplicateNames()
    {
        QFETCH(QString, name);
        QFETCH(int, type);
        QFETCH(int, nameId);
        QFETCH(int, count);
        addName(1, 1, QStringLiteral("DOE, JANE"));
        addName(2, 1, QStringLiteral("DOE, JANE"));
        addName(3, 4, QStringLiteral("DOE, JANE"));
        addName(5, 1, QStringLiteral("O'BRIEN, PAT"));
        world->addCommittee(QStringLiteral("999-0000"), 1);
        // Uses name id 1 again under another committee: ids are unique only within a committee,
        // and this name must not be counted for Filer.
        addName(1, 1, QStringLiteral("ELSEWHERE"), QStringLiteral("999-0000"));
        // The count covers only the current committee, so Filer is made current after the second
        // one was added.
        dm->OptData().SetLastOrg(Filer);
        QCOMPARE(dm->CountDuplicateNames(name, type, nameId), count);
    }

    // ---- adding names ------------------------------------------------------------------

    void addName_data()
    {
        QTest::addColumn<QList<int>>("types");
        QTest::addColumn<int>("chosen");
        QTest::addColumn<bool>("asksType");
        QTest::addColumn<QString>("entry");
        QTest::addColumn<int>("result");
        // With exactly one real type there is nothing to choose. chosenType is -1 here, so an
        // unwanted question would show as a cancel.
        QTest::newRow("one type") << QList<int>{1} << -1 << false << "1:DOE" << 42;
        QTest::newRow("two types") << QList<int>{1, 2} << 2 << true << "2:DOE" << 42;
        // A single -1 means any type, so the choice still opens although the list has one entry.
        // An empty list does the same.
        QTest::newRow("any type") << QList<int>{-1} << 4 << true << "4:DOE" << 42;
        QTest::newRow("no types") << QList<int>{} << 6 << true << "6:DOE" << 42;
        // Cancelling the choice ends the call: the entry window never opens and the result is -1.
        QTest::newRow("type choice cancelled") << QList<int>{1, 2} << -1 << true << "" << -1;
        QTest::newRow("qualifying type") << QList<int>{7} << -1 << false << "7:DOE" << 42;
    }
    void addName()
    {
        QFETCH(QList<int>, types);
        QFETCH(int, chosen);
        QFETCH(bool, asksType);
        QFETCH(QString, entry);
        QFETCH(int, result);
        TFakeNameDialogs dialogs;
        // The answers must be in place before AddName runs, because the fake returns them at once.
        dialogs.chosenType = chosen;
        dialogs.newNameId = 42;
        dm->SetNameDialogs(&dialogs);
        QCOMPARE(dm->AddName(QStringLiteral("DOE"), types), result);
        QCOMPARE(dialogs.selectCalls.size(), asksType ? 1 : 0);
        // The choice window must get the list as the caller gave it, including the -1 or the empty
        // list, and not an expanded one.
        if (asksType)
            QCOMPARE(dialogs.selectCalls.first(), types);
        // Joining all calls also checks their number: a second entry would add a bar and another
        // text.
        QCOMPARE(dialogs.entryCalls.join(QLatin1Char('|')), entry);

        // The user leaves the entry window without saving.
        dialogs.newNameId = -1;
        // Uses the same fake again, so the checks on its call lists must come before this line. In
        // the cancelled row the -1 still comes from the type choice.
        QCOMPARE(dm->AddName(QStringLiteral("DOE"), types), -1);
        // The fake is a local object, so the data module must let go of it before the function
        // ends.
        dm->SetNameDialogs(nullptr);
    }

    void addNameWithoutWindows()
    {
        // init has removed the windows. Both paths, straight to the entry and by way of the type
        // choice, must then give -1 instead of using a null pointer.
        QCOMPARE(dm->AddName(QStringLiteral("DOE"), {1}), -1);
        QCOMPARE(dm->AddName(QStringLiteral("DOE"), {-1}), -1);
    }

    void offerAddName_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("question");
        QTest::addColumn<int>("result");
        // The text in the question is the caption from GetNameTypeCaption, "Individual
        // Contributor", not the long name "Individual".
        QTest::newRow("individual, OK")
            << 1 << int(TMsgResult::Ok)
            << "O'NEIL, AL not in Individual Contributor list. Add to list?" << 17;
        QTest::newRow("vendor, Cancel")
            << 4 << int(TMsgResult::Cancel) << "O'NEIL, AL not in Vendor list. Add to list?" << -1;
        // Type 9 has an empty caption, which leaves two blanks in the question; the offer goes on
        // all the same and returns the new id.
        QTest::newRow("unknown type")
            << 9 << int(TMsgResult::Ok) << "O'NEIL, AL not in  list. Add to list?" << 17;
    }
    void offerAddName()
    {
        QFETCH(int, type);
        QFETCH(int, answer);
        QFETCH(QString, question);
        QFETCH(int, result);
        TFakeNameDialogs dialogs;
        dialogs.newNameId = 17;
        dm->SetNameDialogs(&dialogs);
        // The answer is queued before the call, as the question is asked and answered inside
        // OfferAddName.
        world->ui.answers << TMsgResult(answer);
        QCOMPARE(dm->OfferAddName(QStringLiteral("O'NEIL, AL"), type), result);
        QCOMPARE(world->ui.shown.size(), 1);
        QCOMPARE(world->ui.shown.first().text, question);
        QCOMPARE(world->ui.shown.first().kind, TMsgKind::Information);
        QCOMPARE(world->ui.shown.first().buttons, TMsgButton::Ok | TMsgButton::Cancel);
        // Only OK leads to the entry window; after Cancel the name is not entered and the result
        // is -1.
        QCOMPARE(dialogs.entryCalls.size(), answer == int(TMsgResult::Ok) ? 1 : 0);
        // The type is already known here, so the user must never be asked to choose one.
        QVERIFY(dialogs.selectCalls.isEmpty());
        dm->SetNameDialogs(nullptr);
    }

    // ---- the committee row -------------------------------------------------------------

    void committeeCalculatedFields()
    {
        // Gives each address a different gap: the street address has no second line, the mailing
        // address has both, and the chairman has only city, state and zip.
        world->exec(
            QStringLiteral("update ORGS set CITY = 'SPRINGDALE', STATE = 'KV', ZIP = "
                           "'123456789', ADDRESS1 = '1 MAIN ST', ADDRESS2 = NULL, MAILADDRESS1 = "
                           "'PO BOX 9', MAILADDRESS2 = 'SUITE 4', MAILCITY = 'CAPITAL', MAILSTATE "
                           "= 'KV', MAILZIP = '40001', CHCITY = 'A', CHSTATE = 'KV', CHZIP = "
                           "'400011234', COMMITTEETYPEID = 9 where FILERID = ?"),
            {Filer});
        // CommitteeType takes its text from this list, so the list must be open before the field
        // is read.
        dm->cdsComType()->Open();
        // Refresh brings in the values written by SQL, and Locate then makes the Filer row
        // current, which the field reads below depend on.
        dm->cdsOrg()->Refresh();
        QVERIFY(dm->cdsOrg()->Locate(QStringLiteral("FILERID"), Filer));
        TRecordSet &org = *dm->cdsOrg();
        QCOMPARE(org.AsString("Address3"), QStringLiteral("SPRINGDALE, KV  12345-6789"));
        // The null second line is skipped along with its separator, so no double comma appears;
        // with both lines filled, as in MailAddress, each is followed by one.
        QCOMPARE(org.AsString("Address"), QStringLiteral("1 MAIN ST, SPRINGDALE, KV  12345-6789"));
        QCOMPARE(org.AsString("MailAddress3"), QStringLiteral("CAPITAL, KV  40001"));
        QCOMPARE(org.AsString("MailAddress"),
                 QStringLiteral("PO BOX 9, SUITE 4, CAPITAL, KV  40001"));
        QCOMPARE(org.AsString("ChAddress3"), QStringLiteral("A, KV  40001-1234"));
        // An empty first line is not skipped like an empty second one: its separator stays, so the
        // text begins with a comma.
        QCOMPARE(org.AsString("ChAddress"), QStringLiteral(", A, KV  40001-1234"));
        // With city, state and zip all empty only the fixed marks remain: the comma and blank
        // after the city and the two blanks before the zip, so three blanks in all.
        QCOMPARE(org.AsString("TrAddress3"), QStringLiteral(",   "));
        QCOMPARE(org.AsString("CandAddress3"), QStringLiteral(",   "));
        QCOMPARE(org.AsString("CommitteeType"),
                 QStringLiteral("Candidate Committee in a Recall Election"));
        // The type list filtered or closed: no description, no failure.
        dm->cdsComType()->Close();
        // The list was closed without a Refresh of the committee row, so the field has to follow
        // the list's present state and not keep the text it gave before.
        QVERIFY(org.FieldByName("CommitteeType").isNull());
    }

    void newRowDefaultsAndStamp()
    {
        QVariantMap row;
        Tdm::cdsOrgNewRecord(row);
        // The whole map is compared, so a default that is added, dropped or changed in
        // cdsOrgNewRecord must be changed here too. The keys must keep their exact spelling,
        // including CANDINCUMBANT.
        const QVariantMap expected = {{"OUTOFSTATE", "F"},     {"CANDINCUMBANT", "F"},
                                      {"STATE", "KV"},         {"MAILSTATE", "KV"},
                                      {"SPONSORSTATE", "KV"},  {"CHSTATE", "KV"},
                                      {"TRSTATE", "KV"},       {"CANDSTATE", "KV"},
                                      {"DESIGNEESTATE", "KV"}, {"REALLOCATIONFLAG", "N"}};
        QCOMPARE(row, expected);
        const QDateTime before = QDateTime::currentDateTime();
        // The stamp is added to the same map, after the comparison above, which would otherwise
        // find two extra keys.
        Tdm::cdsOrgBeforePost(row);
        QCOMPARE(row.value("MODIFIED_USER").toString(), QStringLiteral("USER"));
        // One second of slack allows for a stamp that carries no fractions of a second.
        QVERIFY(row.value("MODIFIED_DATE").toDateTime() >= before.addSecs(-1));
    }

    void saveNewCommittee()
    {
        dm->cdsOrg()->Refresh();
        // The apostrophe checks that the id survives the insert, the reads below and the dataset's
        // move to the new row.
        const QString id = QStringLiteral("O'2-7654");
        QCOMPARE(dm->SaveOrgRow(newCommittee(id), true), TWriteResult::Done);
        QVERIFY(world->ui.shown.isEmpty());
        // A column name can't be a bound parameter, so it is put into the text; the names are all
        // literals from this test. The id is bound, which its apostrophe requires.
        const auto value = [&](const char *column) {
            return world->scalar(
                QStringLiteral("select %1 from ORGS where FILERID = ?").arg(QLatin1String(column)),
                {id});
        };
        QCOMPARE(value("NAME").toString(), QStringLiteral("New Friends"));
        QCOMPARE(value("CITY").toString(), QStringLiteral("Springdale"));
        // newCommittee gives no STATE, so this value comes from the defaults for a new row, as do
        // the next three.
        QCOMPARE(value("STATE").toString(), QStringLiteral("KV"));
        QCOMPARE(value("DESIGNEESTATE").toString(), QStringLiteral("KV"));
        QCOMPARE(value("OUTOFSTATE").toString(), QStringLiteral("F"));
        QCOMPARE(value("REALLOCATIONFLAG").toString(), QStringLiteral("N"));
        // DELETED is neither in the row handed over nor among the defaults newRowDefaultsAndStamp
        // lists, yet the stored row must have F.
        QCOMPARE(value("DELETED").toString(), QStringLiteral("F"));
        QCOMPARE(value("MODIFIED_USER").toString(), QStringLiteral("USER"));
        QVERIFY(value("MODIFIED_DATE").toDateTime().secsTo(QDateTime::currentDateTime()) < 60);
        // cdsOrg holds the new row and stands on it.
        QCOMPARE(dm->cdsOrg()->AsString("FILERID"), id);
        QCOMPARE(dm->cdsOrg()->AsString("Address3"), QStringLiteral("Springdale, KV  12345-6789"));
        // The same filer id again fails, reported, and leaves the first row alone.
        QVariantMap again = newCommittee(id);
        again["NAME"] = QStringLiteral("Someone Else");
        // Failed and not Refused: the columns are all allowed, and the fault only appears when the
        // row is posted. The changed name lets the next check tell whether the first row was
        // overwritten.
        QCOMPARE(dm->SaveOrgRow(again, true), TWriteResult::Failed);
        QVERIFY(world->ui.lastText().startsWith(QStringLiteral("Error posting data: ")));
        QCOMPARE(value("NAME").toString(), QStringLiteral("New Friends"));
    }

    void saveCommitteeRefusalsAndFailures_data()
    {
        QTest::addColumn<QVariantMap>("changes");
        QTest::addColumn<bool>("inserting");
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("message");
        // Each map starts as a complete row with one thing changed, so a row can only fail for the
        // reason in its title. All use an id that isn't in ORGS.
        QVariantMap noChair = newCommittee("555-0001");
        noChair.remove("CHNAME");
        QVariantMap blankTreasurer = newCommittee("555-0001");
        // Blanks alone don't count as a value for a required column.
        blankTreasurer["TRNAME"] = QStringLiteral("   ");
        QVariantMap unknownColumn = newCommittee("555-0001");
        unknownColumn["PASSWORD"] = QStringLiteral("x");
        QVariantMap expression = newCommittee("555-0001");
        expression["NAME = NAME ||"] = QStringLiteral("x");
        QVariantMap tooLong = newCommittee("555-0001");
        // Three characters in a state column that is filled with two-letter codes elsewhere. Only
        // the fixed start of the message is expected, as the rest is the database's own wording.
        tooLong["STATE"] = QStringLiteral("KVX");
        QTest::newRow("missing chairman") << noChair << true << int(TWriteResult::Failed)
                                          << "Error posting data: Field 'CHNAME' must have a value";
        QTest::newRow("blank treasurer") << blankTreasurer << true << int(TWriteResult::Failed)
                                         << "Error posting data: Field 'TRNAME' must have a value";
        // A column name that isn't known is refused without a message, while a bad value in a
        // known column fails with one.
        QTest::newRow("unknown column")
            << unknownColumn << true << int(TWriteResult::Refused) << "";
        QTest::newRow("expression as a column")
            << expression << true << int(TWriteResult::Refused) << "";
        QTest::newRow("value too long")
            << tooLong << true << int(TWriteResult::Failed) << "Error posting data: ";
        // An update without a filer id names no row to change, so it is refused and never reaches
        // the database.
        QTest::newRow("update without filer id")
            << QVariantMap{{"NAME", "X"}} << false << int(TWriteResult::Refused) << "";
        // An update that finds no row counts as a failure, not as a success that changed nothing,
        // and it must not insert the row.
        QTest::newRow("update of a missing committee")
            << QVariantMap{{"FILERID", "555-0001"}, {"NAME", "X"}} << false
            << int(TWriteResult::Failed) << "Error posting data: ";
        // An update may leave a required column out, as updateCommittee does with CITY, but it may
        // not set one to empty.
        QTest::newRow("update emptying a required column")
            << QVariantMap{{"FILERID", Filer}, {"CITY", ""}} << false << int(TWriteResult::Failed)
            << "Error posting data: Field 'CITY' must have a value";
    }
    void saveCommitteeRefusalsAndFailures()
    {
        QFETCH(QVariantMap, changes);
        QFETCH(bool, inserting);
        QFETCH(int, result);
        QFETCH(QString, message);
        QCOMPARE(int(dm->SaveOrgRow(changes, inserting).Kind()), result);
        if (message.isEmpty()) {
            QVERIFY(world->ui.shown.isEmpty());
        } else {
            QCOMPARE(world->ui.shown.size(), 1);
            // Prints the message really shown when the check fails, since a plain QVERIFY would
            // report only that it was false.
            QVERIFY2(world->ui.lastText().startsWith(message), qPrintable(world->ui.lastText()));
        }
        // After every refusal or failure the data must be as before: still one committee, with its
        // city unchanged.
        QCOMPARE(world->scalar(QStringLiteral("select count(*) from ORGS")).toInt(), 1);
        QCOMPARE(world->scalar(QStringLiteral("select CITY from ORGS where FILERID = ?"), {Filer})
                     .toString(),
                 QStringLiteral("Capital City"));
        // A failed save must end its transaction, or the next write would start inside one still
        // open.
        QVERIFY(!dm->InTransaction());
    }

    void updateCommittee()
    {
        // Sets an old stamp first, so the checks below can tell that the update wrote a new one.
        // 01/01/2001 reads the same whether month or day comes first.
        world->exec(
            QStringLiteral("update ORGS set MODIFIED_DATE = '01/01/2001', MODIFIED_USER = 'X' "
                           "where FILERID = ?"),
            {Filer});
        // Names columns in mixed and small letters; the save must match them to the real columns
        // regardless of case.
        QCOMPARE(dm->SaveOrgRow({{"FilerID", Filer}, {"name", "Renamed Friends"}, {"ZIP", "40002"}},
                                false),
                 TWriteResult::Done);
        QVERIFY(world->ui.shown.isEmpty());
        QCOMPARE(world->scalar(QStringLiteral("select NAME from ORGS where FILERID = ?"), {Filer})
                     .toString(),
                 QStringLiteral("Renamed Friends"));
        // CITY was not in the changes, so it must keep its value: an update writes what it is
        // given and doesn't blank the rest.
        QCOMPARE(world->scalar(QStringLiteral("select CITY from ORGS where FILERID = ?"), {Filer})
                     .toString(),
                 QStringLiteral("Capital City"));
        QCOMPARE(world
                     ->scalar(QStringLiteral("select MODIFIED_USER from ORGS where FILERID = ?"),
                              {Filer})
                     .toString(),
                 QStringLiteral("USER"));
        QVERIFY(world
                    ->scalar(QStringLiteral("select MODIFIED_DATE from ORGS where FILERID = ?"),
                             {Filer})
                    .toDateTime()
                    .date() > QDate(2001, 1, 1));
        // The dataset shows the new name without a Refresh in this test, so the save itself has to
        // bring it up to date.
        QCOMPARE(dm->cdsOrg()->AsString("NAME"), QStringLiteral("Renamed Friends"));
    }

    // ---- sounds and refresh ------------------------------------------------------------

    void sounds_data()
    {
        QTest::addColumn<bool>("on");
        QTest::addColumn<int>("saveBeeps");
        QTest::addColumn<int>("confirmBeeps");
        // Saving beeps twice and confirming once; with sounds off both stay silent.
        QTest::newRow("on") << true << 2 << 1;
        QTest::newRow("off") << false << 0 << 0;
    }
    void sounds()
    {
        QFETCH(bool, on);
        QFETCH(int, saveBeeps);
        QFETCH(int, confirmBeeps);
        TCountingInteraction counting;
        // From here on beeps go to the counter, which is a local object, so the world's
        // interaction has to be put back before the function ends.
        SetUserInteraction(&counting);
        dm->OptData().Sounds = on;
        dm->PlaySaveSound();
        QCOMPARE(counting.beeps, saveBeeps);
        dm->PlayConfirmSound();
        // The counter isn't reset between the two sounds, so this is a running total: 2 + 1 = 3
        // with sounds on.
        QCOMPARE(counting.beeps, saveBeeps + confirmBeeps);
        SetUserInteraction(&world->ui);
    }

    void refreshOpenWindows()
    {
        // The spy must be connected before the call, since it records only signals sent after it
        // was made.
        QSignalSpy spy(dm, &Tdm::openWindowsRefreshRequested);
        dm->RefreshOpenWindows();
        // Exactly one signal per call; a second would make each listening window refresh twice.
        QCOMPARE(spy.count(), 1);
    }
};

QTEST_GUILESS_MAIN(TestNames)
#include "tst_names.moc"
