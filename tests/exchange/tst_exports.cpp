// The export files: their header lines byte for byte, their rows as a table of
// cases, the filtered export's criteria and its refusals, on a real database.
#include "DataModule.h"
#include "DbTransaction.h"
#include "ExchangeInstall.h"
#include "ExportStatements.h"
#include "Exports.h"
#include "FakeServices.h"
#include "FilterSortFormUnit.h"
#include "NonRegularFiles.h"
#include "PartWriteTarget.h"
#include "StatusFormUnit.h"
#include "TestDatabase.h"
#include "TmpfsMount.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <memory>
#include <sys/stat.h>

// Fills a test database, runs the four exports and compares the written files byte for byte or row
// by row. addName and addTrans insert the books, a TlvExports writer produces the file, readFile
// or fileLines brings it back, and world->ui holds the messages and the scripted answers.
// initTestCase must have opened the committee and set the cycle first. cleanup empties both tables
// after each data row, so a case sees just what it inserted. The criteria type is declared to Qt's
// meta-type system here because filtered_data uses it as a column type.
Q_DECLARE_METATYPE(TlvExportData::TFilterCriteria)

namespace {

// Used both to open the committee and as the FILERID of the inserted rows. The two must agree,
// because the exports read the rows of one filer.
const QString Filer = QStringLiteral("123-4567");

// An empty file and one that cannot be opened both give empty bytes. Whether the file is there is
// a separate question for QFile::exists.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    return f.readAll();
}

// The lines of a file without their CR LF.
QList<QByteArray> fileLines(const QString &path)
{
    // A file that ends in a line break leaves an empty last piece, which is dropped: "H\r\nR\r\n"
    // splits into "H\r", "R\r" and "", and becomes "H" and "R". An empty file gives an empty list.
    // A blank line in the middle stays, so line counts remain exact.
    QList<QByteArray> lines = readFile(path).split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    for (QByteArray &l : lines)
        if (l.endsWith('\r'))
            l.chop(1);
    return lines;
}

// An aggregate, so tests fill it by position or by field name. The order of the fields therefore
// matters: {3, 1, "CHARLIE, CY", "PHOENIX", "85001"} sets id, type, name, city and zip. A QVariant
// left invalid stands for a NULL column. The default city and zip appear literally in the expected
// lines, so changing them changes many expectations.
struct TName
{
    int id;
    int type;
    QString name;
    QString city = QStringLiteral("SPRINGDALE");
    QString zip = QStringLiteral("12345");
    QVariant affiliation = {};
    QVariant countyId = {};
    QVariant address2 = {};
    QVariant phone = {};
};

} // namespace

// The world lasts for the whole run, while the books last for one test function or data row. Tests
// build their dates from cycleBegin and cycleEnd when they probe the edges of the window, and use
// fixed dates in 2013 elsewhere.
class TestExports : public QObject
{
    Q_OBJECT

    std::unique_ptr<TTestWorld> world;
    // Points at the data module obtained from world, and is not deleted here. It may be used as
    // long as world exists.
    Tdm *dm = nullptr;
    // First and last day of the 2014 cycle as plain dates. The last day belongs to the cycle in
    // full, so tests take midnight of cycleEnd.addDays(1) as the first moment outside.
    QDate cycleBegin, cycleEnd;
    // The next TRANSID to hand out. clearBooks sets it back to 1 together with deleting the rows,
    // so ids cannot collide within a test.
    int nextTrans = 1;

    QString out(const QString &name) const { return world->dataFolder() + name; }

    // One contributor with one contribution, and an empty folder of this name for
    // the export; its path.
    QString oneContributionAndAnEmptyFolder(const QString &name)
    {
        // The filtered export of these books is two lines, the header and ALPHA, AL. Callers rely
        // on that count.
        addName({1, 1, "ALPHA, AL", "PHOENIX"});
        addTrans(1, 210, 100, 150, QDateTime(QDate(2013, 2, 1), QTime(0, 0)));
        const QString folder = out(name);
        // The data folder stays between data rows, so files of the previous row are removed first.
        // Otherwise they would show up when a test lists the folder to look for leftovers.
        QDir(folder).removeRecursively();
        QDir().mkpath(folder);
        return folder;
    }

    void addName(const TName &n)
    {
        // The bound values follow the question marks: filer, id, type, name, second address line,
        // city, zip, phone, affiliation, county. Optional values that were left out are bound as
        // nulls carrying the column's type, so one statement serves rows with and without them.
        // Address "1 OAK ST" and state "KV" are fixed and recur in the expected lines.
        world->exec(
            QStringLiteral(
                "insert into NAMELIST (FILERID, NAMEID, NAMETS, NAMETYPEID, NAME, ADDRESS1, "
                "ADDRESS2, CITY, STATE, ZIP, PHONE, AFFILIATION, COUNTYID, MODIFIED_DATE, "
                "MODIFIED_USER) values (?, ?, CURRENT_TIMESTAMP, ?, ?, '1 OAK ST', ?, ?, 'KV', ?, "
                "?, ?, ?, CURRENT_TIMESTAMP, 'USER')"),
            {Filer, n.id, n.type, n.name,
             n.address2.isValid() ? n.address2 : QVariant(QMetaType(QMetaType::QString)), n.city,
             n.zip, n.phone.isValid() ? n.phone : QVariant(QMetaType(QMetaType::QString)),
             n.affiliation.isValid() ? n.affiliation : QVariant(QMetaType(QMetaType::QString)),
             n.countyId.isValid() ? n.countyId : QVariant(QMetaType(QMetaType::Int))});
    }

    // Adds one transaction and returns its id for later updates. The order of the two accounts
    // gives the direction: debit 210 with credit 100 raises a contributor's total in these tests,
    // debit 100 with credit 210 lowers it. The name id is not checked here, which ccecRows uses to
    // store a transaction without a contributor.
    int addTrans(int nameId, int debit, int credit, double amount, const QDateTime &date,
                 const QString &event = QString(), const QDateTime &entered = QDateTime())
    {
        const int id = nextTrans++;
        world->addTransaction({.filerId = Filer,
                               .transId = id,
                               .nameId = nameId,
                               .debit = debit,
                               .credit = credit,
                               .amount = Money::fromDouble(amount),
                               .date = date});
        // Event code and entry time are set by separate updates after the insert. An empty event
        // or an invalid date leaves the stored row as addTransaction made it.
        if (!event.isEmpty())
            world->exec(QStringLiteral("update TRANSACT set EVENTCODE = ? where TRANSID = ?"),
                        {event, id});
        if (entered.isValid())
            world->exec(QStringLiteral("update TRANSACT set TRANSTS = ? where TRANSID = ?"),
                        {entered, id});
        return id;
    }

    void clearBooks()
    {
        world->exec(QStringLiteral("delete from TRANSACT"));
        world->exec(QStringLiteral("delete from NAMELIST"));
        nextTrans = 1;
    }

private slots:
    void initTestCase()
    {
        world = std::make_unique<TTestWorld>();
        dm = &world->startDataModule();
        world->openCommittee(Filer, 3);
        dm->OptData().SetCurrentCycle(2014);
        cycleBegin = dm->GetElectionCycleBegin(2014).date();
        cycleEnd = dm->GetElectionCycleEnd(2014).date();
        // If this fails, Qt Test runs none of the test functions, so a badly wrong cycle is
        // reported here and not as many puzzling row differences.
        QVERIFY(cycleBegin.year() >= 2010 && cycleEnd.year() <= 2016);
        SetUserInteraction(&world->ui);
    }

