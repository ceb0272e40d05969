// The tab-delimited names import on a real database: the exact log of a small
// file with its edge cases, every answer to the question, Cancel, the rollback of
// an import in error, bad files, and the window's file check and backup offer.
#include "DataModule.h"
#include "ImportDelimitedFormUnit.h"
#include "NamesImporter.h"
#include "TestDatabase.h"
#include "Win1252.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <memory>

namespace {
// The committee opened in initTestCase and the owner of the rows addExisting stores. The two must
// agree, or an existing name would lie outside the open committee.
const QString Filer = QStringLiteral("123-4567");

// Ends each line with CR LF, the last one too. The text goes through Latin-1, so tests that need
// other characters build their bytes themselves.
QByteArray crlf(const QStringList &lines)
{
    QByteArray out;
    for (const QString &l : lines)
        out += l.toLatin1() + "\r\n";
    return out;
}

// Reads the saved log back in the shape of LogLines(), so that the two can be compared as lists. A
// file that can't be opened gives an empty list.
QStringList logFileLines(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QStringList lines = QString::fromLatin1(f.readAll()).split(QStringLiteral("\r\n"));
    // The log ends with CR LF, so the split leaves an empty piece at the end: "a\r\nb\r\n" gives
    // a, b and "". One piece is dropped, and the blank line before the summary stays.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// Turns a scripted message-box result into the importer's own answer type. A result outside the
// four named ones becomes Cancel, which stops the import instead of changing a name.
QuestionAnswer toAnswer(TMsgResult r)
{
    switch (r) {
    case TMsgResult::Yes:
        return QuestionAnswer::Yes;
    case TMsgResult::No:
        return QuestionAnswer::No;
    case TMsgResult::YesToAll:
        return QuestionAnswer::YesToAll;
    case TMsgResult::NoToAll:
        return QuestionAnswer::NoToAll;
    default:
        return QuestionAnswer::Cancel;
    }
}
} // namespace

// One database serves all the tests, and init() empties the names and the recorded dialogue
// between them. The importer talks to the test through view(): it takes its replies from answers
// and leaves its texts in questions and message.
class TestNamesImport : public QObject
{
    Q_OBJECT

    std::unique_ptr<TTestWorld> world;
    // Points into world, which owns the data module, so it is valid as long as world is.
    Tdm *dm = nullptr;
    // The texts of the questions asked, in order. Their count shows whether an answer "to All"
    // really ended the asking.
    QStringList questions;
    // Replies still to be given, taken from the front, one for each question.
    QList<TMsgResult> answers;
    // The last status text the importer set; earlier ones are overwritten.
    QString message;

    // Writes the bytes unchanged, so a test controls line ends and encoding exactly. A second call
    // with the same name replaces the file. The folder and the name are joined as they are, so
    // dataFolder() has to end with a separator.
    QString writeFile(const QByteArray &bytes, const QString &name = QStringLiteral("in.txt"))
    {
        const QString path = world->dataFolder() + name;
        QFile f(path);
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(bytes);
        return path;
    }

    // Builds the callbacks an importer needs. Without an argument cancelRequested stays an empty
    // function, and addLog is left unset for a test that wants to watch the log. The lambdas write
    // to this object's fields.
    TNamesImporter::TView view(std::function<bool()> cancel = {})
    {
        TNamesImporter::TView v;
        v.setMessage = [this](const QString &text) { message = text; };
        v.cancelRequested = std::move(cancel);
        v.ask = [this](const QString &q) {
            questions << q;
            // takeFirst() needs a list that isn't empty, so a question the test didn't script is
            // answered with Cancel. An unexpected question then shows as a stopped import, not as
            // a crash.
            return toAnswer(answers.isEmpty() ? TMsgResult::Cancel : answers.takeFirst());
        };
        return v;
    }

