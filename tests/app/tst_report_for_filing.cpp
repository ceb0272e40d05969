// "&Report for Filing" from the main menu: the June 30 report of 2014 of the
// report books (tests/support/ReportBooks) chosen in the report selection reaches the report output
// with its figures.
#include "CheckupFormUnit.h"
#include "DataModule.h"
#include "ElectronicFilingFormUnit.h"
#include "FakeServices.h"
#include "FilingCredentialsFormUnit.h"
#include "MainFormUnit.h"
#include "ModalTestUtil.h"
#include "PeriodReportOutput.h"
#include "RecordSet.h"
#include "ReportBooks.h"
#include "ReportSelectionFormUnit.h"
#include "TLVReportPrinting.h"
#include "TestDatabase.h"

#include <QAction>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTextEdit>

// Exercises the report command from the main menu up to the two places it can lead: the report
// output and the filing windows. The first test swaps in a fake output that keeps the computed
// report, then compares its periods, summary figures and schedule totals. The second is run once
// per data row with the real printing and filing services, and records which windows appear in
// which order. Both fix today's date on the form and arm their dialog handlers before triggering
// the menu action, since the dialogs run inside that call.
class TestReportForFiling : public QObject
{
    Q_OBJECT

private slots:
    void menuCommandComputesTheChosenPeriod()
    {
        TTestWorld world;
        AddReportBooksCommittee(world);

        // Stays empty unless the output is called, so the later QVERIFY(handed) tells a report
        // that never arrived from one with wrong figures.
        std::optional<TPeriodReport> handed;
        TFakeReportOutput output;
        output.output = [&handed](const TReportParts &, QWidget *, const TPeriodReport &report) {
            // Copies the report, so it can still be examined after the form has been destroyed.
            handed = report;
        };
        TServicesScope services;
        services.set(&TServices::reportOutput, &output);
        {
            TMainForm form;
            QVERIFY(!form.StartFailed());
            // Set before the command runs, so the period the list starts on does not depend on the
            // day the test is run.
            form.SetToday([] { return QDate(2014, 7, 15); });
            form.show();
            QVERIFY(QTest::qWaitForWindowExposed(&form));
            QVERIFY(form.MenuAction(QStringLiteral("ReportforFiling1"))->isEnabled());
            QString startedOn;
            auto selection = WhenModal<TReportSelectionForm>([&](TReportSelectionForm *s) {
                // Read before Locate moves the current row; afterwards it would give the chosen
                // period, not the one the list opened on.
                startedOn = s->cdsPeriod->AsString(QStringLiteral("PERIODNAME"));
                // Selects the period explicitly, so the figures below do not rest on the list's
                // starting row.
                QVERIFY(s->cdsPeriod->Locate({QStringLiteral("CYCLE"), QStringLiteral("PERIODID")},
                                             {2014, 2}));
                s->RunBtn->click();
            });
            form.MenuAction(QStringLiteral("ReportforFiling1"))->trigger();
            // 07/15/2014 lies in the pre-primary period: the list starts one before.
            QCOMPARE(startedOn, QStringLiteral("JUNE 30 REPORT"));
        }

        QVERIFY(handed);
        QCOMPARE(handed->FilerId, QStringLiteral("123-4567"));
        QCOMPARE(handed->ReportName, QStringLiteral("JUNE 30 REPORT"));
        QCOMPARE(handed->CycleStart, QDate(2012, 11, 27));
        QCOMPARE(handed->FilingPeriod, QStringLiteral("June 1,2014 through June 30,2014"));
        QCOMPARE(handed->ReportingPeriod, QStringLiteral("January 1,2014 through May 31,2014"));
        const struct
        {
            const char *column;
            int dollars;
        } figures[] = {{"SummaryData1B", 1100}, {"SummaryData2A", 1475}, {"SummaryData4B", 2225},
                       {"SummaryData7A", 1965}, {"SummaryData7B", 1965}, {"SummaryP2_R12B", 1125},
                       {"SummaryP2_D13A", 100}, {"SummaryP2_D13B", 170}};
        // Whole dollars are turned into Money before comparing, and the column name is the failure
        // text, so a wrong figure can be told from the others.
        for (const auto &f : figures)
            QVERIFY2(handed->SummaryValue(QLatin1String(f.column)) == Money::fromDollars(f.dollars),
                     f.column);
        QStringList names;
        for (const TScheduleRows &s : handed->ScheduleRows)
            names << s.Schedule.Name + QLatin1Char('=') + s.SumTotal;
        // Comparing the whole list also fixes the order of the schedules and fails if one is added
        // or dropped. Each entry joins name and total, such as "A=$250.00".
        QCOMPARE(names, (QStringList{"A=$250.00", "B=$500.00", "D=$170.00", "D-7=$40.00",
                                     "F-2=$50.00", "F-3=$170.00"}));
    }