    void cleanup()
    {
        // Qt Test calls cleanup after a failed case as well, so rows and unused answers do not
        // leak into the next one. Statements at the end of a test body would be skipped by a
        // failing QVERIFY or QCOMPARE.
        clearBooks();
        world->ui.clear();
        world->ui.answers.clear();
    }

    // An empty committee: every export is its header line alone, byte for byte.
    void headers_data()
    {
        // The number selects the writer in the switch of headers(): 0 names, 1 contributors, 2 the
        // $5 export, and the default branch the filtered one.
        QTest::addColumn<int>("kind");
        QTest::addColumn<QByteArray>("header");
        QTest::newRow("names") << 0
                               << QByteArray("Type\tName\tAddress1\tAddress2\tCity\tState\tZip\t"
                                             "Phone\tOccupation\tEmployer\tPACID\tFaxPhone\tEmail\t"
                                             "User1\tUser2\tUser3\tUser4\tAffiliation\r\n");
        QTest::newRow("contributors")
            << 1
            << QByteArray("Type\tName\tAddress1\tAddress2\tCity\tState\tZip\tPhone\tOccupation\t"
                          "Employer\tFaxPhone\tEmail\tUser1\tUser2\tUser3\tUser4\tAFFILIATION\t"
                          "lastname\tfirstname\tsuffix\tmiddlename\tPACID\tCONTRIBUTION\t"
                          "LASTDATE\r\n");
        // The letter case of the column names is part of the comparison, including SolCIty and
        // SolZIp. The same column is also spelled differently from export to export, for example
        // Address1 here and ADDRESS1 in the filtered file.
        QTest::newRow("$5") << 2
                            << QByteArray(
                                   "Name\tAddress1\tAddress2\tCity\tState\tZip\tTransDate\t"
                                   "ReceiptNo\tCountyName\tDepositBatch\tSolicitor\t"
                                   "SolAddress1\tSolAddress2\tSolCIty\tSolState\tSolZIp\r\n");
        QTest::newRow("filtered")
            << 3
            << QByteArray("Type\tNAME\tADDRESS1\tADDRESS2\tCITY\tSTATE\tZIP\tPHONE\tOCCUPATION\t"
                          "EMPLOYER\tPACID\tFAXPHONE\tEMAIL\tUser1\tUser2\tUser3\tUser4\t"
                          "Affiliation\tlastname\tfirstname\tsuffix\tmiddlename\tCONTRIBUTION\r\n");
    }
    void headers()
    {
        QFETCH(int, kind);
        QFETCH(QByteArray, header);
        const QString file = out(QStringLiteral("header.txt"));
        TResult r = TResult::Failed;
        switch (kind) {
        case 0:
            r = TlvExports::WriteNamesExport(dm->Calendar(), file);
            break;
        case 1:
            r = TlvExports::WriteContributorsExport(dm->Calendar(), file);
            break;
        case 2:
            r = TlvExports::Write5ContributionsExport(dm->Calendar(), file);
            break;
        default:
            r = TlvExports::WriteFilteredExport(dm->Calendar(), file, {});
        }
        QVERIFY(r.IsDone());
        QCOMPARE(readFile(file), header);
        // The whole message list is compared, so a second message, or a warning about the empty
        // result, would fail the test.
        QCOMPARE(world->ui.texts(), QStringList{QStringLiteral("Data exported successfully.")});
    }

    // Names: type codes ("U" outside 1..8), proper case, empty values keep their
    // TABs, Windows-1252 bytes, blanks for TAB and line breaks, order by NAME.
    void namesRows()
    {
        // The ids are deliberately not in name order. Sorted by NAME the file holds ACME, ELAN,
        // MCDONALD and ODD TYPE, which are ids 3, 4, 1 and 2, so a file in insertion order would
        // fail.
        addName({.id = 1,
                 .type = 1,
                 .name = QStringLiteral("MCDONALD, RONALD"),
                 .affiliation = QStringLiteral("DEM PARTY")});
        addName({2, 9, QStringLiteral("ODD TYPE")});
        addName({.id = 3,
                 .type = 3,
                 .name = QStringLiteral("ACME\tCO"),
                 .address2 = QStringLiteral("LINE\r\nTWO")});
        addName({.id = 4,
                 .type = 1,
                 .name = QStringLiteral("ELAN, JOSE"),
                 .address2 = QString::fromUtf8("CAF\u00c9 \u00e9"),
                 .phone = QStringLiteral("5551234567")});
        const QString file = out(QStringLiteral("names.txt"));
        QVERIFY(TlvExports::WriteNamesExport(dm->Calendar(), file).IsDone());
        const QList<QByteArray> lines = fileLines(file);
        QCOMPARE(lines.size(), 5);
        // Each control character becomes one blank: the TAB in the name gives "Acme Co", while CR
        // and LF together give two blanks between LINE and TWO. A TAB left in place would push the
        // later columns one to the right.
        QCOMPARE(lines.at(1), QByteArray("B\tAcme Co\t1 OAK ST\tLINE  TWO\tSPRINGDALE\tKV\t12345\t"
                                         "\t\t\t\t\t\t\t\t\t\t"));
        // Type 1 is written as I, type 3 as B and the out-of-range 9 as U. Proper case here does
        // more than capitalize the first letter, since MCDONALD becomes McDonald. The affiliation
        // goes through the same change, from DEM PARTY to Dem Party.
        QCOMPARE(lines.at(3), QByteArray("I\tMcDonald, Ronald\t1 OAK ST\t\tSPRINGDALE\tKV\t12345\t"
                                         "\t\t\t\t\t\t\t\t\t\tDem Party"));
        QCOMPARE(lines.at(4), QByteArray("U\tOdd Type\t1 OAK ST\t\tSPRINGDALE\tKV\t12345\t"
                                         "\t\t\t\t\t\t\t\t\t\t"));
        // The two accented letters come out as the single bytes C9 and E9. In UTF-8 they would
        // take two bytes each.
        QCOMPARE(lines.at(2),
                 QByteArray("I\tElan, Jose\t1 OAK ST\tCAF\xC9 \xE9\tSPRINGDALE\tKV\t12345\t"
                            "5551234567\t\t\t\t\t\t\t\t\t\t"));
        // Eighteen columns are separated by seventeen TABs, in the header and in rows with empty
        // values alike. No TAB follows the last column.
        for (const QByteArray &l : lines)
            QCOMPARE(l.count('\t'), 17);
        QVERIFY(readFile(file).endsWith("\r\n"));
    }

