// Entering transactions on the generated books (bench/BenchBooks.h: 10k, 100k or
// 300k transactions, one name for every five):
//   typed window of type 0 opened          ceiling 300 ms
//   general transaction window opened      ceiling 500 ms
//   a keystroke in the name box completing ceiling 50 ms
//   a contribution saved with its limit    ceiling 15 ms
// each beside its floor in the same run: the statements it runs fetched, and the
// row it writes inserted, by the client library (bench/FbFloor.h).
#include "BenchBooks.h"
#include "BenchMain.h"
#include "DataModule.h"
#include "DbError.h"
#include "FbFloor.h"
#include "GeneralTransactionFormUnit.h"
#include "MTypeTransactionFormUnit.h"
#include "RecordSet.h"
#include "TestDatabase.h"
#include "TypedEntryController.h"

#include <QComboBox>
#include <QCompleter>
#include <QSqlQuery>
#include <QSqlRecord>
#include <benchmark/benchmark.h>
#include <memory>

namespace {
// Times the entry windows and the typed entry controller on one shared world, which opens the
// generated books, selects the committee and sets the options. The benchmarks reach it through
// world(), and the bare counterparts fetch and insert through floor(), a second connection to the
// same database file. The two saving benchmarks insert rows that nothing here deletes. Being
// registered last, they run after the window and name box timings.
const QString &Filer = BenchFiler;

// The generated books (bench/BenchBooks.h).
struct TWorld
{
    // Declared first because the three members below are initialised from it, in declaration
    // order, and lead into what it holds.
    std::unique_ptr<TBenchBooks> bench = OpenBenchBooks();
    TTestWorld &world = *bench->world;
    Tdm *dm = bench->dm;
    TGeneratedBooks &books = bench->generated;
    TWorld()
    {
        // The data set has to be open before Locate can place it on the benchmark's committee.
        dm->cdsOrg()->Open();
        dm->cdsOrg()->Locate(QStringLiteral("FILERID"), Filer);
        dm->OptData().SetLastOrg(Filer);
        dm->OptData().SetDisablePeriodCheck(true);
        dm->OptData().SetCurrentCycle(2014);
        dm->OptData().DisableOverlimitWarning = false;
        world.ui.defaultAnswer = TMsgResult::Ok;
    }
};

TWorld &world()
{
    // Built on the first call and then shared, so rows saved by one benchmark are there for the
    // next.
    static TWorld w;
    return w;
}

TTransactionRequest newEntry(quint8 type)
{
    TTransactionRequest request;
    request.Mode = TransModeNew;
    request.TransType = type;
    return request;
}

// The client library on the same books (bench/FbFloor.h).
TFbFloor &floor()
{
    // The path comes from world(), so the world is complete before this connection is made.
    // Statics are destroyed in reverse order, which closes the connection before the books go.
    static TFbFloor f(world().world.databaseFile());
    return f;
}

// Every row of a statement fetched by the client library, its values touched.
void fetchAll(const QString &sql, const QVariantList &values)
{
    benchmark::DoNotOptimize(floor().Fetch(sql, values));
}

// The left join keeps a name whose type has no row in NAMETYPE; its NAMETYPE is then null. The one
// parameter is the committee.
const QString NamesSql = QStringLiteral(
    "select N.NAMEID, N.NAME, N.NAMETYPEID, NT.NAMETYPE\nfrom NAMELIST N left join NAMETYPE NT "
    "on N.NAMETYPEID = NT.NAMETYPEID\nwhere N.FILERID = ?\norder by N.NAME");

} // namespace

// The form is created, prepared and destroyed inside the loop, so each iteration pays for a new
// window and its teardown, with nothing kept from the one before.
static void BM_TypedWindowOpen(benchmark::State &state)
{
    Tdm &dm = *world().dm;
    for (auto _ : state) {
        TMTypeTransactionForm form(EntryPartsOf(dm), newEntry(TransTypeIndividualContribution));
        benchmark::DoNotOptimize(form.Prepare());
    }
}
BENCHMARK(BM_TypedWindowOpen)->Unit(benchmark::kMillisecond);

static void BM_TypedWindowBareFetch(benchmark::State &state)
{
    for (auto _ : state) {
        fetchAll(NamesSql, {Filer}); // the name list
        fetchAll(NamesSql, {Filer}); // the candidate list
    }
}
BENCHMARK(BM_TypedWindowBareFetch)->Unit(benchmark::kMillisecond);

static void BM_GeneralWindowOpen(benchmark::State &state)
{
    Tdm &dm = *world().dm;
    // The same row is opened in every iteration, and BM_GeneralWindowBareFetch fetches that row
    // too, so both timings are for the same data.
    const int transId = world().books.firstTransId + 500;
    for (auto _ : state) {
        TGeneralTransactionForm form(dm.Posting());
        benchmark::DoNotOptimize(form.OpenRow(transId));
    }
}
BENCHMARK(BM_GeneralWindowOpen)->Unit(benchmark::kMillisecond);

