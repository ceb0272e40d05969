/*
 * Holds the rules of report selection apart from its window: the starting row, the proposed dates,
 * the checks of a custom report and the range of election years. The functions keep no state;
 * ReadPeriodRow fills the choice it is given, and the others return their result.
 */
#include "ReportSelection.h"

#include "Calendar.h"
#include "DateUtil.h"
#include "RecordSet.h"

namespace TlvReportSelection {

int StartRow(const TRecordSet &periods, int todayCycle, int todayPeriod)
{
    // Also the answer when nothing is found; an empty list gives -1. With ten rows, today's period
    // on row 4 starts the list on 3, and no match starts it on 9.
    const int last = periods.RecordCount() - 1;
    int row = -1;
    try {
        row = periods.Find({QStringLiteral("CYCLE"), QStringLiteral("PERIODID")},
                           {todayCycle, todayPeriod});
    } catch (const std::exception &) {
        // A failed search counts as not found, so the list still gets a starting row.
        row = -1;
    }
    if (row < 0)
        return last;
    return row > 0 ? row - 1 : row;
}

QString FilingThroughText(const QVariant &endFilingDate)
{
    if (endFilingDate.isNull())
        return QString();
    return TlvDate::formatDate(endFilingDate.toDate().addDays(-1));
}

TCustomDates CustomDates(const TCalendar &calendar, int cycle, const QDate &beginDate,
                         const QDate &endDate)
{
    // ENDDATE is the period's last day: the custom report of the same row ends on it.
    return {calendar.GetCycleBeginDate(cycle).date(), beginDate, endDate};
}

std::optional<TCustomFailure> CheckCustomReport(const QString &filingPeriod,
                                                const QDate &cycleStart, const QDate &fromDate,
                                                const QDate &toDate)
{
    if (filingPeriod.trimmed().isEmpty())
        return TCustomFailure{QStringLiteral("Filing Period Description is required."),
                              TCustomField::FilingPeriod};
    // A period may begin on the cycle's first day; only an earlier start fails.
    if (fromDate < cycleStart)
        return TCustomFailure{
            QStringLiteral("Cycle Start Date must be less than Period Start Date."),
            TCustomField::FromDate};
    // Equal dates fail too, so a period of a single day is refused.
    if (!(toDate > fromDate))
        return TCustomFailure{
            QStringLiteral("Period Start Date must be less than Period End Date."),
            TCustomField::FromDate};
    return std::nullopt;
}

void ReadPeriodRow(const TRecordSet &periods, TReportChoice &choice)
{
    auto date = [&periods](const char *field) {
        return periods.FieldByName(QString::fromLatin1(field)).toDate();
    };
    // Reads the current row, so the set must stand on one. The custom fields of the choice are
    // left alone.
    choice.Cycle = periods.AsInteger(QStringLiteral("CYCLE"));
    choice.PeriodId = periods.AsInteger(QStringLiteral("PERIODID"));
    choice.PeriodName = periods.AsString(QStringLiteral("PERIODNAME"));
    choice.SpecialReport = periods.AsString(QStringLiteral("SPECIALREPORT"));
    choice.BeginDate = date("BEGINDATE");
    choice.EndDate = date("ENDDATE");
    choice.BeginFilingDate = date("BEGINFILINGDATE");
    choice.EndFilingDate = date("ENDFILINGDATE");
}

TYearRange ElectionYearRange(int earliestCycle, const QDate &today)
{
    const int maximum = today.year() + 6;
    // With no earliest cycle (0 or less) both ends are the maximum, and qMin keeps the range from
    // turning round. In 2014 an earliest cycle of 2004 gives 2004 to 2020.
    return {earliestCycle > 0 ? qMin(earliestCycle, maximum) : maximum, maximum};
}

} // namespace TlvReportSelection
