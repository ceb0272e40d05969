// The in-memory record set the list windows and the ledger grid read.
#include "DataModule.h"
#include "DbError.h"
#include "DbTransaction.h"
#include "RecordSet.h"
#include "TestDatabase.h"

#include <QSignalSpy>
#include <QTest>

// Exercises TRecordSet through the calls a list window would make, on rows handed over with
// SetRows and on rows read from a test database. Rows pass from the source through the filter and
// the sort to the visible order, and calculated, running and total values are worked out on top of
// that. Tests without a database build their own small set, and the others start a TTestWorld and
// connect the set to its data module. The refresh tests change the tables behind the set's back,
// ask it to read again, and compare the result with known values or with a full recomputation. No
// state is shared between tests, so they can run in any order.
class TestRecordSet : public QObject
{
    Q_OBJECT
    static TRecordSet *sample(QObject *parent)
    {
        // The parent owns the set, so a test that declares its QObject owner on the stack needs no
        // delete. The names mix upper and lower case, one name is null, and the rows are in
        // neither key, name nor amount order, so each sort visibly moves records.
        auto *set = new TRecordSet(parent);
        set->SetKeyFields({"NAMEID"});
        set->SetRows(
            {"NAMEID", "NAME", "AMOUNT"},
            {{3, "carter", 10.0}, {1, "Adams", 30.0}, {2, "baker", 20.0}, {4, QVariant(), 5.0}});
        return set;
    }

private slots:
    void fieldsByNameWithoutRegardToCase()
    {
        QObject owner;
        TRecordSet *set = sample(&owner);
        QCOMPARE(set->FieldIndex("name"), 1);
        // An unknown field gives -1 here and an invalid QVariant from Value, as does a row past
        // the end. Callers test the result instead of catching an error.
        QCOMPARE(set->FieldIndex("Missing"), -1);
        QCOMPARE(set->headerData(2, Qt::Horizontal).toString(), QStringLiteral("AMOUNT"));
        QCOMPARE(set->RecordCount(), 4);
        QCOMPARE(set->CurrentRow(), 0);
        QCOMPARE(set->AsString("Name"), QStringLiteral("carter"));
        QVERIFY(!set->Value(99, "NAME").isValid());
        QVERIFY(!set->Value(0, "nope").isValid());
    }

    void calculatedFieldsFilterAndSort()
    {
        QObject owner;
        TRecordSet *set = sample(&owner);
        // The callback is given a source index, not a visible row, and must read through
        // SourceValue. Visible rows are themselves produced by the filter and sort, which may
        // depend on this field, as the sort by LABEL below does.
        set->AddCalculatedField("LABEL", [](const TRecordSet &s, int source) {
            return s.SourceValue(source, "NAME").toString().toUpper() + "#" +
                   s.SourceValue(source, "NAMEID").toString();
        });
        QCOMPARE(set->Value(1, "label").toString(), QStringLiteral("ADAMS#1"));
        set->SetSort({"NAME"});
        QCOMPARE(set->Value(0, "NAMEID").toInt(), 4); // null first
        QCOMPARE(set->Value(1, "NAME").toString(), QStringLiteral("Adams"));
        QCOMPARE(set->Value(2, "NAME").toString(), QStringLiteral("baker")); // case-insensitive
        set->SetSort({"AMOUNT"}, Qt::DescendingOrder);
        QCOMPARE(set->Value(0, "AMOUNT").toDouble(), 30.0);
        // Sorting works on a calculated field as on a stored one. The labels are CARTER#3,
        // ADAMS#1, BAKER#2 and, for the null name, just #4. The # sorts before letters, so ADAMS#1
        // lands on row 1 and not on row 0.
        set->SetSort({"LABEL"});
        QCOMPARE(set->Value(1, "LABEL").toString(), QStringLiteral("ADAMS#1"));
        // The limit is inclusive: amounts 10, 30 and 20 stay and 5 is hidden. RecordCount and the
        // model's rowCount must both report the visible 3, since views rely on the latter.
        set->SetFilter([](const TRecordSet &s, int source) {
            return s.SourceValue(source, "AMOUNT").toDouble() >= 10;
        });
        QCOMPARE(set->RecordCount(), 3);
        QCOMPARE(set->rowCount(), 3);
        set->ClearFilter();
        QCOMPARE(set->RecordCount(), 4);
    }

