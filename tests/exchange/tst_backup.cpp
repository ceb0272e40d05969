// The backup file and the restore, on a real database: the round trip of two
// committees, the layout, the file's edge cases and bad files, and a restore
// killed at random points.
#include "BackupStore.h"
#include "BackupUnit.h"
#include "DataModule.h"
#include "DbError.h"
#include "DbTransaction.h"
#include "FakeServices.h"
#include "FbRows.h"
#include "NonRegularFiles.h"
#include "PartWriteTarget.h"
#include "TestDatabase.h"
#include "TmpfsMount.h"
#include "Version.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QProcess>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <csignal>
#include <sys/stat.h>

namespace {

// Sorts before FilerB, so its rows come first in dump() and in the backup file; the line positions
// checked in the round trip rest on that.
const QString FilerA = QStringLiteral("123-4567");
const QString FilerB = QStringLiteral("765-4321");
// The time the fake clock gives, so the header of a backup can be compared as exact text:
// 2012020114:05:33.
const QDateTime BackupTime(QDate(2012, 2, 1), QTime(14, 5, 33));

const QString Invalid = QStringLiteral("Error: invalid backup file");
// The full text of the success message; backupOntoADevice() also uses it to tell the row that must
// succeed from the one that must fail.
const QString Backed = QStringLiteral("Data backed up successfully. This file is for your security "
                                      "and is not intended to be used for electronic filing.");

// Every row of the three tables, values as text (times to the second).
QStringList dump(Tdm &dm)
{
    QStringList out;
    // Each select is ordered by its table's key, so two dumps can be compared as lists whatever
    // order the engine stores the rows in.
    const char *const selects[] = {
        "select * from ORGS order by FILERID",
        "select * from NAMELIST order by FILERID, NAMEID",
        "select * from TRANSACT order by FILERID, TRANSID",
    };
    for (const char *sql : selects) {
        QSqlQuery q(dm.tlvdb());
        q.setForwardOnly(true);
        // QVERIFY cannot be used in a function that returns a value, so a failed query ends the
        // program here.
        if (!q.exec(QLatin1String(sql)))
            qFatal("dump failed");
        while (q.next()) {
            QStringList row;
            for (int i = 0; i < q.record().count(); ++i) {
                const QVariant v = q.value(i);
                // A null gets a text of its own, which keeps it apart from an empty string; the
                // round trip expects some empty texts to turn into nulls.
                if (v.isNull())
                    row << QStringLiteral("<null>");
                else if (v.typeId() == QMetaType::QDateTime)
                    row << v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
                else
                    row << v.toString();
            }
            // The separator lets a test find or edit a row by its start, such as "123-4567|2|" for
            // the committee's second name.
            out << row.join(QLatin1Char('|'));
        }
    }
    return out;
}

// The column line of a table as the database names its columns.
QByteArray columnLine(Tdm &dm, const QString &table)
{
    QSqlQuery q(dm.tlvdb());
    // The condition is false for every row, so the query yields the columns and no data.
    if (!q.exec(QStringLiteral("select * from ") + table + QStringLiteral(" where 1 = 0")))
        qFatal("columns failed");
    // Builds the line without its line end; callers that compare it with a line from fileLines()
    // add the CR themselves.
    QByteArray line = '!' + table.toLatin1();
    for (int i = 0; i < q.record().count(); ++i)
        line += '\t' + q.record().fieldName(i).toUpper().toLatin1();
    return line;
}

// Splits at LF alone, so all lines but the last keep their CR for the tests to check: "a\r\nb\r\n"
// gives "a\r" and "b". A file that does not end in CR LF gives one marker line instead, and a file
// that cannot be opened gives an empty list.
QList<QByteArray> fileLines(const QString &name)
{
    QFile f(name);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QByteArray all = f.readAll();
    if (!all.endsWith("\r\n"))
        return {"<no CR LF at the end>"};
    all.chop(2);
    return all.split('\n');
}

// Replaces the file with exactly these bytes, line ends untouched; a short write ends the program,
// since the test would otherwise run on a file it did not mean.
void writeFile(const QString &name, const QByteArray &bytes)
{
    QFile f(name);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        qFatal("cannot write the test file");
}

// A small backup file of our own: one committee, two names, two transactions;
// `edit` may change its lines before they are joined.
QByteArray smallFile(const QByteArray &version = "10000001")
{
    // Other tests edit these lines by position: 0 and 1 are the header, 2 and 3 the committee, 4
    // to 6 the names, 7 to 9 the transactions. USER4 and MASTERTRANSID are left out, MEMO and
    // ENTERED_DATE stand for TRANSMEMO and TRANSTS, and the report flag is Y without a date, so
    // that a plain restore of this file meets those cases.
    QList<QByteArray> lines = {
        "!HDR\tPROD\tVER\tNAME\tDATE",
        "HDR\tTALLIVO\t" + version + "\tDATA BACKUP\t2012020114:05:33",
        "!ORGS\tFILERID\tCOMMITTEETYPEID\tNAME\tADDRESS1\tCITY\tSTATE\tZIP\tCHNAME\tTRNAME\t"
        "MODIFIED_DATE\tMODIFIED_USER\tGENREPORTFLAG\tGENREPORTDATE",
        "ORGS\t111-2222\t1\tSmall Committee\t1 Main\tTown\tKV\t40001\tChair\tTreas\t"
        "03/15/2012\tUSER\tY\t",
        "!NAMELIST\tFILERID\tNAMEID\tNAMETS\tNAMETYPEID\tNAME\tADDRESS1\tCITY\tSTATE\tZIP\t"
        "MODIFIED_DATE\tMODIFIED_USER",
        "NAMELIST\t111-2222\t1\t03/15/2012 2:05:33 PM\t1\tDOE, JANE\t1 Oak\tTown\tKV\t40001\t"
        "03/15/2012\tUSER",
        "NAMELIST\t111-2222\t2\t03/15/2012 14:05\t2\tPAC ONE\t2 Elm\tTown\tKV\t40001\t"
        "03/15/2012\tUSER",
        "!TRANSACT\tFILERID\tTRANSID\tTRANSDATE\tNAMEID\tDEBITACCOUNTID\tCREDITACCOUNTID\t"
        "AMOUNT\tMEMO\tENTERED_DATE",
        "TRANSACT\t111-2222\t1\t03/16/2012\t1\t210\t100\t-25.75\tfirst\t03/16/2012 9:00 AM",
        "TRANSACT\t111-2222\t2\t03/17/2012\t2\t220\t100\t1250.5\t\t",
    };
    // The closing CR LF is part of a valid file; without it a restore takes the file as cut off.
    return lines.join("\r\n") + "\r\n";
}

} // namespace

// Runs backups and restores against a new database in each test and judges them by the bytes of
// the file, a text dump of the tables before and after, and the messages shown to a scripted user.
// File names and answers are queued in w.ui before the call that asks for them. Faults come from
// small disks, pipes, devices, stopped servers and a child process that kills itself.
class TestBackup : public QObject
{
    Q_OBJECT

    QString m_path;
    // One folder for all tests of the object. init() removes just books.tqb from it, so a test
    // that uses another name has to expect or remove what an earlier row left there.
    QTemporaryDir m_files;

    // Two committees with the values a round trip must keep.
    void seedTwoCommittees(TTestWorld &w)
    {
        // The accented letter, the double quotes and the apostrophe go through both the SQL and
        // the Windows-1252 text of the file.
        w.addCommittee(FilerA, 1, QStringLiteral("Friends of Zoë \"Quick\" O'Neil"));
        w.addCommittee(FilerB, 2, QStringLiteral("Citizens Committee"));
        w.exec(QStringLiteral("update ORGS set GENREPORTFLAG = 'N', CANDOFFICEID = 2010, "
                              "REG_DATE = '2012-03-15 14:05:33' where FILERID = ?"),
               {FilerA});
        TTestName jane;
        jane.filerId = FilerA;
        jane.name = QStringLiteral("MÜLLER, JOSÉ");
        // Set to the value that fits the name type, because a restore fills an empty USER4 from
        // that type; a null here would not come back as it was.
        jane.user4 = QStringLiteral("IND");
        w.addName(jane);
        TTestName pac;
        pac.filerId = FilerA;
        pac.nameId = 2;
        pac.type = 2;
        pac.name = QStringLiteral("PAC 'ONE'");
        pac.user4 = QStringLiteral("PAC");
        w.addName(pac);
        TTestName other;
        other.filerId = FilerB;
        other.user4 = QStringLiteral("IND");
        w.addName(other);
        // '' in an optional column reads back as null, in a required one as the mark
        w.exec(QStringLiteral("update NAMELIST set ADDRESS2 = '', CITY = '' where NAMEID = 2"));
        TTestTransaction t;
        t.filerId = FilerA;
        // Amounts are set in cents: -2575 appears in the file as -25.75, and 125050 below as
        // 1250.5.
        t.amount = Money::fromCents(-2575);
        t.date = QDateTime(QDate(2012, 3, 15), QTime(0, 0));
        w.addTransaction(t);
        // The same object is used again, so fields not set anew carry over: the third transaction,
        // for FilerB, keeps the amount and the date of the second.
        t.transId = 2;
        t.nameId = 2;
        t.amount = Money::fromCents(125050);
        t.date = QDateTime(QDate(2012, 3, 16), QTime(0, 0));
        w.addTransaction(t);
        t.filerId = FilerB;
        t.transId = 1;
        t.nameId = 1;
        w.addTransaction(t);
        // The tab and the line end would break the file's layout of tabs and lines if written as
        // they are, and the quarter second is finer than the file keeps. Both are losses the round
        // trip has to account for.
        w.exec(QStringLiteral("update TRANSACT set TRANSMEMO = ?, TRANSTS = ? where FILERID = ? "
                              "and TRANSID = 1"),
               {QStringLiteral("a\tb\r\nc"), QDateTime(QDate(2012, 3, 15), QTime(14, 5, 33, 250)),
                FilerA});
    }