    // Filing a calendar period's report (not a special report) shows the limit
    // check-up, which closes by itself, before the filing credentials; a special
    // report and a custom report go to the credentials directly.
    void filingShowsTheCheckupBeforeTheCredentials_data()
    {
        // Qt Test calls this function first, then runs the test of the same name without _data
        // once for each row.
        QTest::addColumn<int>("periodId"); // of cycle 2014; 0: a custom report
        QTest::addColumn<bool>("checkup");
        QTest::newRow("JUNE 30 REPORT") << 2 << true;
        QTest::newRow("NOVEMBER PRE-ELECTION REPORT, special") << 7 << false;
        QTest::newRow("custom report") << 0 << false;
    }
    void filingShowsTheCheckupBeforeTheCredentials()
    {
        QFETCH(int, periodId);
        QFETCH(bool, checkup);
        TTestWorld world;
        SetUserInteraction(&world.ui);
        AddReportBooksCommittee(world);
        // as the program installs them at start
        TReportPrintingService printing;
        // Both services are declared before the scope that registers them, so they are destroyed
        // after it.
        TFilingWindows filing;
        TServicesScope services;
        services.set(&TServices::reportOutput, &printing);
        services.set(&TServices::filing, &filing);

        // The handlers append to this list as their windows open, so it records the order as well
        // as the presence of each window.
        QStringList seen;
        QString checkupLog;
        {
            TMainForm form;
            QVERIFY(!form.StartFailed());
            form.SetToday([] { return QDate(2014, 7, 15); });
            form.show();
            QVERIFY(QTest::qWaitForWindowExposed(&form));
            auto selection = WhenModal<TReportSelectionForm>([&](TReportSelectionForm *s) {
                // A custom report has no period of its own, so id 0 falls back to period 2 as the
                // row to stand on.
                QVERIFY(s->cdsPeriod->Locate({QStringLiteral("CYCLE"), QStringLiteral("PERIODID")},
                                             {2014, periodId ? periodId : 2}));
                if (!periodId) {
                    // Clicked rather than set, so the form reacts as it does to a user, and done
                    // before the custom fields are filled in.
                    s->rbCustomReport->click();
                    s->edReportName->setText(QStringLiteral("SPRING REPORT"));
                    s->edFilingPeriod->setText(QStringLiteral("SPRING 2014"));
                }
                s->FilingBtn->click();
            });
            auto shownCheckup = WhenModal<TCheckupForm>([&](TCheckupForm *c) {
                seen << QStringLiteral("checkup");
                QVERIFY(c->Quiet);
                // Keeps events running for up to ten seconds while the form finishes. The log is
                // read afterwards, when it is complete.
                QTRY_VERIFY_WITH_TIMEOUT(!c->isVisible(), 10000); // closes by itself
                checkupLog = c->Memo1->toPlainText();
            });
            auto credentials = WhenModal<TFilingCredentialsForm>([&](TFilingCredentialsForm *c) {
                seen << QStringLiteral("credentials");
                // Rejecting the credentials ends the attempt here, so nothing is filed.
                c->reject();
            });
            // These rows expect no check-up, so its handler is withdrawn before the command runs.
            if (!checkup)
                shownCheckup.disarm();
            form.MenuAction(QStringLiteral("ReportforFiling1"))->trigger();
            // Polls instead of checking once, as the credentials window may open after trigger()
            // has returned. It stays inside the block because the main window must still exist.
            QTRY_VERIFY(credentials.answered());
        }
        // Done while world, which owns the ui object, is still alive.
        SetUserInteraction(nullptr);
        const QStringList expected =
            checkup ? QStringList{"checkup", "credentials"} : QStringList{"credentials"};
        QCOMPARE(seen, expected);
        // The log holds its heading and nothing more, which means that no violation was listed for
        // these books.
        if (checkup)
            QCOMPARE(checkupLog.trimmed(), QStringLiteral("Checking for limit violations"));
    }
};

QTEST_MAIN(TestReportForFiling)
#include "tst_report_for_filing.moc"
