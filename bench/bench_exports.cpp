// The exports on the generated books (bench/BenchBooks.h: 10k, 100k or 300k
// transactions) as the menu writes them (the file, under the status window, to
// the message), each beside its floor, the client library's own fetch of its
// statement's rows (bench/FbFloor.h), and the names export imported back (No to
// All on the same committee, and into an empty committee). The election cycle of
// the contributors and $5 exports spans every generated year.
#include "BenchBooks.h"
#include "BenchMain.h"
#include "DataModule.h"
#include "ExportStatements.h"
#include "Exports.h"
#include "FbFloor.h"
#include "NamesImporter.h"

#include <QBuffer>
#include <QFile>
#include <QSqlQuery>
#include <benchmark/benchmark.h>
#include <functional>

namespace {
// Times four exports in pairs, the bare fetch of a statement and then the whole export to a file,
// and after them two imports of a names file. Building the shared TWorld prepares all of it: it
// adds a wide election cycle, keeps that cycle's window for the floors, writes the names file and
// compares the two ways of writing an export. The exports overwrite one file, from which their
// counters are read back.
const QString &Filer = BenchFiler;

struct TWorld
{
    std::unique_ptr<TBenchBooks> bench;
    TTestWorld *world = nullptr;
    Tdm *dm = nullptr;
    QString namesFile;
    QString exportFile;
    QDateTime cycleFrom, cycleTo; // the cycle window of the exports
    // Declared after bench and so destroyed before it: the connection closes while the books still
    // exist.
    std::unique_ptr<TFbFloor> floor;
    TWorld()
    {
        bench = OpenBenchBooks();
        world = bench->world.get();
        dm = bench->dm;
        dm->OptData().SetLastOrg(Filer);
        // This single period makes cycle 2030 run from 1 January 2018 to 31 December 2030. The row
        // goes in before the cycle is selected and before the calendar is asked for the window.
        world->exec(QStringLiteral("insert into PERIODS (CYCLE, PERIODID, PERIODNAME, BEGINDATE, "
                                   "ENDDATE) values (2030, 1, 'BENCH', ?, ?)"),
                    {QDateTime(QDate(2018, 1, 1), QTime(0, 0)),
                     QDateTime(QDate(2030, 12, 31), QTime(0, 0))});
        dm->OptData().SetCurrentCycle(2030);
        // Fills cycleFrom and cycleTo, which the contributors and CCEC floors bind as their
        // parameters.
        TlvExports::CycleWindow(dm->Calendar(), cycleFrom, cycleTo);
        exportFile = world->dataFolder() + QStringLiteral("export.txt");
        namesFile = world->dataFolder() + QStringLiteral("names.txt");
        // The file is flushed and closed when the constructor returns. The imports get its path
        // through world(), so they cannot read it earlier.
        QFile f(namesFile);
        f.open(QIODevice::WriteOnly);
        TlvExports::WriteTabDelimited(f, TlvExports::NamesColumns(),
                                      TlvExportData::ReadNamesExport(dm->tlvdb(), Filer));
        floor = std::make_unique<TFbFloor>(world->databaseFile());
        checkSameBytes();
    }
    // Each export as it is written matches the rows read at once and written
    // through WriteTabDelimited, byte for byte.
    void checkSameBytes() const
    {
        // Wider on both sides than the cycle window, so the comparison does not depend on the
        // period added above.
        const QDateTime from(QDate(2010, 1, 1), QTime(0, 0));
        const QDateTime to(QDate(2040, 1, 1), QTime(0, 0));
        // The column lists are spans, which own nothing; the arrays behind them must outlive this
        // list.
        const std::pair<std::span<const TlvExports::TExportColumn>, TlvExportData::TStatement>
            exports[] = {
                {TlvExports::NamesColumns(), TlvExportData::NamesExportStatement(Filer)},
                {TlvExports::ContributorsColumns(),
                 TlvExportData::ContributorsExportStatement(Filer, from, to)},
                {TlvExports::CCECColumns(), TlvExportData::CCECExportStatement(Filer, from, to)},
                {TlvExports::FilteredColumns(), TlvExportData::FilteredExportStatement(Filer, {})},
            };
        for (const auto &[columns, statement] : exports) {
            QByteArray direct, whole;
            QBuffer a(&direct), b(&whole);
            a.open(QIODevice::WriteOnly);
            b.open(QIODevice::WriteOnly);
            TlvExports::WriteStatementRows(a, columns, dm->tlvdb(), statement);
            TlvExports::WriteTabDelimited(b, columns,
                                          TlvExportData::ReadStatement(dm->tlvdb(), statement));
            // qFatal ends the process, so no timings follow for an export whose bytes differ.
            if (direct != whole)
                qFatal("An export written row by row differs from the one written at once");
        }
    }
};

TWorld &world()
{
    static TWorld w;
    return w;
}

void fetch(const TlvExportData::TStatement &s, benchmark::State &state)
{
    // Each iteration sets the counter again, so the report shows the rows of the last fetch, to be
    // held against the rows counted in the exported file.
    state.counters["rows"] = double(world().floor->Fetch(s.sql, s.values));
}

// As the menu's export writes it: the file (the one of the run before replaced),
// the status window, the message.
void write(const std::function<TResult(const TCalendar &, const QString &)> &exportTo,
           benchmark::State &state)
{
    const QString &file = world().exportFile;
    if (!exportTo(world().dm->Calendar(), file).IsDone())
        state.SkipWithError("the export failed");
    // Reading the file back is only for the counters and is kept out of the measured time.
    state.PauseTiming();
    QFile written(file);
    const QByteArray bytes = written.open(QIODevice::ReadOnly) ? written.readAll() : QByteArray();
    // The heading line is taken off: a heading and three rows make four line ends, hence 3. A file
    // that cannot be opened counts as no bytes and shows as -1 rows.
    state.counters["rows"] = double(bytes.count('\n') - 1);
    state.counters["bytes"] = double(bytes.size());
    state.ResumeTiming();
}

// Brings WriteFilteredExport, which takes a third argument, to the two-argument form write()
// calls. The filter is empty, as in BM_FilteredFloor, so both cover the same rows.
TResult filteredExport(const TCalendar &calendar, const QString &file)
{
    return TlvExports::WriteFilteredExport(calendar, file, {});
}
} // namespace