    TResult restore(Tdm &dm, TTestWorld &w, const QString &file)
    {
        w.ui.fileNames << file;
        TBackupUnit unit(dm.BackupParts());
        unit.RestoreData();
        return w.ui.lastText().isEmpty() ? TResult::done() : TResult::failed(w.ui.lastText());
    }

private slots:
    void init()
    {
        // Static, because the service keeps a pointer to the clock after init() has returned.
        static TFakeClock clock(BackupTime);
        SetService(&TServices::clock, &clock);
        // The hook is shared by all backup units, so one left behind by a test that stopped early
        // would fire in the next test's restore.
        TBackupUnit::RestoreStageHook = nullptr;
        m_path = m_files.path() + QStringLiteral("/books.tqb");
        // A file left from the test before would bring up the question about overwriting, which
        // most tests do not answer.
        QFile::remove(m_path);
    }

    // Dumps the books, backs them up, checks the file line by line, damages the books and restores
    // them. The second dump must equal the first apart from the few values that the file format
    // cannot carry, and those are worked into the expected rows.
    void roundTripOfTwoCommittees()
    {
        TTestWorld w;
        Tdm &dm = w.startDataModule();
        seedTwoCommittees(w);
        dm.cdsOrg()->Open();
        const QStringList before = dump(dm);

        w.ui.fileNames << m_path;
        QVERIFY(TBackupUnit(dm.BackupParts()).BackupData().IsDone());
        QCOMPARE(w.ui.lastText(), Backed);
        QCOMPARE(dm.OptData().BackupFile, m_path);

        const QList<QByteArray> lines = fileLines(m_path);
        // Two header lines, then a column line and the rows of each table: two committees, three
        // names, three transactions, 13 in all. The column lines therefore stand at 2, 5 and 9.
        QVERIFY(lines.size() == 2 + 1 + 2 + 1 + 3 + 1 + 3);
        QCOMPARE(lines.at(0), QByteArray("!HDR\tPROD\tVER\tNAME\tDATE\r"));
        // The date and the time of the fixed clock are written together without a separator.
        QCOMPARE(lines.at(1), "HDR\tTALLIVO\t" + QByteArray::number(GetVersionNumber()) +
                                  "\tDATA BACKUP\t2012020114:05:33\r");
        QCOMPARE(lines.at(2), columnLine(dm, QStringLiteral("ORGS")) + '\r');
        QCOMPARE(lines.at(5), columnLine(dm, QStringLiteral("NAMELIST")) + '\r');
        QCOMPARE(lines.at(9), columnLine(dm, QStringLiteral("TRANSACT")) + '\r');
        // Windows-1252 text, amounts and times as written
        QVERIFY(lines.at(3).contains("Friends of Zo\xeb \"Quick\" O'Neil"));
        QVERIFY(lines.at(6).contains("M\xdcLLER, JOS\xc9"));
        QVERIFY(lines.at(10).contains("\t-25.75\t"));
        // Each of the three characters becomes one blank: one for the tab, two for the CR and LF.
        QVERIFY(lines.at(10).contains("\ta b  c\t"));
        // From 14:05:33.250 the fraction is dropped; the next line shows that a value at midnight
        // is written as a bare date.
        QVERIFY(lines.at(10).contains("\t03/15/2012 2:05:33 PM\t"));
        QVERIFY(lines.at(10).contains("\t03/15/2012\t"));
        QVERIFY(lines.at(11).contains("\t1250.5\t"));
        QVERIFY(lines.at(11).endsWith("\t\r")); // the null last column

        // the books change, then the file puts them back
        w.exec(QStringLiteral("delete from TRANSACT where FILERID = ?"), {FilerB});
        w.exec(QStringLiteral("update NAMELIST set NAME = 'X'"));
        w.ui.answers.clear();
        w.ui.clear();
        w.ui.fileNames << m_path;
        TBackupUnit(dm.BackupParts()).RestoreData();
        // A successful restore says nothing, so any text here is an error or an unexpected
        // question.
        QCOMPARE(w.ui.texts(), QStringList());
        QStringList expected = before;
        for (QString &row : expected) {
            // The memo of the first transaction comes back in the flattened form that the file
            // holds.
            row.replace(QStringLiteral("a\tb\r\nc"), QStringLiteral("a b  c"));
            // NAMELIST row 2: ADDRESS2 '' -> null, CITY '' -> the mark
            if (row.startsWith(FilerA + QStringLiteral("|2|")))
                row.replace(QStringLiteral("|1 Oak St|||KV|"),
                            QStringLiteral("|1 Oak St|<null>|<missing value>|KV|"));
        }
        QCOMPARE(dump(dm), expected);
        // the engine's index statistics describe the books restored (made empty
        // and filled, they were never computed before)
        for (const char *index : {"PK_TRANSACT", "IX_TRANSACT_DATE", "IX_TRANSACT_ACCOUNTS",
                                  "PK_NAMELIST", "IX_NAMELIST_NAME"})
            QVERIFY2(w.scalar("select RDB$STATISTICS from RDB$INDICES where RDB$INDEX_NAME = ?",
                              {QString::fromLatin1(index)})
                             .toDouble() > 0,
                     index);
        // The engine's figure for a unique index is one divided by the number of keys, so three
        // restored transactions give about 0.333 and the inverse rounds to 3.
        QCOMPARE(qRound(1.0 / w.scalar("select RDB$STATISTICS from RDB$INDICES "
                                       "where RDB$INDEX_NAME = 'PK_TRANSACT'")
                                  .toDouble()),
                 3);
        // two committees: none is open; the data counts as changed
        QCOMPARE(dm.OptData().GetLastOrg(), QString());
        QCOMPARE(dm.SessionStart(), QDateTime(QDate(1960, 1, 1), QTime(0, 0)));
    }

    // Dates and times as the file writes them: the date "MM/dd/yyyy", a time of
    // day other than midnight " h:mm:ss AM" (as Qt's C locale writes them).
    void timestampsAsWritten_data()
    {
        QTest::addColumn<QDateTime>("value");
        QTest::addColumn<QByteArray>("text");
        // The cases sit at the edges of the rule. A quarter second past midnight still gives a
        // bare date, one full second gives a time; hour 0 is written as 12 AM, 12 as 12 PM, 14 as
        // 2 PM; the year 999 is padded to four digits.
        const struct
        {
            QDate date;
            QTime time;
            const char *text;
        } cases[] = {
            {{2012, 3, 15}, {0, 0}, "03/15/2012"},
            {{2012, 3, 15}, {0, 0, 0, 250}, "03/15/2012"},
            {{2012, 3, 15}, {0, 0, 1}, "03/15/2012 12:00:01 AM"},
            {{2012, 3, 15}, {9, 5, 7}, "03/15/2012 9:05:07 AM"},
            {{2012, 3, 15}, {11, 59, 59}, "03/15/2012 11:59:59 AM"},
            {{2012, 3, 15}, {12, 0, 0}, "03/15/2012 12:00:00 PM"},
            {{2012, 3, 15}, {14, 5, 33, 250}, "03/15/2012 2:05:33 PM"},
            {{2012, 3, 15}, {22, 30, 0}, "03/15/2012 10:30:00 PM"},
            {{1899, 12, 30}, {0, 0}, "12/30/1899"},
            {{999, 1, 2}, {0, 0}, "01/02/0999"},
            {{9999, 12, 31}, {23, 59, 59}, "12/31/9999 11:59:59 PM"},
        };
        for (const auto &c : cases)
            QTest::newRow(c.text) << QDateTime(c.date, c.time) << QByteArray(c.text);
    }

    void timestampsAsWritten()
    {
        QFETCH(QDateTime, value);
        QFETCH(QByteArray, text);
        QCOMPARE(TBackupUnit::EncodeValue(value, TBackupColumn::TKind::Timestamp), text);
        // the same as Qt's own formats
        QByteArray qt = value.date().toString(QStringLiteral("MM/dd/yyyy")).toLatin1();
        // The limit is one second and not midnight itself: 0:00:00.250 would otherwise show as
        // 12:00:00 AM, where the writer leaves the time out.
        if (value.time() >= QTime(0, 0, 1))
            qt +=
                ' ' + QLocale::c().toString(value.time(), QStringLiteral("h:mm:ss AP")).toLatin1();
        QCOMPARE(text, qt);
    }

