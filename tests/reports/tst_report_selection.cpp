// The report selection: where its list starts, what the custom page proposes
// and refuses, the independent-expenditure page, "Year and Term", and the run
// from the selection to the report handed to the output.
#include "DBLedger.h"
#include "DateEdit.h"
#include "FakeServices.h"
#include "LedgerTestUtil.h"
#include "ModalTestUtil.h"
#include "PeriodReportOutput.h"
#include "PeriodReportRun.h"
#include "PeriodSelectionFormUnit.h"
#include "RecordSet.h"
#include "ReportSelection.h"
#include "ReportSelectionFormUnit.h"
#include "TestDatabase.h"
#include "YearTermFormUnit.h"

#include <QAbstractButton>
#include <QCalendarWidget>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTest>

// Drives the report selection window as a user would and follows a chosen period to the report
// handed to the output. One world and data module serve the whole class, so the slots, which Qt
// Test runs in the order they are declared, build on each other's state. The early ones use a
// committee of type 4, later ones switch to candidate committees they add, and the last two drop
// tables the others need and have to stay last. Handlers for modal windows are armed before
// RunPeriodReport is called, because that call does not return until the windows have closed, and
// fake services record what reaches the outside.
class TestReportSelection : public QObject
{
    Q_OBJECT
    std::unique_ptr<TTestWorld> world;
    // Borrowed from world, which owns the module; it is not to be used once cleanupTestCase has
    // reset world.
    Tdm *dm = nullptr;

    // Types `text` over the whole text of a box, as a user who selected it; an empty
    // text leaves the box alone.
    static void typeOverText(QWidget *box, const QString &text)
    {
        QVERIFY(box);
        if (text.isEmpty())
            return;
        box->setFocus();
        // selectAll is called by name because the helper takes a plain QWidget and serves date
        // boxes and line edits alike. With the whole text selected, the first key typed replaces
        // it.
        QVERIFY(QMetaObject::invokeMethod(box, "selectAll"));
        QTest::keyClicks(box, text);
    }

private slots:
    void initTestCase()
    {
        world = std::make_unique<TTestWorld>();
        dm = &world->startDataModule();
        world->openCommittee(QStringLiteral("123-4567"), 4);
    }
    void cleanupTestCase() { world.reset(); }

    void startsOneRowBeforeTodaysPeriod_data()
    {
        // The two 2014 rows show the step back: March 1 lies in period 2 and the list starts at 1,
        // July 1 lies in period 3 and it starts at 2. The first period has no row before it, so
        // the list stays there. A date in no period, late or early, leads to period 1 of 2016.
        QTest::addColumn<QDate>("today");
        QTest::addColumn<int>("cycle");
        QTest::addColumn<int>("period");
        QTest::newRow("in 2014 period 2") << QDate(2014, 3, 1) << 2014 << 1;
        QTest::newRow("in 2014 period 3") << QDate(2014, 7, 1) << 2014 << 2;
        QTest::newRow("in the first period of the list") << QDate(2009, 1, 5) << 2010 << 1;
        QTest::newRow("in no period") << QDate(2016, 3, 1) << 2016 << 1;
        QTest::newRow("before every period") << QDate(2001, 3, 1) << 2016 << 1;
    }
    void startsOneRowBeforeTodaysPeriod()
    {
        QFETCH(QDate, today);
        QFETCH(int, cycle);
        QFETCH(int, period);
        TReportSelectionForm form(dm->Calendar(), 4, today);
        QCOMPARE(form.windowTitle(), QStringLiteral("Report Selection"));
        QCOMPARE(form.OrgTypePageControl->currentWidget(), form.OtherOrgPage);
        QCOMPARE(form.PageControl->currentWidget(), form.PreDefinedPage);
        QVERIFY(form.rbPreDefinedReport->isChecked());
        // isHidden and not isVisible: the form is not shown in this test, so isVisible would be
        // false for each of its widgets and would prove nothing about the button.
        QVERIFY(form.FilingBtn->isHidden());
        QCOMPARE(form.cdsPeriod->AsInteger("CYCLE"), cycle);
        QCOMPARE(form.cdsPeriod->AsInteger("PERIODID"), period);
        // The ledger's current record and the data set's current row have to move together, since
        // the highlighted line is what the user believes to be chosen.
        QCOMPARE(form.Ledger->CurrentRecord(), form.cdsPeriod->CurrentRow());
        QCOMPARE(form.CycleStart->Date(), today);
        QCOMPARE(form.FromDate->Date(), today);
        QCOMPARE(form.ToDate->Date(), today);
        QCOMPARE(form.edReportName->text(), QStringLiteral("Custom Report"));
    }

