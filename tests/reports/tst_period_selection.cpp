// The period selection: where it starts, what it shows, and what it hands back.
#include "DBLedger.h"
#include "LedgerTestUtil.h"
#include "PeriodSelectionFormUnit.h"
#include "RecordSet.h"
#include "TestDatabase.h"

#include <QPushButton>
#include <QTest>

// One world serves all the tests, while each test builds its own form. The current cycle and
// period set by one test stay in the data module for the next, so tests that need a certain record
// locate it themselves.
class TestPeriodSelection : public QObject
{
    Q_OBJECT
    std::unique_ptr<TTestWorld> world;
    // Comes from world and must not be used once cleanupTestCase has reset it.
    Tdm *dm = nullptr;

private slots:
    void initTestCase()
    {
        world = std::make_unique<TTestWorld>();
        dm = &world->startDataModule();
    }
    void cleanupTestCase() { world.reset(); }

    void startsOnTheCurrentPeriodElseTheLatest_data()
    {
        QTest::addColumn<int>("cycle");
        QTest::addColumn<int>("period");
        QTest::addColumn<int>("startCycle");
        QTest::addColumn<int>("startPeriod");
        QTest::newRow("current") << 2014 << 3 << 2014 << 3;
        QTest::newRow("special report") << 2012 << 8 << 2012 << 8;
        // Cycle 2014 exists but has no period 99. The form then goes to the latest period of the
        // whole calendar, 2016/1, and not to another period of 2014.
        QTest::newRow("not in the calendar") << 2014 << 99 << 2016 << 1;
        QTest::newRow("none") << 0 << 0 << 2016 << 1;
    }
    void startsOnTheCurrentPeriodElseTheLatest()
    {
        QFETCH(int, cycle);
        QFETCH(int, period);
        QFETCH(int, startCycle);
        QFETCH(int, startPeriod);
        // Set before the form is built, because the starting record is checked right after
        // construction.
        dm->OptData().SetCurrentCycle(cycle);
        dm->OptData().SetCurrentPeriod(period);
        TPeriodSelectionForm form(dm->Calendar());
        QCOMPARE(form.windowTitle(), QStringLiteral("Period Selection"));
        QCOMPARE(form.SelectedCycle(), startCycle);
        QCOMPARE(form.SelectedPeriod(), startPeriod);
        // The list and the record set each have a current record; they must agree, or the
        // highlighted line would differ from the period handed back.
        QCOMPARE(form.DBLedger1->CurrentRecord(), form.cdsPeriod->CurrentRow());
    }

    void showsTheCalendarInOrderWithDatesAsDates()
    {
        TPeriodSelectionForm form(dm->Calendar());
        TRecordSet *set = form.cdsPeriod;
        QCOMPARE(set->RecordCount(), 23);
        QCOMPARE(set->Value(0, "CYCLE").toInt(), 2010);
        QCOMPARE(set->Value(0, "PERIODID").toInt(), 1);
        // Locate moves the current record, and the AsString calls below read from it. Period 1 of
        // cycle 2014 begins in November 2013, so the cycle is not simply the year of the dates.
        QVERIFY(set->Locate({"CYCLE", "PERIODID"}, {2014, 1}));
        QCOMPARE(set->AsString("BEGINDATETEXT"), QStringLiteral("11/26/2013"));
        QCOMPARE(set->AsString("ENDDATETEXT"), QStringLiteral("12/31/2013"));
        QCOMPARE(set->AsString("PERIODNAME"), QStringLiteral("JANUARY 31 REPORT"));
        QStringList titles;
        // Reads the titles from the list's own cell definitions, so their order is checked as well
        // as their wording.
        TDBLedgerCellDefs &cells = form.DBLedger1->RowDefs().Items(0)->CellDefs();
        for (int i = 0; i < cells.Count(); ++i)
            titles << cells.Items(i)->DispName();
        QCOMPARE(titles, (QStringList{"Cycle", "Period", "Period Name", "Begin Date", "End Date"}));
    }

    // "NOVEMBER POST-ELECTION REPORT" and every date show whole at the list's font
    void periodNamesShowWhole()
    {
        TPeriodSelectionForm form(dm->Calendar());
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QVERIFY(form.cdsPeriod->Locate(QStringLiteral("PERIODNAME"),
                                       QStringLiteral("NOVEMBER POST-ELECTION REPORT")));
        QCOMPARE(LedgerCutTexts(form.DBLedger1), QStringList());
        // and the window cannot be made so narrow that they are cut again
        form.resize(100, form.height());
        QCoreApplication::processEvents();
        QCOMPARE(LedgerCutTexts(form.DBLedger1), QStringList());
    }

    // Each way of closing gets a fresh form. The forms are opened with show() and not exec(), so
    // the test goes on and can read result() after the click.
    void selectAndDoubleClickCloseWithOk()
    {
        {
            TPeriodSelectionForm form(dm->Calendar());
            form.show();
            QVERIFY(form.cdsPeriod->Locate({"CYCLE", "PERIODID"}, {2012, 4}));
            QVERIFY(form.btnSelect->isDefault());
            form.btnSelect->click();
            QCOMPARE(form.result(), int(QDialog::Accepted));
            QCOMPARE(form.SelectedCycle(), 2012);
            QCOMPARE(form.SelectedPeriod(), 4);
        }
        {
            TPeriodSelectionForm form(dm->Calendar());
            form.show();
            QVERIFY(QTest::qWaitForWindowExposed(&form));
            // Item 2 is the third column, Period Name, and 0 is the first data row. The click goes
            // to the viewport, and the window must be exposed first so that the cell has its
            // place.
            const QRect slot = form.DBLedger1->Core().DataCellRect(
                form.DBLedger1->RowDefs().Items(0)->CellDefs().Items(2), 0);
            QTest::mouseDClick(form.DBLedger1->viewport(), Qt::LeftButton, {}, slot.center());
            QCOMPARE(form.result(), int(QDialog::Accepted));
        }
        {
            TPeriodSelectionForm form(dm->Calendar());
            form.show();
            form.btnCancel->click();
            QCOMPARE(form.result(), int(QDialog::Rejected));
        }
    }
};

QTEST_MAIN(TestPeriodSelection)
#include "tst_period_selection.moc"
