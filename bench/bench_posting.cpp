// Posting and balances on the generated books (bench/BenchBooks.h: 10k, 100k or
// 300k transactions).
#include "BenchBooks.h"
#include "BenchMain.h"
#include "DataModule.h"
#include "FbFloor.h"
#include "NamesList.h"
#include "Posting.h"
#include "RecordSet.h"
#include "TestDatabase.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

const QString &Filer = BenchFiler;

// The books are built once per run and shared by every benchmark.
struct TBooks
{
    std::unique_ptr<TBenchBooks> bench = OpenBenchBooks();
    TTestWorld &world = *bench->world;
    Tdm *dm = bench->dm;
    TGeneratedBooks &books = bench->generated;
    int bigBill = 0;
    int bigDebt = 0;

    TBooks()
    {
        // Items big enough to take every payment the benchmarks make.
        // a failed post leaves 0: the payment benchmarks then say they failed
        bigBill = dm->PostTransaction(books.firstNameId, TAccount::BillsPayable,
                                      QDateTime::currentDateTime(), TAccount::OperatingExpenses,
                                      Money::fromDollars(100000000), 0,
                                      QStringLiteral("Bench bill"), QString())
                      .Value();
        bigDebt = dm->PostTransaction(books.firstNameId, TAccount::TransferredDebt,
                                      QDateTime::currentDateTime(), TAccount::DebtCounter,
                                      Money::fromDollars(100000000), 0,
                                      QStringLiteral("Bench debt"), QString())
                      .Value();
    }
};

std::unique_ptr<TBooks> g_books;

TBooks &books()
{
    return *g_books;
}

// One $25 contribution of the first individual, the step both post benchmarks time.
void postContribution(TBooks &b, benchmark::State &state)
{
    const QDateTime day = QDateTime(QDate(2014, 5, 1), QTime(0, 0));
    const TResultOf<int> posted = b.dm->PostTransaction(
        b.books.individuals.first(), TAccount::IndividualContributions, day, TAccount::Bank,
        Money::fromDollars(25), 0, QStringLiteral("Bench"), QString());
    if (posted != TWriteResult::Done)
        state.SkipWithError("post failed");
    benchmark::DoNotOptimize(posted.Value());
}

