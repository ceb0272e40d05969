// Speed of the restore on the generated books (bench/BenchBooks.h: 10k, 100k or
// 300k transactions), beside the engine's own restore in the same run:
//   BM_Restore       the program's restore of its backup file of the books, over
//                    the books (as a user restores)
//   BM_RestoreFloor  `gbak -c` of a `gbak -b` backup of the same books into a new
//                    file (embedded, in a process of its own)
//   BM_RestoreOneTransaction  what the rules leave the engine: emptying the books
//                    and inserting the same rows, held as fetched, with one prepared
//                    statement a table, in one transaction with forced writes
//                    (bench/FbFloor.h)
// The program's restore and the one-transaction load each start every timed run on
// a new copy of the books as they were made (copied, and the data module and the
// floor's attachment opened again, outside the timing): neither pays the engine's
// clean-up of rows an earlier run deleted.
// Goal: the restore within 2x its floor, wall time, and growing linearly with the
// rows. Counters: the rows, the process's CPU time with its children's (cpu_ms:
// gbak works in a child) and, for the program, the statements it executed per
// 1,000 rows (each one request, a round trip on a Firebird server).
#include "BackupUnit.h"
#include "BenchBooks.h"
#include "BenchMain.h"
#include "DataModule.h"
#include "FbFloor.h"
#include "FbRows.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <memory>
#include <sys/resource.h>
#include <unistd.h>

namespace {

struct TBooks
{
    std::unique_ptr<TBenchBooks> bench;
    QTemporaryDir dir;
    QString file;  // the program's backup of the books
    QString fbk;   // gbak's
    QString fresh; // gbak's restore
    QString made;  // the books as they were made, before any restore
    qint64 rows = 0;
    std::unique_ptr<TFbFloor> floor;
};

// gbak of the embedded engine (FIREBIRD_LOCK is the benchmark's own); false with
// its output on stderr when it fails.
bool gbak(const QStringList &arguments)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral("gbak"),
            QStringList{QStringLiteral("-user"), QStringLiteral("SYSDBA")} + arguments);
    if (!p.waitForFinished(-1) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        std::fprintf(stderr, "gbak %s failed: %s\n", qPrintable(arguments.join(QLatin1Char(' '))),
                     p.readAll().constData());
        return false;
    }
    return true;
}

TBooks &books()
{
    static TBooks b = [] {
        TBooks out;
        out.bench = OpenBenchBooks();
        out.file = out.dir.path() + QStringLiteral("/books.tqb");
        out.fbk = out.dir.path() + QStringLiteral("/books.fbk");
        out.fresh = out.dir.path() + QStringLiteral("/fresh.gdb");
        out.made = out.dir.path() + QStringLiteral("/made.gdb");
        Tdm *dm = out.bench->dm;
        dm->cdsOrg()->Open();
        TBackupUnit(dm->BackupParts()).WriteBackupFile(out.file);
        out.rows = out.bench->world
                       ->scalar(QStringLiteral("select (select count(*) from ORGS) + "
                                               "(select count(*) from NAMELIST) + "
                                               "(select count(*) from TRANSACT) "
                                               "from RDB$DATABASE"))
                       .toLongLong();
        // the engine's backup of the same books, made while the program has them closed
        out.bench->world->stopDataModule();
        if (!gbak({QStringLiteral("-b"), out.bench->world->databaseFile(), out.fbk}))
            qFatal("gbak -b failed");
        if (!QFile::copy(out.bench->world->databaseFile(), out.made))
            qFatal("cannot copy the books");
        out.bench->dm = &out.bench->world->startDataModule();
        out.bench->dm->OptData().SetLastOrg(BenchFiler);
        out.bench->dm->cdsOrg()->Open();
        out.floor = std::make_unique<TFbFloor>(out.bench->world->databaseFile());
        std::fprintf(stderr, "%lld rows; backup file %lld KiB, gbak file %lld KiB\n",
                     static_cast<long long>(out.rows), QFileInfo(out.file).size() / 1024,
                     QFileInfo(out.fbk).size() / 1024);
        return out;
    }();
    return b;
}

