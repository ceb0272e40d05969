// Reading a committee's names list of 20,000 names beside its floor (the client
// library fetching the list's statement, bench/FbFloor.h), refreshing it, and the
// duplicate-name count of a save.
#include "BenchMain.h"
#include "DataModule.h"
#include "FbFloor.h"
#include "NamesList.h"
#include "NamesRepository.h"
#include "RecordSet.h"
#include "TestDatabase.h"

#include <QSqlQuery>
#include <benchmark/benchmark.h>

namespace {
const QString Filer = QStringLiteral("123-4567");
constexpr int NameCount = 20000;

struct TWorld
{
    TTestWorld world;
    Tdm *dm = nullptr;
    TWorld()
    {
        dm = &world.startDataModule();
        world.addCommittee(Filer, 1);
        dm->tlvdb().transaction();
        QSqlQuery q(dm->tlvdb());
        q.prepare(QStringLiteral(
            "insert into NAMELIST (FILERID, NAMEID, NAMETS, NAMETYPEID, NAME, ADDRESS1, CITY, "
            "STATE, ZIP, MODIFIED_DATE, MODIFIED_USER) values (?, ?, CURRENT_TIMESTAMP, ?, ?, "
            "'1 Oak St', 'SPRINGDALE', 'KV', '12345', CURRENT_TIMESTAMP, 'USER')"));
        for (int i = 1; i <= NameCount; ++i) {
            q.bindValue(0, Filer);
            q.bindValue(1, i);
            q.bindValue(2, 1 + i % 6);
            q.bindValue(3, QStringLiteral("NAME %1, FIRST")
                               .arg((i * 7919) % NameCount, 5, 10, QLatin1Char('0')));
            if (!q.exec())
                qFatal("insert failed");
        }
        q.clear();
        dm->tlvdb().commit();
    }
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
    TFbFloor floor(world().world.databaseFile());
    qint64 rows = 0;
    for (auto _ : state)
        rows = floor.Fetch(TNamesRepository::ListSql(true), {Filer, 1, 99});
    state.counters["names"] = double(rows);
}
BENCHMARK(BM_OpenAllNamesFloor)->Unit(benchmark::kMillisecond);

static void BM_RefreshKeepingName(benchmark::State &state)
{
    TNamesList list(world().dm->Lookups());
    list.OpenNames();
    list.Names()->SetCurrentRow(NameCount / 2);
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