    // Lists the stored names as "type|name|address|city|zip" in NAMEID order. Replaced names keep
    // their place and added ones follow them, so the order shows which of the two happened.
    QStringList names() const
    {
        QStringList out;
        QSqlQuery q(dm->tlvdb());
        q.exec(QStringLiteral("select NAMETYPEID, NAME, ADDRESS1, CITY, ZIP from NAMELIST "
                              "order by NAMEID"));
        // The type is filled in first and the four texts in one call after it. With one arg()
        // after another, a name that held "%3" would be taken for a place marker.
        while (q.next())
            out << QStringLiteral("%1|%2|%3|%4|%5")
                       .arg(q.value(0).toInt())
                       .arg(q.value(1).toString(), q.value(2).toString(), q.value(3).toString(),
                            q.value(4).toString());
        return out;
    }

    // Stores a name as if it had been entered before the import. City, state and zip come from the
    // test world's defaults, seen later as SPRINGDALE, KV 12345.
    void addExisting(int id, int type, const QString &name, const QString &address)
    {
        world->addName(
            {.filerId = Filer, .nameId = id, .type = type, .name = name, .address1 = address});
    }

private slots:
    // The order matters: the world has to exist before its data module starts, and the committee
    // is opened through that. Message boxes then go to the scripted world->ui instead of waiting
    // for a user.
    void initTestCase()
    {
        world = std::make_unique<TTestWorld>();
        dm = &world->startDataModule();
        world->openCommittee(Filer, 3);
        SetUserInteraction(&world->ui);
    }

    // With the table empty, the ids a test gives its existing names are free, and counts and
    // NAMEID order depend on that test alone. Leftover answers would otherwise reply to the next
    // test's questions.
    void init()
    {
        world->exec(QStringLiteral("delete from NAMELIST"));
        world->ui.clear();
        world->ui.answers.clear();
        questions.clear();
        answers.clear();
        message.clear();
    }

