/*
 * Gives the benchmarks one fixed report definition and the list of SQL statements that belong to
 * it. Both use the same filer and date constants, so timings of the whole report and of its single
 * statements cover the same data. Nothing is executed here; the caller runs the list.
 */
#include "BenchReport.h"

#include "BenchBooks.h"
#include "ReportSetup.h"

namespace {
const QDate CycleStart(2022, 1, 1);
const QDate BeginDate(2023, 1, 1);
const QDate EndDate(2023, 6, 30);
} // namespace

TPeriodReport BenchPeriodReport(int committeeTypeId)
{
    TPeriodReport report;
    report.Kind = TPeriodReportKind::Custom;
    report.FilerId = BenchFiler;
    report.CommitteeTypeId = committeeTypeId;
    report.CycleStart = CycleStart;
    report.BeginDate = BeginDate;
    report.EndDate = EndDate;
    report.ReportName = QStringLiteral("Custom Report");
    report.FilingPeriod = QStringLiteral("n/a");
    report.ReportingPeriod = QStringLiteral("First half 2023");
    return report;
}

std::vector<TReportStatement> BenchPeriodReportStatements(const QSqlDatabase &db)
{
    TReportRepository repo(db, BenchFiler);
    const QDate ever(1900, 1, 1);
    // The two bill sums are taken twice, for the period alone and from 1900 to its end, so that
    // earlier bills count in the second pair.
    std::vector<TReportStatement> list{repo.PairSumsStatement(CycleStart, BeginDate, EndDate),
                                       repo.BillsSumStatement(BeginDate, EndDate),
                                       repo.BillsSettledSumStatement(BeginDate, EndDate),
                                       repo.BillsSumStatement(ever, EndDate),
                                       repo.BillsSettledSumStatement(ever, EndDate)};
    for (const TReportSetupItem &item : ReportSetupTable()) {
        // F-3 is made from bills and their settlements, so it skips the schedule rows and name
        // totals below.
        if (item.Name == QLatin1String("F-3")) {
            list.push_back(repo.OutstandingBillsStatement(EndDate));
            list.push_back(repo.BillSettlementsStatement(BeginDate, EndDate));
            continue;
        }
        list.push_back(repo.ScheduleRowsStatement(item.Pairs(), BeginDate, EndDate,
                                                  item.HasField(QStringLiteral("CANDIDATE"))));
        if (item.TotalLine)
            list.push_back(repo.NameTotalsStatement(item.Pairs(), CycleStart, BeginDate));
    }
    return list;
}