    void currentRecordAndLocate()
    {
        QObject owner;
        TRecordSet *set = sample(&owner);
        // The spy is attached after the rows are loaded, so it counts just the move made by
        // Locate. One move must give one signal, not one per record passed over.
        QSignalSpy spy(set, &TRecordSet::currentRowChanged);
        QVERIFY(set->Locate("nameid", 2));
        QCOMPARE(set->CurrentRow(), 2);
        QCOMPARE(spy.size(), 1);
        // A failed Locate returns false and leaves the current row where it was, so a caller can
        // try a key without saving the position first.
        QVERIFY(!set->Locate("NAMEID", 99));
        QCOMPARE(set->CurrentRow(), 2);
        set->Last();
        // Eof is already true on the last record, and Bof on the first, not one step beyond. Next
        // and Prior at the ends stay put, so a loop that waits for the row to run past the end
        // would not finish.
        QVERIFY(set->Eof());
        set->Next();
        QCOMPARE(set->CurrentRow(), 3);
        set->First();
        QVERIFY(set->Bof());
        set->Prior();
        QCOMPARE(set->CurrentRow(), 0);
        // An oversized row is clamped to the last record: 100 becomes 3 with four records.
        set->SetCurrentRow(100);
        QCOMPARE(set->CurrentRow(), 3);
        set->SetSort({"NAME"}); // sorting keeps the current record
        // Record 4 was on row 3 and has the null name, which sorts to row 0. The current position
        // follows the record and not the row number.
        QCOMPARE(set->AsInteger("NAMEID"), 4);
        set->SetRows({"NAMEID"}, {});
        // With no records the current row is -1, and reading a field of the current record gives
        // an invalid value even though the field NAMEID exists.
        QCOMPARE(set->CurrentRow(), -1);
        QVERIFY(set->IsEmpty());
        QVERIFY(!set->FieldByName("NAMEID").isValid());
        set->Next(); // nothing to move to, nothing breaks
        set->Last();
        QCOMPARE(set->CurrentRow(), -1);
    }

    void readsWithBoundValuesAndRefreshKeepsTheCurrentRecord()
    {
        // The world is declared before the record sets, so it is destroyed after them and the
        // connection they were given outlasts them.
        TTestWorld w;
        Tdm &dm = w.startDataModule();
        w.addCommittee("123-4567", 1, "Alpha");
        w.addCommittee("O'Neil", 2, "Beta");
        w.addCommittee("555-0000", 3, "Gamma");
        TRecordSet set;
        set.SetConnection(dm.tlvdb());
        // The order comes from the statement and not from SetSort, so a changed NAME moves the
        // record only once the set is read again. The apostrophe in the key O'Neil checks that
        // values are bound and not pasted into the SQL text.
        set.SetSQL("select FILERID, NAME from ORGS where FILERID <> ? order by NAME");
        set.SetParams({"555-0000"});
        // Refresh needs the key fields to recognise the current record among the rows read anew.
        // Here Beta on row 1 becomes Aardvark on row 0, and the key O'Neil is what links the two.
        set.SetKeyFields({"FILERID"});
        set.Open();
        QCOMPARE(set.RecordCount(), 2);
        QVERIFY(set.Locate("FILERID", "O'Neil"));
        QCOMPARE(set.CurrentRow(), 1);
        dm.ExecSQL("update ORGS set NAME = 'Aardvark' where FILERID = ?", {"O'Neil"});
        set.Refresh();
        QCOMPARE(set.CurrentRow(), 0); // found again by its key
        QCOMPARE(set.AsString("NAME"), QStringLiteral("Aardvark"));
        dm.ExecSQL("delete from ORGS where FILERID = ?", {"O'Neil"});
        set.Refresh(); // gone: falls back to a neighbour
        QCOMPARE(set.RecordCount(), 1);
        QCOMPARE(set.CurrentRow(), 0);

        TRecordSet bad;
        bad.SetConnection(dm.tlvdb());
        bad.SetSQL("select * from NO_SUCH_TABLE");
        // A bad statement is reported by Open with a TDbError, not by SetSQL, which accepts the
        // text as it is.
        QVERIFY_THROWS_EXCEPTION(TDbError, bad.Open());
    }