    // The edge cases of an import in one small file: the whole log, the names stored.
    void smallFileLog()
    {
        // The file names both of these people, but imported names are made upper case before they
        // are looked up. "DOE, JANE" is therefore found and asked about, while the stored "Smith,
        // John" doesn't match "SMITH, JOHN" and stays beside the new row.
        addExisting(1, 1, "DOE, JANE", "9 OLD RD");
        addExisting(2, 1, "Smith, John", "5 MIXED ST");
        // Records 1 and 6 have no Name, so it is put together from the parts: SMITH, JOHN, Q and
        // JR give "SMITH, JOHN Q, JR", and SMITH alone gives "SMITH". Record 2 lacks a zip and
        // record 3 has an unknown type. Records that end before the last column are accepted, and
        // column titles and type letters may be in either case.
        const QString file = writeFile(crlf({
            "Name\ttype\tAddress1\tAddress2\tCity\tState\tZip\tLastName\tFirstName\tMiddleName\t"
            "Suffix\tJunk\tPACID",
            "\tI\t1 Oak St\t\t\"PHOENIX\"\tKV\t85001\tSMITH\tJOHN\tQ\tJR\tx",
            "\tI\t2 Elm St\t\tMESA\tKV\t\tBROWN",
            "BOB\tX\t3 Elm St\t\tMESA\tKV\t85002",
            "Smith, John\ti\t4 Elm St\t\"\"\tMESA\tKV\t85003",
            "doe, jane\tI\t5 New Rd\t\tTEMPE\tKV\t85004\t\t\t\t\t\tPAC9",
            "\tB\t6 Elm St\t\tMESA\tKV\t85005\tSMITH",
        }));
        // One answer is enough, because DOE, JANE is the one name in the file that is already
        // stored in the same spelling.
        answers = {TMsgResult::Yes};
        TNamesImporter importer(dm->Lookups(), view());
        QVERIFY(importer.ImportFile(file).IsDone());
        // The log starts with the file's unknown columns, then the work table columns the file
        // lacks, then one line for each record in file order. The summary adds up: 3 added, 1
        // updated and 2 errors make the 6 records processed. A skipped record counts as an error
        // but doesn't stop the import.
        const QStringList expected = {
            "WARNING: Import fields that will be ignored on import:",
            "   Junk",
            "WARNING: ignoring work table column PHONE not found in import data.",
            "WARNING: ignoring work table column OCCUPATION not found in import data.",
            "WARNING: ignoring work table column EMPLOYER not found in import data.",
            "WARNING: ignoring work table column FAXPHONE not found in import data.",
            "WARNING: ignoring work table column EMAIL not found in import data.",
            "WARNING: ignoring work table column USER1 not found in import data.",
            "WARNING: ignoring work table column USER2 not found in import data.",
            "WARNING: ignoring work table column USER3 not found in import data.",
            "WARNING: ignoring work table column USER4 not found in import data.",
            "WARNING: ignoring work table column AFFILIATION not found in import data.",
            "Added name SMITH, JOHN Q, JR",
            "Record 2 has missing data.  Skipping.",
            "Record 3 is of invalid type (\"X\").  Skipping.",
            "Added name SMITH, JOHN",
            "Updated name DOE, JANE",
            "Added name SMITH",
            "",
            "Records processed: 6",
            "Names Added:3",
            "Names Updated:1",
            "Transactions Added:0",
            "Errors:2",
        };
        QCOMPARE(importer.LogLines(), expected);
        // The saved file has to hold the same lines as the log in memory, blank line included.
        QCOMPARE(logFileLines(importer.LogFileName()), expected);
        QCOMPARE(importer.LogFileName(), world->dataFolder() + "log/Import.log");
        // it names contributors: the owner's only
        QCOMPARE(QFile::permissions(importer.LogFileName()) &
                     (QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther |
                      QFileDevice::WriteOther),
                 QFileDevice::Permissions());
        QCOMPARE(message, QStringLiteral("Import Complete."));
        // Lines inside the question are parted by a bare CR, and an empty second address leaves a
        // blank line. The stored name comes first, then the imported one, already in upper case.
        QCOMPARE(questions, QStringList{"DOE, JANE\r9 OLD RD\r\rSPRINGDALE, KV  12345\r already "
                                        "exists in names table.\r\rReplace with imported "
                                        "name?\rDOE, JANE\r5 NEW RD\r\rTEMPE, KV  85004"});
        // The update kept NAMEID 1, so DOE, JANE stays first with her new address. The added names
        // follow as 3, 4 and 5, which the queries below rely on.
        QCOMPARE(names(),
                 (QStringList{"1|DOE, JANE|5 NEW RD|TEMPE|85004",
                              "1|Smith, John|5 MIXED ST|SPRINGDALE|12345",
                              "1|SMITH, JOHN Q, JR|1 OAK ST|PHOENIX|85001",
                              "1|SMITH, JOHN|4 ELM ST|MESA|85003", "3|SMITH|6 ELM ST|MESA|85005"}));
        // The quotes around "PHOENIX" were removed, but a field that is nothing but a pair of
        // quotes is stored as those two characters.
        QCOMPARE(world->scalar("select ADDRESS2 from NAMELIST where NAMEID = 4").toString(),
                 QStringLiteral("\"\""));
        QCOMPARE(world->scalar("select PACID from NAMELIST where NAMEID = 1").toString(),
                 QStringLiteral("PAC9"));
        // Joining the columns checks both at once: in SQL a NULL in either one would make the
        // whole result NULL.
        QCOMPARE(world->scalar("select DELETED || MODIFIED_USER from NAMELIST where NAMEID = 5")
                     .toString(),
                 QStringLiteral("FUSER"));
        QCOMPARE(world->ui.lastText(),
                 QStringLiteral("Log saved to file: ") + importer.LogFileName());
    }

