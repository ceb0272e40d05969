// Speed of the backup file on large books (20,000 names, 100,000 transactions),
// each beside its floor in the same run:
//   backup    within 2x a bare forward-only select * of the three tables written
//             TAB-joined (BM_BareSelectFloor)
//   check-up  from the window's timer firing to "Close" enabled within 1.5x the
//             bare scan (BM_BareScanFloor)
//   restore   within 2x emptying the books and inserting the same rows, held in
//             memory, with bound statements in one transaction (BM_ReloadFloor)
// The growth of the peak memory during a backup and a restore is printed beside
// the file's size: both stream, so it stays well below it.
#include "BackupStore.h"
#include "BackupUnit.h"
#include "BenchData.h"
#include "CheckupFormUnit.h"
#include "DataModule.h"
#include "DbError.h"
#include "TestDatabase.h"

#include <QApplication>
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

const QString Filer = QStringLiteral("123-4567");

struct TBooks
{
    std::unique_ptr<TTestWorld> world;
    QTemporaryDir dir;
    QString file;
    Tdm *dm = nullptr;
};

TBooks &books()
{
    static TBooks b = [] {
        TBooks out;
        out.world = std::make_unique<TTestWorld>();
        out.dm = &out.world->startDataModule();
        out.world->addCommittee(Filer);
        GenerateBooks(*out.dm, Filer, 20000, 100000);
        out.dm->cdsOrg()->Open();
        out.file = out.dir.path() + QStringLiteral("/books.tqb");
        return out;
    }();
    return b;
}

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
        TBackupUnit(*b.dm).WriteBackupFile(b.file);
    std::fprintf(stderr, "backup: file %lld KiB, peak memory grew %ld KiB\n",
                 QFileInfo(b.file).size() / 1024, peakKb() - before);
}

void BM_BareSelectFloor(benchmark::State &state)
{
    TBooks &b = books();
    const QString floorFile = b.dir.path() + QStringLiteral("/floor.txt");
    for (auto _ : state) {
        QFile out(floorFile);
        if (!out.open(QIODevice::WriteOnly))
            state.SkipWithError("cannot write");
        for (const QString &table : TBackupStore::Tables()) {
            QSqlQuery q(b.dm->tlvdb());
            q.setForwardOnly(true);
            if (!q.exec(QStringLiteral("select * from ") + table))
                state.SkipWithError("select failed");
            const int n = q.record().count();
            QByteArray chunk;
            while (q.next()) {
                for (int i = 0; i < n; ++i) {
                    if (i)
                        chunk += '\t';
                    chunk += q.value(i).toString().toLatin1();
                }
                chunk += "\r\n";
                if (chunk.size() > 65536) {
                    out.write(chunk);
                    chunk.clear();
                }
            }
            out.write(chunk);
        }
    }
}

void BM_Restore(benchmark::State &state)
{
    TBooks &b = books();
    if (!QFile::exists(b.file))
        TBackupUnit(*b.dm).WriteBackupFile(b.file);
    const long before = peakKb();
    for (auto _ : state) {
        if (!TBackupUnit(*b.dm).ReadBackupFile(b.file).IsDone())
            state.SkipWithError("restore failed");
    }
    std::fprintf(stderr, "restore: file %lld KiB, peak memory grew %ld KiB\n",
                 QFileInfo(b.file).size() / 1024, peakKb() - before);
}

void BM_ReloadFloor(benchmark::State &state)
{
    TBooks &b = books();
    // the rows, in memory, outside the measured part
    QList<QPair<QString, QList<QVariantList>>> rows;
    for (const QString &table : TBackupStore::Tables()) {
        QSqlQuery q(b.dm->tlvdb());
        q.setForwardOnly(true);
        q.exec(QStringLiteral("select * from ") + table);
        QList<QVariantList> list;
        while (q.next()) {
            QVariantList r;
            for (int i = 0; i < q.record().count(); ++i)
                r << q.value(i);
            list << r;
        }
        rows.append({table, list});
    }
    for (auto _ : state) {
        TBackupStore::TReload reload(b.dm->tlvdb());
        reload.DeleteAll();
        for (const auto &table : std::as_const(rows))
            for (const QVariantList &r : table.second)
                reload.Insert(table.first, r);
        reload.Commit();
    }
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
        TCheckupForm form(dm);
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

} // namespace

// the floor first: the window runs on the same warm cache
BENCHMARK(BM_BareScanFloor)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_CheckupWindow)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Backup)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_BareSelectFloor)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Restore)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_ReloadFloor)->Unit(benchmark::kMillisecond)->Iterations(2);

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