    void listsTheCalendarInFilingOrder()
    {
        TReportSelectionForm form(dm->Calendar(), 4, QDate(2014, 3, 1));
        TRecordSet *set = form.cdsPeriod;
        // Compares each row with the one before it, so it starts at 1. Two periods whose windows
        // open on the same day are accepted.
        for (int i = 1; i < set->RecordCount(); ++i)
            QVERIFY(set->Value(i - 1, "BEGINFILINGDATE").toDateTime() <=
                    set->Value(i, "BEGINFILINGDATE").toDateTime());
        // For the first period of 2010 the stored end is February 1, and the list shows January
        // 31.
        QVERIFY(set->Locate({"CYCLE", "PERIODID"}, {2010, 1}));
        // The stored end of the window is the day after it.
        QCOMPARE(set->AsString("ENDFILINGDATETEXT"), QStringLiteral("01/31/2010"));
        QCOMPARE(set->AsString("BEGINFILINGDATETEXT"), QStringLiteral("01/01/2010"));
        QStringList titles;
        TDBLedgerCellDefs &cells = form.Ledger->RowDefs().Items(0)->CellDefs();
        for (int i = 0; i < cells.Count(); ++i)
            titles << cells.Items(i)->DispName();
        QCOMPARE(titles, (QStringList{"First Filing Dt", "Filing Through", "Cycle", "Period Name",
                                      "Begin Date", "End Through"}));
    }

    // period names and the filing dates show whole at the list's font
    void periodListShowsWhole()
    {
        TReportSelectionForm form(dm->Calendar(), 4, QDate(2014, 3, 1));
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        // Goes to a row with a long period name, so that the check for cut texts has it in the
        // list. The window has to be on screen first, because the widths of the columns depend on
        // its real size.
        QVERIFY(form.cdsPeriod->Locate(QStringLiteral("PERIODNAME"),
                                       QStringLiteral("NOVEMBER POST-ELECTION REPORT")));
        QCOMPARE(LedgerCutTexts(form.Ledger), QStringList());
    }

    void customPageTakesTheRowsDates()
    {
        TReportSelectionForm form(dm->Calendar(), 4, QDate(2014, 3, 1));
        QVERIFY(form.cdsPeriod->Locate({"CYCLE", "PERIODID"}, {2014, 2}));
        // A date that belongs to no step of this test, set so that the comparison below proves the
        // switch to the custom page overwrites what the box held.
        form.CycleStart->SetDate(QDate(2011, 1, 1));
        form.rbCustomReport->click();
        QCOMPARE(form.PageControl->currentWidget(), form.CustomPage);
        QCOMPARE(form.CycleStart->Date(), QDate(2012, 11, 27));
        QCOMPARE(form.FromDate->Date(), QDate(2014, 1, 1));
        // The period's last day: the custom report covers what the calendar's does.
        QCOMPARE(form.ToDate->Date(), QDate(2014, 5, 31));
        form.rbPreDefinedReport->click();
        QCOMPARE(form.PageControl->currentWidget(), form.PreDefinedPage);
    }