    // Contributors of the cycle: contributions less refunds, the latest
    // contribution's date (with its time unless midnight), the window's edges.
    void contributorsRows()
    {
        // Midnight matters here: a date at 00:00 is written without a time, as the row for Smith
        // shows, while a later time is appended after a blank.
        const QDateTime inside(cycleBegin.addDays(10), QTime(0, 0));
        addName({1, 1, QStringLiteral("SMITH, JOHN Q, JR")});
        addName({2, 1, QStringLiteral("REFUNDED, ONLY")});
        addName({3, 1, QStringLiteral("GIVER, BIG")});
        addName({4, 1, QStringLiteral("OUTSIDE, WINDOW")});
        addName({5, 2, QStringLiteral("SMALL PAC")});
        addTrans(1, 210, 100, 100, inside);
        // The total becomes 100 - 125 = -25.00, and the row is still written. The refund is a day
        // later than the gift, but the expected date is the day of the gift, because refunds do
        // not count for LASTDATE.
        addTrans(1, 100, 210, 125, inside.addDays(1)); // refund larger than the gift
        // A refund with no contribution gives a row of -30.00 with an empty LASTDATE.
        addTrans(2, 100, 220, 30, inside);
        // Both edges of the window are inside: midnight of the first day and 14:05:09 on the last
        // day. Together they make 1000 + 250.5 = 1250.50, dated with the later one. Cutting the
        // window at midnight of the last day would lose the 250.5.
        addTrans(3, 210, 100, 1000, QDateTime(cycleBegin, QTime(0, 0)));
        addTrans(3, 220, 100, 250.5, QDateTime(cycleEnd, QTime(14, 5, 9)));
        // Midnight after the last day and 23:00 on the day before the first are both outside, so
        // this contributor gets no row at all.
        addTrans(4, 210, 100, 40, QDateTime(cycleEnd.addDays(1), QTime(0, 0)));
        addTrans(4, 210, 100, 40, QDateTime(cycleBegin.addDays(-1), QTime(23, 0)));
        addTrans(5, 500, 100, 75, inside); // not a contribution this export counts
        const QString file = out(QStringLiteral("contributors.txt"));
        QVERIFY(TlvExports::WriteContributorsExport(dm->Calendar(), file).IsDone());
        const QList<QByteArray> lines = fileLines(file);
        // The header and three rows: Giver, Refunded and Smith. OUTSIDE, WINDOW has nothing in the
        // cycle, and the PAC's transaction uses account 500.
        QCOMPARE(lines.size(), 4);
        const QByteArray end = cycleEnd.toString(QStringLiteral("MM/dd/yyyy")).toLatin1();
        QCOMPARE(lines.at(1),
                 QByteArray("I\tGiver, Big\t1 OAK ST\t\tSPRINGDALE\tKV\t12345\t\t\t\t\t"
                            "\t\t\t\t\t\tGiver\tBig\t\t\t\t1250.50\t") +
                     end + " 14:05:09");
        QCOMPARE(lines.at(2),
                 QByteArray("I\tRefunded, Only\t1 OAK ST\t\tSPRINGDALE\tKV\t12345\t\t\t"
                            "\t\t\t\t\t\t\t\tRefunded\tOnly\t\t\t\t-30.00\t"));
        // The name columns follow the header's order, lastname, firstname, suffix, middlename.
        // "SMITH, JOHN Q, JR" therefore gives Smith, John, Jr, Q, with the suffix before the
        // middle name.
        QCOMPARE(lines.at(3), QByteArray("I\tSmith, John Q, Jr\t1 OAK ST\t\tSPRINGDALE\tKV\t12345\t"
                                         "\t\t\t\t\t\t\t\t\t\tSmith\tJohn\tJr\tQ\t\t-25.00\t") +
                                  inside.toString(QStringLiteral("MM/dd/yyyy")).toLatin1());
    }

    // $5 contributions of the cycle: first day in, the day after the end out,
    // county and solicitor joined, a missing contributor leaves its fields empty.
    void ccecRows()
    {
        // County 2 is expected as Brennick and county 1 as Aldera in the lines below. The two
        // voters have different counties, so a join that returned one fixed county would be
        // noticed.
        addName({.id = 1, .type = 1, .name = QStringLiteral("VOTER, VERA"), .countyId = 2});
        // The solicitor's city differs from the default, so the solicitor columns cannot be filled
        // from the contributor's address without failing the comparison.
        addName({.id = 2,
                 .type = 1,
                 .name = QStringLiteral("ASKER, ANN"),
                 .city = QStringLiteral("PHOENIX")});
        addName({.id = 3, .type = 1, .name = QStringLiteral("VOTER, ABE"), .countyId = 1});
        const int first = addTrans(1, 800, 820, 5, QDateTime(cycleBegin, QTime(0, 0)));
        world->exec(QStringLiteral("update TRANSACT set CECSOLICITORNAMEID = 2, RECEIPTNO = 'R1', "
                                   "DEPOSITBATCH = 'B7' where TRANSID = ?"),
                    {first});
        addTrans(3, 800, 820, 5, QDateTime(cycleEnd, QTime(9, 30)));
        // No name has id 99. The transaction must still be exported, so the contributor has to be
        // joined in a way that keeps rows without a match.
        addTrans(99, 800, 820, 5, QDateTime(cycleBegin.addDays(3), QTime(0, 0)));
        addTrans(1, 800, 820, 5, QDateTime(cycleEnd.addDays(1), QTime(0, 0)));   // out
        addTrans(1, 800, 820, 0, QDateTime(cycleBegin.addDays(4), QTime(0, 0))); // zero
        addTrans(1, 210, 100, 5, QDateTime(cycleBegin.addDays(4), QTime(0, 0))); // not $5
        const QString file = out(QStringLiteral("ccec.txt"));
        QVERIFY(TlvExports::Write5ContributionsExport(dm->Calendar(), file).IsDone());
        const QList<QByteArray> lines = fileLines(file);
        // The header and three rows. The contributor that does not exist has an empty name and is
        // expected first, followed by ABE and VERA. Names keep their stored upper case here,
        // unlike in the names and contributors exports.
        QCOMPARE(lines.size(), 4);
        const auto day = [](const QDate &d) { return d.toString("MM/dd/yyyy").toLatin1(); };
        QCOMPARE(lines.at(1), QByteArray("\t\t\t\t\t\t") + day(cycleBegin.addDays(3)) +
                                  QByteArray("\t\t\t\t\t\t\t\t\t"));
        QCOMPARE(lines.at(2), QByteArray("VOTER, ABE\t1 OAK ST\t\tSPRINGDALE\tKV\t12345\t") +
                                  day(cycleEnd) + QByteArray(" 09:30:00\t\tAldera\t\t\t\t\t\t\t"));
        QCOMPARE(lines.at(3),
                 QByteArray("VOTER, VERA\t1 OAK ST\t\tSPRINGDALE\tKV\t12345\t") + day(cycleBegin) +
                     QByteArray("\tR1\tBrennick\tB7\tASKER, ANN\t1 OAK ST\t\tPHOENIX\tKV\t12345"));
    }

