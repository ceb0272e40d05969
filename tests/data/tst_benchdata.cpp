// The generated books of the benchmarks keep the rules of the posting routines.
#include "BenchData.h"
#include "DataModule.h"
#include "Posting.h"
#include "TestDatabase.h"

#include <QSqlQuery>
#include <QTest>

// Fills a test database with generated books, then checks them twice over: through the balance
// routines of the data module, and through plain SQL that looks for badly linked or overpaid rows.
// The steps depend on their order. The second GenerateBooks call continues the 400 names and 4000
// transactions of the first, so it must come after the counts are checked. The last call runs in a
// TTestWorld of its own, where the numbering starts afresh and the result can be compared with the
// first.
class TestBenchData : public QObject
{
    Q_OBJECT

private slots:
    void booksFollowThePostingRules()
    {
        TTestWorld world;
        Tdm &dm = world.startDataModule();
        const QString filer = QStringLiteral("999-0001");
        const TGeneratedBooks books = GenerateBooks(dm, filer, 400, 4000);
        dm.OptData().SetLastOrg(filer);
        QCOMPARE(books.names, 400);
        QCOMPARE(books.transactions, 4000);
        QCOMPARE(
            world.scalar(QStringLiteral("select count(*) from NAMELIST where FILERID = ?"), {filer})
                .toInt(),
            400);
        // The highest number is compared here, not the row count, because the second call further
        // down has to go on from it.
        QCOMPARE(world
                     .scalar(QStringLiteral("select max(TRANSID) from TRANSACT where FILERID = ?"),
                             {filer})
                     .toInt(),
                 4000);
        QVERIFY(!books.individuals.isEmpty());
        QVERIFY(!books.committees.isEmpty());
        // The loops over paidBills and openBills below would pass without checking anything if
        // these lists were empty.
        QVERIFY(!books.openBills.isEmpty());
        QVERIFY(!books.paidBills.isEmpty());
        QVERIFY(!books.loans.isEmpty());
        QVERIFY(books.busiestBill > 0);

        // Paid flags agree with the balances the posting routines compute.
        for (int bill : books.paidBills) {
            // A paid bill must balance to exactly zero; a bill with even one cent left belongs in
            // openBills, where the balance must be above zero.
            QCOMPARE(dm.GetBillBalance(bill), Money());
            QCOMPARE(dm.ReadTransaction(bill)->Paid, QStringLiteral("T"));
        }
        for (int bill : books.openBills) {
            QVERIFY(dm.GetBillBalance(bill).isPositive());
            // The flag of an open bill may hold anything but T, so the test doesn't fix one value
            // for "not paid".
            QVERIFY(dm.ReadTransaction(bill)->Paid != QLatin1String("T"));
        }
        for (int debt : books.openDebts)
            QVERIFY(dm.GetDebtBalance(debt).isPositive());

        // Every settling row points to an earlier row of the committee, dated no later.
        QCOMPARE(world
                     .scalar(QStringLiteral(
                                 "select count(*) from TRANSACT T where T.FILERID = ? and "
                                 "T.MASTERTRANSID <> T.TRANSID and not exists (select 1 from "
                                 "TRANSACT M where M.FILERID = T.FILERID and M.TRANSID = "
                                 "T.MASTERTRANSID and M.TRANSID < T.TRANSID and M.TRANSDATE <= "
                                 "T.TRANSDATE)"),
                             {filer})
                     .toInt(),
                 0);
        // Nothing is overpaid.
        QCOMPARE(world
                     .scalar(QStringLiteral(
                                 "select count(*) from TRANSACT B where B.FILERID = ? and "
                                 "B.DEBITACCOUNTID = 400 and B.CREDITACCOUNTID = 700 and B.AMOUNT "
                                 "< (select coalesce(sum(P.AMOUNT), 0) - 0.00001 from TRANSACT P "
                                 "where P.FILERID = B.FILERID and P.MASTERTRANSID = B.TRANSID and "
                                 "P.CREDITACCOUNTID = 400)"),
                             {filer})
                     .toInt(),
                 0);

        // A second call continues the numbering, and the same arguments give the same books.
        const TGeneratedBooks more = GenerateBooks(dm, filer, 10, 50);
        // 400 names exist by now, so the next one is 401; the transactions go from 4000 to 4001 in
        // the same way.
        QCOMPARE(more.firstNameId, 401);
        QCOMPARE(more.firstTransId, 4001);
        TTestWorld other;
        Tdm &dm2 = other.startDataModule();
        const TGeneratedBooks again = GenerateBooks(dm2, filer, 400, 4000);
        // Transaction numbers are compared across two databases, which works because both calls
        // start numbering in books that are still empty.
        QCOMPARE(again.openBills, books.openBills);
        QCOMPARE(again.busiestBill, books.busiestBill);
    }
};

QTEST_GUILESS_MAIN(TestBenchData)
#include "tst_benchdata.moc"