    // A record set opened outside a change reads straight through the client
    // library; inside one, through the change's own query: the same fields, the
    // same values of the same types (nulls, texts, numbers, timestamps, booleans as
    // values).
    void readsTheSameOutsideAndInsideAChange()
    {
        TTestWorld w;
        Tdm &dm = w.startDataModule();
        w.addCommittee("123-4567", 1, "Alpha");
        w.addCommittee("O'Neil", 2, "Zoë Beta");
        // records side by side with equal texts and times, a null between equal
        // ones, and times a millisecond apart
        w.addCommittee("P1", 2, "Zoë Beta");
        w.addCommittee("P2", 2, "Zoë Beta");
        w.addCommittee("P3", 2, "Zoë Beta");
        // The 250 milliseconds matter: a read path that cut times to whole seconds would make P2,
        // one millisecond later, equal to its neighbours.
        const QDateTime regDate(QDate(2012, 3, 15), QTime(14, 5, 33, 250));
        dm.ExecSQL("update ORGS set REG_DATE = ?, ADDRESS2 = null where FILERID = ?",
                   {regDate, "O'Neil"});
        dm.ExecSQL("update ORGS set REG_DATE = ?, ADDRESS2 = 'Suite 1' where FILERID = ?",
                   {regDate, "P1"});
        dm.ExecSQL("update ORGS set REG_DATE = ?, ADDRESS2 = null where FILERID = ?",
                   {regDate.addMSecs(1), "P2"});
        dm.ExecSQL("update ORGS set REG_DATE = null, ADDRESS2 = 'Suite 1' where FILERID = ?",
                   {"P3"});
        const auto read = [&dm] {
            TRecordSet set;
            set.SetConnection(dm.tlvdb());
            set.SetSQL("select O.*, 1 as ONE, cast(2.5 as double precision) as HALF "
                       "from ORGS O where COMMITTEETYPEID >= ? and COMMITTEETYPEID <> ? "
                       "order by FILERID");
            // An integer and a boolean are bound to the same numeric column, to check that both
            // read paths pass either type. Neither condition may drop a record, hence the 5 rows
            // expected below.
            set.SetParams({1, false});
            set.Open();
            QList<QVariantList> rows;
            for (int r = 0; r < set.RecordCount(); ++r) {
                QVariantList row;
                for (int c = 0; c < set.FieldNames().size(); ++c)
                    row << set.Value(r, c);
                rows << row;
            }
            return std::make_pair(set.FieldNames(), rows);
        };
        const auto direct = read();
        QCOMPARE(direct.second.size(), 5);
        std::pair<QStringList, QList<QVariantList>> query;
        {
            // The same lambda runs again while the transaction object is alive, which is what
            // selects the other read path. It only reads, so there is nothing to commit before the
            // block ends.
            TDbTransaction change(dm.tlvdb());
            query = read();
        }
        QCOMPARE(direct.first, query.first);
        QCOMPARE(direct.second.size(), query.second.size());
        for (int r = 0; r < direct.second.size(); ++r)
            for (int c = 0; c < direct.first.size(); ++c) {
                const QVariant a = direct.second.at(r).at(c), b = query.second.at(r).at(c);
                // Equality alone is too weak, because QVariant compares numbers of different types
                // by value: an int 1 equals a double 1.0. The type and the null flag are therefore
                // compared too, and a failure names the field.
                QVERIFY2(a == b && a.typeId() == b.typeId() && a.isNull() == b.isNull(),
                         qPrintable(direct.first.at(c)));
            }
        // a value changed in one record leaves the equal values of the others alone
        TRecordSet set;
        set.SetConnection(dm.tlvdb());
        set.SetSQL("select FILERID, ADDRESS1, REG_DATE from ORGS order by FILERID");
        set.Open();
        QCOMPARE(set.RecordCount(), 5);
        // Ordered by FILERID, row 2 is P1 and row 3 is P2. Their old values match those of other
        // records or nearly so, which would expose a set that keeps one stored copy for equal
        // values and edits it in place.
        set.SetValue(2, "ADDRESS1", "2 Side St");
        set.SetValue(3, "REG_DATE", QDateTime(QDate(2013, 1, 2), QTime(3, 4)));
        for (int r = 0; r < set.RecordCount(); ++r)
            QCOMPARE(set.Value(r, "ADDRESS1").toString(), r == 2 ? "2 Side St" : "1 Main St");
        QCOMPARE(set.Value(2, "REG_DATE"), QVariant(regDate));
        QCOMPARE(set.Value(3, "REG_DATE"), QVariant(QDateTime(QDate(2013, 1, 2), QTime(3, 4))));
    }

