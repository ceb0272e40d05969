// Speed of the backup file on the generated books (bench/BenchBooks.h: 10k, 100k
// or 300k transactions), each beside its floor in the same run, the client
// library's own work on the same rows (bench/FbFloor.h):
//   backup    within 1.5x fetching the three tables in the file's order
//             (BM_BackupFloor)
//   check-up  the scan within 1.5x fetching the grouped sums it runs (BM_ScanFloor:
//             the sums alone, without the names the scan reads and orders
//             beside them); the window, from its timer firing to "Close"
//             enabled, within 1.5x the scan (BM_BareScanFloor)
// The growth of the peak memory during a backup is printed beside the file's
// size: it streams, so it stays well below it. The restore is measured in
// bench_restore.cpp, beside gbak -c.
#include "BackupStore.h"
#include "BackupUnit.h"
#include "BenchBooks.h"
#include "BenchMain.h"
#include "CheckupFormUnit.h"
#include "DataModule.h"
#include "DbError.h"
#include "FbFloor.h"

#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <memory>
#include <sys/resource.h>

namespace {

const QString &Filer = BenchFiler;

struct TBooks
{
    std::unique_ptr<TBenchBooks> bench;
    TTestWorld *world = nullptr;
    QTemporaryDir dir;
    QString file;
    Tdm *dm = nullptr;
    std::unique_ptr<TFbFloor> floor;
};

TBooks &books()
{
    static TBooks b = [] {
        TBooks out;
        out.bench = OpenBenchBooks();
        out.world = out.bench->world.get();
        out.dm = out.bench->dm;
        out.dm->cdsOrg()->Open();
        out.file = out.dir.path() + QStringLiteral("/books.tqb");
        out.floor = std::make_unique<TFbFloor>(out.world->databaseFile());
        return out;
    }();
    return b;
}

// The tables of the file with the order of their rows.
const std::pair<const char *, const char *> FileTables[] = {
    {"ORGS", "FILERID"}, {"NAMELIST", "FILERID, NAMEID"}, {"TRANSACT", "FILERID, TRANSID"}};

long peakKb()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

void BM_Backup(benchmark::State &state)
{
    TBooks &b = books();
    const long before = peakKb();
    for (auto _ : state)
        TBackupUnit(b.dm->BackupParts()).WriteBackupFile(b.file);
    std::fprintf(stderr, "backup: file %lld KiB, peak memory grew %ld KiB\n",
                 QFileInfo(b.file).size() / 1024, peakKb() - before);
}

void BM_BackupFloor(benchmark::State &state)
{
    TBooks &b = books();
    qint64 rows = 0;
    for (auto _ : state) {
        rows = 0;
        for (const auto &[table, order] : FileTables) {
            QStringList names;
            for (const TBackupColumn &c : TBackupStore::Columns(b.dm->tlvdb(), table))
                names << c.name;
            rows += b.floor->Fetch(QStringLiteral("select %1 from %2 order by %3")
                                       .arg(names.join(QStringLiteral(", ")), QLatin1String(table),
                                            QLatin1String(order)));
        }
    }
    state.counters["rows"] = double(rows);
}

// The check-up on books moved into the 2014 election cycle (the generator writes
// later years), beside the bare scan with an output that does nothing.
Tdm &checkupBooks()
{
    static bool moved = [] {
        TBooks &b = books();
        b.world->exec(
            QStringLiteral("update TRANSACT set TRANSDATE = dateadd(-6 year to TRANSDATE)"));
        b.dm->OptData().CurrentCycle = 2014;
        b.dm->OptData().SetLastOrg(Filer);
        b.dm->cdsOrg()->Refresh();
        b.dm->cdsOrg()->Locate(QStringLiteral("FILERID"), Filer);
        b.dm->ScanLimitViolations([](int, quint32, const QString &) {}); // a warm cache
        return true;
    }();
    Q_UNUSED(moved);
    return *books().dm;
}

void BM_CheckupWindow(benchmark::State &state)
{
    Tdm &dm = checkupBooks();
    for (auto _ : state) {
        state.PauseTiming();
        TCheckupForm form(dm.Limits());
        form.Quiet = false;
        state.ResumeTiming();
        form.Timer1Timer(); // from the timer firing to "Close" enabled
        benchmark::DoNotOptimize(form.Quiet);
    }
}

void BM_BareScanFloor(benchmark::State &state)
{
    Tdm &dm = checkupBooks();
    for (auto _ : state)
        benchmark::DoNotOptimize(dm.ScanLimitViolations([](int, quint32, const QString &) {}));
}

// The grouped sums the scan runs, fetched bare by the client library.
void BM_ScanFloor(benchmark::State &state)
{
    Tdm &dm = checkupBooks();
    QString sql;
    QVariantList values;
    dm.Limits().SumsStatement(sql, values);
    qint64 rows = 0;
    for (auto _ : state)
        rows = books().floor->Fetch(sql, values);
    state.counters["rows"] = double(rows);
}

} // namespace

// the floors first: the window runs on the same warm cache
BENCHMARK(BM_ScanFloor)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_BareScanFloor)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_CheckupWindow)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_BackupFloor)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Backup)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char **argv)
{
    return RunBenchmarks(argc, argv, TBenchApp::Widgets);
}
