// Reading a committee's names list beside its floor (the client library fetching
// the list's statement, bench/FbFloor.h), refreshing it, and the duplicate-name
// count of a save, on the generated books (bench/BenchBooks.h: one name for every
// five transactions).
#include "BenchBooks.h"
#include "BenchMain.h"
#include "DataModule.h"
#include "FbFloor.h"
#include "FbRows.h"
#include "NamesList.h"
#include "NamesRepository.h"
#include "RecordSet.h"

#include <benchmark/benchmark.h>
#include <memory>

namespace {
const QString &Filer = BenchFiler;

struct TWorld
{
    std::unique_ptr<TBenchBooks> bench;
    Tdm *dm = nullptr;
    TWorld() : bench(OpenBenchBooks()), dm(bench->dm) {}
};

TWorld &world()
{
    static TWorld w;
    return w;
}
} // namespace

static void BM_OpenAllNames(benchmark::State &state)
{
    TNamesList list(world().dm->Lookups());
    for (auto _ : state) {
        list.SetTab(0);
        list.OpenNames();
        benchmark::DoNotOptimize(list.Names()->RecordCount());
    }
    state.counters["names"] = list.Names()->RecordCount();
}
BENCHMARK(BM_OpenAllNames)->Unit(benchmark::kMillisecond);

// Floor: the list's statement (every name type, ascending) fetched by the client
// library.
static void BM_OpenAllNamesFloor(benchmark::State &state)
{
    TFbFloor floor(world().bench->world->databaseFile());
    qint64 rows = 0;
    for (auto _ : state)
        rows = floor.Fetch(TNamesRepository::ListSql(true), {Filer, 1, 99});
    state.counters["names"] = double(rows);
}
BENCHMARK(BM_OpenAllNamesFloor)->Unit(benchmark::kMillisecond);

// Between the two: the list's statement fetched by the program's own reader on the
// program's connection (data/FbRows.h), each value touched once, no row kept.
static void BM_OpenAllNamesReader(benchmark::State &state)
{
    qint64 rows = 0;
    for (auto _ : state) {
        const std::unique_ptr<TFbRows> reader = TFbRows::Open(world().dm->tlvdb());
        reader->Execute(TNamesRepository::ListSql(true), {Filer, 1, 99});
        rows = 0;
        while (reader->Next()) {
            for (int i = 0; i < reader->ColumnCount(); ++i)
                benchmark::DoNotOptimize(reader->IsNull(i));
            ++rows;
        }
    }
    state.counters["names"] = double(rows);
}
BENCHMARK(BM_OpenAllNamesReader)->Unit(benchmark::kMillisecond);

static void BM_RefreshKeepingName(benchmark::State &state)
{
    TNamesList list(world().dm->Lookups());
    list.OpenNames();
    list.Names()->SetCurrentRow(list.Names()->RecordCount() / 2);
    const int id = list.CurrentNameID();
    for (auto _ : state) {
        list.RefreshNames();
        if (list.CurrentNameID() != id)
            state.SkipWithError("lost the remembered name");
    }
}
BENCHMARK(BM_RefreshKeepingName)->Unit(benchmark::kMillisecond);

static void BM_CountDuplicateNames(benchmark::State &state)
{
    Tdm &dm = *world().dm;
    for (auto _ : state)
        benchmark::DoNotOptimize(
            dm.CountDuplicateNames(QStringLiteral("NAME 01234, FIRST"), 1, -1));
}
BENCHMARK(BM_CountDuplicateNames)->Unit(benchmark::kMicrosecond);

int main(int argc, char **argv)
{
    return RunBenchmarks(argc, argv, TBenchApp::Core);
}