    void customChecks_data()
    {
        QTest::addColumn<QString>("filingPeriod");
        QTest::addColumn<QDate>("cycleStart");
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QDate>("to");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("focus");
        // Three rules are checked in a fixed order and the first one broken gives the message: a
        // description that is not blank, a period start not before the cycle start, and a period
        // end later than its start. The start may fall on the cycle start itself, so the shortest
        // accepted period runs from one day to the next.
        const QDate cs(2012, 11, 27), from(2014, 1, 1);
        QTest::newRow("accepted: from on the cycle start, one day")
            << "Spring" << cs << cs << cs.addDays(1) << ""
            << "";
        QTest::newRow("blank description")
            << "   " << cs << from << from.addDays(5) << "Filing Period Description is required."
            << "edFilingPeriod";
        // The dates break a rule too, as the period starts before the cycle and ends on the day it
        // starts, yet the description is what is asked for.
        QTest::newRow("description before the dates")
            << "" << from << cs << cs << "Filing Period Description is required."
            << "edFilingPeriod";
        QTest::newRow("from before the cycle start")
            << "Spring" << from << cs << from
            << "Cycle Start Date must be less than Period Start Date."
            << "FromDate";
        QTest::newRow("one day") << "Spring" << cs << from << from
                                 << "Period Start Date must be less than Period End Date."
                                 << "FromDate";
        QTest::newRow("ends before it begins")
            << "Spring" << cs << from << from.addDays(-1)
            << "Period Start Date must be less than Period End Date."
            << "FromDate";
    }
    void customChecks()
    {
        QFETCH(QString, filingPeriod);
        QFETCH(QDate, cycleStart);
        QFETCH(QDate, from);
        QFETCH(QDate, to);
        QFETCH(QString, message);
        QFETCH(QString, focus);
        // The rule is asked directly first, and then the same values go through the window, so a
        // difference between the two shows up in the row that causes it.
        const auto failure =
            TlvReportSelection::CheckCustomReport(filingPeriod, cycleStart, from, to);
        QCOMPARE(failure ? failure->Message : QString(), message);

        // The window: the message, the focus, and it stays open.
        TReportSelectionForm form(dm->Calendar(), 4, QDate(2014, 3, 1));
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        // The click comes before the dates are set, because switching to the custom page fills the
        // boxes from the current row and would overwrite them.
        form.rbCustomReport->click();
        form.edFilingPeriod->setText(filingPeriod);
        form.CycleStart->SetDate(cycleStart);
        form.FromDate->SetDate(from);
        form.ToDate->SetDate(to);
        form.RunBtn->setFocus();
        // The recorder of messages belongs to the shared world, so what earlier rows left in it
        // has to go before the one click that counts.
        world->ui.clear();
        form.RunBtn->click();
        QCOMPARE(world->ui.lastText(), message);
        if (message.isEmpty()) {
            QCOMPARE(form.result(), int(QDialog::Accepted));
            const TReportChoice choice = form.Choice();
            QVERIFY(choice.Custom);
            QCOMPARE(choice.FilingPeriodText, filingPeriod);
            QCOMPARE(choice.FromDate, from);
            QCOMPARE(choice.ToDate, to);
            QCOMPARE(choice.CycleStart, cycleStart);
        } else {
            // A dialog that was never closed already has the result Rejected, so the result alone
            // would not show that the window stayed open; its visibility does.
            QVERIFY(form.isVisible());
            QCOMPARE(form.result(), int(QDialog::Rejected));
            QCOMPARE(QApplication::focusWidget()->objectName(), focus);
        }
    }

