// Speed of the period report on the generated books (bench/BenchBooks.h: 10k,
// 100k or 300k transactions): a custom report, cycle start 01/01/2022, period
// 01/01/2023 to 06/30/2023 (the June 30 report), computed whole (summary, every
// schedule with its address blocks, running totals and outstanding bills),
// beside its floor: the same SQL statements executed and fetched by the client
// library itself (bench/FbFloor.h). Target: at most 1.5x the floor.
#include "BenchBooks.h"
#include "BenchMain.h"
#include "BenchReport.h"
#include "DataModule.h"
#include "DbError.h"
#include "FbFloor.h"
#include "PeriodReportRun.h"
#include "ReportRepository.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <benchmark/benchmark.h>
#include <cstdio>

namespace {

const QString &Filer = BenchFiler;
std::unique_ptr<TBenchBooks> g_books;
TBenchBooks &books()
{
    return *g_books;
}

TPeriodReport runState()
{
    return BenchPeriodReport(4);
}

std::vector<TReportStatement> statements(const QSqlDatabase &db)
{
    return BenchPeriodReportStatements(db);
}

// The floor: every statement fetched by the client library.
void BM_PeriodReportFloor(benchmark::State &state)
{
    Tdm &dm = *books().dm;
    const std::vector<TReportStatement> list = statements(dm.tlvdb());
    TFbFloor floor(books().world->databaseFile());
    qint64 rows = 0;
    for (auto _ : state) {
        rows = 0;
        for (const TReportStatement &s : list)
            rows += floor.Fetch(s.Sql, s.Values);
    }
    state.counters["statements"] = double(list.size());
    state.counters["rows"] = double(rows);
}
BENCHMARK(BM_PeriodReportFloor)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Each statement alone through the client library, to find the one a plan spoils.
void BM_PeriodReportStatement(benchmark::State &state)
{
    Tdm &dm = *books().dm;
    const std::vector<TReportStatement> list = statements(dm.tlvdb());
    if (size_t(state.range(0)) >= list.size()) {
        state.SkipWithError("no such statement");
        for (auto _ : state) {
        }
        return;
    }
    const TReportStatement &s = list.at(size_t(state.range(0)));
    TFbFloor floor(books().world->databaseFile());
    qint64 rows = 0;
    for (auto _ : state)
        rows = floor.Fetch(s.Sql, s.Values);
    state.counters["rows"] = double(rows);
}
BENCHMARK(BM_PeriodReportStatement)
    ->DenseRange(0, 24)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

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
BENCHMARK(BM_PeriodReportComputed)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

int main(int argc, char **argv)
{
    return RunBenchmarks(
        argc, argv, TBenchApp::Core, [] { g_books = OpenBenchBooks(); }, [] { g_books.reset(); });
}
