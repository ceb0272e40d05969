// Printing to PDF: the register listing of 10,000 and 100,000 rows through the
// report engine beside a plain QPdfWriter loop drawing the same texts at the same
// places, with the memory each run adds; on the generated books
// (bench/BenchBooks.h: 10k, 100k or 300k transactions) the accounts list opened
// beside its two grouped sums fetched bare, and the June 30 period report computed
// and written to PDF beside its floor: its statements fetched by the client
// library (bench/FbFloor.h) and the plain loop drawing the report's texts.
#include "AccountsList.h"
#include "BenchBooks.h"
#include "BenchMain.h"
#include "BenchReport.h"
#include "DataModule.h"
#include "FbFloor.h"
#include "PeriodReportRun.h"
#include "RecordSet.h"
#include "ReportData.h"
#include "ReportEngine.h"
#include "ReportSystem.h"
#include "TLVReportPrinting.h"

#include <QFile>
#include <QFont>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <unistd.h>

namespace {
const QString &Filer = BenchFiler;

// Resident memory of the process, in bytes.
long residentBytes()
{
    // Linux lists the process's memory here in pages, as fields split by spaces, the total size
    // first and the resident part second.
    QFile f(QStringLiteral("/proc/self/statm"));
    // Where the file cannot be opened the reading is 0, so the growth worked out from two such
    // readings is 0 as well.
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> parts = f.readAll().split(' ');
    // A count of 2,560 resident pages of 4,096 bytes gives 10,485,760 bytes, or 10 MiB.
    return parts.size() > 1 ? parts.at(1).toLong() * sysconf(_SC_PAGESIZE) : 0;
}

// A register's rows as the register window hands them over.
std::unique_ptr<TRecordSet> registerRows(int count)
{
    auto set = std::make_unique<TRecordSet>();
    QList<QVariantList> rows;
    rows.reserve(count);
    Money balance;
    for (int i = 0; i < count; ++i) {
        // Amounts follow from the row number alone, so that runs compare: row 0 gives 10.00, row 1
        // gives 10.37, and the modulo keeps them all between 10.00 and 509.99.
        const Money amount = Money::fromCents(1000 + (i * 37) % 50000);
        balance += amount;
        // The order of these values must match the field names given to SetRows below, and
        // plainListing reads them by position. The balance already includes the row's own amount:
        // 10.00 after row 0, 20.37 after row 1. The debit stays a null value.
        rows << QVariantList{QDateTime(QDate(2014, 1, 1).addDays(i % 700), QTime(0, 0)),
                             QString::number(1000 + i),
                             QStringLiteral("CONTRIBUTOR %1, FIRST").arg(i % 20000),
                             QStringLiteral("Contributions from Individuals"),
                             QStringLiteral("memo of row %1").arg(i),
                             QVariant::fromValue(amount),
                             QVariant(),
                             QVariant::fromValue(balance)};
    }
    set->SetRows({QStringLiteral("TRANSDATE"), QStringLiteral("REFNO"), QStringLiteral("Name"),
                  QStringLiteral("AccountName"), QStringLiteral("TransMemo"),
                  QStringLiteral("CreditAmount"), QStringLiteral("DebitAmount"),
                  QStringLiteral("Balance")},
                 rows);
    return set;
}

// Builds the report run with its parameters and its one data view. The view is made on the
// caller's pointer, so the caller keeps the rows alive as long as the document, as the benchmark
// does by declaring them first.
TReportDocument listingDocument(const TRecordSet *rows)
{
    TReportRun run;
    run.report = QStringLiteral("RegisterReport");
    run.params.insert(QStringLiteral("ReportTitle"), QStringLiteral("Bank Account"));
    run.params.insert(QStringLiteral("TLVVer"), TTLVReportPrinting::VersionLine(true));
    run.params.insert(QStringLiteral("LicenseeName"), TTLVReportPrinting::LicenseeText());
    run.views.insert(QStringLiteral("dvRegister"), std::make_shared<TRecordSetView>(rows));
    TReportDocument doc;
    doc.AddReport(run);
    return doc;
}

// The same texts at the same places with no engine: 27 rows a page.
void plainListing(const TRecordSet *rows, const QString &file)
{
    QPdfWriter writer(file);
    writer.setPageSize(QPageSize(QPageSize::Letter));
    // With no margins the painter's origin is the corner of the paper, so the positions below are
    // plain inches from the top left. Page size, margins and resolution are set before the painter
    // begins, so that they hold from the first page.
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    writer.setResolution(1200);
    QPainter p(&writer);
    const double dpi = 1200;
    QFont font(QStringLiteral("Liberation Sans"));
    // Ten points at 1200 dots an inch are 10 * 1200 / 72 = 166.67, cut to 166 pixels.
    font.setPixelSize(int(10 * dpi / 72));
    p.setFont(font);
    const auto at = [&](double left, double top, const QString &text) {
        // drawText takes the baseline, so the ascent is added to make the given position the top
        // of the text.
        p.drawText(QPointF(left * dpi, top * dpi + p.fontMetrics().ascent()), text);
    };
    for (int r = 0; r < rows->RecordCount(); ++r) {
        const int slot = r % 27;
        if (slot == 0) {
            // The painter starts on an open page, so row 0 needs no new one. Row 27 is slot 0
            // again and starts page two; 10,000 rows make 371 pages.
            if (r > 0)
                writer.newPage();
            at(1.50, 0.42, QStringLiteral("Bank Account"));
            at(0.42, 0.73, QStringLiteral("Date"));
            at(0.42, 10.62, TTLVReportPrinting::VersionLine(true));
        }
        // Each row is a band 0.34 inch high holding two lines of text; the last slot, 26, starts
        // at 1.06 + 8.84 = 9.90 inches, above the version line at 10.62.
        const double top = 1.06 + 0.34 * slot;
        at(0.42, top + 0.02, rows->Value(r, 0).toDateTime().toString(QStringLiteral("MM/dd/yyyy")));
        at(1.20, top + 0.02, rows->Value(r, 2).toString());
        at(6.00, top + 0.02, rows->Value(r, 5).value<Money>().format());
        at(7.41, top + 0.02, rows->Value(r, 7).value<Money>().format());
        at(0.42, top + 0.16, rows->Value(r, 1).toString());
        at(1.20, top + 0.16, rows->Value(r, 3).toString());
        at(4.49, top + 0.16, rows->Value(r, 4).toString());
    }
}

QString tempFile(const char *name)
{
    // The directory lasts until the program ends and is then removed with its files. The same name
    // gives the same path, so repeated runs write to one file.
    static QTemporaryDir dir;
    return dir.filePath(QLatin1String(name));
}
} // namespace