    // Dates typed over the selected text of the custom page's boxes are the dates the
    // report is computed for (row 2016/1 puts 11/25/2014 in the first two boxes and
    // 12/31/2015 in the last). An empty text leaves its box as it is.
    void customDatesTypedReachTheReport_data()
    {
        QTest::addColumn<QString>("cycleTyped");
        QTest::addColumn<QString>("fromTyped");
        QTest::addColumn<QString>("toTyped");
        QTest::addColumn<QDate>("cycleStart");
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QDate>("to");
        const QDate cycle(2014, 11, 25), end(2015, 12, 31);
        QTest::newRow("first day: the year's last") << ""
                                                    << "12/31/2014"
                                                    << "" << cycle << QDate(2014, 12, 31) << end;
        // Once the first day is typed, the period starts in 2024 and still ends in 2015. That
        // state must pass without a message, since the order of the dates is judged when Run is
        // pressed.
        QTest::newRow("a later year, both days")
            << ""
            << "01/01/2024"
            << "12/31/2024" << cycle << QDate(2024, 1, 1) << QDate(2024, 12, 31);
        // Moves the cycle start back from November 25 to January 1, 2014 and leaves the other
        // boxes alone, so the period still starts on November 25, inside the cycle.
        QTest::newRow("first day of the cycle: a new year's day")
            << "01/01/2014"
            << ""
            << "" << QDate(2014, 1, 1) << cycle << end;
    }
    void customDatesTypedReachTheReport()
    {
        QFETCH(QString, cycleTyped);
        QFETCH(QString, fromTyped);
        QFETCH(QString, toTyped);
        QFETCH(QDate, cycleStart);
        QFETCH(QDate, from);
        QFETCH(QDate, to);
        // Stays empty unless the output hook is called, which separates "no report came" from "a
        // report with the wrong dates came".
        std::optional<TPeriodReport> handed;
        TFakeReportOutput output;
        output.output = [&](const TReportParts &, QWidget *, const TPeriodReport &report) {
            handed = report;
        };
        TServicesScope services;
        services.set(&TServices::reportOutput, &output);
        world->ui.clear();
        // The handler works inside the modal window that RunPeriodReport opens below. The row is
        // located before the custom page is chosen, because the page takes its dates from that
        // row, and the typing follows.
        auto selection = WhenModal<TReportSelectionForm>([&](TReportSelectionForm *form) {
            QVERIFY(form->cdsPeriod->Locate({"CYCLE", "PERIODID"}, {2016, 1}));
            form->rbCustomReport->click();
            typeOverText(form->CycleStart, cycleTyped);
            typeOverText(form->FromDate, fromTyped);
            typeOverText(form->ToDate, toTyped);
            typeOverText(form->edFilingPeriod, QStringLiteral("Spring"));
            QTest::mouseClick(form->RunBtn, Qt::LeftButton);
        });
        QVERIFY(TlvPeriodReport::RunPeriodReport(TlvPeriodReport::ReportRunPartsOf(*dm), nullptr,
                                                 QDate(2015, 3, 1))
                    .IsDone());
        // No message at all may appear, neither while the boxes are typed over one after the other
        // nor on Run.
        QCOMPARE(world->ui.texts(), QStringList());
        QVERIFY(handed);
        QCOMPARE(handed->CycleStart, cycleStart);
        QCOMPARE(handed->BeginDate, from);
        QCOMPARE(handed->EndDate, to);
        // The description typed in edFilingPeriod arrives in the report's ReportingPeriod.
        QCOMPARE(handed->ReportingPeriod, QStringLiteral("Spring"));
    }

    // A text in a date box of the custom page that is no date (or none) stays as typed
    // and is said once when Run is pressed, the focus back in its box; no report runs.
    void customDateNotADateIsKeptAndSaid_data()
    {
        // The first column holds the object name of a box, by which the test finds the widget in
        // the form. The three rows stand for a text too short to be a date, a complete text naming
        // a day that does not exist, and no text.
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("said");
        QTest::newRow("no year") << "FromDate"
                                 << "6/15"
                                 << "'6/15' is not a valid date";
        QTest::newRow("no such day") << "ToDate"
                                     << "02/30/2015"
                                     << "'02/30/2015' is not a valid date";
        QTest::newRow("emptied") << "CycleStart"
                                 << ""
                                 << "Date must be entered";
    }
    void customDateNotADateIsKeptAndSaid()
    {
        QFETCH(QString, box);
        QFETCH(QString, typed);
        QFETCH(QString, said);
        TReportSelectionForm form(dm->Calendar(), 4, QDate(2015, 3, 1));
        form.show();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        QVERIFY(form.cdsPeriod->Locate({"CYCLE", "PERIODID"}, {2016, 1}));
        form.rbCustomReport->click();
        form.edFilingPeriod->setText(QStringLiteral("Spring"));
        auto *edit = form.findChild<QWidget *>(box);
        QVERIFY(edit);
        edit->setFocus();
        QVERIFY(QMetaObject::invokeMethod(edit, "selectAll"));
        // Deletes the old date on its own, because typing the empty text of the last row presses
        // no key and would leave the date standing.
        QTest::keyClick(edit, Qt::Key_Delete);
        QTest::keyClicks(edit, typed);
        world->ui.clear();
        // A real mouse click moves the focus out of the box before the button acts, so the text
        // could be checked on leaving and again by Run. The list of messages compared below may
        // hold one entry only.
        QTest::mouseClick(form.RunBtn, Qt::LeftButton);
        QTest::qWait(100); // a check queued when the box was left would come now
        QCOMPARE(world->ui.texts(), QStringList{said});
        QCOMPARE(world->ui.shown.first().kind, TMsgKind::Error);
        // Read as a property because the box was found as a plain QWidget. The text has to be what
        // was typed, not a corrected date or the one that stood there before.
        QCOMPARE(edit->property("text").toString(), typed);
        QCOMPARE(QApplication::focusWidget(), edit);
        QVERIFY(form.isVisible());
        QCOMPARE(form.result(), int(QDialog::Rejected));
    }