    // Each answer to the question for three existing names.
    void questionAnswers_data()
    {
        // given holds the scripted answers, asked the number of questions expected, addresses the
        // stored ones in NAMEID order, and summary whether the log reports all four records as
        // processed.
        QTest::addColumn<QList<TMsgResult>>("given");
        QTest::addColumn<int>("asked");
        QTest::addColumn<QStringList>("addresses");
        QTest::addColumn<bool>("summary");
        using R = TMsgResult;
        // A and C are replaced and B keeps its old address. D isn't stored yet, so it is added
        // without a question, and three questions are asked for four records.
        QTest::newRow("Yes, No, Yes") << QList<R>{R::Yes, R::No, R::Yes} << 3
                                      << QStringList{"NEW A", "OLD", "NEW C", "NEW D"} << true;
        // The first answer also covers B and C, so the question comes once.
        QTest::newRow("Yes to All") << QList<R>{R::YesToAll} << 1
                                    << QStringList{"NEW A", "NEW B", "NEW C", "NEW D"} << true;
        // A is refused by itself and B with "to All", so C is left alone without a third question.
        // The answer concerns existing names and doesn't keep D from being added.
        QTest::newRow("No, No to All") << QList<R>{R::No, R::NoToAll} << 2
                                       << QStringList{"OLD", "OLD", "OLD", "NEW D"} << true;
        // Cancel stops at B and keeps the replacement of A. C is left as it was and D is never
        // added, so three addresses remain and no line reports four records.
        QTest::newRow("Yes, Cancel")
            << QList<R>{R::Yes, R::Cancel} << 2 << QStringList{"NEW A", "OLD", "OLD"} << false;
    }
    void questionAnswers()
    {
        QFETCH(QList<TMsgResult>, given);
        QFETCH(int, asked);
        QFETCH(QStringList, addresses);
        QFETCH(bool, summary);
        addExisting(1, 1, "A", "OLD");
        addExisting(2, 1, "B", "OLD");
        addExisting(3, 1, "C", "OLD");
        const QString file = writeFile(
            crlf({"TYPE\tNAME\tADDRESS1\tCITY\tSTATE\tZIP", "I\tA\tNEW A\tX\tKV\t1",
                  "I\tB\tNEW B\tX\tKV\t1", "I\tC\tNEW C\tX\tKV\t1", "I\tD\tNEW D\tX\tKV\t1"}));
        answers = given;
        TNamesImporter importer(dm->Lookups(), view());
        // A cancelled import also counts as done, not failed, so this check holds for the Cancel
        // row too.
        QVERIFY(importer.ImportFile(file).IsDone());
        QCOMPARE(questions.size(), asked);
        QStringList got;
        QSqlQuery q(dm->tlvdb());
        q.exec(QStringLiteral("select ADDRESS1 from NAMELIST order by NAMEID"));
        while (q.next())
            got << q.value(0).toString();
        QCOMPARE(got, addresses);
        QCOMPARE(importer.LogLines().contains(QStringLiteral("Records processed: 4")), summary);
        // The log is saved after a cancelled import as well.
        QVERIFY(QFile::exists(importer.LogFileName()));
    }

    // The Cancel button stops before the next record; what was done is kept.
    void cancelButton()
    {
        const QString file =
            writeFile(crlf({"TYPE\tNAME\tADDRESS1\tCITY\tSTATE\tZIP", "I\tA\t1 ST\tX\tKV\t1",
                            "I\tB\t2 ST\tX\tKV\t1", "I\tC\t3 ST\tX\tKV\t1"}));
        // Shared by the two lambdas below: the log callback sets it and the cancel callback reads
        // it.
        bool cancel = false;
        TNamesImporter::TView v = view([&cancel] { return cancel; });
        // The log line is the signal that record 2 has been stored. Setting the flag here makes
        // the request arrive between B and C, at the same point on each run.
        v.addLog = [&cancel](const QString &line) {
            if (line == QLatin1String("Added name B"))
                cancel = true;
        };
        TNamesImporter importer(dm->Lookups(), v);
        QVERIFY(importer.ImportFile(file).IsDone());
        QCOMPARE(message, QStringLiteral("Import Cancelled."));
        // The summary is the last six lines: a blank, the records processed and four counts.
        // Starting six from the end and taking two gives the blank and the number processed, which
        // is 2 because C was never begun.
        QCOMPARE(importer.LogLines().mid(importer.LogLines().size() - 6, 2),
                 (QStringList{"", "Records processed: 2"}));
        QCOMPARE(world->scalar("select count(*) from NAMELIST").toInt(), 2);
    }