    // The order of a sort: numbers and dates by value, text without regard to
    // case, nulls first, equal keys in the order read (reversed when descending).
    void sortOrder_data()
    {
        // Expected results list source record numbers, not values, because the order of ties
        // cannot be seen from the values themselves.
        QTest::addColumn<QList<QVariant>>("values"); // field V of records 0, 1, 2, ...
        QTest::addColumn<QList<QVariant>>("second"); // field W, or empty
        QTest::addColumn<bool>("descending");
        QTest::addColumn<QList<int>>("expected"); // records in sorted order
        const QVariant null;
        const QDateTime d1(QDate(2020, 1, 1), QTime(9, 0)), d2(QDate(2020, 1, 1), QTime(10, 0));
        QTest::newRow("whole numbers, ties in read order")
            << QList<QVariant>{3, 1, 2, 1} << QList<QVariant>{} << false << QList<int>{1, 3, 2, 0};
        // Descending is the ascending result read backwards: 1, 3, 2, 0 becomes 0, 2, 3, 1. A
        // stable sort with only the comparison swapped would leave the ties as 1, 3 and fail.
        QTest::newRow("descending reverses the ties too")
            << QList<QVariant>{3, 1, 2, 1} << QList<QVariant>{} << true << QList<int>{0, 2, 3, 1};
        QTest::newRow("reals and whole numbers together")
            << QList<QVariant>{2.5, -1, 0.0, -0.5, 2} << QList<QVariant>{} << false
            << QList<int>{1, 3, 2, 4, 0};
        QTest::newRow("times with a null")
            << QList<QVariant>{d2, null, d1} << QList<QVariant>{} << false << QList<int>{1, 2, 0};
        QTest::newRow("dates") << QList<QVariant>{QDate(2021, 5, 1), QDate(2020, 5, 1)}
                               << QList<QVariant>{} << false << QList<int>{1, 0};
        // Null and empty text are different keys: record 2 (null) comes before record 4 (empty).
        // Alpha and alpha are equal, so they stay in read order, 1 then 3.
        QTest::newRow("text without case, null first")
            << QList<QVariant>{"beta", "Alpha", null, "alpha", ""} << QList<QVariant>{} << false
            << QList<int>{2, 4, 1, 3, 0};
        QTest::newRow("two fields")
            << QList<QVariant>{1, 0, 1, 0} << QList<QVariant>{"b", "z", "a", "y"} << false
            << QList<int>{3, 1, 2, 0};
        // Ascending by V and then W gives 1, 3, 0, 2, with records 1 and 3 tied on both fields.
        // The whole list is then reversed to 2, 0, 3, 1, so the direction applies to both fields
        // and to the tie.
        QTest::newRow("two number fields descending")
            << QList<QVariant>{1, 0, 1, 0} << QList<QVariant>{5, 7, 6, 7} << true
            << QList<int>{2, 0, 3, 1};
        // The text "10" and the number 9 compare as numbers, so 9 comes first; compared as text,
        // "10" would precede "9".
        QTest::newRow("mixed kinds value by value")
            << QList<QVariant>{"10", 9, "x"} << QList<QVariant>{} << false << QList<int>{1, 0, 2};
    }

    void sortOrder()
    {
        QFETCH(QList<QVariant>, values);
        QFETCH(QList<QVariant>, second);
        QFETCH(bool, descending);
        QFETCH(QList<int>, expected);
        QList<QVariantList> rows;
        // ID carries the source position, so the sorted order can be read back from it. When
        // second is empty, value(i) yields an invalid QVariant instead of failing, and W is left
        // out of the sort.
        for (int i = 0; i < values.size(); ++i)
            rows << QVariantList{i, values.at(i), second.value(i)};
        TRecordSet set;
        set.SetRows({"ID", "V", "W"}, rows);
        set.SetSort(second.isEmpty() ? QStringList{"V"} : QStringList{"V", "W"},
                    descending ? Qt::DescendingOrder : Qt::AscendingOrder);
        QList<int> order;
        for (int r = 0; r < set.RecordCount(); ++r)
            order << set.Value(r, "ID").toInt();
        QCOMPARE(order, expected);
    }

