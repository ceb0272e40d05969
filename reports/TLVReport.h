#pragma once
#include "PeriodReport.h"
#include "ReportRepository.h"
#include "ReportSetup.h"

#include <QSqlDatabase>
#include <functional>

// The computing half of the report module: the schedule list, the summary lines
// and the rows of each schedule for one committee and one run state. It runs
// without a window; database errors throw TDbError and leave no report.
class TTLVReport
{
public:
    TTLVReport(const QSqlDatabase &db, const QString &filerId);

    // Run state (set before anything is computed).
    QDate CycleStart;
    QDate BeginDate;
    QDate EndDate;
    QString ReportName;
    QString FilingPeriod;
    QString ReportingPeriod;

    // Called between summary lines and schedules, so windows stay painted.
    std::function<void()> PumpMessages;

    // The schedule definitions, built once.
    const TReportSetup &ReportSetup() const { return m_setup; }
    void BuildReportSetup();

    // The schedule list: one row per definition, in definition order (filled
    // again, never doubled).
    void FillSchedules();
    std::vector<TScheduleListRow> cdsSchedules;
    // The index of the definition whose rows are prepared.
    int CurrentSchedule = 0;

    // The summary: lines 1 to 7, R1 to R12, D1 to D13.
    void ComputeSummary(const QDate &cycleStart, const QDate &beginDate, const QDate &endDate);
    void FillSummaryData();
    std::array<TSummaryLine, 7> SummaryLines{};
    std::array<TSummaryLine, 12> ReceiptLines{};
    std::array<TSummaryLine, 13> DisbursementLines{};
    std::vector<TSummaryValue> cdsSummaryData; // empty until FillSummaryData

    // The statements of the current schedule (F-3: qryF3Trans only).
    void PrepareScheduleQuery();
    TReportStatement qryTrans;
    TReportStatement qryF3Trans;
    // The rows of the current schedule with their calculated fields; RunningTotal
    // ends as their SumTotal.
    std::vector<TScheduleRow> cdsTrans();
    std::vector<TScheduleRow> cdsF3Trans();
    void cdsTransBeforeOpen() { RunningTotal = Money(); }
    Money RunningTotal;

    // The name-and-address block of a schedule row.
    static QString AddressML(const TReportSetupItem &schedule, const TReportSourceRow &row);
    // Appends a line to a multi-line text: CR LF between lines, an empty line skipped.
    static void AppendLine(QString &text, const QString &line);

    // The whole report for the run state: the summary (unless there is none),
    // the schedule list and the schedules with rows, in the order of their names
    // (only D-1 when onlyIndependentExpenditures).
    void Compute(TPeriodReport &report, bool withSummary, bool onlyIndependentExpenditures);

private:
    void pump() const;
    const TReportSetupItem &current() const { return m_setup.at(size_t(CurrentSchedule)); }

    TReportRepository m_repo;
    QString m_filerId;
    TReportSetup m_setup;
};

// The column names of the summary row, in its order, with their values.
std::vector<TSummaryValue> SummaryDataColumns(const std::array<TSummaryLine, 7> &summary,
                                              const std::array<TSummaryLine, 12> &receipts,
                                              const std::array<TSummaryLine, 13> &disbursements);