// Puts a new copy of the books as they were made in place of the books, and opens
// them again as books() does: the data module, the committee, the floor's attachment.
// The copy reaches the disk first, so that no write-back of it falls in a timed run.
void startOnBooksAsMade(TBooks &b)
{
    b.floor.reset();
    b.bench->world->stopDataModule();
    const QString file = b.bench->world->databaseFile();
    QFile::remove(file);
    if (!QFile::copy(b.made, file))
        qFatal("cannot copy the books");
    QFile copy(file);
    copy.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    if (!copy.open(QIODevice::ReadWrite) || ::fsync(copy.handle()) != 0)
        qFatal("cannot write the copy of the books to the disk");
    copy.close();
    b.bench->dm = &b.bench->world->startDataModule();
    b.bench->dm->OptData().SetLastOrg(BenchFiler);
    b.bench->dm->cdsOrg()->Open();
    b.floor = std::make_unique<TFbFloor>(file);
}

// CPU time of the process and of its children that have ended, in milliseconds.
double cpuMs()
{
    double ms = 0;
    for (int who : {RUSAGE_SELF, RUSAGE_CHILDREN}) {
        rusage u{};
        getrusage(who, &u);
        ms += (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3 +
              (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3;
    }
    return ms;
}

void BM_RestoreFloor(benchmark::State &state)
{
    TBooks &b = books();
    double cpu = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QFile::remove(b.fresh);
        const double before = cpuMs();
        state.ResumeTiming();
        if (!gbak({QStringLiteral("-c"), b.fbk, b.fresh}))
            state.SkipWithError("gbak -c failed");
        state.PauseTiming();
        cpu += cpuMs() - before;
        state.ResumeTiming();
    }
    QFile::remove(b.fresh);
    state.counters["rows"] = double(b.rows);
    state.counters["cpu_ms"] = cpu / double(state.iterations());
}

void BM_RestoreOneTransaction(benchmark::State &state)
{
    TBooks &b = books();
    std::vector<TFbFloor::TTable> tables;
    for (const auto &[table, order] :
         {std::pair{"ORGS", "FILERID"}, std::pair{"NAMELIST", "FILERID, NAMEID"},
          std::pair{"TRANSACT", "FILERID, TRANSID"}})
        tables.push_back(b.floor->Read(QLatin1String(table), QLatin1String(order)));
    double cpu = 0;
    for (auto _ : state) {
        state.PauseTiming();
        startOnBooksAsMade(b);
        const double before = cpuMs();
        state.ResumeTiming();
        b.floor->Reload(QStringLiteral("Execute Procedure DeleteAll"), tables);
        state.PauseTiming();
        cpu += cpuMs() - before;
        state.ResumeTiming();
    }
    state.counters["rows"] = double(b.rows);
    state.counters["cpu_ms"] = cpu / double(state.iterations());
}

void BM_Restore(benchmark::State &state)
{
    TBooks &b = books();
    double cpu = 0;
    quint64 statements = 0;
    for (auto _ : state) {
        state.PauseTiming();
        startOnBooksAsMade(b);
        const double before = cpuMs();
        const quint64 sent = TFbChange::StatementsExecuted();
        state.ResumeTiming();
        if (!TBackupUnit(b.bench->dm->BackupParts()).ReadBackupFile(b.file).IsDone())
            state.SkipWithError("restore failed");
        state.PauseTiming();
        cpu += cpuMs() - before;
        statements += TFbChange::StatementsExecuted() - sent;
        state.ResumeTiming();
    }
    const double n = double(state.iterations());
    state.counters["rows"] = double(b.rows);
    state.counters["cpu_ms"] = cpu / n;
    state.counters["statements_per_1000_rows"] = double(statements) / n * 1000.0 / double(b.rows);
}

} // namespace

BENCHMARK(BM_RestoreFloor)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
BENCHMARK(BM_RestoreOneTransaction)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
BENCHMARK(BM_Restore)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

int main(int argc, char **argv)
{
    return RunBenchmarks(argc, argv, TBenchApp::Widgets);
}
