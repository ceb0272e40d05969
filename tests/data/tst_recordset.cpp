// The in-memory record set the list windows and the ledger grid read.
#include "DataModule.h"
#include "DbError.h"
#include "RecordSet.h"
#include "TestDatabase.h"

#include <QSignalSpy>
#include <QTest>

class TestRecordSet : public QObject
{
    Q_OBJECT
    static TRecordSet *sample(QObject *parent)
    {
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
        set->SetSort({"LABEL"});
        QCOMPARE(set->Value(1, "LABEL").toString(), QStringLiteral("ADAMS#1"));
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
        QSignalSpy spy(set, &TRecordSet::currentRowChanged);
        QVERIFY(set->Locate("nameid", 2));
        QCOMPARE(set->CurrentRow(), 2);
        QCOMPARE(spy.size(), 1);
        QVERIFY(!set->Locate("NAMEID", 99));
        QCOMPARE(set->CurrentRow(), 2);
        set->Last();
        QVERIFY(set->Eof());
        set->Next();
        QCOMPARE(set->CurrentRow(), 3);
        set->First();
        QVERIFY(set->Bof());
        set->Prior();
        QCOMPARE(set->CurrentRow(), 0);
        set->SetCurrentRow(100);
        QCOMPARE(set->CurrentRow(), 3);
        set->SetSort({"NAME"}); // sorting keeps the current record
        QCOMPARE(set->AsInteger("NAMEID"), 4);
        set->SetRows({"NAMEID"}, {});
        QCOMPARE(set->CurrentRow(), -1);
        QVERIFY(set->IsEmpty());
        QVERIFY(!set->FieldByName("NAMEID").isValid());
        set->Next(); // nothing to move to, nothing breaks
        set->Last();
        QCOMPARE(set->CurrentRow(), -1);
    }

    void readsWithBoundValuesAndRefreshKeepsTheCurrentRecord()
    {
        TTestWorld w;
        Tdm &dm = w.startDataModule();
        w.addCommittee("123-4567", 1, "Alpha");
        w.addCommittee("O'Neil", 2, "Beta");
        w.addCommittee("555-0000", 3, "Gamma");
        TRecordSet set;
        set.SetConnection(dm.tlvdb());
        set.SetSQL("select FILERID, NAME from ORGS where FILERID <> ? order by NAME");
        set.SetParams({"555-0000"});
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
        QVERIFY_THROWS_EXCEPTION(TDbError, bad.Open());
    }
};

QTEST_GUILESS_MAIN(TestRecordSet)
#include "tst_recordset.moc"