static void BM_NamesFloor(benchmark::State &state)
{
    for (auto _ : state)
        fetch(TlvExportData::NamesExportStatement(Filer), state);
}
static void BM_NamesExport(benchmark::State &state)
{
    for (auto _ : state)
        write(TlvExports::WriteNamesExport, state);
}
static void BM_ContributorsFloor(benchmark::State &state)
{
    for (auto _ : state)
        fetch(TlvExportData::ContributorsExportStatement(Filer, world().cycleFrom, world().cycleTo),
              state);
}
static void BM_ContributorsExport(benchmark::State &state)
{
    for (auto _ : state)
        write(TlvExports::WriteContributorsExport, state);
}
static void BM_CCECFloor(benchmark::State &state)
{
    for (auto _ : state)
        fetch(TlvExportData::CCECExportStatement(Filer, world().cycleFrom, world().cycleTo), state);
}
// Its floor is BM_CCECFloor, although the function called here goes by a different name.
static void BM_CCECExport(benchmark::State &state)
{
    for (auto _ : state)
        write(TlvExports::Write5ContributionsExport, state);
}
static void BM_FilteredFloor(benchmark::State &state)
{
    for (auto _ : state)
        fetch(TlvExportData::FilteredExportStatement(Filer, {}), state);
}
static void BM_FilteredExport(benchmark::State &state)
{
    for (auto _ : state)
        write(filteredExport, state);
}

// The names export read back into the same committee, answering No to All.
static void BM_ImportNoToAll(benchmark::State &state)
{
    TNamesImporter::TView view;
    view.ask = [](const QString &) { return QuestionAnswer::NoToAll; };
    for (auto _ : state) {
        // A new importer for each iteration, so that an earlier answer cannot be carried over and
        // the question is met afresh.
        TNamesImporter importer(world().dm->Lookups(), view);
        if (!importer.ImportFile(world().namesFile).IsDone())
            state.SkipWithError("the import failed");
    }
}

// The names export read into an empty committee.
static void BM_ImportEmptyCommittee(benchmark::State &state)
{
    int n = 0;
    for (auto _ : state) {
        // Four digits filled with zeros: 999-0001, then 999-0002. A new committee each time means
        // the import never meets the names of an earlier iteration.
        const QString filer = QStringLiteral("999-%1").arg(++n, 4, 10, QLatin1Char('0'));
        world().world->addCommittee(filer, 3);
        TNamesImporter importer(world().dm->Lookups(), {});
        if (!importer.ImportFile(world().namesFile).IsDone())
            state.SkipWithError("the import failed");
        // Counted in the database and not taken from the importer, so the counter shows the names
        // really stored.
        state.counters["names"] = world()
                                      .world
                                      ->scalar(QStringLiteral("select count(*) from NAMELIST "
                                                              "where FILERID = ?"),
                                               {filer})
                                      .toDouble();
        // Makes the benchmark's committee the last one again, so that later work does not go to
        // the committee just added.
        world().dm->OptData().SetLastOrg(Filer);
    }
}

BENCHMARK(BM_NamesFloor)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_NamesExport)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ContributorsFloor)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ContributorsExport)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_CCECFloor)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_CCECExport)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_FilteredFloor)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_FilteredExport)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ImportNoToAll)->Unit(benchmark::kMillisecond)->Iterations(1);
// n starts from zero whenever the function is called. With a fixed count the library makes no
// trial runs to find one, and such runs would add 999-0001 a second time.
BENCHMARK(BM_ImportEmptyCommittee)->Unit(benchmark::kMillisecond)->Iterations(1);

int main(int argc, char **argv)
{
    // The first function also builds the world if nothing has done so yet, since it needs the
    // world's ui. The second takes that pointer away again, because the ui belongs to a static
    // object that is destroyed as the program ends.
    return RunBenchmarks(
        argc, argv, TBenchApp::Widgets, [] { SetUserInteraction(&world().world->ui); },
        [] { SetUserInteraction(nullptr); });
}