    // The rows of every export's statement read straight through the client library
    // are the rows read through the connection's query (which an export inside an
    // open change still uses): values, their types, nulls and the field names; and
    // each file written row by row as they are fetched is the file written from the
    // query's rows, byte for byte.
    void directRowsAreTheQueryRows()
    {
        // The time has a half second in it, so a read path that drops or rounds fractions of a
        // second differs from one that keeps them.
        const QDateTime inside(cycleBegin.addDays(10), QTime(13, 7, 9, 500));
        addName({.id = 1,
                 .type = 1,
                 .name = QStringLiteral("SMITH, JOHN Q, JR"),
                 .affiliation = QStringLiteral("DEM")});
        // Accented letters and TABs in the values reveal differences in text decoding. They also
        // send both write paths through the replacement of characters.
        addName({.id = 2,
                 .type = 1,
                 .name = QStringLiteral("MÜLLER, JOSÉ"),
                 .affiliation = QStringLiteral("grüne\tpartei"),
                 .countyId = 2,
                 .address2 = QStringLiteral("APT\t4")});
        addName({.id = 3,
                 .type = 2,
                 .name = QStringLiteral("SMALL PAC"),
                 .phone = QStringLiteral("555-0100")});
        addTrans(1, 210, 100, 100.25, inside);
        // A third of a million has no exact decimal form, so the amount checks that both paths
        // treat rounding alike.
        addTrans(2, 220, 100, 1e6 / 3, inside.addDays(3));
        addTrans(2, 100, 220, 30, inside);
        addTrans(3, 500, 100, 75, inside);
        addTrans(1, 800, 820, 5, inside);
        // The upper bound is the first moment after the cycle, the same exclusive end that
        // contributorsRows and ccecRows check.
        const QDateTime from(cycleBegin, QTime(0, 0)), to(cycleEnd.addDays(1), QTime(0, 0));
        // One list of four statements, run twice. The same lambda is called outside and then
        // inside an open transaction, and the surrounding state alone decides which path reads the
        // rows.
        const auto readAll = [&] {
            return QList<TlvExportData::TRows>{
                TlvExportData::ReadNamesExport(dm->tlvdb(), Filer),
                TlvExportData::ReadContributorsExport(dm->tlvdb(), Filer, from, to),
                TlvExportData::ReadCCECExport(dm->tlvdb(), Filer, from, to),
                TlvExportData::ReadFilteredExport(dm->tlvdb(), Filer, {})};
        };
        const QList<TlvExportData::TRows> direct = readAll();
        QList<TlvExportData::TRows> query;
        {
            // The transaction is open just for this block. It changes no data, it only makes the
            // reads take the path through the connection's query.
            TDbTransaction change(dm->tlvdb());
            query = readAll();
        }
        QCOMPARE(direct.size(), query.size());
        for (int s = 0; s < direct.size(); ++s) {
            QCOMPARE(direct.at(s).fields, query.at(s).fields);
            QCOMPARE(direct.at(s).rows.size(), query.at(s).rows.size());
            // Two empty results would compare equal and prove nothing, so each statement must
            // return at least one row.
            QVERIFY(!direct.at(s).rows.isEmpty());
            for (int r = 0; r < direct.at(s).rows.size(); ++r)
                for (int c = 0; c < direct.at(s).fields.size(); ++c) {
                    const QVariant a = direct.at(s).rows.at(r).at(c);
                    const QVariant b = query.at(s).rows.at(r).at(c);
                    // Comparing with == alone is too weak: QVariant treats an int 5 and a double
                    // 5.0 as equal. The type id and the null flag are therefore compared
                    // separately, and the message names the field with both values.
                    QVERIFY2(a == b && a.typeId() == b.typeId() && a.isNull() == b.isNull(),
                             qPrintable(direct.at(s).fields.at(c) + QStringLiteral(": ") +
                                        a.toString() + QStringLiteral(" / ") + b.toString()));
                }
        }

        using TWrite = TResult (*)(const TCalendar &, const QString &);
        // The four writers are called through one pointer type. The filtered export takes its
        // criteria as a third argument, so a lambda without captures, which converts to a plain
        // function pointer, supplies empty criteria.
        const TWrite writers[] = {
            &TlvExports::WriteNamesExport, &TlvExports::WriteContributorsExport,
            &TlvExports::Write5ContributionsExport, [](const TCalendar &c, const QString &f) {
                return TlvExports::WriteFilteredExport(c, f, {});
            }};
        for (const TWrite write : writers) {
            const QString rowByRow = out(QStringLiteral("direct.txt"));
            const QString atOnce = out(QStringLiteral("query.txt"));
            QVERIFY(write(dm->Calendar(), rowByRow).IsDone());
            {
                // The second file is written inside an open transaction, which selects the other
                // read path. The first write has to happen outside this block, or the test would
                // compare a path with itself.
                TDbTransaction change(dm->tlvdb());
                QVERIFY(write(dm->Calendar(), atOnce).IsDone());
            }
            const QByteArray bytes = readFile(rowByRow);
            // More than one line break means that at least one row follows the header, so the
            // comparison covers data.
            QVERIFY(bytes.count('\n') > 1);
            QCOMPARE(bytes, readFile(atOnce));
        }
    }