    // A running column is computed along the visible order, and again whenever
    // the records, the filter or the sort change.
    void runningColumnFollowsTheOrder()
    {
        QObject owner;
        TRecordSet *set = sample(&owner);
        // The callback gets the value computed for the record before it in order. For the first
        // record prev must convert to 0, which is why the first total equals that record's own
        // amount.
        set->AddRunningField("TOTAL", [](const TRecordSet &s, int source, const QVariant &prev) {
            return prev.toDouble() + s.SourceValue(source, "AMOUNT").toDouble();
        });
        const auto totals = [set] {
            QList<double> out;
            for (int r = 0; r < set->RecordCount(); ++r)
                out << set->Value(r, "total").toDouble();
            return out;
        };
        QCOMPARE(totals(), (QList<double>{10, 40, 60, 65}));
        // By NAMEID the amounts run 30, 20, 10, 5, giving 30, 50, 60, 65. The filter set next
        // hides the 30, and the sum restarts from the first visible record: 20, 30, 35.
        set->SetSort({"NAMEID"});
        QCOMPARE(totals(), (QList<double>{30, 50, 60, 65}));
        set->SetFilter([](const TRecordSet &s, int source) {
            return s.SourceValue(source, "AMOUNT").toDouble() < 25;
        });
        QCOMPARE(totals(), (QList<double>{20, 30, 35}));
        // New rows keep the sort and filter set earlier: record 8 comes before record 9, so the
        // totals are 2.0 and then 3.5.
        set->SetRows({"NAMEID", "NAME", "AMOUNT"}, {{9, "x", 1.5}, {8, "y", 2.0}});
        QCOMPARE(totals(), (QList<double>{2.0, 3.5}));
    }

    // A running column over every record counts the records the filter hides, in
    // the sort order, and shows its value on the visible ones.
    void runningColumnOverAllRecords()
    {
        QObject owner;
        TRecordSet *set = sample(&owner);
        set->AddRunningField(
            "TOTAL",
            [](const TRecordSet &s, int source, const QVariant &prev) {
                return prev.toDouble() + s.SourceValue(source, "AMOUNT").toDouble();
            },
            TRecordSet::TRunningScope::AllRecords);
        // The lambda reads only visible rows, while the sums also include hidden ones. With
        // amounts below 25 shown, the hidden 30 still counts, so the second visible total is 10 +
        // 30 + 20 = 60.
        const auto totals = [set] {
            QList<double> out;
            for (int r = 0; r < set->RecordCount(); ++r)
                out << set->Value(r, "total").toDouble();
            return out;
        };
        QCOMPARE(totals(), (QList<double>{10, 40, 60, 65}));
        set->SetFilter([](const TRecordSet &s, int source) {
            return s.SourceValue(source, "AMOUNT").toDouble() < 25;
        });
        QCOMPARE(totals(), (QList<double>{10, 60, 65}));
        // Record 1 with amount 30 is now first and hidden, so the first visible total is already
        // 50.
        set->SetSort({"NAMEID"});
        QCOMPARE(totals(), (QList<double>{50, 60, 65}));
        set->ClearFilter();
        QCOMPARE(totals(), (QList<double>{30, 50, 60, 65}));
    }

    // Locate finds the first visible record equal to the values as a sort
    // compares them, and follows changes of the records and their order.
    void locateByValue()
    {
        QObject owner;
        TRecordSet *set = sample(&owner);
        set->SetRows({"NAMEID", "NAME", "AMOUNT"}, {{3, "carter", 10.0},
                                                    {1, "Adams", 30.0},
                                                    {2, "baker", 20.0},
                                                    {4, QVariant(), 5.0},
                                                    {5, "ADAMS", 30.0}});
        struct TCase
        {
            const char *field;
            QVariant value;
            int record;
        };
        // Numbers match across types, so 2, 2.0 and "2" find the same record, but 2.5 is not cut
        // down to 2. A null finds the null name while empty text finds nothing. The expected
        // number is a visible row, which equals the source row here because no sort or filter is
        // set.
        const TCase cases[] = {
            {"NAMEID", 2, 2},   {"NAMEID", 2.0, 2},   {"NAMEID", "2", 2},      {"NAMEID", 2.5, -1},
            {"NAMEID", 99, -1}, {"NAME", "adams", 1}, {"NAME", QVariant(), 3}, {"NAME", "", -1},
            {"AMOUNT", 30, 1},  {"AMOUNT", 20.0, 2},  {"amount", 5.0, 3},
        };
        for (const TCase &c : cases)
            QVERIFY2(set->Find({c.field}, {c.value}) == c.record,
                     qPrintable(QString::fromLatin1(c.field) + " " + c.value.toString()));
        QCOMPARE(set->Find({"NAME", "AMOUNT"}, {"adams", 30}), 1);
        QCOMPARE(set->Find({"NAME", "NAMEID"}, {"adams", 5}), 4);
        set->SetSort({"NAMEID"}, Qt::DescendingOrder);
        QCOMPARE(set->Find({"NAME"}, {"adams"}), 0); // 5 ADAMS now comes first
        // Editing a key must also change what Find sees: 50 is found at once and the old 5 no
        // longer is. A lookup remembered from the earlier searches would fail here.
        set->SetValue(0, "NAMEID", 50);
        QCOMPARE(set->Find({"NAMEID"}, {50}), 0);
        QCOMPARE(set->Find({"NAMEID"}, {5}), -1);
        set->SetFilter([](const TRecordSet &s, int source) {
            return s.SourceValue(source, "NAMEID").toInt() != 50;
        });
        // With record 50 hidden, the visible keys are 4, 3, 2, 1, so the remaining Adams is on row
        // 3. Hidden records are never returned.
        QCOMPARE(set->Find({"NAME"}, {"adams"}), 3);
    }