    // A database error on the third name rolls the first two back.
    void rollback()
    {
        // Makes the database itself refuse the third record. The importer's own checks accept that
        // record, so the failure comes after two names have been written.
        world->exec(QStringLiteral(
            "alter table NAMELIST add constraint CK_IMPORT_TEST check (CITY <> 'BOOM')"));
        const QString file =
            writeFile(crlf({"TYPE\tNAME\tADDRESS1\tCITY\tSTATE\tZIP", "I\tA\t1 ST\tX\tKV\t1",
                            "I\tB\t2 ST\tX\tKV\t1", "I\tC\t3 ST\tBOOM\tKV\t1"}));
        TNamesImporter importer(dm->Lookups(), view());
        const TResult r = importer.ImportFile(file);
        // Dropped before the first check, because a failed QVERIFY or QCOMPARE leaves the function
        // at once and the constraint would stay in the database the later tests share.
        world->exec(QStringLiteral("alter table NAMELIST drop constraint CK_IMPORT_TEST"));
        QVERIFY(r.IsFailed());
        QCOMPARE(message, QStringLiteral("Import in Error."));
        QCOMPARE(world->scalar("select count(*) from NAMELIST").toInt(), 0);
        QCOMPARE(importer.LogLines().last(),
                 QStringLiteral("Import in Error.  No names were saved."));
        // The closing error line also reaches the saved file, so the log is written after a failed
        // import.
        QCOMPARE(logFileLines(importer.LogFileName()).last(),
                 QStringLiteral("Import in Error.  No names were saved."));
        QCOMPARE(world->ui.shown.size(), 2); // the error, then where the log went
        // The constraint's name in the text shows that the import failed for the intended reason.
        QVERIFY(world->ui.shown.at(0).text.contains(QStringLiteral("CK_IMPORT_TEST")));
        QCOMPARE(world->ui.shown.at(0).kind, TMsgKind::Error);
    }