    // The filter window's criteria on one set of books: which names, in which order.
    void filtered_data()
    {
        QTest::addColumn<TlvExportData::TFilterCriteria>("criteria");
        QTest::addColumn<QStringList>("names");
        using C = TlvExportData::TFilterCriteria;
        // The refund-only name of filtered() is missing from this list, so a name needs a
        // contribution to appear even without a criterion.
        QTest::newRow("none: every contributor by NAME")
            << C{}
            << QStringList{"ALPHA, AL", "BRAVO, BO", "CHARLIE, CY", "DELTA_X, DI", "ECHO, ED"};
        C cityName;
        // The apostrophe sorts before the underscore, so O'HARE precedes O_DELL. Alpha lives in
        // "Phoenix" and Charlie in "PHOENIX"; they count as the same city, and NAME decides
        // between them.
        cityName.sortFields = {"CITY", "NAME"};
        QTest::newRow("CITY then NAME")
            << cityName
            << QStringList{"DELTA_X, DI", "ECHO, ED", "ALPHA, AL", "CHARLIE, CY", "BRAVO, BO"};
        C contribution;
        // Ascending by total: Delta 10, Echo 40, Bravo 60, Charlie 80 + 20 = 100, Alpha 150.
        contribution.sortFields = {"CONTRIBUTION"};
        QTest::newRow("CONTRIBUTION")
            << contribution
            << QStringList{"DELTA_X, DI", "ECHO, ED", "BRAVO, BO", "CHARLIE, CY", "ALPHA, AL"};
        C pho;
        pho.city = "PHO%";
        QTest::newRow("PHO% any case") << pho << QStringList{"ALPHA, AL", "CHARLIE, CY"};
        C underscore;
        // If the underscore stood for one character, as it does in SQL LIKE, this would find both
        // contributors in Phoenix. The empty list shows that it is matched literally, while the
        // percent sign keeps its meaning in the other rows.
        underscore.city = "PH_ENIX";
        QTest::newRow("_ is no wildcard") << underscore << QStringList{};
        C literalUnderscore;
        literalUnderscore.city = "O_D%";
        QTest::newRow("_ literal matches") << literalUnderscore << QStringList{"ECHO, ED"};
        C quote;
        quote.city = "O'HARE";
        QTest::newRow("quote literal") << quote << QStringList{"DELTA_X, DI"};
        C minMax;
        // A maximum of 50 would rule out both expected names, so it has no effect beside a
        // minimum. Charlie's total is exactly 100, which shows that the minimum itself is
        // included.
        minMax.minimum = "100";
        minMax.maximum = "50";
        QTest::newRow("Minimum 100, Maximum ignored")
            << minMax << QStringList{"ALPHA, AL", "CHARLIE, CY"};
        C max;
        max.maximum = "50";
        QTest::newRow("Maximum 50") << max << QStringList{"DELTA_X, DI", "ECHO, ED"};
        C event;
        // The stored codes are GALA2013 and gala2013, and both match. A contribution without an
        // event code does not.
        event.event = "GALA%";
        QTest::newRow("Event chooses contributions")
            << event << QStringList{"ALPHA, AL", "BRAVO, BO"};
        C dates;
        // Both edges are occupied: Delta gave at midnight on March 1, Bravo at 23:00 on March 31.
        // An end taken as midnight of the last day would lose Bravo.
        dates.dateFrom = QDate(2013, 3, 1);
        dates.dateTo = QDate(2013, 3, 31);
        QTest::newRow("date range, end day included")
            << dates << QStringList{"BRAVO, BO", "DELTA_X, DI"};
        C entered;
        // The range is a single day and Charlie's entry time is 18:00 on it, so the end must reach
        // to the close of that day. The contribution itself is dated in April, which shows that
        // the entry time is what is compared.
        entered.enteredFrom = QDate(2013, 6, 1);
        entered.enteredTo = QDate(2013, 6, 1);
        QTest::newRow("entered date range") << entered << QStringList{"CHARLIE, CY"};
        C zip;
        zip.zip = "850%";
        zip.state = "K%";
        QTest::newRow("zip and state") << zip << QStringList{"CHARLIE, CY"};
    }
    void filtered()
    {
        QFETCH(TlvExportData::TFilterCriteria, criteria);
        QFETCH(QStringList, names);
        // These books are the same for each criteria row, so the expected lists can be checked
        // against one set of totals. A change to a name, city, date or amount here affects several
        // of those lists.
        addName({1, 1, "ALPHA, AL", "Phoenix"});
        addName({2, 1, "BRAVO, BO", "TUCSON"});
        addName({3, 1, "CHARLIE, CY", "PHOENIX", "85001"});
        addName({4, 1, "DELTA_X, DI", "O'HARE"});
        addName({5, 1, "ECHO, ED", "O_DELL"});
        addName({6, 1, "REFUNDER, NO"});
        addTrans(1, 210, 100, 150, QDateTime(QDate(2013, 2, 1), QTime(0, 0)), "GALA2013");
        addTrans(2, 210, 100, 60, QDateTime(QDate(2013, 3, 31), QTime(23, 0)), "gala2013");
        // Charlie's 80 is booked on account 500, which the contributors export leaves out. The
        // filtered export counts it: without it the total would be 20 and the rows with a minimum
        // of 100 would fail.
        addTrans(3, 500, 100, 80, QDateTime(QDate(2013, 4, 1), QTime(0, 0)), QString(),
                 QDateTime(QDate(2013, 6, 1), QTime(18, 0)));
        addTrans(3, 210, 100, 20, QDateTime(QDate(2013, 4, 1), QTime(0, 0)));
        addTrans(4, 210, 100, 10, QDateTime(QDate(2013, 3, 1), QTime(0, 0)));
        addTrans(5, 210, 100, 40, QDateTime(QDate(2013, 5, 1), QTime(0, 0)));
        addTrans(6, 100, 210, 500, QDateTime(QDate(2013, 5, 1), QTime(0, 0)));
        const QString file = out(QStringLiteral("filtered.txt"));
        QVERIFY(TlvExports::WriteFilteredExport(dm->Calendar(), file, criteria).IsDone());
        const QList<QByteArray> lines = fileLines(file);
        QStringList got;
        // Starts at 1 to pass over the header and takes the second column, NAME. The list is
        // compared in file order, so sorting is tested along with selection.
        for (int i = 1; i < lines.size(); ++i)
            got << QString::fromLatin1(lines.at(i).split('\t').at(1));
        QCOMPARE(got, names);
    }

    // A total made of parts that sum, as doubles, just beside the bound still meets a
    // Minimum or Maximum equal to it; a cent beyond the bound does not.
    void totalFilterAtItsBound_data()
    {
        QTest::addColumn<QString>("minimum");
        QTest::addColumn<QString>("maximum");
        QTest::addColumn<QList<double>>("parts");
        QTest::addColumn<bool>("listed");
        QTest::newRow("Minimum 1.07 met by 0.36 and 0.71")
            << "1.07"
            << "" << QList<double>{0.36, 0.71} << true;
        QTest::newRow("Minimum 1.07 met by 0.71 and 0.36")
            << "1.07"
            << "" << QList<double>{0.71, 0.36} << true;
        QTest::newRow("Minimum 5.35 met by five times 1.07")
            << "5.35"
            << "" << QList<double>{1.07, 1.07, 1.07, 1.07, 1.07} << true;
        QTest::newRow("Minimum 1.07, a cent short") << "1.07"
                                                    << "" << QList<double>{0.36, 0.70} << false;
        // As doubles, 0.10 + 0.20 gives 0.30000000000000004, which is above 0.30. A direct
        // comparison would leave this contributor out, although the cents add up to exactly the
        // maximum.
        QTest::newRow("Maximum 0.30 met by 0.10 and 0.20")
            << ""
            << "0.30" << QList<double>{0.10, 0.20} << true;
        QTest::newRow("Maximum 0.60 met by 0.10, 0.20 and 0.30")
            << ""
            << "0.6" << QList<double>{0.10, 0.20, 0.30} << true;
        // 0.10 + 0.21 is 0.31, one cent too much. Together with the cent-short row it keeps the
        // tolerance at the bound below a cent.
        QTest::newRow("Maximum 0.30, a cent over") << ""
                                                   << "0.30" << QList<double>{0.10, 0.21} << false;
    }
    void totalFilterAtItsBound()
    {
        QFETCH(QString, minimum);
        QFETCH(QString, maximum);
        QFETCH(QList<double>, parts);
        QFETCH(bool, listed);
        addName({1, 1, "PARTS, PAT"});
        int day = 1;
        // The parts fall on successive days from February 1, so they are separate transactions
        // that the export has to add up.
        for (const double part : parts)
            addTrans(1, 210, 100, part, QDateTime(QDate(2013, 2, day++), QTime(0, 0)));
        TlvExportData::TFilterCriteria criteria;
        criteria.minimum = minimum;
        criteria.maximum = maximum;
        const QString file = out(QStringLiteral("bound.txt"));
        QVERIFY(TlvExports::WriteFilteredExport(dm->Calendar(), file, criteria).IsDone());
        const QList<QByteArray> lines = fileLines(file);
        // A listed contributor gives the header and one row. A filtered one leaves the header
        // alone, which still counts as a successful export.
        QCOMPARE(lines.size(), listed ? 2 : 1);
        if (listed)
            QCOMPARE(lines.at(1).split('\t').at(1), QByteArray("PARTS, PAT"));
    }

    // Filtered rows keep the stored case and write the sum in general form.
    void filteredValues()
    {
        addName({1, 1, "SMITH, JOHN Q, JR"});
        addTrans(1, 210, 100, 1000, QDateTime(QDate(2013, 2, 1), QTime(0, 0)));
        addTrans(1, 500, 100, 250, QDateTime(QDate(2013, 2, 2), QTime(0, 0)));
        addName({2, 1, "HALF, PENNY"});
        addTrans(2, 210, 100, 1250.5, QDateTime(QDate(2013, 2, 1), QTime(0, 0)));
        const QString file = out(QStringLiteral("values.txt"));
        QVERIFY(TlvExports::WriteFilteredExport(dm->Calendar(), file, {}).IsDone());
        const QList<QByteArray> lines = fileLines(file);
        // The total is written as 1250.5 without a padded zero, and the next row as 1250 without
        // decimals. The contributors export writes such a sum with two decimals, 1250.50, so the
        // two formats must not be merged.
        QCOMPARE(lines.at(1), QByteArray("I\tHALF, PENNY\t1 OAK ST\t\tSPRINGDALE\tKV\t12345\t\t\t\t"
                                         "\t\t\t\t\t\t\t\tHALF\tPENNY\t\t\t1250.5"));
        QCOMPARE(lines.at(2), QByteArray("I\tSMITH, JOHN Q, JR\t1 OAK ST\t\tSPRINGDALE\tKV\t12345\t"
                                         "\t\t\t\t\t\t\t\t\t\t\tSMITH\tJOHN\tJR\tQ\t1250"));
    }