static void BM_RegisterListingPdf(benchmark::State &state)
{
    const int count = int(state.range(0));
    // Built before the loop, so neither the time nor the memory growth includes making the rows.
    const std::unique_ptr<TRecordSet> rows = registerRows(count);
    long growth = 0;
    int pages = 0;
    for (auto _ : state) {
        const long before = residentBytes();
        const TReportDocument doc = listingDocument(rows.get());
        pages = doc.PageCount();
        if (!TRvSystem::WritePdf(doc, tempFile("listing.pdf")).IsDone())
            state.SkipWithError("the PDF was not written");
        // Read while the document still exists, so its memory counts too. The largest growth is
        // kept because a later run can reuse memory freed by an earlier one and show less.
        growth = std::max(growth, residentBytes() - before);
    }
    state.counters["rows"] = count;
    state.counters["pages"] = pages;
    state.counters["growthMB"] = double(growth) / (1024 * 1024);
}
BENCHMARK(BM_RegisterListingPdf)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);

static void BM_PlainPdfLoop(benchmark::State &state)
{
    const int count = int(state.range(0));
    const std::unique_ptr<TRecordSet> rows = registerRows(count);
    for (auto _ : state)
        plainListing(rows.get(), tempFile("plain.pdf"));
    state.counters["rows"] = count;
}
BENCHMARK(BM_PlainPdfLoop)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(2);

namespace {
struct TBooks
{
    std::unique_ptr<TBenchBooks> bench;
    Tdm *dm = nullptr;
    TBooks()
    {
        bench = OpenBenchBooks();
        dm = bench->dm;
    }
};
TBooks &books()
{
    // Opened at the first call, which the benchmarks make before their timed loops; the two
    // listing benchmarks do without the books.
    static TBooks b;
    return b;
}
} // namespace

static void BM_AccountsListOpen(benchmark::State &state)
{
    TAccountsList list(books().dm->Lookups());
    for (auto _ : state) {
        list.Open();
        // Reads a balance from the second row, rows counting from 0, so that the opened list is
        // put to use.
        benchmark::DoNotOptimize(list.Accounts()->Value(1, QStringLiteral("Balance")));
    }
}
BENCHMARK(BM_AccountsListOpen)->Unit(benchmark::kMillisecond);

static void BM_AccountTotalsBare(benchmark::State &state)
{
    Tdm &dm = *books().dm;
    for (auto _ : state)
        benchmark::DoNotOptimize(TlvReportData::ReadAccountTotals(dm.tlvdb(), Filer));
}
BENCHMARK(BM_AccountTotalsBare)->Unit(benchmark::kMillisecond);

