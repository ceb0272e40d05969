#pragma once
#include "PeriodReportRun.h"

#include <QDate>
#include <QString>
#include <optional>

class TCalendar;
class TRecordSet;

// The choices of the report selection that need no window: where the list
// starts, what the custom page proposes, and the checks of a custom report.
namespace TlvReportSelection {

// The row the period list (in filing order) starts on: the one before today's
// period (today's when it is the first), else the last row.
int StartRow(const TRecordSet &periods, int todayCycle, int todayPeriod);

// "Filing Through" as listed: the day before the stored first day after the window.
QString FilingThroughText(const QVariant &endFilingDate);

// The dates the custom page proposes for a calendar row: its cycle's first day,
// its first day and its last day.
struct TCustomDates
{
    QDate CycleStart;
    QDate FromDate;
    QDate ToDate;
};
TCustomDates CustomDates(const TCalendar &calendar, int cycle, const QDate &beginDate,
                         const QDate &endDate);

// The first failing check of a custom report: its message and the field that
// gets the focus; nullopt when it passes.
enum class TCustomField { FilingPeriod, FromDate };
struct TCustomFailure
{
    QString Message;
    TCustomField Focus;
};
std::optional<TCustomFailure> CheckCustomReport(const QString &filingPeriod,
                                                const QDate &cycleStart, const QDate &fromDate,
                                                const QDate &toDate);

// The calendar row a record set stands on, as a choice.
void ReadPeriodRow(const TRecordSet &periods, TReportChoice &choice);

// The election years the "Year and Term" window offers: from the earliest cycle
// of the calendar to six years after today's, in steps of two.
struct TYearRange
{
    int Minimum = 0;
    int Maximum = 0;
};
TYearRange ElectionYearRange(int earliestCycle, const QDate &today);

} // namespace TlvReportSelection
