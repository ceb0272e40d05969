/*
 * Carries a period report from the user's choice to the installed output. RunPeriodReport leads:
 * it reads the open committee, shows the selection, asks for credentials when filing, lets
 * SetRunState fix the dates and texts, and has Compute fill in the figures. The TPeriodReport
 * value holds the state between these steps, so SetRunState must succeed before Compute reads its
 * dates. A cancel ends the run as Refused without a message, while a missing cycle, a bad term or
 * a database error during the computation ends it as Failed after one.
 */
#include "PeriodReportRun.h"

#include "Calendar.h"
#include "DateUtil.h"
#include "DbError.h"
#include "FilingHooks.h"
#include "Lookups.h"
#include "OptData.h"
#include "PeriodReportOutput.h"
#include "RecordSet.h"
#include "ReportFormat.h"
#include "ReportSelection.h"
#include "ReportSelectionFormUnit.h"
#include "Services.h"
#include "StatusDialog.h"
#include "TLVReport.h"
#include "TypeCodes.h"
#include "UserInteraction.h"
#include "YearTermFormUnit.h"

#include <QCoreApplication>
#include <QPushButton>
#include <QSpinBox>
#include <cmath>

namespace TlvPeriodReport {

using TlvFormat::LongDate;

namespace {

// The committee type that files independent expenditures only.
constexpr int kIndependentExpenditureFiler = 14;

// Keeps a NULL column apart from a stored 0, which toInt alone would merge; SetRunState asks for
// year and term only when a value is absent.
std::optional<int> optionalInt(const QVariant &v)
{
    if (v.isNull() || !v.isValid())
        return std::nullopt;
    return v.toInt();
}

// The first day of a cycle; Failed (after its message) when the calendar has none.
TResult cycleBegin(const TCalendar &calendar, int cycle, QDate &begin)
{
    // A zero date is the calendar's sign that the cycle has no periods. begin is written only on
    // success, so callers test the result before using it.
    const QDateTime first = calendar.GetCycleBeginDate(cycle);
    if (TlvDate::isZero(first)) {
        const QString text =
            QStringLiteral("No filing periods found for cycle ") + QString::number(cycle) + '.';
        ShowMessage(text);
        return TResult::failed(text);
    }
    begin = first.date();
    return TResult::done();
}

int earliestCycle(const TCalendar &calendar)
{
    return calendar.EarliestCycle();
}

} // namespace

int CandidateCycle(int electionYear, int term, int periodCycle)
{
    // Integer division drops the odd year: election year 2011 with term 4 gives 2010 - 4 + 2 =
    // 2008. Period cycle 2010 keeps 2008, while period cycle 2006 lies below it, so the loop steps
    // back once to 2004.
    int c = (electionYear / 2) * 2 - term + 2;
    while (periodCycle < c)
        c -= term;
    return c;
}

TResult SetRunState(const TReportRunParts &parts, const TReportCommittee &committee,
                    const TReportChoice &choice, const TAskYearTerm &askYearTerm,
                    const QDate &today, TPeriodReport &report)
{
    report.FilerId = committee.FilerId;
    report.CommitteeTypeId = committee.CommitteeTypeId;
    // Cleared first because only a calendar period sets these three; a custom or
    // independent-expenditure run leaves them at 0 and empty.
    report.Cycle = 0;
    report.PeriodId = 0;
    report.SpecialReport.clear();

    // Tested before the custom choice, so for this committee type the dates picked in the
    // selection are ignored: the current cycle of the options and today decide the range.
    if (committee.CommitteeTypeId == kIndependentExpenditureFiler) {
        report.Kind = TPeriodReportKind::IndependentExpenditure;
        QDate begin;
        const TResult found =
            cycleBegin(parts.calendar, parts.calendar.OptData().CurrentCycle, begin);
        if (!found.IsDone())
            return found;
        report.CycleStart = begin;
        report.BeginDate = begin;
        report.EndDate = today;
        report.ReportName = QStringLiteral("Independent Expenditure Report");
        report.FilingPeriod = LongDate(today);
        report.ReportingPeriod =
            LongDate(report.BeginDate) + QStringLiteral(" to ") + LongDate(report.EndDate);
        return TResult::done();
    }

    // The typed dates are taken as they are, with no calendar lookup, so this branch cannot fail.
    if (choice.Custom) {
        report.Kind = TPeriodReportKind::Custom;
        report.ReportName = choice.ReportName;
        report.CycleStart = choice.CycleStart;
        report.BeginDate = choice.FromDate;
        report.EndDate = choice.ToDate;
        report.FilingPeriod = QStringLiteral("n/a");
        report.ReportingPeriod = choice.FilingPeriodText;
        return TResult::done();
    }

    report.Kind = TPeriodReportKind::PreDefined;
    int cycle = choice.Cycle;
    if (IsCandidateCommitteeType(committee.CommitteeTypeId)) {
        int year = 0, term = 0;
        // Both values are needed. With either one absent, year and term are both asked, and a
        // missing callback counts as a cancel.
        if (committee.CandOfficeId && committee.CandYear) {
            year = *committee.CandYear;
            term = parts.output.lookups.GetOfficeTerm(*committee.CandOfficeId);
        } else {
            if (!askYearTerm || !askYearTerm(choice.Cycle, year, term))
                return TResult::refused();
        }
        // A term below 1 would never step back to the period's cycle.
        if (term <= 0) {
            const QString text = QStringLiteral("Invalid office code set.");
            ShowMessage(text);
            return TResult::failed(text);
        }
        cycle = CandidateCycle(year, term, choice.Cycle);
    }
    QDate begin;
    // For a candidate committee, cycle may now be earlier than the chosen one. It only moves
    // CycleStart, where the running totals begin; report.Cycle below keeps the period's own cycle.
    const TResult found = cycleBegin(parts.calendar, cycle, begin);
    if (!found.IsDone())
        return found;
    report.CycleStart = begin;
    report.ReportName = choice.PeriodName;
    report.BeginDate = choice.BeginDate;
    report.EndDate = choice.EndDate;
    report.Cycle = choice.Cycle;
    report.PeriodId = choice.PeriodId;
    report.SpecialReport = choice.SpecialReport;
    // EndFilingDate is the first day after the window, so one day is taken off for the text: an
    // end of 16 January prints as 15 January.
    report.FilingPeriod = LongDate(choice.BeginFilingDate) + QStringLiteral(" through ") +
                          LongDate(choice.EndFilingDate.addDays(-1));
    report.ReportingPeriod =
        LongDate(choice.BeginDate) + QStringLiteral(" through ") + LongDate(choice.EndDate);
    return TResult::done();
}

void Compute(const QSqlDatabase &db, TPeriodReport &report,
             const std::function<void()> &pumpMessages)
{
    TTLVReport module(db, report.FilerId);
    module.CycleStart = report.CycleStart;
    module.BeginDate = report.BeginDate;
    module.EndDate = report.EndDate;
    module.ReportName = report.ReportName;
    module.FilingPeriod = report.FilingPeriod;
    module.ReportingPeriod = report.ReportingPeriod;
    module.PumpMessages = pumpMessages;
    const bool independent = report.CommitteeTypeId == kIndependentExpenditureFiler;
    // The module works on a copy that is moved back only after it finishes, so an exception leaves
    // the caller's report untouched. The two flags are opposites: the independent-expenditure
    // filer gets the second, every other committee the first.
    TPeriodReport computed = report;
    module.Compute(computed, !independent, independent);
    report = std::move(computed);
}

TReportCommittee OpenCommittee(const TReportRunParts &parts)
{
    TReportCommittee c;
    c.FilerId = parts.calendar.OptData().GetLastOrg();
    // With no committee record set the type stays 0 and the office and year stay absent.
    if (TRecordSet *org = parts.calendar.cdsOrg()) {
        c.CommitteeTypeId = org->FieldByName(QStringLiteral("COMMITTEETYPEID")).toInt();
        c.CandOfficeId = optionalInt(org->FieldByName(QStringLiteral("CANDOFFICEID")));
        c.CandYear = optionalInt(org->FieldByName(QStringLiteral("CANDYEAR")));
    }
    return c;
}

TResult RunPeriodReport(const TReportRunParts &parts, QWidget *owner, const QDate &today)
{
    const TReportCommittee committee = OpenCommittee(parts);
    TReportChoice choice;
    {
        // The inner block destroys the selection window before any later window opens; only the
        // copied choice outlives it.
        TReportSelectionForm form(parts.calendar, committee.CommitteeTypeId, today, owner);
        if (form.exec() != QDialog::Accepted)
            return TResult::refused();
        choice = form.Choice();
    }
    // Before the report of a calendar period is filed (not a special report's),
    // the limit check-up runs and closes by itself; it only informs.
    const bool calendarPeriod = !choice.Custom && choice.PeriodId > 0 &&
                                committee.CommitteeTypeId != TCommitteeType::IndependentExpenditure;
    if (choice.FilingRequested && calendarPeriod && choice.SpecialReport != QLatin1String("Y"))
        if (ICheckup *checkup = TlvServices::Get().checkup)
            checkup->ShowCheckup(parts.limits, true);
    // The credentials come before anything else is asked or computed: a cancel
    // here throws nothing away.
    QString filingUser, filingPassword;
    if (choice.FilingRequested) {
        // Filing without an installed filing service ends here as Refused, just like a cancelled
        // credentials window.
        IFiling *filing = TlvServices::Get().filing;
        if (!filing || !filing->AskCredentials(owner, filingUser, filingPassword))
            return TResult::refused();
    }
    const int firstCycle = earliestCycle(parts.calendar);
    // Captures locals by reference, which holds because SetRunState calls it only during the call
    // below. year and term are written only when the window is accepted.
    const TAskYearTerm ask = [&](int periodCycle, int &year, int &term) {
        const TlvReportSelection::TYearRange range =
            TlvReportSelection::ElectionYearRange(firstCycle, today);
        TYearTermForm form(range.Minimum, range.Maximum, periodCycle, owner);
        if (form.exec() != QDialog::Accepted)
            return false;
        year = form.sbYear->value();
        term = form.sbTerm->value();
        return true;
    };
    TPeriodReport report;
    const TResult state = SetRunState(parts, committee, choice, ask, today, report);
    if (!state.IsDone())
        return state;
    // SetRunState does not touch the filing fields, so they are added once it has succeeded.
    report.FilingRequested = choice.FilingRequested;
    report.FilingUser = filingUser;
    report.FilingPassword = filingPassword;

    try {
        // The status window lives inside the try block, so it is gone before an error message or
        // the report output appears.
        TStatusDialog status(owner);
        status.setWindowTitle(QStringLiteral("Report Status"));
        status.CancelButton->hide();
        status.show();
        status.SetStatus(QStringLiteral("Computing ") + report.ReportName);
        // Processing events keeps the status window painted during the computation. User input is
        // excluded, so a click or key cannot start another action while the report is half
        // computed.
        Compute(parts.calendar.tlvdb(), report,
                [] { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); });
    } catch (const TDbError &e) {
        ShowDbFailure(e, QString(), TMsgKind::Error);
        return TResult::failed(e.message());
    }
    // The output gets the finished report by const reference. The run is Done even when no output
    // is installed.
    if (IReportOutput *output = TlvServices::Get().reportOutput)
        output->OutputPeriodReport(parts.output, owner, report);
    return TResult::done();
}

} // namespace TlvPeriodReport