// Floor of a post: the row BM_PostTransaction writes (every column of the program,
// the same values) inserted by the client library in a transaction of its own
// (bench/FbFloor.h). Its numbers start far above the books' so that they meet
// none of the program's.
void BM_PostFloor(benchmark::State &state)
{
    TBooks &b = books();
    TFbFloor floor(b.world.databaseFile());
    TTransactionRow row;
    row.FilerID = Filer;
    row.TransDate = QDateTime(QDate(2014, 5, 1), QTime(0, 0));
    row.NameID = b.books.individuals.first();
    row.DebitAccountID = TAccount::IndividualContributions;
    row.CreditAccountID = TAccount::Bank;
    row.Amount = Money::fromDollars(25);
    row.TransMemo = QStringLiteral("Bench");
    row.Deleted = QStringLiteral("F");
    row.ModifiedUser = QStringLiteral("USER");
    QStringList columns;
    for (const auto &cv : row.ColumnValues())
        columns << cv.first;
    const QString sql =
        QStringLiteral("insert into TRANSACT (%1) values (%2)")
            .arg(columns.join(QStringLiteral(", ")),
                 QStringList(columns.size(), QStringLiteral("?")).join(QStringLiteral(", ")));
    static int next = 1000000000;
    for (auto _ : state) {
        const QDateTime now = QDateTime::currentDateTime();
        row.TransID = row.MasterTransID = ++next;
        row.TransTS = row.ModifiedDate = now;
        QVariantList values;
        for (const auto &cv : row.ColumnValues())
            values << cv.second;
        floor.Execute(sql, values);
    }
}
BENCHMARK(BM_PostFloor)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PostTransaction(benchmark::State &state)
{
    TBooks &b = books();
    for (auto _ : state) {
        postContribution(b, state);
        QCoreApplication::processEvents();
    }
}
BENCHMARK(BM_PostTransaction)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same post with the names list and a register of every transaction open:
// the refresh they make after it (run by the event loop) is timed with it. Its
// floor is BM_PostTransaction.
void BM_PostWithOpenWindows(benchmark::State &state)
{
    TBooks &b = books();
    TNamesList names(b.dm->Lookups());
    names.OpenNames();
    TRecordSet registerSet;
    registerSet.SetConnection(b.dm->tlvdb());
    registerSet.SetSQL(QStringLiteral(
        "select T.TRANSID, T.TRANSDATE, T.NAMEID, N.NAME, T.DEBITACCOUNTID, "
        "T.CREDITACCOUNTID, T.AMOUNT, T.TRANSMEMO, T.REFNO, T.PAID\n"
        "from TRANSACT T left join NAMELIST N on N.FILERID = T.FILERID and N.NAMEID = "
        "T.NAMEID\nwhere T.FILERID = ?"));
    registerSet.SetRecordSQL(registerSet.SQL() + QStringLiteral(" and T.TRANSID = ?"));
    registerSet.SetParams({Filer});
    registerSet.SetKeyFields({QStringLiteral("TRANSID")});
    registerSet.Open();
    registerSet.SetSort({QStringLiteral("TRANSDATE"), QStringLiteral("TRANSID")});
    // A running balance of the amounts in the register's order, kept as the register
    // window keeps its own: a step per row, the sums run again as numbers.
    registerSet.AddRunningSum(
        QStringLiteral("BALANCE"),
        [](const TRecordSet &set, int source) -> qint64 {
            return qRound64(set.SourceValue(source, QStringLiteral("AMOUNT")).toDouble() * 100);
        },
        [](qint64 sum) { return QVariant(double(sum) / 100); });
    // What the names list and a register window do with a change.
    QObject::connect(b.dm, &Tdm::openWindowsChanged, &registerSet,
                     [&](const TDataChanges &changes) {
                         if (changes.names || changes.other)
                             names.RefreshNames();
                         ApplyTransactionChanges(registerSet, changes);
                     });
    for (auto _ : state) {
        postContribution(b, state);
        QCoreApplication::processEvents();
    }
    state.counters["register"] = registerSet.RecordCount();
}
BENCHMARK(BM_PostWithOpenWindows)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PostBillPayment(benchmark::State &state)
{
    TBooks &b = books();
    const QDateTime day = QDateTime(QDate(2014, 5, 1), QTime(0, 0));
    for (auto _ : state) {
        if (b.dm->PostBillPayment(b.bigBill, b.books.firstNameId, day, Money::fromCents(1),
                                  QStringLiteral("Bench"),
                                  QStringLiteral("1")) != TWriteResult::Done)
            state.SkipWithError("payment failed");
    }
}
BENCHMARK(BM_PostBillPayment)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PostAndDeleteTransaction(benchmark::State &state)
{
    TBooks &b = books();
    const QDateTime day = QDateTime(QDate(2014, 5, 1), QTime(0, 0));
    for (auto _ : state) {
        const TResultOf<int> posted = b.dm->PostTransaction(
            b.books.firstNameId, TAccount::OperatingExpenses, day, TAccount::BillsPayable,
            Money::fromCents(1), b.bigBill, QStringLiteral("Credit"), QString());
        if (!posted.IsDone() || b.dm->DeleteTransaction(posted.Value()) != TWriteResult::Done)
            state.SkipWithError("delete failed");
    }
}
BENCHMARK(BM_PostAndDeleteTransaction)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_GetBillBalance(benchmark::State &state)
{
    TBooks &b = books();
    for (auto _ : state)
        benchmark::DoNotOptimize(b.dm->GetBillBalance(b.books.busiestBill));
}
BENCHMARK(BM_GetBillBalance)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_GetBillBalanceManyPayments(benchmark::State &state)
{
    // The bench bill collects the payments of BM_PostBillPayment.
    TBooks &b = books();
    for (auto _ : state)
        benchmark::DoNotOptimize(b.dm->GetBillBalance(b.bigBill));
}
BENCHMARK(BM_GetBillBalanceManyPayments)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_GetDebtBalance(benchmark::State &state)
{
    TBooks &b = books();
    const int debt = b.books.openDebts.isEmpty() ? b.bigDebt : b.books.openDebts.first();
    for (auto _ : state)
        benchmark::DoNotOptimize(b.dm->GetDebtBalance(debt));
}
BENCHMARK(BM_GetDebtBalance)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The next number of the committee: one entry of the descending id index.
void BM_GetNextID(benchmark::State &state)
{
    TBooks &b = books();
    for (auto _ : state)
        benchmark::DoNotOptimize(b.dm->GetNextID(Tdm::TIdKind::TransId));
}
BENCHMARK(BM_GetNextID)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    return RunBenchmarks(
        argc, argv, TBenchApp::Core, [] { g_books = std::make_unique<TBooks>(); },
        [] { g_books.reset(); });
}