    // Dates and times as a restore reads them: the written forms, the other forms
    // a file may hold (any blanks, lower case, no seconds, a 24-hour time), and
    // what is refused.
    void timestampsAsRead_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDateTime>("value"); // invalid: refused
        // The one day that the accepted cases share, so that they differ in nothing but how the
        // date and time are spelled.
        const QDate d(2012, 3, 15);
        // An empty value makes an invalid QDateTime, the sign for refusal. The refused cases are
        // near misses: an hour of 13 or 0 beside AM or PM, hour 24, 30 February, a blank at the
        // end, years of two or five digits, seconds begun but not given.
        const struct
        {
            const char *text;
            QDateTime value;
        } cases[] = {
            {"03/15/2012", {d, {0, 0}}},
            {"3/15/2012", {d, {0, 0}}},
            {"03/15/2012 2:05:33 PM", {d, {14, 5, 33}}},
            {"03/15/2012 12:00:01 AM", {d, {0, 0, 1}}},
            {"03/15/2012 12:30 pm", {d, {12, 30}}},
            {"03/15/2012 2:05:33PM", {d, {14, 5, 33}}},
            {"03/15/2012   9:05", {d, {9, 5}}},
            {"03/15/2012\t9:05", {d, {9, 5}}},
            {"03/15/2012 14:05:33", {d, {14, 5, 33}}},
            {"03/15/2012 13:05 PM", {}},
            {"03/15/2012 0:05 AM", {}},
            {"03/15/2012 24:00", {}},
            {"02/30/2012", {}},
            {"03/15/2012 ", {}},
            {"03/15/20123", {}},
            {"03/15/12", {}},
            {"03/15/2012 2:05:", {}},
            {"03/15/2012 2:05 XM", {}},
            {"x03/15/2012", {}},
        };
        for (const auto &c : cases)
            QTest::newRow(c.text) << QString::fromLatin1(c.text) << c.value;
    }

    void timestampsAsRead()
    {
        QFETCH(QString, text);
        QFETCH(QDateTime, value);
        const std::optional<QDateTime> read = TBackupUnit::ParseTimestamp(text);
        // Compared before the value is looked at: a text that should be refused but is read fails
        // here, and so does the reverse.
        QCOMPARE(read.has_value(), value.isValid());
        if (read)
            QCOMPARE(*read, value);
    }

    // The rows read straight through the client library write the same bytes as the
    // rows read through the connection's query (which a backup inside an open change
    // still uses): texts with blanks, tabs, line ends and accents, nulls, the
    // required-text mark, amounts, and times of day to the millisecond.
    void directReadWritesTheSameFile()
    {
        TTestWorld w;
        Tdm &dm = w.startDataModule();
        seedTwoCommittees(w);
        // Pairs around the points where the written form changes: just under and at one second,
        // before and at noon, one o'clock in the afternoon, and the last millisecond of a day.
        const QTime times[] = {{0, 0},       {0, 0, 0, 999},    {0, 0, 1},
                               {9, 5, 7, 1}, {11, 59, 59},      {12, 0, 0},
                               {13, 0, 0},   {23, 59, 59, 999}, {14, 5, 33, 250}};
        // The new transactions count from 11, clear of the numbers 1 and 2 that the seeded
        // committee already uses.
        int id = 10;
        for (const QTime &time : times) {
            TTestTransaction t;
            t.filerId = FilerA;
            t.transId = ++id;
            t.amount = Money::fromCents(id * 1234567 - 99);
            // The day stays between 1 and 28 and so exists in every month; number 11 gives 12
            // December.
            t.date = QDateTime(QDate(2013, 1 + id % 12, 1 + id % 28), time);
            w.addTransaction(t);
            // Replaces the amount just added. Number 11 was stored with 135801.38 and now gets
            // about 1.100000001, which does not come out in whole cents; odd numbers get the memo
            // with blanks and a tab, even ones the accented word.
            w.exec(QStringLiteral("update TRANSACT set TRANSTS = ?, TRANSMEMO = ?, AMOUNT = ? "
                                  "where FILERID = ? and TRANSID = ?"),
                   {QDateTime(QDate(1999, 12, 31), time),
                    id % 2 ? QStringLiteral("  two  blanks\tand a tab ") : QStringLiteral("café"),
                    id * 0.1 + 1e-9, FilerA, id});
        }
        // amounts in cents and not, at the edges of how a number is written
        const double amounts[] = {
            0.01,    0.07,    0.1,         0.5,   12.3,  -7.05,          100,
            1234.56, -0.0,    1e12 + 0.99, 1e13,  -1e13, 99999999999.99, 9999999999999.99,
            1e-9,    123.456, 1e20,        2.675, 1.005};
        for (const double amount : amounts) {
            TTestTransaction t;
            t.filerId = FilerA;
            t.transId = ++id;
            t.date = QDateTime(QDate(2013, 5, 5), QTime(0, 0));
            w.addTransaction(t);
            // The double goes in by a plain statement, past the Money type, so that fractions of a
            // cent such as 1e-9 reach the column.
            w.exec(
                QStringLiteral("update TRANSACT set AMOUNT = ? where FILERID = ? and TRANSID = ?"),
                {amount, FilerA, id});
        }
        w.exec(QStringLiteral("update ORGS set GENREPORTFLAG = 'Y', GENREPORTDATE = ?"),
               {QDateTime(QDate(1899, 12, 30), QTime(0, 0))});
        dm.cdsOrg()->Open();
        {
            // Without this check both files might come from the connection's query, and the
            // comparison would pass without having tested the direct reader. The block closes the
            // reader again before the backup starts.
            const std::unique_ptr<TFbRows> rows = TFbRows::Open(dm.tlvdb());
            QVERIFY(rows); // the direct reader serves this connection
        }
        TBackupUnit(dm.BackupParts()).WriteBackupFile(m_path);
        const QString viaQuery = m_files.path() + QStringLiteral("/query.tqb");
        {
            // With a change open on the connection TFbRows::Open() gives null, and the same backup
            // code then has to read through the query.
            TDbTransaction change(dm.tlvdb()); // an open change: rows through its query
            QVERIFY(!TFbRows::Open(dm.tlvdb()));
            TBackupUnit(dm.BackupParts()).WriteBackupFile(viaQuery);
        }
        QFile direct(m_path), query(viaQuery);
        QVERIFY(direct.open(QIODevice::ReadOnly) && query.open(QIODevice::ReadOnly));
        const QByteArray bytes = direct.readAll();
        QCOMPARE(bytes, query.readAll());
        // Equal files could still be wrong in the same way, so some values are looked up as text.
        // The blanks around the memo are kept, and the tab inside it becomes a blank.
        QVERIFY(bytes.contains("\t  two  blanks and a tab \t"));
        QVERIFY(bytes.contains("\tcaf\xe9\t"));
        // From 23:59:59.999 the fraction is cut off, not rounded; rounding would carry the value
        // into the next year.
        QVERIFY(bytes.contains("\t12/31/1999 11:59:59 PM\t"));
        for (const char *written : {"\t0.01\t", "\t-7.05\t", "\t1234.56\t", "\t1e+20\t"})
            QVERIFY2(bytes.contains(written), written);
    }

    // The restore writes through the client library in a transaction of its own;
    // inside a change already open on the connection it is refused and changes
    // nothing.
    void restoreInsideAChangeIsRefused()
    {
        TTestWorld w;
        Tdm &dm = w.startDataModule();
        seedTwoCommittees(w);
        dm.cdsOrg()->Open();
        TBackupUnit(dm.BackupParts()).WriteBackupFile(m_path);
        // Makes the books differ from the file, so that a restore that did go through cannot look
        // like one that was refused.
        w.exec(QStringLiteral("update NAMELIST set NAME = 'CHANGED'"));
        const QStringList before = dump(dm);
        {
            TDbTransaction change(dm.tlvdb());
            // The restore's own transaction cannot begin while the guard holds one on this
            // connection; Begin() says so with null, and ReadBackupFile() turns the same state
            // into a failed result.
            QVERIFY(!TFbChange::Begin(dm.tlvdb()));
            QCOMPARE(TBackupUnit(dm.BackupParts()).ReadBackupFile(m_path).Kind(), TResult::Failed);
        }
        QVERIFY(w.ui.lastText().contains(
            QStringLiteral("A restore cannot run inside another change.")));
        QCOMPARE(dump(dm), before);
        // with no change open it goes through, and the connection reads what it wrote
        QVERIFY(TBackupUnit(dm.BackupParts()).ReadBackupFile(m_path).IsDone());
        // The same file and the same books as before: the guard was all that stood in the way. The
        // count below shows that the changed names were really replaced.
        QVERIFY(dump(dm) != before);
        QCOMPARE(w.scalar("select count(*) from NAMELIST where NAME = 'CHANGED'").toInt(), 0);
    }

    // The writer stores a whole number in its parameter or refuses it as the engine
    // does; it never narrows it (40000 in a SMALLINT was kept as -25536).
    void writerNeverNarrowsAWholeNumber_data()
    {
        QTest::addColumn<QString>("column");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<bool>("stored");
        QTest::newRow("SMALLINT 32767") << QStringLiteral("CANDYEAR") << QVariant(32767) << true;
        // The first number of this table that must be refused although it would fit once narrowed:
        // 40000 less 65536 is -25536, a valid SMALLINT and a wrong year.
        QTest::newRow("SMALLINT 40000") << QStringLiteral("CANDYEAR") << QVariant(40000) << false;
        QTest::newRow("SMALLINT -32769") << QStringLiteral("CANDYEAR") << QVariant(-32769) << false;
        QTest::newRow("INTEGER 2147483647")
            << QStringLiteral("CANDOFFICEID") << QVariant(qlonglong(2147483647)) << true;
        // One above the largest INTEGER, passed as a 64-bit value so that it reaches the writer
        // whole.
        QTest::newRow("INTEGER 2147483648")
            << QStringLiteral("CANDOFFICEID") << QVariant(qlonglong(2147483648LL)) << false;
        QTest::newRow("INTEGER -5000000000")
            << QStringLiteral("CANDOFFICEID") << QVariant(qlonglong(-5000000000LL)) << false;
    }
    void writerNeverNarrowsAWholeNumber()
    {
        QFETCH(QString, column);
        QFETCH(QVariant, value);
        QFETCH(bool, stored);
        TTestWorld w;
        Tdm &dm = w.startDataModule();
        w.addCommittee(FilerA);
        {
            // The block ends the change before the value is read back below.
            auto change = TFbChange::Begin(dm.tlvdb());
            QVERIFY(change);
            // A parameter can stand for a value but not for a column name, so the name is put into
            // the statement's text.
            change->Prepare(QStringLiteral("update ORGS set %1 = ?").arg(column));
            // Run() answers with an empty text when the row was written and with the reason when
            // it was refused, so emptiness has to match the expected outcome.
            const QString refusal = change->Run({value});
            QCOMPARE(refusal.isEmpty(), stored);
            if (!stored)
                QVERIFY2(refusal.contains(QStringLiteral("out of range")), qPrintable(refusal));
            // Committed after a refusal as well: the null found below then shows that the refused
            // statement had written nothing, not that it was rolled back.
            change->Commit();
        }
        const QVariant kept = w.scalar(QStringLiteral("select %1 from ORGS").arg(column));
        if (stored)
            QCOMPARE(kept.toLongLong(), value.toLongLong());
        else
            QVERIFY(kept.isNull());
    }

    // Every value of the three tables as the connection's query gives it.
    void directReaderReadsAsTheQuery()
    {
        TTestWorld w;
        Tdm &dm = w.startDataModule();
        seedTwoCommittees(w);
        // The three tables of the backup and two more, so that the reader is held to the query on
        // other columns too.
        for (const char *table : {"ORGS", "NAMELIST", "TRANSACT", "PERIODS", "ACCOUNTS"}) {
            const QString sql = QStringLiteral("select * from ") + QLatin1String(table);
            QSqlQuery q(dm.tlvdb());
            q.setForwardOnly(true);
            // Both readers use the same order, otherwise rows would be paired by chance.
            QVERIFY(q.exec(sql + QStringLiteral(" order by 1, 2, 3")));
            const std::unique_ptr<TFbRows> rows = TFbRows::Open(dm.tlvdb());
            QVERIFY(rows);
            rows->Execute(sql + QStringLiteral(" order by 1, 2, 3"));
            QCOMPARE(rows->ColumnCount(), q.record().count());
            int count = 0;
            while (q.next()) {
                QVERIFY(rows->Next());
                ++count;
                for (int i = 0; i < q.record().count(); ++i) {
                    const QVariant expected = q.value(i);
                    const QVariant got = rows->Value(i);
                    // The type and the null state are compared as well, because two variants of
                    // different number types can be equal in value.
                    QVERIFY2(got == expected && got.typeId() == expected.typeId() &&
                                 got.isNull() == expected.isNull(),
                             qPrintable(QStringLiteral("%1.%2: %3 / %4")
                                            .arg(QLatin1String(table), rows->ColumnName(i),
                                                 got.toString(), expected.toString())));
                }
            }
            // The direct reader must end where the query ends; a surplus row would go unseen by
            // the loop.
            QVERIFY(!rows->Next());
            // An empty table would pass the loop without a single comparison.
            QVERIFY2(count > 0, table);
        }
    }

    // The rows of each table the backup's progress counts, read in one statement
    // for the three tables: through the client library and through the connection's
    // query inside an open change, each table its own count.
    void snapshotCountsEachTable()
    {
        TTestWorld w;
        Tdm &dm = w.startDataModule();
        seedTwoCommittees(w);
        // two committees, three names, one transaction
        w.exec(QStringLiteral("delete from TRANSACT where TRANSID > 1 or FILERID = ?"), {FilerB});
        // The expected numbers come from three separate counts, in the order of Tables(), as a
        // check on the single statement of the snapshot.
        QList<int> expected;
        for (const QString &table : TBackupStore::Tables())
            expected << w.scalar("select count(*) from " + table.toLatin1()).toInt();
        QCOMPARE(expected.size(), 3);
        // The counts are 2, 3 and 1. Equal numbers would hide a count that was given to the wrong
        // table.
        QVERIFY(expected.at(0) != expected.at(1) && expected.at(1) != expected.at(2));
        for (const bool inChange : {false, true}) {
            // Declared outside the snapshot, so the change stays open as long as the snapshot
            // reads and is ended after it. In the first pass it is null and the rows come through
            // the client library.
            std::unique_ptr<TDbTransaction> change;
            if (inChange)
                change = std::make_unique<TDbTransaction>(dm.tlvdb());
            TBackupStore::TSnapshot snapshot(dm.tlvdb());
            // asked in file order and out of it
            for (const int t : {2, 0, 1, 2})
                QCOMPARE(snapshot.Count(TBackupStore::Tables().at(t)), expected.at(t));
            snapshot.Finish();
        }
    }

    // The books of every committee: a new backup is the owner's only; one that is
    // replaced keeps the mode it was given.
    void newBackupIsPrivate()
    {
        TTestWorld w;
        Tdm &dm = w.startDataModule();
        dm.cdsOrg()->Open();
        w.ui.fileNames << m_path;
        QVERIFY(TBackupUnit(dm.BackupParts()).BackupData().IsDone());
        // Just the read and write rights of the group and of others; the owner's rights do not
        // enter the comparison.
        const auto others = QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                            QFileDevice::ReadOther | QFileDevice::WriteOther;
        QCOMPARE(QFile::permissions(m_path) & others, QFileDevice::Permissions());
        // Stands for a right the user has granted by hand. The second backup replaces the file, so
        // this bit survives only if the backup carries it over.
        QFile::setPermissions(m_path, QFile::permissions(m_path) | QFileDevice::ReadGroup);
        w.ui.fileNames << m_path;
        w.ui.answers << TMsgResult::Yes; // overwrite
        QVERIFY(TBackupUnit(dm.BackupParts()).BackupData().IsDone());
        QCOMPARE(QFile::permissions(m_path) & others, QFileDevice::ReadGroup);
    }

    void emptyDatabase()
    {
        TTestWorld w;
        Tdm &dm = w.startDataModule();
        dm.cdsOrg()->Open();
        w.ui.fileNames << m_path;
        QVERIFY(TBackupUnit(dm.BackupParts()).BackupData().IsDone());
        // Two header lines and three column lines: tables without rows still get their sections,
        // which a restore insists on.
        QCOMPARE(fileLines(m_path).size(), 5);
        // Added after the backup, so the restore of the empty file has something to remove: a
        // restore replaces the books, it does not add to them.
        w.addCommittee(FilerA);
        QCOMPARE(TBackupUnit(dm.BackupParts()).ReadBackupFile(m_path).Kind(), TResult::Done);
        QCOMPARE(dump(dm), QStringList());
    }

    void backupDialog()
    {
        TTestWorld w;
        Tdm &dm = w.startDataModule();
        dm.cdsOrg()->Open();
        // a bare name gets ".tqb"; an existing file is overwritten only on Yes; No
        // asks for a name again; Cancel writes nothing
        const QString bare = m_files.path() + QStringLiteral("/plain");
        // Written without a line end on purpose: fileLines() answers with its marker for such a
        // file, which later shows that the old content was left alone.
        writeFile(bare + QStringLiteral(".tqb"), "old");
        // The dialog is asked three times: twice the same name, each refused with No at the
        // question, then an empty name, which is Cancel.
        w.ui.fileNames << bare << bare << QString();
        w.ui.answers << TMsgResult::No << TMsgResult::No;
        // Cancelling counts as refused and not as failed, and it adds no message to the two
        // questions.
        QVERIFY(TBackupUnit(dm.BackupParts()).BackupData().IsRefused());
        QCOMPARE(w.ui.texts(),
                 QStringList(2, QStringLiteral("File exists.  Do you want to overwrite?")));
        QCOMPARE(fileLines(bare + QStringLiteral(".tqb")).value(0),
                 QByteArray("<no CR LF at the end>"));
        w.ui.clear();
        w.ui.fileNames << bare;
        w.ui.answers << TMsgResult::Yes;
        QVERIFY(TBackupUnit(dm.BackupParts()).BackupData().IsDone());
        QCOMPARE(fileLines(bare + QStringLiteral(".tqb")).size(), 5);
        // The remembered name is the one really written, with the ending added.
        QCOMPARE(dm.OptData().BackupFile, bare + QStringLiteral(".tqb"));
    }

    // Each target lies below the test folder, and its first letters tell the test which obstacle
    // to set up. The full disk and the unwritable folder are given an old backup that must
    // survive.
    void failedWriteKeepsTheOldFile_data()
    {
        QTest::addColumn<QString>("target");
        QTest::newRow("directory") << QStringLiteral("dir.tqb");
        QTest::newRow("unwritable folder") << QStringLiteral("locked/books.tqb");
        QTest::newRow("full disk") << QStringLiteral("full/books.tqb");
    }
    void failedWriteKeepsTheOldFile()
    {
        QFETCH(QString, target);
        TTestWorld w;
        Tdm &dm = w.startDataModule();
        dm.cdsOrg()->Open();
        QDir(m_files.path()).mkpath(QStringLiteral("dir.tqb"));
        QDir(m_files.path()).mkpath(QStringLiteral("locked"));
        const QString name = m_files.path() + QLatin1Char('/') + target;
        // Held for the whole test so that the small disk stays mounted while the old file is
        // checked.
        std::unique_ptr<TTmpfsMount> disk;
        if (target.startsWith(QLatin1String("full"))) {
            QDir(m_files.path()).mkpath(QStringLiteral("full"));
            disk = std::make_unique<TTmpfsMount>(m_files.path() + QStringLiteral("/full"), 64);
            if (!disk->mounted())
                QSKIP(qPrintable(disk->reason()));
            // Written before the disk is filled, while there is still room for it.
            writeFile(name, "old backup\r\n");
            if (!disk->fill())
                QSKIP("the small disk could not be filled");
        }
        if (target.startsWith(QLatin1String("locked"))) {
            writeFile(name, "old backup\r\n");
            // The folder loses its write right, not the file: a new file beside the old one can
            // then not be created. For root the right has no effect, hence the skip below.
            QFile::setPermissions(m_files.path() + QStringLiteral("/locked"),
                                  QFile::ReadOwner | QFile::ExeOwner);
            if (QFileInfo(m_files.path() + QStringLiteral("/locked")).isWritable())
                QSKIP("the folder stays writable (running as root)");
        }
        w.ui.fileNames << name;
        w.ui.answers << TMsgResult::Yes;
        QVERIFY2(TBackupUnit(dm.BackupParts()).BackupData().IsFailed(),
                 qPrintable(w.ui.texts().join(QLatin1Char('#'))));
        QVERIFY(w.ui.lastText().startsWith(
            QStringLiteral("Error writing backup file. Disk may be full.\r")));
        // The fixed words with their CR are 45 characters long, so anything longer means that a
        // reason follows them.
        QVERIFY(w.ui.lastText().size() > 45);
        // For the full disk the system's reason is known in advance and the whole message can be
        // compared.
        if (disk) {
            QCOMPARE(w.ui.lastText(), QStringLiteral("Error writing backup file. Disk may be "
                                                     "full.\rNo space left on device"));
            QCOMPARE(fileLines(name), QList<QByteArray>{"old backup"});
        }
        if (target.startsWith(QLatin1String("locked"))) {
            QCOMPARE(fileLines(name), QList<QByteArray>{"old backup"});
            // The right is given back so that the temporary folder can be deleted at the end.
            QFile::setPermissions(m_files.path() + QStringLiteral("/locked"),
                                  QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
    }

    // A backup that the disk or the pipe takes in part (the disk fills, the pipe's
    // reader leaves, in the middle of a write) is told with the system's reason;
    // the old backup stays as it was, and the program goes on.
    void backupTakenInPart_data()
    {
        // The target decides which of two ends TPartWriteTarget sets up; both leave the user with
        // the same first sentence, so the reason alone tells them apart.
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("reason");
        QTest::newRow("disk fills") << "disk"
                                    << "No space left on device";
        QTest::newRow("reader leaves") << "pipe"
                                       << "Broken pipe";
    }
    void backupTakenInPart()
    {
        QFETCH(QString, target);
        QFETCH(QString, reason);
        TTestWorld w;
        Tdm &dm = w.startDataModule();
        // the committees' lines alone take more than the pipe holds and the
        // disk has left: their one write goes through in part
        for (int c = 1; c <= 60; ++c)
            w.addCommittee(QStringLiteral("100-%1").arg(c, 4, 10, QLatin1Char('0')));
        dm.cdsOrg()->Open();
        TPartWriteTarget partly(target, m_files.path() + QStringLiteral("/partly"),
                                QStringLiteral("books.tqb"), "old backup\r\n", 8);
        // A target that cannot be made on this machine skips the test, while one that was begun
        // and is not ready fails it.
        if (partly.skipped())
            QSKIP(qPrintable(partly.why()));
        QVERIFY2(partly.ready(), qPrintable(partly.why()));
        const QString name = partly.name();
        w.ui.fileNames << name;
        w.ui.answers << TMsgResult::Yes; // "File exists."
        QVERIFY(TBackupUnit(dm.BackupParts()).BackupData().IsFailed());
        QCOMPARE(w.ui.lastText(),
                 QStringLiteral("Error writing backup file. Disk may be full.\r") + reason);
        if (partly.disk()) {
            QCOMPARE(fileLines(name), QList<QByteArray>{"old backup"});
            QCOMPARE(partly.filesNow(), partly.filesExpected());
        } else {
            // The pipe got its exact share and no more, which proves that the write was really
            // taken in part and not refused from the start.
            QCOMPARE(partly.pipeRead().size(), TPartWriteTarget::PipeTakes);
            // The name must still be a pipe: a backup that put a finished file in its place would
            // have replaced it.
            QCOMPARE(FileKind(name), mode_t(S_IFIFO));
        }
    }

    // A backup saved onto a device is written in place: the device stays, and a
    // write it refuses is told with the system's reason.
    void backupOntoADevice_data()
    {
        // The minor number of a Linux memory device, used with major number 1. Number 7 refuses
        // each write as if the disk were full, and 3 accepts and drops everything.
        QTest::addColumn<unsigned>("minor");
        QTest::addColumn<QString>("message");
        QTest::newRow("full device")
            << 7u << "Error writing backup file. Disk may be full.\rNo space left on device";
        QTest::newRow("null device") << 3u << Backed;
    }
    void backupOntoADevice()
    {
        QFETCH(unsigned, minor);
        QFETCH(QString, message);
        TTestWorld w;
        Tdm &dm = w.startDataModule();
        dm.cdsOrg()->Open();
        const QString name = m_files.path() + QStringLiteral("/device.tqb");
        // A row that stopped at a failed check leaves its node behind, and the next one could not
        // be made under the same name.
        QFile::remove(name);
        QString why;
        // Making a device node takes rights that an ordinary user lacks, so the test is skipped
        // when it is not allowed.
        if (!MakeDeviceNode(name, 1, minor, &why))
            QSKIP(qPrintable(why));
        w.ui.fileNames << name;
        w.ui.answers << TMsgResult::Yes; // "File exists."
        const TResult result = TBackupUnit(dm.BackupParts()).BackupData();
        QCOMPARE(w.ui.lastText(), message);
        // One row expects success and the other failure; the expected message says which.
        QCOMPARE(result.IsDone(), message == Backed);
        // Still a character device, so the bytes went into it and no regular file took its name.
        QCOMPARE(FileKind(name), mode_t(S_IFCHR));
        QFile::remove(name);
    }

    // The server stops under a backup (while its rows are read) and under a restore
    // (at each of its stages): the failure is the books', told as a lost connection
    // and never as the file's, and the day's log has the engine's own words by the
    // time the user reads the message. The books are on a server of the test's own.
    void serverStopsUnderBackupOrRestore_data()
    {
        QTest::addColumn<QString>("stage"); // of the restore; empty: a backup
        // Counts the rows of the file across its tables: after two committees, row 3 is the first
        // name. For the stages where no row is meant it is 0, which matches whatever number the
        // hook is given.
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("told"); // the words before the connection's
        const QString restoring =
            QStringLiteral("Error writing the books. Nothing was restored.\r");
        QTest::newRow("backup") << QString() << 0
                                << QStringLiteral("Error reading the books for the backup.\r");
        QTest::newRow("restore, the books emptied") << "DeleteAll" << 0 << restoring;
        QTest::newRow("restore, a name read") << "row" << 3 << restoring;
        QTest::newRow("restore, before the commit") << "commit" << 0 << restoring;
    }
    void serverStopsUnderBackupOrRestore()
    {
        QFETCH(QString, stage);
        QFETCH(int, row);
        QFETCH(QString, told);
        // Declared before the world, which is therefore destroyed first, while the object that ran
        // its server still exists.
        TTestServerProcess server;
        QString why;
        if (!server.Start(&why))
            QSKIP(qPrintable(why));
        TTestWorld w(server.server());
        Tdm &dm = w.startDataModule();
        seedTwoCommittees(w);
        dm.cdsOrg()->Open();
        dm.OptData().SetLastOrg(FilerA);
        if (!stage.isEmpty()) {
            w.ui.fileNames << m_path;
            // This backup is made while the server still runs, so the restore has a good file and
            // the books are the one thing that fails.
            QVERIFY(TBackupUnit(dm.BackupParts()).BackupData().IsDone());
            // the hook stays set until the restore has ended: clearing it from inside
            // would end the very function that runs
            TBackupUnit::RestoreStageHook = [&, stopped = false](const char *at, int n) mutable {
                // Stops the server once, at the first call that fits the stage and the row; the
                // flag keeps later calls from stopping it again.
                if (!stopped && stage == QLatin1String(at) && (row == 0 || n == row)) {
                    stopped = true;
                    server.Stop();
                }
            };
        } else {
            // the first progress of the backup (after its first row) lets the stop run
            QTimer::singleShot(0, [&server] { server.Stop(); });
        }
        w.ui.clear();
        // The log as it stood when the first message appeared. Reading it after the restore would
        // not show whether the engine's words were there in time.
        QString logAtMessage;
        w.ui.onMessage = [&](const TScriptedInteraction::Shown &) {
            if (logAtMessage.isEmpty())
                logAtMessage = w.logText();
        };
        if (stage.isEmpty())
            w.ui.fileNames << m_path;
        const TResult result = stage.isEmpty()
                                   ? TBackupUnit(dm.BackupParts()).BackupData()
                                   : TBackupUnit(dm.BackupParts()).ReadBackupFile(m_path);
        // Reset before the first check, because a failing check leaves the function at once and
        // the hook refers to its local variables.
        TBackupUnit::RestoreStageHook = nullptr;
        QVERIFY(result.IsFailed());
        const QStringList texts = w.ui.texts();
        const QString all = texts.join(QLatin1Char('#'));
        QVERIFY2(!texts.isEmpty() && texts.first().startsWith(told), qPrintable(all));
        QVERIFY2(
            texts.first().contains(QStringLiteral("lost the connection to the database server")),
            qPrintable(all));
        // Neither phrase may appear in any message, since the file and its disk are not at fault
        // here.
        for (const char *fileWords : {"backup file", "Disk may be full"})
            QVERIFY2(!all.contains(QLatin1String(fileWords)), qPrintable(all));
        // the engine's words, after the words told (the log writes a CR as "\r")
        const QString toldInLog = QString(told).replace(QLatin1Char('\r'), QLatin1String("\\r"));
        // Finds the told words in the saved log; what follows them on the same line is taken as
        // the engine's text.
        const qsizetype at = logAtMessage.indexOf(toldInLog);
        QVERIFY2(at >= 0, qPrintable(logAtMessage.right(1500)));
        const QString engine =
            logAtMessage.mid(at + toldInLog.size()).section(QLatin1Char('\n'), 0, 0).trimmed();
        QVERIFY2(IsServerLostMessage(engine) && !engine.startsWith(QLatin1String("Tallivo")),
                 qPrintable(logAtMessage.right(1500)));
    }

    // Each row is a file, the start of the message it must cause, and a query on the restored
    // books. An empty message means that the restore must succeed, and an empty query that nothing
    // more is asked than the checks shared by all restored files.
    void restoreCases_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("message"); // empty: restored
        QTest::addColumn<QString>("check");   // a query whose first value is "ok" (restored)

        const QByteArray good = smallFile();
        QTest::newRow("own version") << good << QString() << QString();
        QTest::newRow("older version") << smallFile("9000039") << QString() << QString();
        // A version that is no number at all is let through, while a number too large for 64 bits,
        // further down, makes the file invalid.
        QTest::newRow("VER not a number") << smallFile("abc") << QString() << QString();
        // One above the program's own number is the smallest version that must be refused.
        QTest::newRow("newer version")
            << smallFile(QByteArray::number(GetVersionNumber() + 1))
            << QStringLiteral("Backup file is up version.  Cannot restore.\nUpgrade your software.")
            << QString();
        // The file's MEMO and ENTERED_DATE must land in TRANSMEMO and TRANSTS, here "first" and
        // 9:00 AM on 16 March.
        QTest::newRow("old column names")
            << good << QString()
            << QStringLiteral("select iif(TRANSMEMO = 'first' and TRANSTS = "
                              "'2012-03-16 09:00:00', 'ok', 'no') from TRANSACT "
                              "where TRANSID = 1");
        // The file has no USER4 column, so the values come from the name types: type 1 gives IND
        // and type 2 gives PAC.
        QTest::newRow("USER4 by name type")
            << good << QString()
            << QStringLiteral("select iif(list(USER4, ',') = 'IND,PAC', 'ok', 'no') from "
                              "(select USER4 from NAMELIST order by NAMEID)");
        // Without the column each transaction becomes its own master, so both rows count and the
        // sum is 2.
        QTest::newRow("own MASTERTRANSID")
            << good << QString()
            << QStringLiteral("select iif(sum(iif(MASTERTRANSID = TRANSID, 1, 0)) = 2, 'ok', "
                              "'no') from TRANSACT");
        // The flag is Y in the file but its date is empty, and the restore then stores N.
        QTest::newRow("report flag without date")
            << good << QString()
            << QStringLiteral("select iif(GENREPORTFLAG = 'N', 'ok', 'no') from ORGS");
        // The two names carry "2:05:33 PM" and "14:05", which must be read as 14:05:33 and
        // 14:05:00.
        QTest::newRow("12- and 24-hour times, seconds optional")
            << good << QString()
            << QStringLiteral("select iif(min(NAMETS) = '2012-03-15 14:05:00' and max(NAMETS) = "
                              "'2012-03-15 14:05:33', 'ok', 'no') from NAMELIST");
        // Adds -25.75 and 1250.5, so a lost sign or a lost decimal would change the sum of
        // 1224.75.
        QTest::newRow("amounts")
            << good << QString()
            << QStringLiteral("select iif(sum(AMOUNT) = 1224.75, 'ok', 'no') from TRANSACT");

        // Takes the good file apart into lines without their ends, lets the caller change them by
        // position, and joins them again with CR LF, so an edit cannot damage the line ends by
        // accident.
        auto edited = [&](const std::function<void(QList<QByteArray> &)> &edit) {
            QList<QByteArray> lines = good.split('\n');
            // The file ends in a line feed, so splitting leaves an empty piece at the end.
            lines.removeLast();
            for (QByteArray &l : lines)
                l.chop(1);
            edit(lines);
            return lines.join("\r\n") + "\r\n";
        };
        // the file's own values kept; a MASTERTRANSID of 0 or none is the row's own
        // TRANSID, a USER4 of none that of its name type
        const QByteArray ownFixes = edited([](auto &l) {
            // Traced to the query's answer: name 1 keeps MINE, name 2 with an empty value gets
            // PAC; transaction 1 with 0 gets its own number 1, and transaction 2 keeps the 1 it
            // was given. That reads MINE1,PAC1.
            l[4] += "\tUSER4";
            l[5] += "\tMINE";
            l[6] += "\t";
            l[7] += "\tMASTERTRANSID";
            l[8] += "\t0";
            l[9] += "\t1";
        });
        QTest::newRow("USER4 given, MASTERTRANSID 0 or given")
            << ownFixes << QString()
            << QStringLiteral("select iif(list(USER4 || MASTERTRANSID, ',') = 'MINE1,PAC1', "
                              "'ok', 'no') from (select N.USER4, T.MASTERTRANSID from NAMELIST "
                              "N join TRANSACT T on T.NAMEID = N.NAMEID order by N.NAMEID)");
        // All line ends become a bare LF, then the one before the names becomes a bare CR, so a
        // single file holds both kinds.
        QTest::newRow("LF and CR line ends")
            << QByteArray(good).replace("\r\n", "\n").replace("\n!NAMELIST", "\r!NAMELIST")
            << QString() << QString();
        QTest::newRow("empty file") << QByteArray() << Invalid << QString();
        QTest::newRow("garbage") << QByteArray("\x01\x02garbage\xff\r\n") << Invalid << QString();
        QTest::newRow("header in lower case")
            << edited([](auto &l) { l[0].replace("!HDR", "!hdr"); }) << Invalid << QString();
        // Removes the column line and both rows of NAMELIST.
        QTest::newRow("section missing")
            << edited([](auto &l) { l.remove(4, 3); }) << Invalid << QString();
        // Two moves carry the committee's column line and then its row behind the names, so
        // NAMELIST comes before ORGS.
        QTest::newRow("sections out of order") << edited([](auto &l) {
            l.move(2, 6);
            l.move(2, 6);
        }) << Invalid << QString();
        // A second ORGS column line without rows, placed where the names should begin.
        QTest::newRow("section repeated")
            << edited([](auto &l) { l.insert(4, l.at(2)); }) << Invalid << QString();
        QTest::newRow("a ! line after TRANSACT")
            << edited([](auto &l) { l.append("!EXTRA"); }) << Invalid << QString();
        // Without its last line end a file cannot be told from one that was cut off in the middle
        // of a value, so it is refused although all fields are there.
        QByteArray cut = good;
        cut.chop(2);
        QTest::newRow("cut last line") << cut << Invalid << QString();
        // The long text sits in a time field, but the line's length is what must be refused: the
        // message is that of an invalid file, not of a bad date.
        QTest::newRow("line over 64 KiB")
            << edited([](auto &l) { l[8] += QByteArray(70000, 'x'); }) << Invalid << QString();
        QTest::newRow("bad integer")
            << edited([](auto &l) { l[5].replace("\t1\t03/15", "\tx1\t03/15"); })
            << QStringLiteral(
                   "Error parsing data: Line: 1 Field: NAMEID;'x1' is not a valid integer")
            << QString();
        QTest::newRow("bad number")
            << edited([](auto &l) { l[9].replace("1250.5", "1,250.5"); })
            << QStringLiteral(
                   "Error parsing data: Line: 2 Field: AMOUNT;'1,250.5' is not a valid number")
            << QString();
        // amounts that are not money: refused, nothing stored (NaN would read back
        // as the most negative amount and overflow every running balance)
        const char *notMoney[] = {"nan",   "NaN",  "inf",   "-inf",  "Infinity",
                                  "1e300", "1e14", "-1e14", "1e400", "922337203685477.6"};
        // The limit shows in this list and the next row: 1e14 is refused in both signs, while one
        // less, 99999999999999, is stored.
        for (const char *amount : notMoney)
            QTest::newRow(qPrintable(QStringLiteral("amount %1").arg(QLatin1String(amount))))
                << edited([amount](auto &l) { l[9].replace("1250.5", amount); })
                << QStringLiteral("Error parsing data: Line: 2 Field: AMOUNT;'%1' is not a "
                                  "valid number")
                       .arg(QLatin1String(amount))
                << QString();
        QTest::newRow("largest amount")
            << edited([](auto &l) {
                   l[8].replace("-25.75", "-99999999999999");
                   l[9].replace("1250.5", "99999999999999");
               })
            << QString()
            << QStringLiteral("select iif(max(AMOUNT) = 99999999999999, 'ok', 'no') from TRANSACT");
        QTest::newRow("VER too large for 64 bits")
            << smallFile("99999999999999999999") << Invalid << QString();
        // The pattern includes the tab and the name's number, so it meets TRANSDATE and not the
        // same date in ENTERED_DATE.
        QTest::newRow("bad date")
            << edited([](auto &l) { l[8].replace("03/16/2012\t1", "02/30/2012\t1"); })
            << QStringLiteral(
                   "Error parsing data: Line: 1 Field: TRANSDATE;'02/30/2012' is not a valid date")
            << QString();
        // A column that the table does not have stops the restore as a whole; the value below it
        // does not matter.
        QTest::newRow("unknown column") << edited([](auto &l) {
            l[4] += "\tBOGUS";
            l[5] += "\tx";
        }) << QStringLiteral("Error reading backup file.\rField 'BOGUS' not found")
                                        << QString();
        // older and hand-made files leave required texts empty: the mark, cut to
        // the column's width, stands in for them (STATE of a committee holds 2)
        QTest::newRow("empty required texts narrower than the mark")
            << edited([](auto &l) {
                   // Empties STATE and ZIP. The mark "<missing value>" is cut to the width: two
                   // characters leave "<m", five leave "<miss", ten leave "<missing v".
                   l[3].replace("\tKV\t40001\t", "\t\t\t");
                   l[5].replace("\tKV\t40001\t", "\t\t\t");
               })
            << QString()
            << QStringLiteral("select iif(O.STATE = '<m' and O.ZIP = '<missing v' and N.STATE = "
                              "'<miss' and N.ZIP = '<missing v' and N.CITY = 'Town', 'ok', 'no') "
                              "from ORGS O join NAMELIST N on N.FILERID = O.FILERID and "
                              "N.NAMEID = 1");
        // The second name gets number 1 like the first. The engine finds this, so the message
        // begins with "Error on line" and ends in the engine's words, and the test compares just
        // the start.
        QTest::newRow("duplicate key")
            << edited([](auto &l) { l[6].replace("\t2\t03/15", "\t1\t03/15"); })
            << QStringLiteral("Error on line: 2 (NAMELIST): ") << QString();
        // An empty date has no mark to stand in for it, so it goes to the engine as missing and is
        // refused there.
        QTest::newRow("required value missing")
            << edited([](auto &l) { l[5].replace("\t03/15/2012\tUSER", "\t\tUSER"); })
            << QStringLiteral("Error on line: 1 (NAMELIST): ") << QString();
        // every text is held to its column's width before it is written: the line,
        // the field and the width are named
        const QString tooLong = QStringLiteral(
            "Error parsing data: Line: %1 Field: %2;The text of \"%2\" is too long: %3 "
            "characters, at most %4 fit.");
        QTest::newRow("too long") << edited([](auto &l) {
            l[5].replace("1 Oak", QByteArray(60, 'O'));
        }) << tooLong.arg(1).arg(QStringLiteral("ADDRESS1")).arg(60).arg(40)
                                  << QString();
        QTest::newRow("plain name of 300 characters")
            << edited([](auto &l) { l[6].replace("PAC ONE", QByteArray(300, 'P')); })
            << tooLong.arg(2).arg(QStringLiteral("NAME")).arg(300).arg(50) << QString();
        QTest::newRow("committee's name one over its width")
            << edited([](auto &l) { l[3].replace("Small Committee", QByteArray(91, 'S')); })
            << tooLong.arg(1).arg(QStringLiteral("NAME")).arg(91).arg(90) << QString();
        // The width counts characters, not bytes: each of these letters is one byte in the file
        // and would be two in UTF-8, and the message must say 41.
        QTest::newRow("letters of Windows-1252 too long")
            << edited([](auto &l) { l[6].replace("2 Elm", QByteArray(41, '\xc9')); })
            << tooLong.arg(2).arg(QStringLiteral("ADDRESS1")).arg(41).arg(40) << QString();
        // The counterpart to the rows above: exactly 50 characters fit into a column of 50.
        QTest::newRow("a name as wide as its column")
            << edited([](auto &l) { l[6].replace("PAC ONE", QByteArray(50, 'P')); }) << QString()
            << QStringLiteral("select iif(char_length(NAME) = 50, 'ok', 'no') from NAMELIST "
                              "where NAMEID = 2");

        // a value its column cannot hold exactly is refused with its line, never
        // stored changed (a SMALLINT kept 40000 as -25536, 70000 as 4464)
        const auto refusedValue = [](int line, const char *field, const char *value,
                                     const QString &why) {
            // Field and value are filled in together, so a percent sign in one could not be taken
            // for a place still open; the reason is added after that.
            return QStringLiteral("Error parsing data: Line: %1 Field: %2;'%3' ")
                       .arg(line)
                       .arg(QLatin1String(field), QString::fromLatin1(value)) +
                   why;
        };
        const QString smallRange =
            QStringLiteral("is outside the range of its column (-32768 to 32767)");
        const QString longRange =
            QStringLiteral("is outside the range of its column (-2147483648 to 2147483647)");
        QTest::newRow("committee CANDYEAR 40000") << edited([](auto &l) {
            l[2] += "\tCANDYEAR";
            l[3] += "\t40000";
        }) << refusedValue(1, "CANDYEAR", "40000", smallRange)
                                                  << QString();
        QTest::newRow("name CANDYEAR 70000") << edited([](auto &l) {
            l[4] += "\tCANDYEAR";
            l[5] += "\t2014";
            l[6] += "\t70000";
        }) << refusedValue(2, "CANDYEAR", "70000", smallRange)
                                             << QString();
        QTest::newRow("committee CANDYEAR -32769") << edited([](auto &l) {
            l[2] += "\tCANDYEAR";
            l[3] += "\t-32769";
        }) << refusedValue(1, "CANDYEAR", "-32769", smallRange)
                                                   << QString();
        // One above the largest INTEGER, in the key of the second transaction.
        QTest::newRow("TRANSID 2147483648")
            << edited([](auto &l) { l[9].replace("\t2\t03/17", "\t2147483648\t03/17"); })
            << refusedValue(2, "TRANSID", "2147483648", longRange) << QString();
        // Both ends of the SMALLINT range and the top of the INTEGER range must be kept exactly,
        // which shows that the checks above do not refuse one value too many.
        QTest::newRow("CANDYEAR and TRANSID at their limits")
            << edited([](auto &l) {
                   l[2] += "\tCANDYEAR";
                   l[3] += "\t-32768";
                   l[4] += "\tCANDYEAR";
                   l[5] += "\t32767";
                   l[6] += "\t2014";
                   l[9].replace("\t2\t03/17", "\t2147483647\t03/17");
               })
            << QString()
            << QStringLiteral("select iif((select CANDYEAR from ORGS) = -32768 and (select "
                              "max(CANDYEAR) from NAMELIST) = 32767 and (select max(TRANSID) "
                              "from TRANSACT) = 2147483647, 'ok', 'no') from RDB$DATABASE");
        const QString decimals = QStringLiteral("is not a valid amount: it has more than two "
                                                "decimals");
        // What counts is the value, not how it is spelled: 1.23456e2 is 123.456 and has three
        // decimals. The last case, with a fraction of a ten-thousandth, must not be rounded to
        // -25.75.
        for (const char *amount : {"12.345", "1e-300", "0.001", "-25.7501", "1.23456e2"})
            QTest::newRow(qPrintable(QStringLiteral("amount %1").arg(QLatin1String(amount))))
                << edited([amount](auto &l) { l[9].replace("1250.5", amount); })
                << refusedValue(2, "AMOUNT", amount, decimals) << QString();
        // The opposite of the row above: -25.7500 has just zeros after the cents, and 1.2505E3 is
        // 1250.5, so both are amounts in whole cents.
        QTest::newRow("amounts with trailing zeros or an exponent")
            << edited([](auto &l) {
                   l[8].replace("-25.75", "-25.7500");
                   l[9].replace("1250.5", "1.2505E3");
               })
            << QString()
            << QStringLiteral("select iif(sum(AMOUNT) = 1224.75, 'ok', 'no') from TRANSACT");
        const QString control = QStringLiteral("The text of \"%1\" holds a control character "
                                               "(%2), which cannot be kept in a one-line field.");
        // The length 9 is given because a C string would end at the NUL and leave the name without
        // it.
        QTest::newRow("NUL in a name")
            << edited([](auto &l) { l[5].replace("DOE, JANE", QByteArray("DOE,\0JANE", 9)); })
            << QStringLiteral("Error parsing data: Line: 1 Field: NAME;") +
                   control.arg(QStringLiteral("NAME"), QStringLiteral("NUL"))
            << QString();
        // The file calls the column MEMO, but the message names the column of the table,
        // TRANSMEMO.
        QTest::newRow("U+0001 in a memo")
            << edited([](auto &l) { l[8].replace("first", "fi\x01rst"); })
            << QStringLiteral("Error parsing data: Line: 1 Field: TRANSMEMO;") +
                   control.arg(QStringLiteral("TRANSMEMO"), QStringLiteral("U+0001"))
            << QString();
        QTest::newRow("DEL in a committee's name")
            << edited([](auto &l) { l[3].replace("Small Committee", "Small\x7f Committee"); })
            << QStringLiteral("Error parsing data: Line: 1 Field: NAME;") +
                   control.arg(QStringLiteral("NAME"), QStringLiteral("U+007F"))
            << QString();
        // one of the five bytes Windows-1252 leaves undefined: a control character
        QTest::newRow("byte 0x81 in a city")
            << edited([](auto &l) { l[6].replace("2 Elm\tTown", "2 Elm\tTo\x81wn"); })
            << QStringLiteral("Error parsing data: Line: 2 Field: CITY;") +
                   control.arg(QStringLiteral("CITY"), QStringLiteral("U+0081"))
            << QString();
        // The bytes 0xCB, 0x8A and 0x80 are letters or signs in Windows-1252 and must come out as
        // U+00CB, U+0160 and U+20AC; read as Latin-1 the last two would be control characters and
        // refused.
        QTest::newRow("letters of Windows-1252 kept")
            << edited([](auto &l) { l[5].replace("DOE, JANE", "DO\xcb, Z\x8aO\x80"); }) << QString()
            << QStringLiteral("select iif(NAME = 'DO\u00cb, Z\u0160O\u20ac', 'ok', 'no') from "
                              "NAMELIST where NAMEID = 1");
    }
    // Starts from books with two other committees, so a restore has to replace them and a refusal
    // has to leave them. After a success the books, the open committee and the remembered file are
    // those of the backup; after a refusal the dump, the session start and the open committee are
    // as before.
    void restoreCases()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, message);
        QFETCH(QString, check);
        TTestWorld w;
        Tdm &dm = w.startDataModule();
        seedTwoCommittees(w);
        w.exec(QStringLiteral("update TRANSACT set TRANSMEMO = 'x'")); // one line each
        dm.cdsOrg()->Open();
        // Known values for the state outside the tables, so that a change by the restore can be
        // seen.
        dm.OptData().SetLastOrg(FilerA);
        dm.OptData().BackupFile = QStringLiteral("earlier.tqb");
        const QStringList before = dump(dm);
        const QDateTime session = dm.SessionStart();
        writeFile(m_path, file);

        w.ui.fileNames << m_path;
        TBackupUnit(dm.BackupParts()).RestoreData();
        if (message.isEmpty()) {
            QCOMPARE(w.ui.texts(), QStringList());
            // The restored books hold a single committee, and it is opened by itself; with two, as
            // in the round trip, none is.
            QCOMPARE(dm.OptData().GetLastOrg(), QStringLiteral("111-2222")); // the one committee
            QCOMPARE(dm.OptData().BackupFile, m_path);
            if (!check.isEmpty())
                QCOMPARE(w.scalar(check).toString().trimmed(), QStringLiteral("ok"));
            return;
        }
        // The start is compared because some messages go on in the engine's own words.
        QVERIFY2(w.ui.lastText().startsWith(message),
                 qPrintable(w.ui.texts().join(QLatin1Char('#'))));
        // A refused file is told once, however many steps have failed behind it.
        QCOMPARE(w.ui.texts().size(), 1);
        QCOMPARE(dump(dm), before);
        QCOMPARE(dm.SessionStart(), session);
        QCOMPARE(dm.OptData().GetLastOrg(), FilerA); // reopened
        // These files are refused by their header or before it, and then the remembered file name
        // must stay as it was. For the other refusals nothing is asked of the name.
        const QStringList refusedByHeader = {
            QStringLiteral("empty file"), QStringLiteral("garbage"),
            QStringLiteral("header in lower case"), QStringLiteral("newer version"),
            QStringLiteral("VER too large for 64 bits")};
        if (refusedByHeader.contains(QLatin1String(QTest::currentDataTag())))
            QCOMPARE(dm.OptData().BackupFile, QStringLiteral("earlier.tqb"));
    }

    // Twenty refusals are written out and the rest is counted in one last line, so a thoroughly
    // bad file does not give an endless message.
    void refusedRowsAreCountedAfterTwenty()
    {
        TTestWorld w;
        Tdm &dm = w.startDataModule();
        dm.cdsOrg()->Open();
        QList<QByteArray> lines = smallFile().split('\n');
        lines.removeLast();
        for (QByteArray &l : lines)
            l.chop(1);
        for (int i = 0; i < 25; ++i)
            lines.insert(7, lines.at(5)); // the same name again and again
        writeFile(m_path, lines.join("\r\n") + "\r\n");
        QCOMPARE(TBackupUnit(dm.BackupParts()).ReadBackupFile(m_path).Kind(), TResult::Failed);
        const QStringList shown = w.ui.lastText().split(QLatin1Char('\r'));
        // Twenty refused rows and the closing line with the number of the other five.
        QCOMPARE(shown.size(), 21);
        QVERIFY2(shown.at(0).startsWith(QStringLiteral("Error on line: 3 (NAMELIST): ")),
                 qPrintable(shown.at(0)));
        QCOMPARE(shown.at(20), QStringLiteral("... and 5 more"));
        // The books were empty before, so nothing may be left of the good rows either.
        QCOMPARE(dump(dm), QStringList());
    }

    // The rows go to the engine in blocks (a statement for many rows: one request
    // each on a server); a refused row is still named by its line, in line order,
    // and nothing is kept. Without the faults every row is read back.
    void rowsGoInBlocksAndRefusalsKeepTheirLines()
    {
        TTestWorld w;
        Tdm &dm = w.startDataModule();
        dm.cdsOrg()->Open();
        const auto file = [](bool faults) {
            QList<QByteArray> lines = smallFile().split('\n');
            lines.removeLast();
            for (QByteArray &l : lines)
                l.chop(1);
            QList<QByteArray> names;
            for (int i = 1; i <= 100; ++i) {
                // Each name is made from the first one. The number is replaced together with the
                // time behind it, so that the name type, also 1, is not touched.
                QByteArray row = lines.at(5);
                row.replace("\t1\t03/15/2012 2:05:33 PM\t",
                            "\t" + QByteArray::number(i) + "\t03/15/2012 2:05:33 PM\t");
                row.replace("DOE, JANE", "NAME " + QByteArray::number(i));
                // Runs after the row was given its number 40, and puts back the key that name 1
                // already has.
                if (faults && i == 40) // the key of name 1 again
                    row.replace("\t40\t03/15", "\t1\t03/15");
                if (faults && i == 77) // the key of name 2 again
                    row.replace("\t77\t03/15", "\t2\t03/15");
                names << row;
            }
            // The two names of the small file make room for the hundred. Numbers 1 and 2 are still
            // among them, so the transactions keep their names.
            lines.remove(5, 2);
            for (int i = 0; i < names.size(); ++i)
                lines.insert(5 + i, names.at(i));
            return lines.join("\r\n") + "\r\n";
        };

        writeFile(m_path, file(true));
        QCOMPARE(TBackupUnit(dm.BackupParts()).ReadBackupFile(m_path).Kind(), TResult::Failed);
        const QStringList shown = w.ui.lastText().split(QLatin1Char('\r'));
        // One line for each of the two faults, none for the good rows that shared a block with
        // them, and the lower line number first.
        QCOMPARE(shown.size(), 2);
        QVERIFY2(shown.at(0).startsWith(QStringLiteral("Error on line: 40 (NAMELIST): ")) &&
                     shown.at(0).contains(QStringLiteral("PRIMARY or UNIQUE KEY")),
                 qPrintable(shown.at(0)));
        QVERIFY2(shown.at(1).startsWith(QStringLiteral("Error on line: 77 (NAMELIST): ")) &&
                     shown.at(1).contains(QStringLiteral("PRIMARY or UNIQUE KEY")),
                 qPrintable(shown.at(1)));
        QCOMPARE(dump(dm), QStringList());

        writeFile(m_path, file(false));
        // The counter is shared and keeps running, so the statements of this restore are the
        // difference of two readings.
        const quint64 before = TFbChange::StatementsExecuted();
        QVERIFY(TBackupUnit(dm.BackupParts()).ReadBackupFile(m_path).IsDone());
        const quint64 statements = TFbChange::StatementsExecuted() - before;
        // One committee, a hundred names and two transactions: a statement for each row would be
        // over a hundred, so a number below 30 shows that rows travel together.
        QVERIFY2(statements < 30, qPrintable(QString::number(statements))); // 103 rows
        // Checks in one value that no row was lost, doubled or mixed up: 100 rows, numbers that
        // add up to 5050, and names that fit their numbers. The largest name is "NAME 99" because
        // text is compared and "99" comes after "100".
        QCOMPARE(w.scalar(QStringLiteral("select count(*) || ',' || sum(NAMEID) || ',' || "
                                         "max(NAME) from NAMELIST where NAME = 'NAME ' || NAMEID"))
                     .toString(),
                 QStringLiteral("100,5050,NAME 99"));
    }

    // For each point a child process restores the file and kills itself there; afterwards the
    // books are opened again and must be what they were. What is tested is that the restore keeps
    // all its work in one transaction that the engine drops when the process is gone.
    void killedRestoreChangesNothing()
    {
        TTestWorld w;
        Tdm &dm = w.startDataModule();
        seedTwoCommittees(w);
        dm.cdsOrg()->Open();
        w.ui.fileNames << m_path;
        QVERIFY(TBackupUnit(dm.BackupParts()).BackupData().IsDone());
        // Makes the books differ from the file, so that a restore that was committed in full would
        // show as well as one done by half.
        w.exec(QStringLiteral("delete from TRANSACT where TRANSID = 2"));
        const QStringList before = dump(dm);
        // Closed here, so that the child works on the books without this process holding them
        // open.
        w.stopDataModule();

        // Drawn anew on each run and named in the failure messages, so a failing choice of rows
        // can be repeated.
        const quint32 seed = QRandomGenerator::global()->generate();
        QRandomGenerator random(seed);
        const int rows = 2 + 3 + 3; // the rows of the file
        // Two fixed points, with the books emptied and just before the commit, and then three rows
        // chosen by chance between the first and the eighth.
        QList<QPair<QString, int>> points = {{QStringLiteral("DeleteAll"), 0},
                                             {QStringLiteral("commit"), 0}};
        for (int i = 0; i < 3; ++i)
            points << qMakePair(QStringLiteral("row"), 1 + int(random.bounded(rows)));
        for (const auto &point : std::as_const(points)) {
            QProcess child;
            // The child is this same program; main() knows it by the first argument and runs
            // restoreChild() instead of the tests.
            child.start(QCoreApplication::applicationFilePath(),
                        {QStringLiteral("--restore-child"), m_path, point.first,
                         QString::number(point.second)});
            QVERIFY(child.waitForFinished(120000));
            // A process ended by a signal counts as a crash. A normal end means that the point was
            // not reached, and the books would then prove nothing.
            QVERIFY2(child.exitStatus() == QProcess::CrashExit,
                     qPrintable(QStringLiteral("seed %1, %2 %3: the child was not killed (%4)")
                                    .arg(seed)
                                    .arg(point.first)
                                    .arg(point.second)
                                    .arg(QString::fromLocal8Bit(child.readAllStandardError()))));
            // Opening the books again is part of the test: they must be usable, and unchanged,
            // after a process died over them.
            Tdm &again = w.startDataModule();
            QVERIFY2(dump(again) == before, qPrintable(QStringLiteral("seed %1").arg(seed)));
            w.stopDataModule();
        }
    }
};

