// The register of the bank account and the settlement lists on the generated
// books (bench/BenchBooks.h: 10k, 100k or 300k transactions), each beside the
// client library's own fetch of its rows (bench/FbFloor.h), and a post with the
// register open beside the post alone.
#include "BenchBooks.h"
#include "BenchMain.h"
#include "DataModule.h"
#include "FbFloor.h"
#include "RecordSet.h"
#include "RegisterFormUnit.h"
#include "Settlements.h"

#include <QApplication>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <memory>

namespace {
const QString &Filer = BenchFiler;

struct TBooks
{
    std::unique_ptr<TBenchBooks> bench;
    Tdm *dm = nullptr;
    TGeneratedBooks books;
    std::unique_ptr<TFbFloor> floor;

    TBooks()
    {
        bench = OpenBenchBooks();
        dm = bench->dm;
        books = bench->generated;
        // one cycle over all the generated years, so the per-contributor lists
        // sum every contribution
        bench->world->exec(
            QStringLiteral("insert into PERIODS (CYCLE, PERIODID, PERIODNAME, BEGINDATE, "
                           "ENDDATE) values (2030, 1, 'BENCH', ?, ?)"),
            {QDateTime(QDate(2018, 1, 1), QTime(0, 0)),
             QDateTime(QDate(2030, 12, 31), QTime(0, 0))});
        dm->OptData().SetCurrentCycle(2030);
        dm->OptData().SetDisablePeriodCheck(true);
        floor = std::make_unique<TFbFloor>(bench->world->databaseFile());
    }
};

std::unique_ptr<TBooks> g_books;
TBooks &books()
{
    return *g_books;
}

// Every value of every row of a statement, as the client library hands them over.
int bareFetch(const QString &sql, const QVariantList &params)
{
    QSqlQuery q(books().dm->tlvdb());
    q.setForwardOnly(true);
    q.prepare(sql);
    for (const QVariant &v : params)
        q.addBindValue(v);
    if (!q.exec())
        qFatal("bare fetch failed");
    int rows = 0;
    const int columns = q.record().count();
    while (q.next()) {
        for (int c = 0; c < columns; ++c)
            benchmark::DoNotOptimize(q.value(c));
        ++rows;
    }
    return rows;
}

void BM_RegisterBareFetch(benchmark::State &state)
{
    TAccountRegister reg(books().dm->tlvdb(), books().dm->OptData());
    reg.Open(100);
    const QString sql = reg.cdsTrans()->SQL();
    int rows = 0;
    for (auto _ : state)
        rows = bareFetch(sql, {Filer, 100, 100});
    state.counters["rows"] = rows;
}
BENCHMARK(BM_RegisterBareFetch)->Unit(benchmark::kMillisecond);

// The floor of the register: its statement fetched by the client library.
void BM_RegisterFloor(benchmark::State &state)
{
    TAccountRegister reg(books().dm->tlvdb(), books().dm->OptData());
    reg.Open(100);
    const QString sql = reg.cdsTrans()->SQL();
    qint64 rows = 0;
    for (auto _ : state)
        rows = books().floor->Fetch(sql, {Filer, 100, 100});
    state.counters["rows"] = double(rows);
}
BENCHMARK(BM_RegisterFloor)->Unit(benchmark::kMillisecond);

// Query, running balance and the first paint of the window, balances shown.
void BM_RegisterOpen(benchmark::State &state)
{
    books().dm->OptData().SetShowBalancesInLedger(true);
    int rows = 0;
    for (auto _ : state) {
        TRegisterForm form(EntryPartsOf(*books().dm), books().dm->Notices(), 100);
        form.resize(800, 600);
        benchmark::DoNotOptimize(form.grab());
        rows = form.cdsTrans()->RecordCount();
    }
    state.counters["rows"] = rows;
}
BENCHMARK(BM_RegisterOpen)->Unit(benchmark::kMillisecond);

// One contribution to the bank, and the open windows told of it.
void post(benchmark::State &state)
{
    if (!books()
             .dm
             ->PostTransaction(books().books.individuals.first(), 210,
                               QDateTime(QDate(2020, 6, 1), QTime(0, 0)), 100,
                               Money::fromDollars(25), 0, QString(), QString())
             .IsDone())
        state.SkipWithError("post failed");
    books().dm->FlushOpenWindowsRefresh();
}

// The same loop without a window to repaint.
void BM_PostAlone(benchmark::State &state)
{
    for (auto _ : state) {
        post(state);
        QCoreApplication::processEvents();
    }
}
BENCHMARK(BM_PostAlone)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Counts the paints of a window and of everything in it.
class TPaintCount : public QObject
{
public:
    explicit TPaintCount(QWidget *window) : m_window(window) { qApp->installEventFilter(this); }
    ~TPaintCount() override { qApp->removeEventFilter(this); }
    int paints = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && watched->isWidgetType() &&
            (watched == m_window || m_window->isAncestorOf(static_cast<QWidget *>(watched))))
            ++paints;
        return false;
    }

private:
    QWidget *m_window;
};

// The register shown (offscreen) while the posts go in: each post is told to it,
// and its repaint is drawn before the next.
void BM_PostWithRegisterOpen(benchmark::State &state)
{
    books().dm->OptData().SetShowBalancesInLedger(true);
    TRegisterForm form(EntryPartsOf(*books().dm), books().dm->Notices(), 100);
    form.resize(800, 600);
    form.show();
    if (!QTest::qWaitForWindowExposed(&form))
        state.SkipWithError("the register was not shown");
    QCoreApplication::processEvents();
    TPaintCount count(&form);
    for (auto _ : state) {
        post(state);
        QCoreApplication::processEvents(); // the repaint the post asked for
    }
    state.counters["rows"] = form.cdsTrans()->RecordCount();
    state.counters["paints"] =
        benchmark::Counter(double(count.paints), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_PostWithRegisterOpen)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// A settlement list read (as at opening and after Next), and its bare statement.
void settlementList(benchmark::State &state, TSettlementKind kind, bool bare)
{
    TSettlementList list({books().dm->Posting(), books().dm->Calendar()}, SettlementDef(kind));
    if (kind == TSettlementKind::RefundContributions)
        list.SetupRefund(RefundSetups()[0]);
    QVariantList params;
    const QString sql = list.Statement(params);
    int rows = 0;
    for (auto _ : state) {
        if (bare) {
            rows = int(books().floor->Fetch(sql, params));
        } else {
            list.Read();
            rows = list.Items()->RecordCount();
        }
    }
    state.counters["rows"] = rows;
}
BENCHMARK_CAPTURE(settlementList, PayBill, TSettlementKind::PayBill, false)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(settlementList, PayBillBare, TSettlementKind::PayBill, true)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(settlementList, ReceiveCredit, TSettlementKind::ReceiveCredit, false)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(settlementList, ReceiveCreditBare, TSettlementKind::ReceiveCredit, true)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(settlementList, InKind, TSettlementKind::InKindExpenditure, false)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(settlementList, InKindBare, TSettlementKind::InKindExpenditure, true)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(settlementList, IndividualRefund, TSettlementKind::RefundContributions, false)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(settlementList, IndividualRefundBare, TSettlementKind::RefundContributions, true)
    ->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char **argv)
{
    return RunBenchmarks(
        argc, argv, TBenchApp::Widgets, [] { g_books = std::make_unique<TBooks>(); },
        [] { g_books.reset(); });
}
