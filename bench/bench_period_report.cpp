// Speed of the period report on a large committee (20,000 names, 100,000
// transactions from 2019): a custom report, cycle start 01/01/2022, period
// 01/01/2023 to 06/30/2023, computed whole (summary, every schedule with its
// address blocks, running totals and outstanding bills), beside the same SQL
// statements executed and fetched bare. Target: at most 2x the bare run.
#include "BenchData.h"
#include "DataModule.h"
#include "DbError.h"
#include "PeriodReportRun.h"
#include "ReportRepository.h"
#include "ReportSetup.h"
#include "TestDatabase.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlQuery>
#include <QSqlRecord>
#include <benchmark/benchmark.h>
#include <cstdio>

namespace {

const QString Filer = QStringLiteral("123-4567");
const QDate CycleStart(2022, 1, 1);
const QDate BeginDate(2023, 1, 1);
const QDate EndDate(2023, 6, 30);

struct TBooks
{
    TTestWorld world;
    Tdm *dm = nullptr;
    TGeneratedBooks generated;
    TBooks()
    {
        dm = &world.startDataModule();
        QElapsedTimer timer;
        timer.start();
        generated = GenerateBooks(*dm, Filer, 20000, 100000);
        std::fprintf(stderr, "generated %d names and %d transactions in %lld ms\n", generated.names,
                     generated.transactions, static_cast<long long>(timer.elapsed()));
    }
};

TBooks &books()
{
    static TBooks b;
    return b;
}

TPeriodReport runState()
{
    TPeriodReport report;
    report.Kind = TPeriodReportKind::Custom;
    report.FilerId = Filer;
    report.CommitteeTypeId = 4;
    report.CycleStart = CycleStart;
    report.BeginDate = BeginDate;
    report.EndDate = EndDate;
    report.ReportName = QStringLiteral("Custom Report");
    report.FilingPeriod = QStringLiteral("n/a");
    report.ReportingPeriod = QStringLiteral("First half 2023");
    return report;
}

// Every statement the computation runs, in its order.
std::vector<TReportStatement> statements(const QSqlDatabase &db)
{
    TReportRepository repo(db, Filer);
    const QDate ever(1900, 1, 1);
    std::vector<TReportStatement> list{repo.PairSumsStatement(CycleStart, BeginDate, EndDate),
                                       repo.BillsSumStatement(BeginDate, EndDate),
                                       repo.BillsSettledSumStatement(BeginDate, EndDate),
                                       repo.BillsSumStatement(ever, EndDate),
                                       repo.BillsSettledSumStatement(ever, EndDate)};
    for (const TReportSetupItem &item : ReportSetupTable()) {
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

void BM_PeriodReportBareStatements(benchmark::State &state)
{
    Tdm &dm = *books().dm;
    const std::vector<TReportStatement> list = statements(dm.tlvdb());
    qint64 rows = 0;
    for (auto _ : state) {
        rows = 0;
        for (const TReportStatement &s : list) {
            QSqlQuery q(dm.tlvdb());
            q.setForwardOnly(true);
            DbPrepare(q, s.Sql);
            for (const QVariant &v : s.Values)
                q.addBindValue(v);
            DbExec(q);
            const int columns = q.record().count();
            while (q.next()) {
                for (int c = 0; c < columns; ++c)
                    benchmark::DoNotOptimize(q.value(c));
                ++rows;
            }
        }
    }
    state.counters["statements"] = double(list.size());
    state.counters["rows"] = double(rows);
}
BENCHMARK(BM_PeriodReportBareStatements)->Unit(benchmark::kMillisecond)->MinTime(3.0);

void BM_PeriodReportComputed(benchmark::State &state)
{
    Tdm &dm = *books().dm;
    size_t scheduleRows = 0, schedules = 0;
    for (auto _ : state) {
        TPeriodReport report = runState();
        TlvPeriodReport::Compute(dm.tlvdb(), report);
        schedules = report.ScheduleRows.size();
        scheduleRows = 0;
        for (const TScheduleRows &s : report.ScheduleRows)
            scheduleRows += s.Rows.size();
        benchmark::DoNotOptimize(report);
    }
    state.counters["schedules"] = double(schedules);
    state.counters["rows"] = double(scheduleRows);
}
BENCHMARK(BM_PeriodReportComputed)->Unit(benchmark::kMillisecond)->MinTime(3.0);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    books();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
