// Speed of the contribution limits on one committee with the transactions
// TALLIVO_BENCH_TRANSACTIONS says (bench/BenchBooks.h: 10k, 100k or 300k) and one
// name for every five, made here (dated inside the 2014 cycle).
//   limit check of one contribution   target under 5 ms
//   sum of a pair over a period       target under 20 ms
//   full violation scan               at most 2x its floor: the same grouped
//                                     sums run bare (BM_GroupedSumFloor)
#include "BenchBooks.h"
#include "BenchMain.h"
#include "DataModule.h"
#include "DbError.h"
#include "FbFloor.h"
#include "TestDatabase.h"

#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <memory>

namespace {

const QString Filer = QStringLiteral("123-4567");

// Books dated inside the 2014 election cycle (the shared generator writes later
// years, outside the calendar the limits read): individuals (a few family), committees (some super
// PACs), vendors and banks, and a year and a half of contributions, refunds,
// in-kind gifts, bills and expenses inside the 2014 election cycle.
void GenerateCycle2014Books(Tdm &dm, const QString &filerId, int names, int transactions)
{
    QSqlDatabase &db = dm.tlvdb();
    QRandomGenerator random(20140101);
    if (!db.transaction())
        qFatal("no transaction");
    QSqlQuery q(db);
    DbPrepare(q, QStringLiteral("insert into NAMELIST (FILERID, NAMEID, NAMETS, NAMETYPEID, NAME, "
                                "ADDRESS1, CITY, STATE, ZIP, USER4, MODIFIED_DATE, MODIFIED_USER) "
                                "values (?, ?, ?, ?, ?, '1 Road', 'Town', 'KV', '40001', ?, ?, "
                                "'USER')"));
    const QDateTime now = QDateTime::currentDateTime();
    QList<int> types(names + 1);
    for (int id = 1; id <= names; ++id) {
        const int bucket = id % 10;
        int type = 1;
        QVariant user4 = QStringLiteral("IND");
        if (bucket == 7 || bucket == 8) {
            type = 2;
            user4 = id % 20 == 7 ? QStringLiteral("SPAC") : QStringLiteral("PAC");
        } else if (bucket == 9) {
            type = 4;
            user4 = QVariant();
        } else if (bucket == 6 && id % 60 == 6) {
            user4 = QStringLiteral("FAM");
        }
        types[id] = type;
        q.bindValue(0, filerId);
        q.bindValue(1, id);
        q.bindValue(2, now);
        q.bindValue(3, type);
        q.bindValue(
            4,
            QStringLiteral("NAME %1, GIVEN").arg(random.bounded(1000000), 7, 10, QLatin1Char('0')));
        q.bindValue(5, user4);
        q.bindValue(6, now);
        DbExec(q);
    }
    DbPrepare(q, QStringLiteral("insert into TRANSACT (FILERID, TRANSID, TRANSTS, TRANSDATE, "
                                "NAMEID, DEBITACCOUNTID, CREDITACCOUNTID, AMOUNT, MASTERTRANSID, "
                                "DELETED, MODIFIED_DATE, MODIFIED_USER) values (?, ?, ?, ?, ?, ?, "
                                "?, ?, ?, 'F', ?, 'USER')"));
    const QDate first(2012, 10, 1); // a little before the cycle, to the end of it
    const int days = int(first.daysTo(QDate(2014, 12, 31)));
    for (int id = 1; id <= transactions; ++id) {
        const int nameId = 1 + int(random.bounded(names));
        int debit = 100, credit = 700;
        const int roll = int(random.bounded(100));
        if (types[nameId] == 1) {
            if (roll < 80)
                debit = 210, credit = 100;
            else if (roll < 88)
                debit = 500, credit = 100;
            else if (roll < 93)
                debit = 100, credit = 210;
            else
                debit = 100, credit = 700;
        } else if (types[nameId] == 2) {
            if (roll < 85)
                debit = 220, credit = 100;
            else if (roll < 92)
                debit = 500, credit = 100;
            else
                debit = 100, credit = 220;
        } else {
            debit = roll < 50 ? 100 : 400;
            credit = 700;
        }
        const double amount = double(1 + random.bounded(90000)) / 100.0;
        q.bindValue(0, filerId);
        q.bindValue(1, id);
        q.bindValue(2, now);
        q.bindValue(3, QDateTime(first.addDays(random.bounded(days)), QTime(0, 0)));
        q.bindValue(4, nameId);
        q.bindValue(5, debit);
        q.bindValue(6, credit);
        q.bindValue(7, amount);
        q.bindValue(8, id);
        q.bindValue(9, now);
        DbExec(q);
    }
    q.clear();
    if (!db.commit())
        qFatal("commit failed");
}

struct TBooks
{
    TTestWorld world;
    Tdm *dm = nullptr;
    TBooks()
    {
        dm = &world.startDataModule();
        world.addCommittee(Filer, 1);
        QElapsedTimer timer;
        timer.start();
        const int transactions = BenchTransactions();
        GenerateCycle2014Books(*dm, Filer, transactions / 5, transactions);
        std::fprintf(stderr, "generated %d names and %d transactions in %lld ms\n",
                     transactions / 5, transactions, static_cast<long long>(timer.elapsed()));
        dm->cdsOrg()->Open();
        dm->cdsOrg()->Locate(QStringLiteral("FILERID"), Filer);
        dm->OptData().SetLastOrg(Filer);
        dm->OptData().CurrentCycle = 2014;
        dm->OptData().CurrentPeriod = 2;
    }
};

TBooks &books()
{
    static TBooks b;
    return b;
}

void BM_CheckOneContribution(benchmark::State &state)
{
    Tdm &dm = *books().dm;
    int nameId = 1;
    for (auto _ : state) {
        bool ok = dm.OverLimitWarningApplies() &&
                  dm.CheckIndividualLimit(nameId, Money::fromDollars(100)).IsDone();
        benchmark::DoNotOptimize(ok);
        nameId = nameId % 6 + 1; // individuals 1..6
    }
    state.SetLabel("individual");
}
BENCHMARK(BM_CheckOneContribution)->Unit(benchmark::kMillisecond);

void BM_CheckOneCommitteeContribution(benchmark::State &state)
{
    Tdm &dm = *books().dm;
    for (auto _ : state) {
        bool ok = dm.CheckCommitteeLimit(7, Money::fromDollars(100)).IsDone();
        benchmark::DoNotOptimize(ok);
    }
}
BENCHMARK(BM_CheckOneCommitteeContribution)->Unit(benchmark::kMillisecond);

void BM_SumTransactionsOverPeriod(benchmark::State &state)
{
    Tdm &dm = *books().dm;
    const QDateTime from(QDate(2014, 1, 1), QTime(0, 0)), to(QDate(2014, 5, 31), QTime(0, 0));
    const int debit = int(state.range(0)), credit = int(state.range(1));
    for (auto _ : state) {
        Money sum = dm.SumTransactions(Filer, debit, credit, from, to);
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_SumTransactionsOverPeriod)
    ->Args({210, 100})
    ->Args({0, 0})
    ->Args({100, 0})
    ->Args({0, 100}) // one credit account: IX_TRANSACT_CREDIT_DATE
    ->Unit(benchmark::kMillisecond);

// Floor of the scan: the contributions received and refunded of every name over
// the election cycle, grouped by NAMEID (the statement the scan runs), fetched by
// the client library.
void BM_GroupedSumFloor(benchmark::State &state)
{
    Tdm &dm = *books().dm;
    TFbFloor floor(books().world.databaseFile());
    QString sql;
    QVariantList values;
    dm.Limits().SumsStatement(sql, values);
    qint64 groups = 0;
    for (auto _ : state)
        groups = floor.Fetch(sql, values);
    state.counters["groups"] = double(groups);
}
BENCHMARK(BM_GroupedSumFloor)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ScanLimitViolations(benchmark::State &state)
{
    Tdm &dm = *books().dm;
    int lines = 0, statuses = 0;
    for (auto _ : state) {
        lines = statuses = 0;
        const bool found = dm.ScanLimitViolations([&](int kind, quint32, const QString &) {
            (kind == LimitScanLine ? lines : statuses)++;
        });
        benchmark::DoNotOptimize(found);
    }
    state.counters["lines"] = lines;
    state.counters["statuses"] = statuses;
}
BENCHMARK(BM_ScanLimitViolations)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    return RunBenchmarks(argc, argv, TBenchApp::Core, [] { books(); });
}