namespace {
TPeriodReport benchReport()
{
    return BenchPeriodReport(1);
}

// The schedules' texts at their places with no engine: the name-and-address
// lines, the date and the amount of every row, rows as tall as their lines.
void plainReport(const TPeriodReport &report, const QString &file)
{
    QPdfWriter writer(file);
    writer.setPageSize(QPageSize(QPageSize::Letter));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    writer.setResolution(1200);
    QPainter p(&writer);
    const double dpi = 1200;
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPixelSize(int(10 * dpi / 72));
    p.setFont(font);
    // Line height in inches, taken from the painter's own metrics, since the positions below are
    // in inches.
    const double line = p.fontMetrics().lineSpacing() / dpi;
    const auto at = [&](double left, double top, const QString &text) {
        p.drawText(QPointF(left * dpi, top * dpi + p.fontMetrics().ascent()), text);
    };
    at(0.72, 3.55, report.ReportName);
    writer.newPage();
    at(1.65, 0.41, QStringLiteral("DETAILED SUMMARY PAGE"));
    for (const TScheduleRows &s : report.ScheduleRows) {
        // A schedule starts on a page of its own, even when it has no rows.
        writer.newPage();
        at(0.45, 0.43, s.Schedule.Description);
        double y = 1.48;
        for (const TScheduleRow &r : s.Rows) {
            const QStringList lines = r.AddressML.split(QStringLiteral("\r\n"));
            // An empty address still splits into one empty line. If a line were 0.16 inch, one
            // line would need 0.20 and be raised to 0.30, while three would take 0.52.
            const double h = std::max(0.30, 0.04 + line * lines.size());
            // The break comes before the row is drawn, so a row that fits on a page is not split.
            // From 1.48 down to 10.39 there is room for 29 rows of 0.30 inch; the 30th would end
            // at 10.48 and moves on.
            if (y + h > 10.39) {
                writer.newPage();
                at(0.45, 0.43, s.Schedule.Description);
                y = 1.48;
            }
            for (int i = 0; i < lines.size(); ++i)
                at(0.42, y + 0.01 + i * line, lines.at(i));
            at(6.15, y + 0.01, r.TRANSDATE.toString(QStringLiteral("MM/dd/yyyy")));
            at(7.15, y + 0.01, r.AMOUNT.format());
            y += h;
        }
    }
}
} // namespace

static void BM_PeriodReportPdf(benchmark::State &state)
{
    Tdm &dm = *books().dm;
    for (auto _ : state) {
        // Compute fills the report it is given, so each run starts from a new one.
        TPeriodReport report = benchReport();
        TlvPeriodReport::Compute(dm.tlvdb(), report);
        TTLVReportPrinting printing(dm.Lookups());
        printing.SetPeriodReport(report);
        if (!printing.RenderToPdf(tempFile("period.pdf")))
            state.SkipWithError("the PDF was not written");
    }
    // Computed once more after the loop, only to count the pages outside the timing.
    TPeriodReport report = benchReport();
    TlvPeriodReport::Compute(dm.tlvdb(), report);
    state.counters["pages"] =
        TTLVReportPrinting(dm.Lookups()).PeriodReportDocument(report).PageCount();
}
BENCHMARK(BM_PeriodReportPdf)->Unit(benchmark::kMillisecond)->Iterations(3);

// The floor: the report's statements fetched by the client library, and the plain
// loop drawing the computed report's texts (the computation itself not timed).
static void BM_PeriodReportPdfFloor(benchmark::State &state)
{
    Tdm &dm = *books().dm;
    // The list of statements and the client library's attachment are made before the loop, so only
    // the fetches are timed.
    const std::vector<TReportStatement> list = BenchPeriodReportStatements(dm.tlvdb());
    TFbFloor floor(books().bench->world->databaseFile());
    for (auto _ : state) {
        for (const TReportStatement &s : list)
            floor.Fetch(s.Sql, s.Values);
        // The drawing needs the computed report, so it is worked out while the clock is stopped,
        // and the clock runs again before the first text is drawn.
        state.PauseTiming();
        TPeriodReport report = benchReport();
        TlvPeriodReport::Compute(dm.tlvdb(), report);
        state.ResumeTiming();
        plainReport(report, tempFile("period-plain.pdf"));
    }
}
BENCHMARK(BM_PeriodReportPdfFloor)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char **argv)
{
    // No steps for setting up or clearing away are passed here, because books() opens the books on
    // demand.
    return RunBenchmarks(argc, argv, TBenchApp::Widgets);
}