    // The custom page's date boxes keep their calendar: opened from the box's button or
    // with F4, on the box's date; the day taken there is the box's and the report's.
    void customDateFromTheCalendar()
    {
        TReportSelectionForm form(dm->Calendar(), 4, QDate(2015, 3, 1));
        form.show();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        QVERIFY(form.cdsPeriod->Locate({"CYCLE", "PERIODID"}, {2016, 1}));
        form.rbCustomReport->click();
        form.edFilingPeriod->setText(QStringLiteral("Spring"));
        // Expects the calendar to be open already, on the date in shown. It moves the selection
        // with one key, takes it with Return, waits until the calendar is gone and checks that the
        // focus is back in the box.
        const auto pick = [](TDateEdit *box, const QDate &shown, Qt::Key key) {
            QVERIFY(box->OpenCalendar());
            QVERIFY(QTest::qWaitForWindowExposed(box->OpenCalendar()));
            QCOMPARE(box->OpenCalendar()->selectedDate(), shown);
            QTest::keyClick(QApplication::focusWidget(), key);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            QTRY_VERIFY(!box->OpenCalendar());
            QCOMPARE(QApplication::focusWidget(), box);
        };
        // the button at the box's end
        const QList<QAbstractButton *> buttons = form.FromDate->findChildren<QAbstractButton *>();
        QCOMPARE(buttons.size(), 1);
        QTest::mouseClick(buttons.first(), Qt::LeftButton);
        // Down moves one week: November 25 plus seven days is December 2, 2014.
        pick(form.FromDate, QDate(2014, 11, 25), Qt::Key_Down); // a week later
        QCOMPARE(form.FromDate->text(), QStringLiteral("12/02/2014"));
        // F4 in the box
        form.ToDate->setFocus();
        QTest::keyClick(form.ToDate, Qt::Key_F4);
        pick(form.ToDate, QDate(2015, 12, 31), Qt::Key_Left); // the day before
        QCOMPARE(form.ToDate->text(), QStringLiteral("12/30/2015"));
        // The picked dates also satisfy the custom checks, as December 2 comes after the cycle
        // start of November 25, 2014 and before December 30, 2015. The window therefore closes
        // with OK.
        QTest::mouseClick(form.RunBtn, Qt::LeftButton);
        QCOMPARE(form.result(), int(QDialog::Accepted));
        QCOMPARE(form.Choice().FromDate, QDate(2014, 12, 2));
        QCOMPARE(form.Choice().ToDate, QDate(2015, 12, 30));
    }

    void independentExpenditureFilerSeesItsPage()
    {
        TReportSelectionForm form(dm->Calendar(), 14, QDate(2014, 3, 1));
        QCOMPARE(form.OrgTypePageControl->currentWidget(), form.CorpOrgPage);
        // For type 14 the period list is not even opened, so Run has to work without a current
        // row.
        QVERIFY(!form.cdsPeriod->Active());
        QVERIFY(form.FilingBtn->isHidden());
        form.show();
        form.RunBtn->click();
        QCOMPARE(form.result(), int(QDialog::Accepted));
        QVERIFY(!form.FilingRequested);
    }

    void doubleClickClosesWithOk()
    {
        TReportSelectionForm form(dm->Calendar(), 4, QDate(2014, 3, 1));
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        // Cells are counted from 0, so Items(3) is the fourth column, "Period Name", in the first
        // row. The click goes to the viewport, the widget in whose coordinates the cell's
        // rectangle is given.
        const QRect slot = form.Ledger->Core().DataCellRect(
            form.Ledger->RowDefs().Items(0)->CellDefs().Items(3), 0);
        QTest::mouseDClick(form.Ledger->viewport(), Qt::LeftButton, {}, slot.center());
        QCOMPARE(form.result(), int(QDialog::Accepted));
        QVERIFY(!form.Choice().Custom);
    }

