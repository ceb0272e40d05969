// The exports on a committee of 100,000 transactions and 20,000 names, each beside
// the bare fetch of its statement's rows, and the names export imported back
// (No to All on the same committee, and into an empty committee).
#include "BenchData.h"
#include "DataModule.h"
#include "ExportStatements.h"
#include "Exports.h"
#include "NamesImporter.h"
#include "TestDatabase.h"

#include <QApplication>
#include <QBuffer>
#include <QFile>
#include <QSqlQuery>
#include <benchmark/benchmark.h>

namespace {
const QString Filer = QStringLiteral("123-4567");
const QDateTime From(QDate(2010, 1, 1), QTime(0, 0));
const QDateTime To(QDate(2040, 1, 1), QTime(0, 0));

struct TWorld
{
    TTestWorld world;
    Tdm *dm = nullptr;
    QString namesFile;
    TWorld()
    {
        dm = &world.startDataModule();
        GenerateBooks(*dm, Filer, 20000, 100000);
        dm->OptData().SetLastOrg(Filer);
        namesFile = world.dataFolder() + QStringLiteral("names.txt");
        QFile f(namesFile);
        f.open(QIODevice::WriteOnly);
        TlvExports::WriteTabDelimited(f, TlvExports::NamesColumns(),
                                      TlvExportData::ReadNamesExport(dm->tlvdb(), Filer));
    }
};

TWorld &world()
{
    static TWorld w;
    return w;
}

void write(std::span<const TlvExports::TExportColumn> columns, const TlvExportData::TRows &rows,
           benchmark::State &state)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    TlvExports::WriteTabDelimited(buffer, columns, rows);
    state.counters["rows"] = double(rows.rows.size());
    state.counters["bytes"] = double(bytes.size());
}
} // namespace

static void BM_NamesBare(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(TlvExportData::ReadNamesExport(world().dm->tlvdb(), Filer));
}
static void BM_NamesExport(benchmark::State &state)
{
    for (auto _ : state)
        write(TlvExports::NamesColumns(),
              TlvExportData::ReadNamesExport(world().dm->tlvdb(), Filer), state);
}
static void BM_ContributorsBare(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(
            TlvExportData::ReadContributorsExport(world().dm->tlvdb(), Filer, From, To));
}
static void BM_ContributorsExport(benchmark::State &state)
{
    for (auto _ : state)
        write(TlvExports::ContributorsColumns(),
              TlvExportData::ReadContributorsExport(world().dm->tlvdb(), Filer, From, To), state);
}
static void BM_CCECBare(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(
            TlvExportData::ReadCCECExport(world().dm->tlvdb(), Filer, From, To));
}
static void BM_CCECExport(benchmark::State &state)
{
    for (auto _ : state)
        write(TlvExports::CCECColumns(),
              TlvExportData::ReadCCECExport(world().dm->tlvdb(), Filer, From, To), state);
}
static void BM_FilteredBare(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(TlvExportData::ReadFilteredExport(world().dm->tlvdb(), Filer, {}));
}
static void BM_FilteredExport(benchmark::State &state)
{
    for (auto _ : state)
        write(TlvExports::FilteredColumns(),
              TlvExportData::ReadFilteredExport(world().dm->tlvdb(), Filer, {}), state);
}

// The names export read back into the same committee, answering No to All.
static void BM_ImportNoToAll(benchmark::State &state)
{
    TNamesImporter::TView view;
    view.ask = [](const QString &) { return QuestionAnswer::NoToAll; };
    for (auto _ : state) {
        TNamesImporter importer(*world().dm, view);
        importer.ImportFile(world().namesFile);
    }
}

// The names export read into an empty committee.
static void BM_ImportEmptyCommittee(benchmark::State &state)
{
    int n = 0;
    for (auto _ : state) {
        const QString filer = QStringLiteral("999-%1").arg(++n, 4, 10, QLatin1Char('0'));
        world().world.addCommittee(filer, 3);
        TNamesImporter importer(*world().dm, {});
        importer.ImportFile(world().namesFile);
        state.counters["names"] = world()
                                      .world
                                      .scalar(QStringLiteral("select count(*) from NAMELIST "
                                                             "where FILERID = ?"),
                                              {filer})
                                      .toDouble();
        world().dm->OptData().SetLastOrg(Filer);
    }
}

BENCHMARK(BM_NamesBare)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_NamesExport)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ContributorsBare)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ContributorsExport)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_CCECBare)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_CCECExport)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_FilteredBare)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_FilteredExport)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ImportNoToAll)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ImportEmptyCommittee)->Unit(benchmark::kMillisecond)->Iterations(1);

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    SetUserInteraction(&world().world.ui);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    SetUserInteraction(nullptr);
    return 0;
}
