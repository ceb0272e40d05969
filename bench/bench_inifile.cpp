// The settings file grown large (20,000 lines of window placements): what the
// start and the close ask of it. The options' load (about forty reads), the
// options' save with nothing changed, one changed key (a save of the whole file),
// and the first read after the file changed on disk (a read and a parse).
#include "BenchMain.h"
#include "IniFile.h"

#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {
// Times a settings object against one generated file shared by the whole run. largeFile() builds
// that file on first use, and each benchmark opens its own TIniFile on it before its timed loop,
// so the loops measure reads and writes rather than setup. The file outlives each benchmark, so
// what BM_SaveOneChange writes is still there for whatever runs after it.
const char *const Keys[] = {"DebugMode",
                            "ShowSplash",
                            "RestoreWindows",
                            "ShowBalancesInLedger",
                            "ShowBalancesInAccounts",
                            "ShowStatusBar",
                            "DisablePeriodCheck",
                            "DisableOverlimitWarning",
                            "DisableLimitViolationsCheck",
                            "CurrentCycle",
                            "CurrentPeriod",
                            "FilingURL",
                            "ExportFile",
                            "BackupFile",
                            "BackupCount",
                            "LastUpdateCheckDate",
                            "Printer",
                            "LastOrg",
                            "Sounds"};

struct TLargeFile
{
    // Must stay above name, whose initializer calls dir.filePath: members are built in declaration
    // order. The directory and the file go when the static object is destroyed at exit.
    QTemporaryDir dir;
    QString name = dir.filePath(QStringLiteral("Tallivo.ini"));
    TLargeFile()
    {
        QByteArray content;
        // 4000 sections of five lines each give the 20,000 lines. General follows them, so its
        // keys lie at the very end of the file.
        for (int w = 0; w < 4000; ++w) {
            content += "[Window_TRegisterForm_" + QByteArray::number(w) + "]\r\n";
            content += "Left=10\r\nTop=20\r\nWidth=600\r\nHeight=400\r\n";
        }
        content += "[General]\r\n";
        for (const char *key : Keys)
            content += QByteArray(key) + "=1\r\n";
        QFile f(name);
        f.open(QIODevice::WriteOnly);
        f.write(content);
        // Closed before the time is set below, since a later flush of the content would move the
        // modification time back to now.
        f.close();
        // old enough that its times alone tell a change
        QFile g(name);
        g.open(QIODevice::ReadWrite);
        g.setFileTime(QDateTime::currentDateTime().addSecs(-3600),
                      QFileDevice::FileModificationTime);
    }
};

TLargeFile &largeFile()
{
    static TLargeFile file;
    return file;
}

const QString General = QStringLiteral("General");

// Two calls for each of the 19 keys, 38 in a pass.
void BM_LoadOptions(benchmark::State &state)
{
    TIniFile ini(largeFile().name);
    for (auto _ : state)
        for (const char *key : Keys)
            if (ini.ValueExists(General, QLatin1String(key)))
                benchmark::DoNotOptimize(ini.ReadString(General, QLatin1String(key), QString()));
}
BENCHMARK(BM_LoadOptions)->Unit(benchmark::kMicrosecond);

// The file is generated with every key at 1, so writing "1" again changes nothing as long as
// BM_SaveOneChange has not yet altered BackupCount.
void BM_SaveOptionsUnchanged(benchmark::State &state)
{
    TIniFile ini(largeFile().name);
    for (auto _ : state)
        for (const char *key : Keys)
            ini.WriteString(General, QLatin1String(key), QStringLiteral("1"));
}
BENCHMARK(BM_SaveOptionsUnchanged)->Unit(benchmark::kMicrosecond);

void BM_SaveOneChange(benchmark::State &state)
{
    TIniFile ini(largeFile().name);
    int n = 0;
    // The rising number makes each value differ from the one written before it, so no write in the
    // loop repeats the last.
    for (auto _ : state)
        ini.WriteInteger(General, QStringLiteral("BackupCount"), ++n);
}
BENCHMARK(BM_SaveOneChange)->Unit(benchmark::kMicrosecond);

void BM_FirstReadAfterAChange(benchmark::State &state)
{
    TIniFile ini(largeFile().name);
    QFile f(largeFile().name);
    f.open(QIODevice::ReadWrite);
    const QDateTime base = QDateTime::currentDateTime().addSecs(-7200);
    int n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Each pass sets a time one second later than the last, starting two hours back, so the
        // file looks changed though its content is the same. The clock is stopped to leave this
        // call out of the result.
        f.setFileTime(base.addSecs(++n), QFileDevice::FileModificationTime);
        state.ResumeTiming();
        benchmark::DoNotOptimize(ini.ReadString(General, QStringLiteral("LastOrg"), QString()));
    }
}
BENCHMARK(BM_FirstReadAfterAChange)->Unit(benchmark::kMicrosecond);
} // namespace

int main(int argc, char **argv)
{
    return RunBenchmarks(argc, argv, TBenchApp::Core);
}