    void electionYears_data()
    {
        QTest::addColumn<int>("earliest");
        QTest::addColumn<QDate>("today");
        QTest::addColumn<int>("minimum");
        QTest::addColumn<int>("maximum");
        // The upper limit is six years after today's: 2014 + 6 = 2020. The lower one is the
        // earliest year of the calendar, and with an empty calendar, given as 0, both limits are
        // 2020.
        QTest::newRow("calendar from 2010") << 2010 << QDate(2014, 3, 1) << 2010 << 2020;
        QTest::newRow("empty calendar") << 0 << QDate(2014, 3, 1) << 2020 << 2020;
    }
    void electionYears()
    {
        QFETCH(int, earliest);
        QFETCH(QDate, today);
        QFETCH(int, minimum);
        QFETCH(int, maximum);
        const auto range = TlvReportSelection::ElectionYearRange(earliest, today);
        QCOMPARE(range.Minimum, minimum);
        QCOMPARE(range.Maximum, maximum);
        TYearTermForm form(range.Minimum, range.Maximum, 2014);
        QCOMPARE(form.windowTitle(), QStringLiteral("Year and Term"));
        QCOMPARE(form.sbYear->minimum(), minimum);
        QCOMPARE(form.sbYear->maximum(), maximum);
        // Years and terms move in steps of two, so the arrows of the term box reach 2, 4 and 6 and
        // those of the year box go from 2010 to 2012, 2014 and so on.
        QCOMPARE(form.sbYear->singleStep(), 2);
        QCOMPARE(form.sbTerm->minimum(), 2);
        QCOMPARE(form.sbTerm->maximum(), 6);
        QCOMPARE(form.sbTerm->singleStep(), 2);
        QCOMPARE(form.sbTerm->value(), 2);
    }

    // From the selection to the output: a candidate committee without year and
    // term is asked for them, and the computed report reaches the output hook.
    void runHandsTheReportToTheOutput()
    {
        world->addCommittee(QStringLiteral("CAND-9"), 1);
        // The data set is opened after the committee is added, and Locate then makes it the
        // current one, which is the committee the run reports on.
        dm->cdsOrg()->Open();
        QVERIFY(dm->cdsOrg()->Locate(QStringLiteral("FILERID"), QStringLiteral("CAND-9")));
        world->addName({.filerId = {}, .nameId = 1});
        // The one contribution, $75.00 on February 1, 2014, lies within the period chosen below,
        // January 1 to May 31, so it has to come back in the summary.
        world->addTransaction({.filerId = {},
                               .transId = 1,
                               .nameId = 1,
                               .debit = 210,
                               .credit = 100,
                               .amount = Money::fromDollars(75),
                               .date = QDateTime(QDate(2014, 2, 1), QTime(0, 0))});
        std::optional<TPeriodReport> handed;
        TLookups *handedWith = nullptr;
        TCommitteeStore *handedStore = nullptr;
        TFakeReportOutput output;
        // Keeps the addresses of the lookups and the store the output was given, to compare them
        // with the module's own further down. Equal contents would not be enough.
        output.output = [&](const TReportParts &with, QWidget *, const TPeriodReport &report) {
            handedWith = &with.lookups;
            handedStore = &with.filing.store;
            handed = report;
        };
        TServicesScope services;
        services.set(&TServices::reportOutput, &output);

        // Read in the handler before the year is set there, so it holds the year the window
        // proposed.
        int startYear = 0;
        auto selection = WhenModal<TReportSelectionForm>([](TReportSelectionForm *form) {
            QVERIFY(form->cdsPeriod->Locate({"CYCLE", "PERIODID"}, {2014, 2}));
            form->RunBtn->click();
        });
        auto yearTerm = WhenModal<TYearTermForm>([&startYear](TYearTermForm *form) {
            startYear = form->sbYear->value();
            form->sbYear->setValue(2014);
            form->sbTerm->setValue(4);
            form->OKBtn->click();
        });
        const TResult r = TlvPeriodReport::RunPeriodReport(TlvPeriodReport::ReportRunPartsOf(*dm),
                                                           nullptr, QDate(2014, 7, 15));
        QVERIFY(r.IsDone());
        QCOMPARE(startYear, 2014);
        QVERIFY(handed);
        // with the parts of the module the run was given
        QCOMPARE(handedWith, &dm->Lookups());
        QCOMPARE(handedStore, &dm->CommitteeStore());
        // Election year 2014, four-year term: the cycle of 2012.
        QCOMPARE(handed->CycleStart, QDate(2010, 11, 23));
        // The name belongs to period 2 of 2014. The longer term moves the cycle start back from
        // November 27, 2012, which the custom page shows for this period, to November 23, 2010,
        // while the period itself stays the same.
        QCOMPARE(handed->ReportName, QStringLiteral("JUNE 30 REPORT"));
        QCOMPARE(handed->SummaryValue("SummaryP2_R1A"), Money::fromDollars(75));
        QVERIFY(handed->Schedule("A"));

        // Cancelled selection: nothing computed, nothing said.
        handed.reset();
        // The first run has left its state behind, so both the report and the messages are emptied
        // before the second. A cancel counts as refused, not as failed, and is silent.
        world->ui.clear();
        auto cancel = WhenModal<TReportSelectionForm>(
            [](TReportSelectionForm *form) { form->CancelBtn->click(); });
        QVERIFY(TlvPeriodReport::RunPeriodReport(TlvPeriodReport::ReportRunPartsOf(*dm), nullptr,
                                                 QDate(2014, 7, 15))
                    .IsRefused());
        QVERIFY(!handed);
        QVERIFY(world->ui.shown.isEmpty());
    }

