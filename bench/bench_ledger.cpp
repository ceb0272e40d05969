// The ledger grid over 100,000 records: from setting the model to the first
// paint, and moving a page (and a line) with the painting that follows.
#include "BenchMain.h"
#include "DBLedger.h"
#include "RecordSet.h"

#include <QCoreApplication>
#include <QDate>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

// Times a ledger widget painting from one in-memory record set. records() builds the set once and
// every benchmark shares it, while makeLedger() gives each caller a fresh, shown ledger with no
// model yet. The benchmarks attach the set and force painting inside the timed part, because a
// model change or a move alone could leave its painting for later. The set is never deleted, so it
// outlives every ledger that points to it.
constexpr int kRecords = 100000;

// A register-like set: date, number, name, memo, amount and balance.
TRecordSet &records()
{
    static TRecordSet *set = [] {
        auto *s = new TRecordSet;
        QList<QVariantList> rows;
        rows.reserve(kRecords);
        const QDate start(2010, 1, 1);
        // For example, i = 60 gives number 61, date 2010-01-03 (30 records a day), Contributor 60,
        // amount 85.00 and balance 180.50. Names repeat after 20,000 records. The values must keep
        // the order of the field names passed to SetRows.
        for (int i = 0; i < kRecords; ++i)
            rows << QVariantList{i + 1,
                                 start.addDays(i / 30),
                                 QStringLiteral("Contributor %1").arg(i % 20000),
                                 QStringLiteral("Memo of transaction %1").arg(i),
                                 QString::number(25 + i % 500) + QStringLiteral(".00"),
                                 QString::number(i * 3) + QStringLiteral(".50")};
        s->SetRows({"TRANSID", "TRANSDATE", "NAME", "TRANSMEMO", "AMOUNT", "BALANCE"}, rows);
        return s;
    }();
    return *set;
}

// A shown ledger of two lines a record, 800 by 600.
std::unique_ptr<TDBLedger> makeLedger()
{
    auto ledger = std::make_unique<TDBLedger>();
    TDBLedgerRowDefs &rows = ledger->RowDefs();
    ledger->Core().BeginLoad();
    // One Add is enough for two lines: the ledger already has a first row, and each row already
    // has a first cell, which is why Items(0) is used below without adding it.
    rows.Add();
    TDBLedgerCellDefs &first = rows.Items(0)->CellDefs();
    first.Items(0)->SetFieldName("TRANSDATE");
    first.Items(0)->SetWidthType(laFixed);
    first.Items(0)->SetWidth(80);
    first.Add()->SetFieldName("NAME");
    TDBLedgerCellDefItem *amount = first.Add();
    amount->SetFieldName("AMOUNT");
    amount->SetWidthType(laFixed);
    amount->SetAlignment(TLedgerAlignment::Right);
    TDBLedgerCellDefItem *balance = first.Add();
    balance->SetFieldName("BALANCE");
    balance->SetWidthType(laFixed);
    balance->SetAlignment(TLedgerAlignment::Right);
    TDBLedgerCellDefs &second = rows.Items(1)->CellDefs();
    second.Items(0)->SetFieldName("TRANSID");
    second.Items(0)->SetWidthType(laFixed);
    second.Items(0)->SetWidth(80);
    second.Add()->SetFieldName("TRANSMEMO");
    rows.Items(1)->SetColor(QColor(248, 248, 208));
    ledger->Core().EndLoad();
    ledger->resize(800, 600);
    ledger->show();
    // Lets the show and its first painting happen here, so they are not left over for a caller's
    // timed loop.
    QCoreApplication::processEvents();
    return ledger;
}

void BM_SetModelToFirstPaint(benchmark::State &state)
{
    TRecordSet &set = records();
    auto ledger = makeLedger();
    for (auto _ : state) {
        state.PauseTiming();
        // Taking the model away and painting the empty ledger, with the clock stopped, makes each
        // pass start from the same state. Otherwise later passes would set a model that is already
        // there.
        ledger->SetModel(nullptr);
        ledger->viewport()->repaint();
        state.ResumeTiming();
        ledger->SetModel(&set);
        // repaint paints at once, before it returns, so the painting falls inside the timed part;
        // update would only queue it.
        ledger->viewport()->repaint();
    }
    state.counters["records"] = set.RecordCount();
    state.counters["visible"] = ledger->VisibleRecords();
}
BENCHMARK(BM_SetModelToFirstPaint)->Unit(benchmark::kMillisecond);

// Unlike BM_SetModelToFirstPaint, this also times building, laying out and showing the ledger.
// Only its destruction is left out.
void BM_FirstPaintNewLedger(benchmark::State &state)
{
    TRecordSet &set = records();
    for (auto _ : state) {
        auto ledger = makeLedger();
        ledger->SetModel(&set);
        ledger->viewport()->repaint();
        state.PauseTiming();
        ledger.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FirstPaintNewLedger)->Unit(benchmark::kMillisecond);

void scrollBench(benchmark::State &state, bool page)
{
    TRecordSet &set = records();
    auto ledger = makeLedger();
    ledger->SetModel(&set);
    ledger->viewport()->repaint();
    for (auto _ : state) {
        // At the last record (index 99,999) a move would have nowhere to go and would time
        // nothing. The ledger goes back to the first record and paints there with the clock
        // stopped, so the next timed move pays only for itself.
        if (ledger->CurrentRecord() >= set.RecordCount() - 1) {
            state.PauseTiming();
            ledger->MoveFirst();
            ledger->viewport()->repaint();
            state.ResumeTiming();
        }
        if (page)
            ledger->MovePageDown();
        else
            ledger->MoveNext();
        // Paint what the move left to paint (a line moves the drawn pixels).
        QCoreApplication::processEvents();
    }
}

void BM_ScrollPage(benchmark::State &state)
{
    scrollBench(state, true);
}
BENCHMARK(BM_ScrollPage)->Unit(benchmark::kMicrosecond);

void BM_ScrollLine(benchmark::State &state)
{
    scrollBench(state, false);
}
BENCHMARK(BM_ScrollLine)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    return RunBenchmarks(argc, argv, TBenchApp::Widgets);
}
