// The register's record set on the generated books (bench/BenchBooks.h: 10k, 100k
// or 300k transactions), each beside its floor: the load beside the client library's bare fetch
// of the same columns, the sort beside a plain sort of the same keys, and a
// thousand locates beside a hash of the same keys.
#include "BenchBooks.h"
#include "BenchMain.h"
#include "DataModule.h"
#include "DbError.h"
#include "FbFloor.h"
#include "RecordSet.h"
#include "TestDatabase.h"

#include <QElapsedTimer>
#include <QSqlQuery>
#include <QSqlRecord>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

const QString &Filer = BenchFiler;

// The columns a register shows, with the contributor's name joined in.
const QString RegisterSQL = QStringLiteral(
    "select T.TRANSID, T.TRANSDATE, T.NAMEID, N.NAME, T.DEBITACCOUNTID, T.CREDITACCOUNTID, "
    "T.AMOUNT, T.TRANSMEMO, T.REFNO, T.PAID\n"
    "from TRANSACT T left join NAMELIST N on N.FILERID = T.FILERID and N.NAMEID = T.NAMEID\n"
    "where T.FILERID = ?");

// The generated books (bench/BenchBooks.h).
struct TBooks
{
    std::unique_ptr<TBenchBooks> bench = OpenBenchBooks();
    TTestWorld &world = *bench->world;
    Tdm *dm = bench->dm;
    TGeneratedBooks &books = bench->generated;
};

std::unique_ptr<TBooks> g_books;

std::unique_ptr<TRecordSet> openRegister()
{
    auto set = std::make_unique<TRecordSet>();
    set->SetConnection(g_books->dm->tlvdb());
    set->SetSQL(RegisterSQL);
    set->SetParams({Filer});
    set->SetKeyFields({QStringLiteral("TRANSID")});
    set->Open();
    return set;
}

// Floor: the same statement fetched by the client library, every value touched
// once (bench/FbFloor.h).
void BM_RegisterFetchFloor(benchmark::State &state)
{
    TFbFloor floor(g_books->world.databaseFile());
    qint64 rows = 0;
    for (auto _ : state)
        rows = floor.Fetch(RegisterSQL, {Filer});
    state.counters["rows"] = double(rows);
}
BENCHMARK(BM_RegisterFetchFloor)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RegisterLoad(benchmark::State &state)
{
    TRecordSet set;
    set.SetConnection(g_books->dm->tlvdb());
    set.SetSQL(RegisterSQL);
    set.SetParams({Filer});
    for (auto _ : state)
        set.Open();
    state.counters["rows"] = set.RecordCount();
}
BENCHMARK(BM_RegisterLoad)->Unit(benchmark::kMillisecond)->UseRealTime();

// Floor: the register's keys (date, then the order read) already out in a vector,
// sorted.
void BM_SortFloor(benchmark::State &state)
{
    auto set = openRegister();
    struct TKey
    {
        qint64 date;
        int source;
    };
    std::vector<TKey> keys;
    for (int i = 0; i < set->SourceCount(); ++i) {
        const QDateTime d = set->SourceValue(i, QStringLiteral("TRANSDATE")).toDateTime();
        keys.push_back({d.date().toJulianDay() * 86400000 + d.time().msecsSinceStartOfDay(), i});
    }
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<TKey> work = keys; // in the order read, as the record set starts from
        state.ResumeTiming();
        std::sort(work.begin(), work.end(), [](const TKey &a, const TKey &b) {
            return a.date != b.date ? a.date < b.date : a.source < b.source;
        });
        benchmark::DoNotOptimize(work.data());
    }
}
BENCHMARK(BM_SortFloor)->Unit(benchmark::kMillisecond)->UseRealTime();

// The record set sorted by date, turning from descending to ascending each time.
void BM_SortByDate(benchmark::State &state)
{
    auto set = openRegister();
    bool ascending = false;
    for (auto _ : state) {
        state.PauseTiming();
        set->SetSort({QStringLiteral("TRANSDATE")},
                     ascending ? Qt::DescendingOrder : Qt::AscendingOrder);
        state.ResumeTiming();
        set->SetSort({QStringLiteral("TRANSDATE")},
                     ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
        ascending = !ascending;
    }
}
BENCHMARK(BM_SortByDate)->Unit(benchmark::kMillisecond)->UseRealTime();

// Floor: a thousand numbers found in a hash of the register's numbers.
void BM_LocateFloor(benchmark::State &state)
{
    auto set = openRegister();
    QHash<int, int> byId;
    for (int r = 0; r < set->RecordCount(); ++r)
        byId.insert(set->Value(r, QStringLiteral("TRANSID")).toInt(), r);
    for (auto _ : state) {
        for (int i = 0; i < 1000; ++i)
            benchmark::DoNotOptimize(
                byId.value(g_books->books.firstTransId + (i * 7919) % g_books->books.transactions));
    }
}
BENCHMARK(BM_LocateFloor)->Unit(benchmark::kMillisecond)->UseRealTime();

// A thousand locates by number in a loop, as a window walking a selection does.
void BM_LocateThousand(benchmark::State &state)
{
    auto set = openRegister();
    for (auto _ : state) {
        for (int i = 0; i < 1000; ++i)
            benchmark::DoNotOptimize(set->Locate(QStringLiteral("TRANSID"),
                                                 g_books->books.firstTransId +
                                                     (i * 7919) % g_books->books.transactions));
    }
}
BENCHMARK(BM_LocateThousand)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    return RunBenchmarks(
        argc, argv, TBenchApp::Core, [] { g_books = std::make_unique<TBooks>(); },
        [] { g_books.reset(); });
}