    // Bad files stop before any name is saved, with their message.
    void badFiles_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("error");
        // Six columns, so a record with a seventh value has one field too many.
        const QByteArray header = "TYPE\tNAME\tADDRESS1\tCITY\tSTATE\tZIP\r\n";
        // Record 1 is good, yet it must not be stored either: one bad record refuses the whole
        // file.
        QTest::newRow("extra field")
            << header + "I\tA\t1 ST\tX\tKV\t1\r\nI\tB\t2 ST\tX\tKV\t1\tMORE\r\n"
            << "Record 2 has more fields than the header line.";
        // The byte-order mark makes the file count as UTF-8, so the character is read correctly.
        // It has no counterpart in Windows-1252, and the message names the field and shows the
        // value that couldn't be converted.
        QTest::newRow("outside Windows-1252")
            << QByteArray("\xEF\xBB\xBF") + header +
                   QString::fromUtf8("I\tA\t1 ST\tX\tKV\t1\r\nI\tB\xe4\xb8\xad\t2 ST\tX\tKV\t1\r\n")
                       .toUtf8()
            << QString::fromUtf8("Error converting field NAME with value \"B\xe4\xb8\xad\"");
    }
    void badFiles()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, error);
        TNamesImporter importer(dm->Lookups(), view());
        QVERIFY(importer.ImportFile(writeFile(bytes)).IsFailed());
        // The first message is the error itself; at(0) is used because another message may follow
        // it.
        QCOMPARE(world->ui.shown.at(0).text, error);
        QCOMPARE(importer.LogLines().last(),
                 QStringLiteral("Import in Error.  No names were saved."));
        QCOMPARE(world->scalar("select count(*) from NAMELIST").toInt(), 0);
    }

    // A file that cannot be read: "File error: ", no log saved.
    void unreadableFile()
    {
        // The tests share the data folder, so a log left by an earlier one would make the last
        // check fail.
        QFile::remove(world->dataFolder() + "log/Import.log");
        TNamesImporter importer(dm->Lookups(), view());
        QVERIFY(importer.ImportFile(world->dataFolder() + "missing.txt").IsFailed());
        // The error is the one message shown. No "Log saved" text follows, as it does after an
        // import that could read its file.
        QCOMPARE(world->ui.shown.size(), 1);
        QVERIFY(world->ui.lastText().startsWith(QStringLiteral("File error: ")));
        QVERIFY(!QFile::exists(importer.LogFileName()));
    }

    // UTF-8 after a byte-order mark, CR or LF line ends, lower case made upper.
    void utf8AndLineEnds()
    {
        // One file mixes the cases: CR ends the header, LF ends the first record, and the last
        // record has no line end at all but must still be read.
        const QByteArray bytes =
            "\xEF\xBB\xBFTYPE\tNAME\tADDRESS1\tCITY\tSTATE\tZIP\rI\tjos\xC3\xa9"
            "\t1 st\tx\tkv\t1\nI\tB\t2 ST\tX\tKV\t2";
        TNamesImporter importer(dm->Lookups(), view());
        QVERIFY(importer.ImportFile(writeFile(bytes)).IsDone());
        // The accented letter is made upper case too, so upper-casing isn't limited to A to Z.
        QCOMPARE(names(),
                 (QStringList{QString::fromUtf8("1|JOS\xC3\x89|1 ST|X|1"), "1|B|2 ST|X|2"}));
    }

    // A contributor's class when the file gives none: a new individual "IND", a
    // new committee "PAC"; a replaced name keeps its own class (the default when
    // it had none); a class in the file is stored as given; other types get none.
    void contributorClassWhenTheFileGivesNone()
    {
        // Unlike addExisting it sets USER4, the column that holds the class. An invalid QVariant
        // stands for a name with no class.
        const auto existing = [this](int id, int type, const char *name, const QVariant &user4) {
            world->addName({.filerId = Filer,
                            .nameId = id,
                            .type = type,
                            .name = QString::fromLatin1(name),
                            .user4 = user4});
        };
        existing(1, 1, "FAM, FRED", QStringLiteral("FAM"));
        existing(2, 1, "NULL, NED", QVariant());
        existing(3, 2, "OLD PAC", QStringLiteral("SPAC"));
        // Most records end after ZIP and so give no class, though the header has the column. Two
        // give one: "fam", which is stored in upper case like the other text, and SPAC.
        const QString file =
            writeFile(crlf({"TYPE\tNAME\tADDRESS1\tCITY\tSTATE\tZIP\tUSER4",
                            "I\tNEW, NAN\t1 ST\tX\tKV\t1", "I\tGIVEN, GIL\t1 ST\tX\tKV\t1\tfam",
                            "P\tNEW PAC\t1 ST\tX\tKV\t1", "P\tSUPER PAC\t1 ST\tX\tKV\t1\tSPAC",
                            "B\tBANK\t1 ST\tX\tKV\t1", "I\tFAM, FRED\t2 ST\tX\tKV\t1",
                            "I\tNULL, NED\t2 ST\tX\tKV\t1", "P\tOLD PAC\t2 ST\tX\tKV\t1"}));
        // Asked at FAM, FRED, the first stored name in the file, and then valid for the two after
        // it.
        answers = {TMsgResult::YesToAll};
        TNamesImporter importer(dm->Lookups(), view());
        QVERIFY(importer.ImportFile(file).IsDone());
        QStringList got;
        QSqlQuery q(dm->tlvdb());
        // coalesce makes a NULL visible. Read as a plain string it would look like an empty class,
        // and the BANK row has to be NULL.
        q.exec(QStringLiteral("select NAME, ADDRESS1, coalesce(USER4, '<null>') from NAMELIST "
                              "order by NAMEID"));
        while (q.next())
            got << q.value(0).toString() + QLatin1Char('|') + q.value(1).toString() +
                       QLatin1Char('|') + q.value(2).toString();
        // The three replaced names come first because they kept ids 1 to 3. Their address 2 ST
        // shows that they were replaced, while FAM and SPAC survived and the missing class became
        // IND.
        QCOMPARE(got, (QStringList{"FAM, FRED|2 ST|FAM", "NULL, NED|2 ST|IND", "OLD PAC|2 ST|SPAC",
                                   "NEW, NAN|1 ST|IND", "GIVEN, GIL|1 ST|FAM", "NEW PAC|1 ST|PAC",
                                   "SUPER PAC|1 ST|SPAC", "BANK|1 ST|<null>"}));
    }

    // The file's encoding: UTF-8 with or without its byte-order mark, UTF-16 with
    // its mark (either byte order), anything else Windows-1252.
    void fileEncodings_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        // The literal is broken before "ez" because a hex escape takes in the hex digits that
        // follow it, and the e would become part of \xB1. The euro sign is there because
        // Windows-1252 has it and Latin-1 doesn't.
        const QString text = QString::fromUtf8("TYPE\tNAME\tADDRESS1\tCITY\tSTATE\tZIP\r\n"
                                               "I\tjos\xC3\xa9\t1 st\tx\tkv\t1\r\n"
                                               "I\t\xC3\x91\xC3\xba\xC3\xb1"
                                               "ez \xE2\x82\xAC"
                                               "\t2 st\tx\tkv\t1\r\n");
        // Encodes text by hand, so that the byte order doesn't depend on the machine running the
        // test.
        const auto utf16 = [&text](QSysInfo::Endian order) {
            QByteArray out;
            const auto put = [&out, order](char16_t u) {
                // Splits a 16-bit unit into its bytes. The euro sign, 20AC, is written as 20 AC in
                // big-endian order and as AC 20 in little-endian order.
                const char hi = char(u >> 8), lo = char(u & 0xFF);
                if (order == QSysInfo::BigEndian)
                    out.append(hi).append(lo);
                else
                    out.append(lo).append(hi);
            };
            // The mark goes through put() as well, so it has the byte order of the text: FE FF for
            // big-endian, FF FE for little-endian.
            put(0xFEFF);
            for (QChar c : text)
                put(c.unicode());
            return out;
        };
        QTest::newRow("UTF-8 without a mark") << text.toUtf8();
        QTest::newRow("UTF-8 with its mark") << QByteArray("\xEF\xBB\xBF") + text.toUtf8();
        QTest::newRow("UTF-16 LE with its mark") << utf16(QSysInfo::LittleEndian);
        QTest::newRow("UTF-16 BE with its mark") << utf16(QSysInfo::BigEndian);
        // Here the accented e is the single byte E9 with a tab after it. That isn't valid UTF-8,
        // which tells this file from the unmarked UTF-8 one.
        QTest::newRow("Windows-1252") << Win1252::fromUnicode(text);
    }
    void fileEncodings()
    {
        QFETCH(QByteArray, bytes);
        TNamesImporter importer(dm->Lookups(), view());
        QVERIFY(importer.ImportFile(writeFile(bytes)).IsDone());
        // One expected result for all five rows: the encoding must make no difference to what is
        // stored.
        QCOMPARE(names(), (QStringList{QString::fromUtf8("1|JOS\xC3\x89|1 ST|X|1"),
                                       QString::fromUtf8("1|\xC3\x91\xC3\x9A\xC3\x91"
                                                         "EZ \xE2\x82\xAC|2 ST|X|1")}));
    }

    // The window's Cancel button, pressed while the import asks about a name:
    // Cancel is the one button enabled then, the import stops before the next
    // record and what was done stays.
    void windowCancelButton()
    {
        // B is stored before the import, so the question comes at record 2, with A already added
        // and C still to come.
        addExisting(1, 1, "B", "OLD");
        // No backup function is needed, because the test calls ImportFile() directly and so passes
        // by the backup offer of btnActionClick().
        TImportDelimitedForm form(dm->Lookups(), {});
        form.show();
        const QString file =
            writeFile(crlf({"TYPE\tNAME\tADDRESS1\tCITY\tSTATE\tZIP", "I\tA\t1 ST\tX\tKV\t1",
                            "I\tB\t2 ST\tX\tKV\t1", "I\tC\t3 ST\tX\tKV\t1"}));
        bool enabledAsExpected = false;
        // Runs while a message is on show, so the clicks below arrive in the middle of the import.
        // The filter lets other messages pass, such as the one that tells where the log went.
        world->ui.onMessage = [&form, &enabledAsExpected](const TScriptedInteraction::Shown &m) {
            if (!m.text.contains(QStringLiteral("already exists")))
                return;
            enabledAsExpected = form.btnCancel->isEnabled() && !form.btnAction->isEnabled() &&
                                !form.btnClose->isEnabled();
            form.btnCancel->click();
            form.btnClose->click(); // disabled, and closing is refused while running
            form.close();
        };
        // No leaves B as it is, yet B still counts as processed. The stop comes from the button
        // and not from this answer.
        world->ui.answers = {TMsgResult::No};
        QVERIFY(form.ImportFile(file).IsDone());
        // The lambda refers to local variables of this test, while world->ui lives on for the next
        // ones.
        world->ui.onMessage = nullptr;
        QVERIFY(enabledAsExpected);
        QCOMPARE(form.Message->text(), QStringLiteral("Import Cancelled."));
        QCOMPARE(world->scalar("select count(*) from NAMELIST").toInt(), 2); // B and A
        QVERIFY(form.LogBox->findItems(QStringLiteral("Records processed: 2"), Qt::MatchExactly)
                    .size() == 1);
        QVERIFY(form.btnClose->isEnabled());
        QVERIFY(form.isVisible()); // the close asked for while running was refused
    }

    // The window: a missing file is refused; the backup offer's No to "Continue
    // without a backup?" stops before the import, declining the backup goes on.
    void windowChecks()
    {
        // Counts the calls of the backup function. That function always fails, which leads to the
        // second question.
        int backups = 0;
        TImportDelimitedForm form(dm->Lookups(), [&backups] {
            ++backups;
            return TResult::failed(QStringLiteral("no backup"));
        });
        QCOMPARE(form.windowTitle(), QStringLiteral("Import Tab Delimited Names File"));
        form.FilenameEdit->setText(world->dataFolder() + "missing.txt");
        form.btnActionClick();
        // The complete list of texts is compared, so the file check comes before the backup offer.
        QCOMPARE(world->ui.texts(), QStringList{"File doesn't exist."});

        form.FilenameEdit->setText(
            writeFile(crlf({"TYPE\tNAME\tADDRESS1\tCITY\tSTATE\tZIP", "I\tA\t1 ST\tX\tKV\t1"})));
        // Forgets the first message, so that texts() below holds the two questions alone.
        world->ui.clear();
        // Yes starts the backup, which fails, and No then refuses to go on without one. Nothing is
        // imported.
        world->ui.answers = {TMsgResult::Yes, TMsgResult::No};
        form.btnActionClick();
        QCOMPARE(backups, 1);
        QCOMPARE(world->ui.texts(),
                 (QStringList{"Before importing data we recomend that you backup your data.  "
                              "Would you like to backup your data now?",
                              "Continue without a backup?"}));
        QCOMPARE(world->scalar("select count(*) from NAMELIST").toInt(), 0);

        // Declining the backup leads straight to the import. The backup count stays at 1 and the
        // name is stored.
        world->ui.answers = {TMsgResult::No};
        form.btnActionClick();
        QCOMPARE(backups, 1);
        QCOMPARE(world->scalar("select count(*) from NAMELIST").toInt(), 1);
        QCOMPARE(form.Message->text(), QStringLiteral("Import Complete."));
        // The six-column header lacks the ten columns smallFileLog() warns about and also
        // ADDRESS2, PACID and the four name parts, which makes 16. With one added name and six
        // summary lines that is 23.
        QCOMPARE(form.LogBox->count(), 23); // 16 warnings, 1 added, the summary
        QVERIFY(form.btnAction->isEnabled());
        QVERIFY(!form.btnCancel->isEnabled());
    }
};

QTEST_MAIN(TestNamesImport)
#include "tst_namesimport.moc"