static void BM_GeneralWindowBareFetch(benchmark::State &state)
{
    const int transId = world().books.firstTransId + 500;
    for (auto _ : state) {
        fetchAll(QStringLiteral("SELECT * FROM TRANSACT\nWHERE FILERID=?\nAND TRANSID=?"),
                 {Filer, transId});
        fetchAll(NamesSql, {Filer});
        fetchAll(QStringLiteral("select NAMEID, NAME\nfrom NAMELIST N\nwhere FILERID = ?\n"
                                "and NAMETYPEID = 8\norder by NAME"),
                 {Filer});
        fetchAll(QStringLiteral("select *\nfrom ACCOUNTS\norder by ACCOUNTNAME"), {});
    }
}
BENCHMARK(BM_GeneralWindowBareFetch)->Unit(benchmark::kMillisecond);

static void BM_NameBoxKeystroke(benchmark::State &state)
{
    Tdm &dm = *world().dm;
    // The window is prepared once, before the loop, so that only the completion is timed.
    TMTypeTransactionForm form(EntryPartsOf(dm), newEntry(TransTypeIndividualContribution));
    form.Prepare();
    QCompleter *completer = form.NameBox->completer();
    const QStringList prefixes = {QStringLiteral("N"), QStringLiteral("NA"),
                                  QStringLiteral("NAME 5"), QStringLiteral("NAME 54"),
                                  QStringLiteral("NAME 543")};
    int i = 0;
    for (auto _ : state) {
        // The index wraps round the five prefixes: 0 gives "N", 4 gives "NAME 543", 5 gives "N"
        // again. No prefix follows itself, so every pass asks for a new match.
        completer->setCompletionPrefix(prefixes.at(i++ % prefixes.size()));
        benchmark::DoNotOptimize(completer->currentCompletion());
    }
}
BENCHMARK(BM_NameBoxKeystroke)->Unit(benchmark::kMicrosecond);

static void BM_NameBoxLeave(benchmark::State &state)
{
    Tdm &dm = *world().dm;
    TTypedEntryController entry(EntryPartsOf(dm), newEntry(TransTypeIndividualContribution));
    // The library accepts a return before the loop only after SkipWithError.
    if (!entry.Prepare().IsDone()) {
        state.SkipWithError("the entry could not be prepared");
        return;
    }
    // Records count from zero, so with 2,000 names this reads record 1999, the farthest one for a
    // search that starts at the first.
    const QString last = entry.cdsNames()
                             .Value(entry.cdsNames().RecordCount() - 1, QStringLiteral("NAME"))
                             .toString();
    for (auto _ : state)
        benchmark::DoNotOptimize(entry.FindName(last));
}
BENCHMARK(BM_NameBoxLeave)->Unit(benchmark::kMicrosecond);

static void BM_SaveContributionWithLimit(benchmark::State &state)
{
    Tdm &dm = *world().dm;
    const QList<int> &people = world().books.individuals;
    TTypedEntryController entry(EntryPartsOf(dm), newEntry(TransTypeIndividualContribution));
    if (!entry.Prepare().IsDone()) {
        state.SkipWithError("the entry could not be prepared");
        return;
    }
    int i = 0;
    for (auto _ : state) {
        // One controller serves all the saves, so the name, date and amount are set again before
        // each. At one cent a save, 5,000 saves spread over 1,000 people add five cents to each
        // person's total.
        entry.SetNameID(people.at(i++ % people.size()));
        entry.SetTransDate(QDate(2014, 4, 15));
        entry.SetAmount(Money::fromCents(1));
        if (!entry.SaveEntry().IsDone()) {
            state.SkipWithError(qPrintable(world().world.ui.lastText()));
            // SkipWithError does not leave a range-based loop by itself.
            break;
        }
    }
}
BENCHMARK(BM_SaveContributionWithLimit)->Unit(benchmark::kMillisecond);

static void BM_SaveContributionBare(benchmark::State &state)
{
    Tdm &dm = *world().dm;
    const QList<int> &people = world().books.individuals;
    int i = 0;
    for (auto _ : state) {
        const int nameId = people.at(i++ % people.size());
        // An aggregate without grouping returns one row even when the person has no transactions
        // in the period; the sum is then null.
        fetchAll(QStringLiteral("select sum(T.Amount)\nfrom Transact T left join Namelist N\n"
                                "on T.Filerid=N.Filerid and T.Nameid=N.Nameid\n"
                                "where T.FilerID = ? and T.NameID = ?\nand T.TransDate >= ?"),
                 {Filer, nameId, QDateTime(QDate(2012, 11, 27), QTime(0, 0))});
        int transId = 0;
        {
            // The number is drawn on the program's own connection, and that transaction is
            // committed before the client library inserts on the other one. This step is therefore
            // the program's work, counted within the floor.
            TDbTransaction scope(dm.tlvdb());
            transId = dm.GetNextID(TIdKind::TransId);
            scope.Commit();
        }
        // transId is bound twice, to TRANSID and to MASTERTRANSID, which makes the row its own
        // master. The amount 0.01 equals the one cent of BM_SaveContributionWithLimit.
        floor().Execute(
            QStringLiteral("insert into TRANSACT (FILERID, TRANSID, TRANSDATE, "
                           "NAMEID, DEBITACCOUNTID, CREDITACCOUNTID, AMOUNT, "
                           "MASTERTRANSID) values (?, ?, ?, ?, 210, 100, 0.01, ?)"),
            {Filer, transId, QDateTime(QDate(2014, 4, 15), QTime(0, 0)), nameId, transId});
    }
}
BENCHMARK(BM_SaveContributionBare)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    return RunBenchmarks(argc, argv, TBenchApp::Widgets);
}