    // A running sum and a total after records were read again by key (new ones,
    // changed ones that move or stay, dropped ones, at the start, in the middle
    // among equal keys and at the end, in either order, with and without a
    // filter) equal what a full ordering and summing of the same records gives.
    void runningSumAfterRefreshOfRecords_data()
    {
        QTest::addColumn<QStringList>("statements");
        QTest::addColumn<QVariantList>("keys");
        // The keys must name each record the statements touch, since RefreshRecords looks at
        // nothing else. The last case also passes 99, which exists neither in the table nor in the
        // set and has to be ignored.
        const struct
        {
            const char *name;
            QStringList statements;
            QVariantList keys;
        } cases[] = {
            {"insert first", {"insert into RS_ROWS values (20, 0, 7)"}, {20}},
            {"insert among equal days", {"insert into RS_ROWS values (21, 3, 7)"}, {21}},
            {"insert last", {"insert into RS_ROWS values (22, 99, 7)"}, {22}},
            {"edit moves earlier", {"update RS_ROWS set DAYNO = 1 where ID = 6"}, {6}},
            {"edit moves later", {"update RS_ROWS set DAYNO = 50 where ID = 2"}, {2}},
            {"edit amount in place", {"update RS_ROWS set AMOUNT = 1000 where ID = 4"}, {4}},
            {"edit onto equal days", {"update RS_ROWS set DAYNO = 3 where ID = 8"}, {8}},
            {"delete first", {"delete from RS_ROWS where ID = 1"}, {1}},
            {"delete middle", {"delete from RS_ROWS where ID = 5"}, {5}},
            {"delete last", {"delete from RS_ROWS where ID = 8"}, {8}},
            {"several at once",
             {"insert into RS_ROWS values (23, 2, -40)",
              "update RS_ROWS set DAYNO = 9 where ID = 3", "delete from RS_ROWS where ID = 7",
              "delete from RS_ROWS where ID = 2"},
             {23, 3, 7, 2, 99}},
        };
        // Each case runs three times. The ending of the row name is more than a label: the test
        // reads it back to choose the sort direction and whether to filter.
        for (const char *order : {"ascending", "descending", "filtered"})
            for (const auto &c : cases)
                QTest::newRow(qPrintable(QString::fromLatin1(c.name) + ", " + order))
                    << c.statements << c.keys;
    }

