#pragma once
#include "Money.h"

#include <QDate>
#include <QString>
#include <array>
#include <optional>
#include <vector>

// The period report as computed for one run: the run state, the summary values,
// the schedule list and the rows of every schedule that has rows. A plain value:
// whoever prints, previews or files the report reads it and computes nothing.

// How the run chose its period.
enum class TPeriodReportKind {
    PreDefined,            // a row of the filing calendar
    Custom,                // dates typed by the user
    IndependentExpenditure // committee type 14: cycle start to today, schedule D-1 only
};

// One line of the summary pages: "This Period" and "To Date".
struct TSummaryLine
{
    Money ColumnA;
    Money ColumnB;
};

// One summary value under the column name the layouts use ("SummaryData1A",
// "SummaryP2_R4B", ...).
struct TSummaryValue
{
    QString Column;
    Money Value;
};

// One row of the schedule list, as the layouts read it.
struct TScheduleListRow
{
    QString Name;        // "A", "A-1", ... "F-3"
    QString Description; // the schedule's title
    int Def = 0;         // index of the definition, 0 to 16
    int NumColumns = 0;  // 3, 4 (with "New Balance") or 5 (outstanding debts)
    QString ColumnADesc; // heading of the name-and-address column
    bool TotalLine = false;
};

// One printed row of a schedule.
struct TScheduleRow
{
    int TRANSID = 0;
    QDate TRANSDATE;
    Money AMOUNT;
    QString AddressML; // the name-and-address block, lines joined by CR LF, at most 240
    // Running total of the row's name since the cycle start (schedules with TotalLine only).
    std::optional<Money> BALANCE;

    // Outstanding debts (F-3) only: per bill.
    Money PriorBalance;
    Money ThisPeriod;
    Money Payments; // payments and credits in the period ("Pay/Credit")
    Money Balance;

    // The row's own values, for those who need more than the printed block.
    int NAMEID = 0; // 0 when the row has none
    QString NAME;
    int DEBITACCOUNTID = 0;
    int CREDITACCOUNTID = 0;
    QString TRANSMEMO;
};

// A schedule with at least one row.
struct TScheduleRows
{
    TScheduleListRow Schedule;
    std::vector<TScheduleRow> Rows; // in the printed order
    // Sum of the printed amounts (of Balance on F-3), formatted "$,0.00".
    QString SumTotal;
    Money SumTotalValue;
};

struct TPeriodReport
{
    // Run state.
    TPeriodReportKind Kind = TPeriodReportKind::PreDefined;
    QString FilerId;
    int CommitteeTypeId = 0;
    QDate CycleStart;
    QDate BeginDate; // both days included
    QDate EndDate;
    QString ReportName;
    QString FilingPeriod;
    QString ReportingPeriod;
    int Cycle = 0; // 0 for custom and independent-expenditure runs
    int PeriodId = 0;
    QString SpecialReport;        // the period's SPECIALREPORT ("Y" or empty)
    bool FilingRequested = false; // chosen through "&File Electronically"
    // The filing credentials, asked before the report is computed (filing only).
    QString FilingUser;
    QString FilingPassword;

    // Summary pages; empty (HasSummary false) for committee type 14.
    bool HasSummary = false;
    std::array<TSummaryLine, 7> SummaryLines{};       // lines 1 to 7 at index 0 to 6
    std::array<TSummaryLine, 12> ReceiptLines{};      // R1 to R12
    std::array<TSummaryLine, 13> DisbursementLines{}; // D1 to D13
    // Every summary value by its column name, in the order of the summary row.
    std::vector<TSummaryValue> SummaryData;

    // The schedule list: all seventeen definitions in definition order.
    std::vector<TScheduleListRow> Schedules;
    // The schedules that have rows, in the order of their names.
    std::vector<TScheduleRows> ScheduleRows;

    // A summary value by column name (case-insensitive); 0 when there is none.
    Money SummaryValue(const QString &column) const
    {
        for (const TSummaryValue &v : SummaryData)
            if (v.Column.compare(column, Qt::CaseInsensitive) == 0)
                return v.Value;
        return Money();
    }
    // The rows of a schedule by its name; nullptr when it has none.
    const TScheduleRows *Schedule(const QString &name) const
    {
        for (const TScheduleRows &s : ScheduleRows)
            if (s.Schedule.Name == name)
                return &s;
        return nullptr;
    }
};