    // A Minimum or Maximum that is not a number stops with its reason; the
    // file is there, empty.
    void filteredBadAmount_data()
    {
        QTest::addColumn<QString>("minimum");
        QTest::addColumn<QString>("maximum");
        QTest::addColumn<QString>("message");
        // The middle character is the letter O and not a zero, so the text looks like a number but
        // cannot be read as one. The message quotes the input as typed.
        QTest::newRow("minimum") << "1O0"
                                 << ""
                                 << "Error writing combined data to export file! Minimum \"1O0\" "
                                    "is not a valid number.";
        QTest::newRow("maximum") << ""
                                 << "lots"
                                 << "Error writing combined data to export file! Maximum "
                                    "\"lots\" is not a valid number.";
    }
    void filteredBadAmount()
    {
        QFETCH(QString, minimum);
        QFETCH(QString, maximum);
        QFETCH(QString, message);
        TlvExportData::TFilterCriteria c;
        c.minimum = minimum;
        c.maximum = maximum;
        const QString file = out(QStringLiteral("bad.txt"));
        QVERIFY(TlvExports::WriteFilteredExport(dm->Calendar(), file, c).IsFailed());
        QCOMPARE(world->ui.texts(), QStringList{message});
        QCOMPARE(readFile(file), QByteArray());
    }

    // A file that cannot be created stops before the status window appears.
    void unwritableFile()
    {
        int statusShown = 0;
        const QString file = out(QStringLiteral("no/such/folder/names.txt"));
        // The scripted user interface calls this at the moment a message is shown. It looks
        // through the application's top-level windows for a visible status form, which a check
        // after the export would miss if the form had closed by then.
        world->ui.onMessage = [&statusShown](const TScriptedInteraction::Shown &) {
            for (QWidget *w : QApplication::topLevelWidgets())
                if (qobject_cast<TStatusForm *>(w) && w->isVisible())
                    ++statusShown;
        };
        QVERIFY(TlvExports::WriteNamesExport(dm->Calendar(), file).IsFailed());
        // The callback refers to a local variable, so it has to be removed before this function
        // returns.
        world->ui.onMessage = nullptr;
        QCOMPARE(statusShown, 0);
        QCOMPARE(world->ui.shown.size(), 1);
        QVERIFY(world->ui.lastText().startsWith(QStringLiteral("Cannot create file")));
        QVERIFY(!QFile::exists(file));
    }