    void runningSumAfterRefreshOfRecords()
    {
        QFETCH(QStringList, statements);
        QFETCH(QVariantList, keys);
        const QString tag = QString::fromLatin1(QTest::currentDataTag());
        TTestWorld w;
        Tdm &dm = w.startDataModule();
        w.exec("create table RS_ROWS (ID integer not null primary key, DAYNO integer, "
               "AMOUNT integer)");
        // days with ties (3 three times), read in an order unlike the sort's
        for (const char *row : {"(1, 3, 10)", "(2, 1, 20)", "(3, 3, 30)", "(4, 2, 40)",
                                "(5, 5, 50)", "(6, 4, 60)", "(7, 3, 70)", "(8, 9, 80)"})
            w.exec(QStringLiteral("insert into RS_ROWS values ") + QLatin1String(row));
        TRecordSet set;
        set.SetConnection(dm.tlvdb());
        set.SetSQL("select ID, DAYNO, AMOUNT from RS_ROWS where ID < ?");
        // The record statement repeats the main condition and adds the key last, so the set's own
        // parameters are bound first and the key follows them: 100, then for example 20.
        set.SetRecordSQL("select ID, DAYNO, AMOUNT from RS_ROWS where ID < ? and ID = ?");
        set.SetParams({100});
        set.SetKeyFields({"ID"});
        set.SetSort({"DAYNO"},
                    tag.endsWith("descending") ? Qt::DescendingOrder : Qt::AscendingOrder);
        // The first function gives a record's whole-number amount and the second turns the sum
        // into the value shown. At the start, ascending by DAYNO, the amounts 20, 40, 10, 30, 70,
        // 60, 50, 80 give 20, 60, 70 and so on up to 360.
        set.AddRunningSum(
            "RUNNING",
            [](const TRecordSet &s, int source) { return s.SourceValue(source, 2).toLongLong(); },
            [](qint64 sum) { return QVariant(sum); }, TRecordSet::TRunningScope::AllRecords);
        // AddTotal returns a number that Total needs later to name this total. The total covers
        // hidden records as well, since it is compared with the sum over the whole table even in
        // the filtered runs.
        const int total = set.AddTotal(
            [](const TRecordSet &s, int source) { return s.SourceValue(source, 2).toLongLong(); });
        set.Open();
        if (tag.endsWith("filtered"))
            set.SetFilter([](const TRecordSet &s, int source) {
                return s.SourceValue(source, "ID").toInt() % 2 == 1;
            });
        for (const QString &statement : std::as_const(statements))
            w.exec(statement);
        set.RefreshRecords(keys);

        const auto shown = [&set] {
            QStringList out;
            for (int r = 0; r < set.RecordCount(); ++r)
                out << set.Value(r, "ID").toString() + "=" + set.Value(r, "RUNNING").toString();
            return out;
        };
        // Both results must be captured before SetSort runs, because that recomputes everything
        // and would hide a mistake made by RefreshRecords. In the case with several changes the
        // total goes from 360 to 360 - 20 - 70 - 40 = 230.
        const QStringList after = shown();
        const qint64 totalAfter = set.Total(total);
        set.SetSort(set.SortFields(), set.SortOrder()); // ordered and summed again, whole
        QCOMPARE(after, shown());
        QCOMPARE(totalAfter, set.Total(total));
        QCOMPARE(totalAfter, w.scalar("select coalesce(sum(AMOUNT), 0) from RS_ROWS").toLongLong());
        // Filtered runs skip this part because hidden records add to the sums shown. Before the
        // changes, record 1 has amount 10 but shows 70, as the hidden records 2 and 4 precede it.
        if (!tag.endsWith("filtered")) {
            // every record in order, each sum the one before plus its amount
            QCOMPARE(set.RecordCount(), w.scalar("select count(*) from RS_ROWS").toInt());
            qint64 running = 0;
            for (int r = 0; r < set.RecordCount(); ++r) {
                running += set.Value(r, "AMOUNT").toLongLong();
                QCOMPARE(set.Value(r, "RUNNING").toLongLong(), running);
                if (r > 0) {
                    const int before = set.Value(r - 1, "DAYNO").toInt(),
                              day = set.Value(r, "DAYNO").toInt();
                    QVERIFY(tag.endsWith("descending") ? before >= day : before <= day);
                }
            }
        }
    }