    // "&File Electronically": the check-up, then the credentials, and only then
    // the year and term and the computation; a cancel of the credentials stops
    // the run before anything is asked or computed.
    void filingAsksCredentialsFirst_data()
    {
        QTest::addColumn<bool>("cancel");
        QTest::addColumn<QStringList>("order");
        // Both rows start the same way. The second ends after the credentials, so the order list
        // proves what was skipped as well as what was done.
        QTest::newRow("given") << false
                               << QStringList{"check-up", "credentials", "year and term", "report"};
        QTest::newRow("cancelled") << true << QStringList{"check-up", "credentials"};
    }
    void filingAsksCredentialsFirst()
    {
        QFETCH(bool, cancel);
        QFETCH(QStringList, order);
        // a candidate committee without election year and term
        const QString filer = QStringLiteral("CAND-8");
        dm->cdsOrg()->Open();
        // The slot runs once for each data row in the same world. The second time the committee is
        // already there and is located, not added again.
        if (!dm->cdsOrg()->Locate(QStringLiteral("FILERID"), filer)) {
            world->addCommittee(filer, 1);
            dm->cdsOrg()->Open();
            QVERIFY(dm->cdsOrg()->Locate(QStringLiteral("FILERID"), filer));
        }
        // The fakes and the year window's handler append to this one list, so its order is the
        // order in which the run reached them.
        QStringList asked;
        std::optional<TPeriodReport> handed;
        TFakeReportOutput output;
        output.output = [&](const TReportParts &, QWidget *, const TPeriodReport &report) {
            asked << QStringLiteral("report");
            handed = report;
        };
        struct TRecordedCheckup : ICheckup
        {
            // A local struct cannot use the variables of the function around it, so it gets a
            // pointer to the list.
            QStringList *asked;
            void ShowCheckup(TLimits &, bool autoClose) override
            {
                // The check-up has to be asked to close by itself, as the run goes on to the
                // credentials after it.
                QVERIFY(autoClose);
                *asked << QStringLiteral("check-up");
            }
        } checkup;
        checkup.asked = &asked;
        TFakeFiling filing;
        // Fills in user and password even when it returns false, so a cancelled run has to stop on
        // the returned value and not on empty texts.
        filing.credentials = [&](QWidget *, QString &user, QString &password) {
            asked << QStringLiteral("credentials");
            user = QStringLiteral("filer");
            password = QStringLiteral("secret");
            return !cancel;
        };
        // Declared after the fakes it registers, so it is destroyed before them and the services
        // do not outlive their targets.
        TServicesScope services;
        services.set(&TServices::reportOutput, &output);
        services.set(&TServices::checkup, &checkup);
        services.set(&TServices::filing, &filing);

        auto selection = WhenModal<TReportSelectionForm>([](TReportSelectionForm *form) {
            QVERIFY(form->cdsPeriod->Locate({"CYCLE", "PERIODID"}, {2014, 2}));
            form->FilingBtn->click();
        });
        auto yearTerm = WhenModal<TYearTermForm>([&asked](TYearTermForm *form) {
            asked << QStringLiteral("year and term");
            form->sbYear->setValue(2014);
            form->sbTerm->setValue(4);
            form->OKBtn->click();
        });
        const TResult r = TlvPeriodReport::RunPeriodReport(TlvPeriodReport::ReportRunPartsOf(*dm),
                                                           nullptr, QDate(2014, 7, 15));
        if (cancel)
            yearTerm.disarm(); // never asked
        QCOMPARE(asked, order);
        QCOMPARE(r.IsRefused(), cancel);
        QCOMPARE(bool(handed), !cancel);
        if (handed) {
            QVERIFY(handed->FilingRequested);
            // What the user typed before the computation has to be carried along in the report,
            // where the output finds it.
            QCOMPARE(handed->FilingUser, QStringLiteral("filer"));
            QCOMPARE(handed->FilingPassword, QStringLiteral("secret"));
            QCOMPARE(handed->ReportName, QStringLiteral("JUNE 30 REPORT"));
        }
    }

