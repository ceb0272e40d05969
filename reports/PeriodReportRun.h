#pragma once
#include "PeriodReport.h"
#include "PeriodReportOutput.h"
#include "Result.h"

#include <QDate>
#include <QSqlDatabase>
#include <functional>
#include <optional>

class QWidget;
class TCalendar;
class TLimits;
class Tdm;

// What the report selection hands back: a row of the filing calendar, or the
// dates of a custom report.
struct TReportChoice
{
    bool Custom = false;
    bool FilingRequested = false;
    // The calendar row.
    int Cycle = 0;
    int PeriodId = 0;
    QString PeriodName;
    QString SpecialReport;
    QDate BeginDate;
    QDate EndDate;
    QDate BeginFilingDate;
    QDate EndFilingDate; // the first day after the filing window
    // The custom page.
    QString ReportName;
    QString FilingPeriodText;
    QDate CycleStart;
    QDate FromDate;
    QDate ToDate;
};

// The open committee as the run needs it.
struct TReportCommittee
{
    QString FilerId;
    int CommitteeTypeId = 0;
    std::optional<int> CandOfficeId;
    std::optional<int> CandYear;
};

// Asks a candidate committee for its election year and term (the "Year and
// Term" window); false when the user cancels.
using TAskYearTerm = std::function<bool(int periodCycle, int &year, int &term)>;

namespace TlvPeriodReport {

// The cycle whose first day starts a candidate's "to date" column: the election
// year made even, counted back a term, and further back by terms until it is
// not above the period's cycle. The term must be above 0.
int CandidateCycle(int electionYear, int term, int periodCycle);

// What the report run works with: the filing calendar, the limits (for the
// check-up before a filing) and what the printing of the report is given.
struct TReportRunParts
{
    TCalendar &calendar;
    TLimits &limits;
    TReportParts output;
};

// The parts of the data module, for the program and the tests that hold it.
TReportRunParts ReportRunPartsOf(Tdm &dm);

// The run state of a report for the committee and the choice (the cycle start
// of a candidate committee by its office term, asking for year and term when
// the committee has none). Refused when the user cancels (nothing shown);
// Failed after its message ("Invalid office code set.", "No filing periods
// found for cycle ...").
TResult SetRunState(const TReportRunParts &parts, const TReportCommittee &committee,
                    const TReportChoice &choice, const TAskYearTerm &askYearTerm,
                    const QDate &today, TPeriodReport &report);

// Computes the summary and the schedules for a report whose run state is set.
// Database errors throw TDbError; the report is then left as it was.
void Compute(const QSqlDatabase &db, TPeriodReport &report,
             const std::function<void()> &pumpMessages = {});

// The open committee of the data module.
TReportCommittee OpenCommittee(const TReportRunParts &parts);

// "&Report for Filing": the selection, the run state and the computation; the
// report goes to the installed output. today is the day the run takes as today.
TResult RunPeriodReport(const TReportRunParts &parts, QWidget *owner, const QDate &today);

} // namespace TlvPeriodReport