    // Most records dropped a few at a time, then some changed and some new: the
    // set holds what a set read afresh holds, value for value, in the same order
    // (dropped records leave room behind that is given back along the way).
    void manyRecordsDroppedThenChanged()
    {
        TTestWorld w;
        Tdm &dm = w.startDataModule();
        w.exec("create table RS_ROWS (ID integer not null primary key, DAYNO integer, "
               "AMOUNT integer, NOTE varchar(20))");
        {
            TDbTransaction t(dm.tlvdb());
            for (int id = 1; id <= 400; ++id)
                dm.ExecSQL(QStringLiteral("insert into RS_ROWS values (%1, %2, %3, 'n%4')")
                               .arg(id)
                               .arg(id % 7)
                               .arg(id * 10)
                               .arg(id % 3));
            // The commit must come before the block ends, so that the 400 rows are there for the
            // sets opened below.
            t.Commit();
        }
        // Both sets are prepared by the same steps, so they can differ only through what happened
        // to them afterwards. Sorting by DAYNO and then the unique ID leaves no ties, so the order
        // cannot depend on when a record was read.
        const auto openSet = [&dm](TRecordSet &set) {
            set.SetConnection(dm.tlvdb());
            set.SetSQL("select ID, DAYNO, AMOUNT, NOTE from RS_ROWS where ID > ?");
            set.SetRecordSQL("select ID, DAYNO, AMOUNT, NOTE from RS_ROWS where ID > ? and ID = ?");
            set.SetParams({0});
            set.SetKeyFields({"ID"});
            set.SetSort({"DAYNO", "ID"});
            set.Open();
        };
        const auto rows = [](const TRecordSet &set) {
            QStringList out;
            for (int r = 0; r < set.RecordCount(); ++r)
                out << QStringList{set.Value(r, "ID").toString(), set.Value(r, "DAYNO").toString(),
                                   set.Value(r, "AMOUNT").toString(),
                                   set.Value(r, "NOTE").toString()}
                           .join(QLatin1Char('|'));
            return out;
        };
        TRecordSet set;
        openSet(set);
        QCOMPARE(set.RecordCount(), 400);
        // Fourteen batches of 25 remove IDs 1 to 350 and leave 351 to 400. Each batch is refreshed
        // on its own, so the set shrinks step by step and not in one go.
        for (int from = 1; from <= 350; from += 25) {
            QVariantList keys;
            for (int id = from; id < from + 25; ++id)
                keys << id;
            dm.ExecSQL(QStringLiteral("delete from RS_ROWS where ID >= %1 and ID < %2")
                           .arg(from)
                           .arg(from + 25));
            set.RefreshRecords(keys);
        }
        dm.ExecSQL("update RS_ROWS set AMOUNT = -5, NOTE = 'changed' where ID in (360, 399)");
        dm.ExecSQL("insert into RS_ROWS values (401, 0, 1, 'new')");
        // Records 360 and 399 keep their day and change in place, while 401 with day 0 goes in
        // right after 399, the last of that day. The 50 that were left plus the new one make the
        // 51 expected.
        set.RefreshRecords({360, 399, 401});
        TRecordSet fresh;
        openSet(fresh);
        QCOMPARE(fresh.RecordCount(), 51);
        QCOMPARE(rows(set), rows(fresh));
    }

    // RefreshRecords reads the named records only: changed ones change, new
    // ones come in, deleted ones go, and the current record stays.
    void refreshOfNamedRecords()
    {
        TTestWorld w;
        Tdm &dm = w.startDataModule();
        for (const char *id : {"A-1", "B-2", "C-3"})
            w.addCommittee(id, 1, QString::fromLatin1(id) + " name");
        TRecordSet set;
        set.SetConnection(dm.tlvdb());
        set.SetSQL("select FILERID, NAME from ORGS where FILERID <> ?");
        set.SetRecordSQL("select FILERID, NAME from ORGS where FILERID <> ? and FILERID = ?");
        set.SetParams({"Z-9"});
        set.SetKeyFields({"FILERID"});
        set.SetSort({"NAME"});
        set.Open();
        QVERIFY(set.Locate("FILERID", "B-2"));
        dm.ExecSQL("update ORGS set NAME = 'zz' where FILERID in ('A-1', 'C-3')");
        dm.ExecSQL("delete from ORGS where FILERID = 'A-1'");
        w.addCommittee("D-4", 1, "aa");
        w.addCommittee("Z-9", 1, "outside the set");
        // The four keys cover the four outcomes: A-1 is gone and is dropped, C-3 moves to its new
        // name, D-4 is added, and Z-9 exists but is kept out by the condition repeated in the
        // record statement.
        set.RefreshRecords({"A-1", "C-3", "D-4", "Z-9"});
        QStringList shown;
        for (int r = 0; r < set.RecordCount(); ++r)
            shown << set.Value(r, "FILERID").toString() + "=" + set.Value(r, "NAME").toString();
        QCOMPARE(shown, (QStringList{"D-4=aa", "B-2=B-2 name", "C-3=zz"}));
        QCOMPARE(set.AsString("FILERID"), QStringLiteral("B-2"));

        TRecordSet plain; // no record statement: reads everything
        plain.SetConnection(dm.tlvdb());
        plain.SetSQL("select FILERID from ORGS");
        plain.SetKeyFields({"FILERID"});
        plain.Open();
        w.addCommittee("E-5");
        plain.RefreshRecords({"E-5"});
        // The table now holds B-2, C-3, D-4, Z-9 and E-5. This set has no condition, so Z-9 counts
        // here.
        QCOMPARE(plain.RecordCount(), 5);
    }
};

// Supplies a main function with a QCoreApplication, so the tests run without a display. The moc
// include after it is needed because the Q_OBJECT class is defined in a source file and not in a
// header.
QTEST_GUILESS_MAIN(TestRecordSet)
#include "tst_recordset.moc"