// A restore in a process of its own that kills itself at the given point.
static int restoreChild(int argc, char **argv)
{
    // Qt's database and event classes need an application object, and main() has made none when it
    // comes here.
    QApplication app(argc, argv);
    const QString file = QString::fromLocal8Bit(argv[2]);
    const QByteArray stage = argv[3];
    const int row = QByteArray(argv[4]).toInt();
    Tdm dm;
    // The exit codes 3 and 4 tell a failed start from a hook that did not fire; both are normal
    // ends, which the parent reports as a failure.
    if (dm.DataModuleCreate() != Tdm::TStartResult::Ok)
        return 3;
    dm.cdsOrg()->Open();
    // SIGKILL cannot be caught, so no destructor runs and no rollback is sent: the engine is left
    // with an unfinished change. The row number matters for the stage "row" alone.
    TBackupUnit::RestoreStageHook = [&](const char *at, int n) {
        if (stage == at && (stage != "row" || n == row))
            ::raise(SIGKILL);
    };
    (void)TBackupUnit(dm.BackupParts())
        .ReadBackupFile(file); // the hook ends the process before it returns
    return 4;
}

// Written out in place of Qt's ready-made main so that the child's arguments are seen before the
// test library, which would not know them, reads the command line.
int main(int argc, char **argv)
{
    // Five arguments: the program, the switch, the backup file, the stage and the row, as the
    // parent passes them.
    if (argc == 5 && qstrcmp(argv[1], "--restore-child") == 0)
        return restoreChild(argc, argv);
    QApplication app(argc, argv);
    TestBackup test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_backup.moc"
