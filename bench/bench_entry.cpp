// Entering transactions on a large committee (100,000 transactions, 20,000 names):
//   typed window of type 0 opened          ceiling 300 ms
//   general transaction window opened      ceiling 500 ms
//   a keystroke in the name box completing ceiling 50 ms
//   a contribution saved with its limit    ceiling 15 ms
// each beside the bare statements it runs, fetched in the same run.
#include "BenchData.h"
#include "BenchMain.h"
#include "DataModule.h"
#include "DbError.h"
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
const QString Filer = QStringLiteral("123-4567");

struct TWorld
{
    TTestWorld world;
    Tdm *dm = nullptr;
    TGeneratedBooks books;
    TWorld()
    {
        dm = &world.startDataModule();
        books = GenerateBooks(*dm, Filer, 20000, 100000);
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

// Every row of a statement read and its values touched.
void fetchAll(QSqlDatabase &db, const QString &sql, const QVariantList &values)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    DbPrepare(q, sql);
    for (const QVariant &v : values)
        q.addBindValue(v);
    DbExec(q);
    qint64 n = 0;
    while (q.next())
        for (int c = 0; c < q.record().count(); ++c)
            n += q.value(c).isNull() ? 0 : 1;
    benchmark::DoNotOptimize(n);
}

const QString NamesSql = QStringLiteral(
    "select N.NAMEID, N.NAME, N.NAMETYPEID, NT.NAMETYPE\nfrom NAMELIST N left join NAMETYPE NT "
    "on N.NAMETYPEID = NT.NAMETYPEID\nwhere N.FILERID = ?\norder by N.NAME");

} // namespace

static void BM_TypedWindowOpen(benchmark::State &state)
{
    Tdm &dm = *world().dm;
    for (auto _ : state) {
        TMTypeTransactionForm form(dm, newEntry(TransTypeIndividualContribution));
        benchmark::DoNotOptimize(form.Prepare());
    }
}
BENCHMARK(BM_TypedWindowOpen)->Unit(benchmark::kMillisecond);

static void BM_TypedWindowBareFetch(benchmark::State &state)
{
    Tdm &dm = *world().dm;
    for (auto _ : state) {
        fetchAll(dm.tlvdb(), NamesSql, {Filer}); // the name list
        fetchAll(dm.tlvdb(), NamesSql, {Filer}); // the candidate list
    }
}
BENCHMARK(BM_TypedWindowBareFetch)->Unit(benchmark::kMillisecond);

static void BM_GeneralWindowOpen(benchmark::State &state)
{
    Tdm &dm = *world().dm;
    const int transId = world().books.firstTransId + 500;
    for (auto _ : state) {
        TGeneralTransactionForm form(dm);
        benchmark::DoNotOptimize(form.OpenRow(transId));
    }
}
BENCHMARK(BM_GeneralWindowOpen)->Unit(benchmark::kMillisecond);

static void BM_GeneralWindowBareFetch(benchmark::State &state)
{
    Tdm &dm = *world().dm;
    const int transId = world().books.firstTransId + 500;
    for (auto _ : state) {
        fetchAll(dm.tlvdb(),
                 QStringLiteral("SELECT * FROM TRANSACT\nWHERE FILERID=?\nAND TRANSID=?"),
                 {Filer, transId});
        fetchAll(dm.tlvdb(), NamesSql, {Filer});
        fetchAll(dm.tlvdb(),
                 QStringLiteral("select NAMEID, NAME\nfrom NAMELIST N\nwhere FILERID = ?\n"
                                "and NAMETYPEID = 8\norder by NAME"),
                 {Filer});
        fetchAll(dm.tlvdb(), QStringLiteral("select *\nfrom ACCOUNTS\norder by ACCOUNTNAME"), {});
    }
}
BENCHMARK(BM_GeneralWindowBareFetch)->Unit(benchmark::kMillisecond);

static void BM_NameBoxKeystroke(benchmark::State &state)
{
    Tdm &dm = *world().dm;
    TMTypeTransactionForm form(dm, newEntry(TransTypeIndividualContribution));
    form.Prepare();
    QCompleter *completer = form.NameBox->completer();
    const QStringList prefixes = {QStringLiteral("N"), QStringLiteral("NA"),
                                  QStringLiteral("NAME 5"), QStringLiteral("NAME 54"),
                                  QStringLiteral("NAME 543")};
    int i = 0;
    for (auto _ : state) {
        completer->setCompletionPrefix(prefixes.at(i++ % prefixes.size()));
        benchmark::DoNotOptimize(completer->currentCompletion());
    }
}
BENCHMARK(BM_NameBoxKeystroke)->Unit(benchmark::kMicrosecond);

static void BM_NameBoxLeave(benchmark::State &state)
{
    Tdm &dm = *world().dm;
    TTypedEntryController entry(dm, newEntry(TransTypeIndividualContribution));
    if (!entry.Prepare().IsDone()) {
        state.SkipWithError("the entry could not be prepared");
        return;
    }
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
    TTypedEntryController entry(dm, newEntry(TransTypeIndividualContribution));
    if (!entry.Prepare().IsDone()) {
        state.SkipWithError("the entry could not be prepared");
        return;
    }
    int i = 0;
    for (auto _ : state) {
        entry.SetNameID(people.at(i++ % people.size()));
        entry.SetTransDate(QDate(2014, 4, 15));
        entry.SetAmount(Money::fromCents(1));
        if (!entry.SaveEntry().IsDone()) {
            state.SkipWithError(qPrintable(world().world.ui.lastText()));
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
        fetchAll(dm.tlvdb(),
                 QStringLiteral("select sum(T.Amount)\nfrom Transact T left join Namelist N\n"
                                "on T.Filerid=N.Filerid and T.Nameid=N.Nameid\n"
                                "where T.FilerID = ? and T.NameID = ?\nand T.TransDate >= ?"),
                 {Filer, nameId, QDateTime(QDate(2012, 11, 27), QTime(0, 0))});
        TDbTransaction scope(dm.tlvdb());
        const int transId = dm.GetNextID(TIdKind::TransId);
        QSqlQuery q(dm.tlvdb());
        DbPrepare(q, QStringLiteral("insert into TRANSACT (FILERID, TRANSID, TRANSDATE, NAMEID, "
                                    "DEBITACCOUNTID, CREDITACCOUNTID, AMOUNT, MASTERTRANSID) "
                                    "values (?, ?, ?, ?, 210, 100, 0.01, ?)"));
        q.addBindValue(Filer);
        q.addBindValue(transId);
        q.addBindValue(QDateTime(QDate(2014, 4, 15), QTime(0, 0)));
        q.addBindValue(nameId);
        q.addBindValue(transId);
        DbExec(q);
        scope.Commit();
    }
}
BENCHMARK(BM_SaveContributionBare)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    return RunBenchmarks(argc, argv, TBenchApp::Widgets);
}