    // An export that fails leaves the file it was to replace as it was, and no
    // half-written file beside it: a full disk, a filter value too long for its
    // column or an amount that is not one (both refused, naming the field, before
    // the file is touched).
    void failedExportKeepsTheOldFile_data()
    {
        QTest::addColumn<QString>("cause");
        QTest::addColumn<QString>("message");
        const QString prefix = QStringLiteral("Error writing combined data to export file! ");
        QTest::newRow("full disk") << "full disk" << prefix + "No space left on device";
        QTest::newRow("City too long")
            << "city"
            << prefix + "The text of \"City\" is too long: 21 characters, at most 20 fit.";
        QTest::newRow("Event too long")
            << "event"
            << prefix + "The text of \"Event\" is too long: 11 characters, at most 10 fit.";
        QTest::newRow("Minimum nan")
            << "min nan" << prefix + "Minimum \"nan\" is not a valid number.";
        QTest::newRow("Maximum -inf")
            << "max -inf" << prefix + "Maximum \"-inf\" is not a valid number.";
        QTest::newRow("Minimum beyond the money range")
            << "min 1e15" << prefix + "Minimum \"1e15\" is not a valid number.";
    }
    void failedExportKeepsTheOldFile()
    {
        QFETCH(QString, cause);
        QFETCH(QString, message);
        const QString folder = oneContributionAndAnEmptyFolder(QStringLiteral("exports"));
        std::unique_ptr<TTmpfsMount> disk;
        if (cause == QLatin1String("full disk")) {
            // The mount covers the folder, so it is made before the old file is written. In the
            // other order the old file would be hidden beneath it. Where mounting is not possible
            // the row is skipped with the reason.
            disk = std::make_unique<TTmpfsMount>(folder, 64);
            if (!disk->mounted())
                QSKIP(qPrintable(disk->reason()));
        }
        const QString file = folder + QStringLiteral("/contributors.txt");
        const QByteArray old("the export of last week\r\n");
        {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly) && f.write(old) == old.size());
        }
        // The disk is filled after the old file has been stored and before the export starts. The
        // export then finds no room for its own data, while the old content is already in place.
        if (disk && !disk->fill())
            QSKIP("the small disk could not be filled");
        TlvExportData::TFilterCriteria c;
        // One character more than the 20 that fit. In the event row below, FUNDRAISER has ten
        // letters and the percent sign is the eleventh, so the wildcard counts towards the length.
        if (cause == QLatin1String("city"))
            c.city = QString(21, QLatin1Char('P'));
        else if (cause == QLatin1String("event"))
            c.event = QStringLiteral("FUNDRAISER%");
        else if (cause.startsWith(QLatin1String("min ")))
            c.minimum = cause.mid(4);
        else if (cause.startsWith(QLatin1String("max ")))
            c.maximum = cause.mid(4);
        int statusShown = 0;
        world->ui.onMessage = [&statusShown](const TScriptedInteraction::Shown &) {
            for (QWidget *w : QApplication::topLevelWidgets())
                if (qobject_cast<TStatusForm *>(w) && w->isVisible())
                    ++statusShown;
        };
        QVERIFY(TlvExports::WriteFilteredExport(dm->Calendar(), file, c).IsFailed());
        world->ui.onMessage = nullptr;
        QCOMPARE(world->ui.shown.size(), 1);
        QCOMPARE(world->ui.lastText(), message);
        QCOMPARE(readFile(file), old);
        // Hidden files are listed as well, because a temporary file whose name starts with a dot
        // would otherwise go unnoticed.
        QStringList left = QDir(folder).entryList(QDir::Files | QDir::Hidden);
        left.removeAll(QStringLiteral("filler")); // the mount's own
        QCOMPARE(left, QStringList{QStringLiteral("contributors.txt")});
        // The full-disk row is left out of this check, since its failure comes after the export
        // has begun.
        if (!disk)
            QCOMPARE(statusShown, 0); // refused before anything was opened
    }

    // An export that the disk or the pipe takes in part (the disk fills, the pipe's
    // reader leaves, in the middle of a write) is told with the system's reason;
    // the old file stays as it was, and the program goes on.
    void exportTakenInPart_data()
    {
        QTest::addColumn<int>("kind"); // 0 names, 1 filtered
        QTest::addColumn<QString>("target");
        QTest::addColumn<QStringList>("messages");
        const QString names = QStringLiteral("Error writing name data to export file!");
        const QString combined = QStringLiteral("Error writing combined data to export file! ");
        const QString full = QStringLiteral("No space left on device");
        const QString broken = QStringLiteral("Broken pipe");
        // The names export reports a failure in two messages, a general one and then the system's
        // reason. The filtered export joins both into one, so the expected lists differ in length.
        QTest::newRow("names, disk fills") << 0 << "disk" << QStringList{names, full};
        QTest::newRow("names, reader leaves") << 0 << "pipe" << QStringList{names, broken};
        QTest::newRow("filtered, disk fills") << 1 << "disk" << QStringList{combined + full};
        QTest::newRow("filtered, reader leaves") << 1 << "pipe" << QStringList{combined + broken};
    }
    void exportTakenInPart()
    {
        QFETCH(int, kind);
        QFETCH(QString, target);
        QFETCH(QStringList, messages);
        // some 12 KB of rows in the names export, 16 KB in the filtered one
        for (int id = 1; id <= 100; ++id) {
            // Long names and addresses make the output larger than the target accepts, so the
            // write breaks off partway. Shorter or fewer rows could fit completely, and the test
            // would then see a successful export.
            TName n{id, 1, QStringLiteral("CONTRIBUTOR %1 OF A LONG LIST, PATRICIA").arg(id),
                    "PHOENIX"};
            n.address2 = QStringLiteral("SUITE %1, THE BUILDING AT THE CORNER").arg(id);
            addName(n);
            addTrans(id, 210, 100, 150, QDateTime(QDate(2013, 2, 1), QTime(0, 0)));
        }
        const QByteArray old("the export of last week\r\n");
        TPartWriteTarget partly(target, out(QStringLiteral("partly")), QStringLiteral("export.txt"),
                                old, 8);
        // Two different outcomes are kept apart: a target that this machine cannot provide skips
        // the row, while one that should work but is not ready fails it.
        if (partly.skipped())
            QSKIP(qPrintable(partly.why()));
        QVERIFY2(partly.ready(), qPrintable(partly.why()));
        const QString name = partly.name();
        const TResult result = kind == 0
                                   ? TlvExports::WriteNamesExport(dm->Calendar(), name)
                                   : TlvExports::WriteFilteredExport(dm->Calendar(), name, {});
        QVERIFY(result.IsFailed());
        QCOMPARE(world->ui.texts(), messages);
        if (partly.disk()) {
            // On the disk, the old content must be intact and the folder must hold just the
            // expected files, so the part already written has to be gone.
            QCOMPARE(partly.bytesNow(), old);
            QCOMPARE(partly.filesNow(), partly.filesExpected());
        } else {
            // The reader received exactly the amount it was set to take before it left. By
            // default, writing to a pipe without a reader ends the process with SIGPIPE, so
            // reaching this line shows that the signal did not stop the program. The name must
            // still be a pipe afterwards.
            QCOMPARE(partly.pipeRead().size(), TPartWriteTarget::PipeTakes);
            QCOMPARE(FileKind(name), mode_t(S_IFIFO));
        }
    }

    // A name that is not a regular file is written in place and never replaced: a
    // device stays the device (a refused write is told with its reason), a pipe
    // hands the export to its reader; a link leads to its file, whose mode stays.
    void exportOntoWhatTheNameIs_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("message"); // the last one shown
        const QString done = QStringLiteral("Data exported successfully.");
        QTest::newRow("full device")
            << "full"
            << "Error writing combined data to export file! No space left on device";
        QTest::newRow("null device") << "null" << done;
        QTest::newRow("pipe with a reader") << "pipe" << done;
        QTest::newRow("pipe nobody reads")
            << "pipe, no reader"
            << "Cannot create file \"<name>\". No program is reading from the pipe.";
        QTest::newRow("link to a file") << "link" << done;
    }
    void exportOntoWhatTheNameIs()
    {
        QFETCH(QString, target);
        QFETCH(QString, message);
        const QString folder = oneContributionAndAnEmptyFolder(QStringLiteral("special"));
        const QString name = folder + QStringLiteral("/chosen");
        const QString file = folder + QStringLiteral("/export.txt");
        // The kind of file the name must still be after the export. It starts as a link, and the
        // device and pipe branches replace it.
        mode_t kind = S_IFLNK;
        std::unique_ptr<TPipeReader> reader;
        QString why;
        if (target == QLatin1String("full") || target == QLatin1String("null")) {
            kind = S_IFCHR;
            // On Linux, character device 1,7 is the full device, which refuses writes for lack of
            // space, and 1,3 is the null device, which swallows them. Creating such nodes needs
            // privileges, so the row is skipped where that fails.
            if (!MakeDeviceNode(name, 1, target == QLatin1String("full") ? 7 : 3, &why))
                QSKIP(qPrintable(why));
        } else if (target.startsWith(QLatin1String("pipe"))) {
            kind = S_IFIFO;
            QVERIFY(::mkfifo(QFile::encodeName(name).constData(), 0600) == 0);
            if (target == QLatin1String("pipe")) {
                // The reader is opened before the export starts, because a pipe nobody reads is
                // expected to be refused. In the row without a reader this step is left out and
                // the refusal is the result.
                reader = std::make_unique<TPipeReader>(name);
                QVERIFY(reader->opened());
            }
        } else {
            QFile old(file);
            QVERIFY(old.open(QIODevice::WriteOnly) && old.write("old\r\n") == 5);
            old.close();
            // Group read makes the mode different from that of a newly created export, which gives
            // the group nothing. A file replaced by a new one with default rights would be noticed
            // below.
            QVERIFY(QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                    QFileDevice::ReadGroup));
            // The link target is a bare file name, resolved relative to the folder that holds the
            // link.
            QVERIFY(QFile::link(QStringLiteral("export.txt"), name));
        }
        const bool done = TlvExports::WriteFilteredExport(dm->Calendar(), name, {}).IsDone();
        // The full path is known only at run time, so the data row carries "<name>" as a
        // placeholder. Messages without it pass through replace unchanged.
        QCOMPARE(world->ui.lastText(), QString(message).replace(QStringLiteral("<name>"), name));
        QCOMPARE(done, message == QLatin1String("Data exported successfully."));
        QCOMPARE(FileKind(name), kind);
        // QDir leaves devices and pipes out of a listing unless System is given. Without that flag
        // the chosen name itself would be missing from the list.
        QStringList left = QDir(folder).entryList(QDir::AllEntries | QDir::System | QDir::Hidden |
                                                  QDir::NoDotAndDotDot);
        // Present in the link row, where it is the file behind the link; in the other rows there
        // is nothing to remove.
        left.removeAll(QStringLiteral("export.txt"));
        QCOMPARE(left, QStringList{QStringLiteral("chosen")}); // nothing left beside it
        if (reader) {
            // The three pieces are the header, the row of ALPHA, AL and the empty rest after the
            // last line break. A truncated or doubled export would change the count.
            const QList<QByteArray> lines = reader->finish().split('\n');
            QCOMPARE(lines.size(), 3); // header, row, and nothing after the last CR LF
            QVERIFY(lines.at(1).startsWith("I\tALPHA, AL\t"));
        }
        if (kind == S_IFLNK) {
            QCOMPARE(fileLines(file).size(), 2);
            // Qt reports the rights of the current user in separate User flags beside the Owner
            // flags. They are masked out so that the comparison covers just the mode that was set
            // above.
            QCOMPARE(QFile::permissions(file) & ~(QFileDevice::ReadUser | QFileDevice::WriteUser),
                     QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup);
        }
    }

    // The filter window tells a criterion it cannot use before a file is chosen.
    void filterWindowRefusesBeforeTheDialog()
    {
        TFilterSortForm form(dm->Calendar());
        form.CityEdit->setText(QString(21, QLatin1Char('P')));
        const QString file = out(QStringLiteral("never.txt"));
        // A file name is made ready for the dialog although none should open. Finding it still in
        // the list afterwards proves that the dialog was not asked.
        world->ui.fileNames = {file};
        form.ExportFiltered();
        QCOMPARE(world->ui.texts(),
                 QStringList{"The text of \"City\" is too long: 21 characters, at most 20 fit."});
        QCOMPARE(world->ui.fileNames, QStringList{file}); // no dialog
        QVERIFY(!QFile::exists(file));
        // The unused name is taken out, so that a dialog in a later test does not receive it.
        world->ui.fileNames.clear();
    }

    // Contributors' names and addresses: a new export is the owner's only; one that
    // is replaced keeps its mode.
    void newExportIsPrivate()
    {
        const QString file = out(QStringLiteral("private.txt"));
        // The first half of the test is about creating a file, so one left under this name has to
        // go first. The second export then meets an existing file.
        QFile::remove(file);
        QVERIFY(TlvExports::WriteNamesExport(dm->Calendar(), file).IsDone());
        const auto others = QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                            QFileDevice::ReadOther | QFileDevice::WriteOther;
        QCOMPARE(QFile::permissions(file) & others, QFileDevice::Permissions());
        // Group read is added by hand between the exports. Finding exactly this bit afterwards
        // shows that the second export kept the mode and did not reset it to owner only.
        QFile::setPermissions(file, QFile::permissions(file) | QFileDevice::ReadGroup);
        QVERIFY(TlvExports::WriteNamesExport(dm->Calendar(), file).IsDone());
        QCOMPARE(QFile::permissions(file) & others, QFileDevice::ReadGroup);
    }

    // The menu's export: the dialog's name, the question before creating a new
    // file, ExportFile remembered after a good write, nothing on No.
    void menuExport()
    {
        const QString file = out(QStringLiteral("menu.txt"));
        dm->OptData().ExportFile.clear();
        world->ui.fileNames = {file};
        world->ui.answers = {TMsgResult::No};
        dm->ExportNames(); // nothing installed: nothing happens
        QCOMPARE(world->ui.shown.size(), 0);
        // Installed after the first call on purpose, since that call has to find no exchange
        // service. The installation is not undone here, so the test function that follows runs
        // with it in place.
        TlvExchangeInstallForTest();
        dm->ExportNames();
        QVERIFY(!QFile::exists(file));
        QCOMPARE(dm->OptData().ExportFile, QString());
        // The name and the answer are scripted again for the second attempt. The refusal before it
        // must leave neither a file nor a remembered name, and both are checked first.
        world->ui.fileNames = {file};
        world->ui.answers = {TMsgResult::Yes};
        dm->ExportNames();
        QVERIFY(QFile::exists(file));
        QCOMPARE(dm->OptData().ExportFile, file);
        QVERIFY(world->ui.texts().contains(QStringLiteral("Data exported successfully.")));
    }

    // The filter window: the sort lists enable in turn, inputs become upper case,
    // the criteria reach the export, Word Merge stays hidden, the merge document
    // path is kept in the settings.
    void filterWindow()
    {
        addName({1, 1, "ALPHA, AL", "PHOENIX"});
        addName({2, 1, "BRAVO, BO", "MESA"});
        addTrans(1, 210, 100, 150, QDateTime(QDate(2013, 2, 1), QTime(0, 0)));
        addTrans(2, 210, 100, 60, QDateTime(QDate(2013, 3, 1), QTime(0, 0)));
        TFilterSortForm form(dm->Calendar());
        QCOMPARE(form.windowTitle(), QStringLiteral("Filter/Sort"));
        // The form is not shown in this test, so isVisible would be false for its widgets whatever
        // their state. isVisibleTo tells whether a widget would appear if the form were shown.
        QVERIFY(!form.WordMergeBtn->isVisibleTo(&form));
        QCOMPARE(form.cbSortField1->itemText(0), QStringLiteral("<select field1>"));
        QCOMPARE(form.cbSortField1->count(), 6);
        QVERIFY(!form.cbSortField2->isEnabled() && !form.cbSortField3->isEnabled());
        form.cbSortField1->setCurrentText("CITY");
        QVERIFY(form.cbSortField2->isEnabled() && !form.cbSortField3->isEnabled());
        form.cbSortField2->setCurrentText("NAME");
        QVERIFY(form.cbSortField3->isEnabled());
        QCOMPARE(form.ApplyFilterSort().sortFields, (QStringList{"CITY", "NAME"}));
        // Going back to the prompt in the first list resets and disables the lists after it.
        // Otherwise NAME would stay behind as a second sort field without a first one.
        form.cbSortField1->setCurrentIndex(0);
        QCOMPARE(form.cbSortField2->currentIndex(), 0);
        QVERIFY(!form.cbSortField2->isEnabled() && !form.cbSortField3->isEnabled());
        QVERIFY(form.ApplyFilterSort().sortFields.isEmpty());

        // The text is typed key by key, so it takes the same way through the edit field as a
        // user's input, and the change to upper case applies.
        QTest::keyClicks(form.CityEdit, "pho%");
        QCOMPARE(form.CityEdit->text(), QStringLiteral("PHO%"));
        QVERIFY(!form.dtStart->isVisibleTo(&form));
        form.cbStart->setChecked(true);
        QVERIFY(form.dtStart->isVisibleTo(&form));
        // This start date lies before both contributions and excludes neither of them. The single
        // row in the file is therefore due to the city filter, which drops BRAVO, BO in MESA.
        form.dtStart->setDate(QDate(2013, 1, 1));

        // The name has no extension, and the result is read from the same path with ".txt" added,
        // so the window has to supply the extension.
        const QString file = out(QStringLiteral("window"));
        world->ui.fileNames = {file};
        world->ui.answers = {TMsgResult::Yes}; // create the new file
        form.ExportFiltered();
        const QList<QByteArray> lines = fileLines(file + ".txt");
        QCOMPARE(lines.size(), 2);
        QVERIFY(lines.at(1).startsWith("I\tALPHA, AL\t"));
        QVERIFY(world->ui.texts().contains(QStringLiteral("Data exported successfully.")));

        {
            // The block destroys the first dialog before a second one is created, so the path can
            // only come back through what was stored. It is kept even though the dialog was closed
            // with reject, the route that usually discards changes.
            TfrmMerge merge;
            QCOMPARE(merge.DocPath->text(), QString());
            merge.DocPath->setText(QStringLiteral("/home/letters/thanks.doc"));
            merge.reject();
        }
        TfrmMerge again;
        QCOMPARE(again.DocPath->text(), QStringLiteral("/home/letters/thanks.doc"));
    }

private:
    static void TlvExchangeInstallForTest();
};

// Kept apart from initTestCase so that menuExport can first see the program without the exchange
// service. The object is static because its address is handed to the service table, and repeated
// calls would pass the same one.
void TestExports::TlvExchangeInstallForTest()
{
    static TExchangeRoutines exchange;
    SetService(&TServices::exchange, &exchange);
}

QTEST_MAIN(TestExports)
#include "tst_exports.moc"
