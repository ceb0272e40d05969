// The names import of a file of 50,000 new names (each logged as "Added name ..."):
//   through its window, shown               ceiling 60 s
// beside the bare importer, without a window, on the same file in the same run.
// Each run starts from books of its own made for it: a committee without names (the
// other side's names are never deleted before it, so neither pays the engine's
// clean-up of them).
#include "BenchMain.h"
#include "DataModule.h"
#include "ImportDelimitedFormUnit.h"
#include "NamesImporter.h"
#include "TestDatabase.h"

#include <QFile>
#include <QListWidget>
#include <QTest>
#include <benchmark/benchmark.h>
#include <memory>

namespace {
const QString Filer = QStringLiteral("123-4567");
constexpr int LineCount = 50000;

struct TWorld
{
    TTestWorld world;
    Tdm *dm = nullptr;
    QString file;
    TWorld()
    {
        dm = &world.startDataModule();
        world.openCommittee(Filer, 1);
        dm->OptData().SetLastOrg(Filer);
        world.ui.defaultAnswer = TMsgResult::Ok;
        file = world.dataFolder() + QStringLiteral("names.txt");
        QByteArray bytes = "TYPE\tNAME\tADDRESS1\tCITY\tSTATE\tZIP\tEMPLOYER\tOCCUPATION\r\n";
        for (int i = 1; i <= LineCount; ++i)
            bytes += QStringLiteral("%1\tNAME %2, FIRST\t%3 Oak St\tSpringdale\tKV\t%4\tAcme "
                                    "Printing\tClerk\r\n")
                         .arg(i % 5 == 0 ? QLatin1Char('P') : QLatin1Char('I'))
                         .arg(i, 6, 10, QLatin1Char('0'))
                         .arg(i)
                         .arg(10000 + i % 90000)
                         .toLatin1();
        QFile f(file);
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
            qFatal("cannot write the import file");
    }
    int names() { return world.scalar(QStringLiteral("select count(*) from NAMELIST")).toInt(); }
};

std::unique_ptr<TWorld> g_world;

// New books for one run, made while the clock is stopped.
TWorld &freshWorld()
{
    g_world.reset();
    g_world = std::make_unique<TWorld>();
    return *g_world;
}
} // namespace

static void BM_ImportThroughTheWindow(benchmark::State &state)
{
    int logLines = 0;
    for (auto _ : state) {
        state.PauseTiming();
        TWorld &w = freshWorld();
        TImportDelimitedForm form(w.dm->Lookups(), {});
        form.show();
        if (!QTest::qWaitForWindowExposed(&form))
            state.SkipWithError("the window was not shown");
        state.ResumeTiming();
        if (!form.ImportFile(w.file).IsDone())
            state.SkipWithError("the import failed");
        state.PauseTiming();
        logLines = form.LogBox->count();
        state.ResumeTiming();
    }
    if (g_world->names() != LineCount)
        state.SkipWithError("not every name was added");
    state.counters["lines"] = logLines;
}
BENCHMARK(BM_ImportThroughTheWindow)->Unit(benchmark::kMillisecond)->Iterations(1);

static void BM_ImportBare(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        TWorld &w = freshWorld();
        state.ResumeTiming();
        TNamesImporter importer(w.dm->Lookups(), {});
        if (!importer.ImportFile(w.file).IsDone())
            state.SkipWithError("the import failed");
    }
    if (g_world->names() != LineCount)
        state.SkipWithError("not every name was added");
}
BENCHMARK(BM_ImportBare)->Unit(benchmark::kMillisecond)->Iterations(1);

int main(int argc, char **argv)
{
    return RunBenchmarks(argc, argv, TBenchApp::Widgets, {}, [] { g_world.reset(); });
}