    // A database error while computing: shown, and no report reaches the output.
    void databaseErrorStopsTheRun()
    {
        // The table is not put back, so a test that computes a report has to stand before this
        // one. The selection window still works without it, which places the error after the
        // choice and in the computation.
        world->exec(QStringLiteral("DROP TABLE OFFCODE"));
        bool handed = false;
        TFakeReportOutput output;
        output.output = [&handed](const TReportParts &, QWidget *, const TPeriodReport &) {
            handed = true;
        };
        TServicesScope services;
        services.set(&TServices::reportOutput, &output);
        auto selection = WhenModal<TReportSelectionForm>([](TReportSelectionForm *form) {
            QVERIFY(form->cdsPeriod->Locate({"CYCLE", "PERIODID"}, {2014, 2}));
            form->RunBtn->click();
        });
        // The year and term are accepted as the window proposes them, since their values do not
        // matter when the computation cannot finish.
        auto yearTerm = WhenModal<TYearTermForm>([](TYearTermForm *form) { form->OKBtn->click(); });
        world->ui.clear();
        const TResult r = TlvPeriodReport::RunPeriodReport(TlvPeriodReport::ReportRunPartsOf(*dm),
                                                           nullptr, QDate(2014, 7, 15));
        QVERIFY(r.IsFailed());
        QVERIFY(!handed);
        // One message, not one for each place the error passes through. It names the table, so it
        // comes from the database error and not from a general text.
        QCOMPARE(world->ui.shown.size(), 1);
        QCOMPARE(world->ui.shown[0].kind, TMsgKind::Error);
        QVERIFY(world->ui.shown[0].text.contains(QStringLiteral("OFFCODE")));
    }

    // An error reading a period list reaches the caller; the window is not made.
    void periodListErrorsReachTheCaller()
    {
        // Both windows read their list from this table when they are made, and most of the tests
        // above need it, so this slot has to stay the last one.
        world->exec(QStringLiteral("DROP TABLE PERIODS"));
        // The form is declared inside the macro because the constructor itself has to throw; there
        // is then no window that would have to be closed.
        QVERIFY_THROWS_EXCEPTION(std::exception, TPeriodSelectionForm form(dm->Calendar()));
        QVERIFY_THROWS_EXCEPTION(std::exception,
                                 TReportSelectionForm form(dm->Calendar(), 4, QDate(2014, 3, 1)));
    }
};

QTEST_MAIN(TestReportSelection)
#include "tst_report_selection.moc"
