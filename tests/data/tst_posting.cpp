// Posting, linking, settling and deleting transactions on a real embedded database.
#include "DataModule.h"
#include "Posting.h"
#include "RecordSet.h"
#include "TestDatabase.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTest>
#include <memory>

namespace QTest {
// QCOMPARE calls this to print both amounts when they differ. Qt Test frees the text with
// delete[], so it has to come from qstrdup and not from a temporary byte array.
template <> char *toString(const Money &m)
{
    return qstrdup(qPrintable(m.format()));
}
// Lets a failed comparison show the outcome by name. Whatever is neither Done nor Failed is
// printed as Refused, and the reason a refusal carries is not printed.
template <> char *toString(const TWriteResult &r)
{
    return qstrdup(r == TWriteResult::Done     ? "Done"
                   : r == TWriteResult::Failed ? "Failed"
                                               : "Refused");
}
} // namespace QTest

namespace {
// rowCount() and paid() bind this number, so they look at this committee's rows even while another
// committee is open.
const QString Filer = QStringLiteral("123-4567");
// A fixed midnight, so that a date read back from the database can be compared exactly, as the
// in-kind test does.
const QDateTime Day = QDateTime(QDate(2026, 3, 2), QTime(0, 0));

Money dollars(int64_t d)
{
    return Money::fromDollars(d);
}
} // namespace

// Each test, and each data row of a test, runs in a fresh world with the committee Filer open, so
// transaction numbers start at 1. The usual course is to post with post(), call a routine of the
// data module, and then check three things: the result, the stored rows read back by separate SQL,
// and the messages gathered in world->ui.
class TestPosting : public QObject
{
    Q_OBJECT

private:
    // Owns everything a test uses, while dm only refers into it.
    std::unique_ptr<TTestWorld> world;
    Tdm *dm = nullptr;

    // Posts a stand-alone or linked row and insists that it was stored.
    int post(int debit, int credit, Money amount, int master = 0, const QString &memo = {})
    {
        int id = 0;
        // The name 7 and the reference "101" are fixed because the callers do not depend on them.
        // A master of 0 makes a row that stands alone, which is stored with its own number as its
        // master.
        const TWriteResult r = TakeNumber(
            dm->PostTransaction(7, debit, Day, credit, amount, master, memo, QStringLiteral("101")),
            id);
        // QCOMPARE would only leave this helper and let the test go on with a number of 0. qFatal
        // ends the whole run instead, so callers may use the number without checking it.
        if (r != TWriteResult::Done)
            qFatal("posting %d -> %d failed", debit, credit);
        return id;
    }
    // Counts stand-alone and linked rows alike. Tests take the count before a refused or failed
    // call and again after it to show that no row was added or lost.
    int rowCount()
    {
        return world
            ->scalar(QStringLiteral("select count(*) from TRANSACT where FILERID = ?"), {Filer})
            .toInt();
    }
    // Three answers matter: empty for an item that nothing has settled yet, "F" for an open one
    // and "T" for a settled one. A number without a row also gives an empty text, so an empty
    // answer does not prove that the row exists.
    QString paid(int transId)
    {
        return world
            ->scalar(QStringLiteral("select PAID from TRANSACT where FILERID = ? and TRANSID = ?"),
                     {Filer, transId})
            .toString();
    }
    // Runs DDL (a trigger that makes the database refuse something) in its own transaction.
    void ddl(const QStringList &statements)
    {
        // The change is committed before the test goes on, so the trigger is already in force for
        // the next posting, which runs in a transaction of its own.
        dm->UpgradeStartTrans();
        for (const QString &s : statements)
            dm->ExecSQL(s);
        dm->UpgradeCommitTrans();
    }

private slots:
    // Qt Test calls this before every test and every data row, so no rows, triggers or messages
    // carry over from one to the next.
    void init()
    {
        world = std::make_unique<TTestWorld>();
        dm = &world->startDataModule();
        world->addCommittee(Filer);
        // Messages from the set-up are dropped, so a test can count the messages shown from zero.
        world->ui.clear();
    }
    // Runs after a failed test as well. dm is cleared because the object it refers to goes with
    // the world.
    void cleanup()
    {
        world.reset();
        dm = nullptr;
    }

    // A bill paid in parts, a vendor credit against it, and deletes in between: the
    // open balance and the paid flag after every step.
    void billPaidInPartsWithCredit()
    {
        // Ten requests are expected at the end: the bill, the first payment, the credit and the
        // second payment make four; deleting the credit and the second payment makes six; the
        // payment of $700 is the seventh; and the three deletes that empty the books make ten.
        QSignalSpy refreshed(dm, &Tdm::openWindowsRefreshRequested);
        // A bill debits BillsPayable and credits OperatingExpenses. With nothing against it the
        // whole $1000 is open and the flag is still empty, not "F".
        const int bill = post(TAccount::BillsPayable, TAccount::OperatingExpenses, dollars(1000), 0,
                              QStringLiteral("Printing"));
        QCOMPARE(dm->GetBillBalance(bill), dollars(1000));
        QCOMPARE(paid(bill), QString());

        int pay1 = 0;
        QCOMPARE(TakeNumber(dm->PostBillPayment(bill, 7, Day, dollars(300),
                                                QStringLiteral("Printing"), QStringLiteral("1001")),
                            pay1),
                 TWriteResult::Done);
        // $1000 less $300 leaves $700. The first payment also turns the flag from empty to "F".
        QCOMPARE(dm->GetBillBalance(bill), dollars(700));
        QCOMPARE(paid(bill), QStringLiteral("F"));
        // Reading the row back shows what PostBillPayment filled in by itself: the pair of
        // accounts, the link to the bill, the user and both time stamps.
        const std::optional<TTransactionRow> p1 = dm->ReadTransaction(pay1);
        QVERIFY(p1);
        QCOMPARE(p1->Pair(), TPair::BillPayment);
        QCOMPARE(p1->MasterTransID, bill);
        QCOMPARE(p1->RefNo, QStringLiteral("1001"));
        QCOMPARE(p1->ModifiedUser, QStringLiteral("USER"));
        QVERIFY(p1->TransTS.isValid());
        QVERIFY(p1->ModifiedDate.isValid());
        QCOMPARE(p1->Deleted, QString()); // payments leave it empty

        // A vendor credit counts against the balance like a payment.
        const int credit =
            post(TAccount::OperatingExpenses, TAccount::BillsPayable, dollars(200), bill);
        // The credit is posted with the bill's two accounts exchanged and linked to the bill,
        // which brings $700 down to $500.
        QCOMPARE(dm->GetBillBalance(bill), dollars(500));
        QCOMPARE(paid(bill), QStringLiteral("F"));

        // Above the open balance: refused, nothing written, a payment as a credit.
        const int before = rowCount();
        // A number no row can have, so the check below shows that TakeNumber leaves its target
        // alone when the posting is refused.
        int refused = -1;
        QCOMPARE(TakeNumber(
                     dm->PostBillPayment(bill, 7, Day, dollars(500) + Money::fromCents(1), {}, {}),
                     refused),
                 TWriteResult::Refused);
        QCOMPARE(rowCount(), before);
        QCOMPARE(refused, -1);
        // The same $500.01 as a vendor credit goes through the general posting routine, which has
        // to apply the same limit as the payment routine.
        QCOMPARE(TakeNumber(dm->PostTransaction(7, TAccount::OperatingExpenses, Day,
                                                TAccount::BillsPayable,
                                                dollars(500) + Money::fromCents(1), bill, {}, {}),
                            refused),
                 TWriteResult::Refused);
        QCOMPARE(rowCount(), before);
        QCOMPARE(paid(bill), QStringLiteral("F"));

        // Exactly the open $500 is allowed. The limit is what is left, so only an amount above it
        // is refused.
        int pay2 = 0;
        QCOMPARE(TakeNumber(dm->PostBillPayment(bill, 7, Day, dollars(500), {}, {}), pay2),
                 TWriteResult::Done);
        QCOMPARE(dm->GetBillBalance(bill), Money());
        QCOMPARE(paid(bill), QStringLiteral("T"));
        // Once the bill is settled, even one cent is more than what is open.
        int pay3 = 0;
        QCOMPARE(TakeNumber(dm->PostBillPayment(bill, 7, Day, Money::fromCents(1), {}, {}), pay3),
                 TWriteResult::Refused);
        // Neither a bill that does not exist nor a row that is no bill has a balance.
        QCOMPARE(dm->GetBillBalance(9999), Money());
        // Paying a bill number without a row is refused in the ordinary way and is not reported as
        // a failure of the database.
        QCOMPARE(TakeNumber(dm->PostBillPayment(9999, 7, Day, Money::fromCents(1), {}, {}), pay3),
                 TWriteResult::Refused);
        QCOMPARE(dm->GetBillBalance(pay1), Money());
        // The count was taken with three rows stored: the bill, the first payment and the credit.
        // Only the second payment has been added since.
        QCOMPARE(rowCount(), before + 1);

        // The bill has rows that point to it.
        QCOMPARE(dm->DeleteTransaction(bill), TWriteResult::Refused);
        // The refusal is told to the user in these words, because the linked rows must be deleted
        // first.
        QCOMPARE(world->ui.lastText(), QStringLiteral("Transaction linked to another transaction.\n"
                                                      "Delete linked transaction first !"));
        QCOMPARE(rowCount(), before + 1);

        // Deleting the credit reopens the bill.
        QCOMPARE(dm->DeleteTransaction(credit), TWriteResult::Done);
        // The session start is expected to stand at this early date after a delete through the
        // general routine.
        QCOMPARE(dm->SessionStart(), QDateTime(QDate(1960, 1, 1), QTime(0, 0)));
        // Payments of $300 and $500 remain against $1000, so deleting the credit opens exactly its
        // own $200 again.
        QCOMPARE(dm->GetBillBalance(bill), dollars(200));
        QCOMPARE(paid(bill), QStringLiteral("F"));

        // Payments are deleted through their own routine; it also reopens the bill.
        QCOMPARE(dm->DeleteBillPayment(bill), TWriteResult::Refused); // the bill is no payment
        // With the $500 payment gone only the $300 payment counts, which leaves $700 open.
        QCOMPARE(dm->DeleteBillPayment(pay2), TWriteResult::Done);
        QCOMPARE(dm->GetBillBalance(bill), dollars(700));
        QCOMPARE(paid(bill), QStringLiteral("F"));
        QCOMPARE(dm->DeleteBillPayment(pay2), TWriteResult::Refused); // gone already
        // pay2 takes the number of the new payment here, so the deletes below remove this row and
        // not the one already gone.
        QCOMPARE(TakeNumber(dm->PostBillPayment(bill, 7, Day, dollars(700), {}, {}), pay2),
                 TWriteResult::Done);
        QCOMPARE(paid(bill), QStringLiteral("T"));

        // The payments have to go before the bill, since a row that others point to is not
        // deleted.
        QCOMPARE(dm->DeleteBillPayment(pay1), TWriteResult::Done);
        QCOMPARE(dm->DeleteBillPayment(pay2), TWriteResult::Done);
        QCOMPARE(dm->DeleteTransaction(bill), TWriteResult::Done);
        QCOMPARE(rowCount(), 0);
        QCOMPARE(dm->GetBillBalance(bill), Money());
        // Every stored change asked the open windows to read their rows again; the
        // refusals did not.
        QCOMPARE(refreshed.count(), 10);
    }

    // A debt transferred from a previous committee, paid in parts.
    void transferredDebtPayments()
    {
        // The odd cents show that the balance is kept to the cent through every step: $500.25,
        // then $300.25, then nothing.
        const int debt =
            post(TAccount::TransferredDebt, TAccount::DebtCounter, Money::fromCents(50025));
        QCOMPARE(dm->GetDebtBalance(debt), Money::fromCents(50025));
        // No row has this number yet. An unknown debt has a balance of zero, just as an unknown
        // bill has.
        QCOMPARE(dm->GetDebtBalance(debt + 1), Money());

        int pay1 = 0;
        QCOMPARE(
            TakeNumber(dm->PostDebtPayment(debt, 7, Day, dollars(200), {}, QStringLiteral("77")),
                       pay1),
            TWriteResult::Done);
        QCOMPARE(dm->ReadTransaction(pay1)->Pair(), TPair::DebtPayment);
        QCOMPARE(dm->ReadTransaction(pay1)->MasterTransID, debt);
        QCOMPARE(dm->GetDebtBalance(debt), Money::fromCents(30025));
        QCOMPARE(paid(debt), QStringLiteral("F"));

        int pay2 = 0;
        // $300.26 against the open $300.25 is one cent too much. The same call with the exact
        // amount goes through below.
        QCOMPARE(
            TakeNumber(dm->PostDebtPayment(debt, 7, Day, Money::fromCents(30026), {}, {}), pay2),
            TWriteResult::Refused);
        QCOMPARE(
            TakeNumber(dm->PostDebtPayment(debt, 7, Day, Money::fromCents(30025), {}, {}), pay2),
            TWriteResult::Done);
        QCOMPARE(dm->GetDebtBalance(debt), Money());
        QCOMPARE(paid(debt), QStringLiteral("T"));

        // The debt still has both payments linked to it, so it cannot be deleted yet.
        QCOMPARE(dm->DeleteTransaction(debt), TWriteResult::Refused);
        QCOMPARE(dm->DeleteDebtPayment(pay1), TWriteResult::Done);
        // The payment of $300.25 remains, so $200 of the $500.25 is open again.
        QCOMPARE(dm->GetDebtBalance(debt), dollars(200));
        QCOMPARE(paid(debt), QStringLiteral("F"));
        QCOMPARE(dm->DeleteDebtPayment(debt), TWriteResult::Refused); // the debt is no payment

        // A debt payment deleted through the general routine reopens the debt too.
        QCOMPARE(dm->DeleteTransaction(pay2), TWriteResult::Done);
        // The whole debt is open once more, yet the flag reads "F" and not empty. An item that has
        // once been settled in part does not return to the state it was posted in.
        QCOMPARE(dm->GetDebtBalance(debt), Money::fromCents(50025));
        QCOMPARE(paid(debt), QStringLiteral("F"));
        QCOMPARE(dm->DeleteTransaction(debt), TWriteResult::Done);
    }

    // A loan with interest and a repayment, linked to the loan.
    void loanWithInterestLinks()
    {
        // Posted with master 0, so the loan becomes its own master. The rules for deleting it have
        // to allow for that link to itself.
        const int loan = post(TAccount::OtherLoans, TAccount::Bank, dollars(1000));
        QCOMPARE(dm->ReadTransaction(loan)->MasterTransID, loan); // stands alone
        // The interest and the repayment use different pairs of accounts but the same link, so a
        // loan's history is found through MASTERTRANSID.
        const int interest = post(TAccount::OtherLoans, TAccount::LoanInterest, dollars(50), loan);
        const int repayment = post(TAccount::Bank, TAccount::OtherLoans, dollars(400), loan);
        QCOMPARE(dm->ReadTransaction(interest)->MasterTransID, loan);
        QCOMPARE(dm->ReadTransaction(repayment)->MasterTransID, loan);
        QCOMPARE(dm->ReadTransaction(repayment)->Deleted, QStringLiteral("F"));
        QCOMPARE(dm->ReadTransaction(repayment)->Paid, QString()); // loans carry no flag
        // The loan points to itself, so it has to be left out by its number. What remains is $50
        // of interest and $400 repaid, 450 in all.
        QCOMPARE(world
                     ->scalar(QStringLiteral("select sum(AMOUNT) from TRANSACT where FILERID = ? "
                                             "and MASTERTRANSID = ? and TRANSID <> ?"),
                              {Filer, loan, loan})
                     .toDouble(),
                 450.0);

        // Two rows point to the loan at this step and one at the next refusal. A single linked row
        // is enough to keep it.
        QCOMPARE(dm->DeleteTransaction(loan), TWriteResult::Refused);
        QCOMPARE(dm->DeleteTransaction(repayment), TWriteResult::Done);
        QCOMPARE(dm->DeleteTransaction(loan), TWriteResult::Refused);
        QCOMPARE(dm->DeleteTransaction(interest), TWriteResult::Done);
        // Its own number in MASTERTRANSID does not block it.
        QCOMPARE(dm->DeleteTransaction(loan), TWriteResult::Done);
        QCOMPARE(rowCount(), 0);
        // Deletes that succeed show no message, so only the two refused attempts on the loan have
        // left one.
        QCOMPARE(world->ui.shown.size(), 2); // the two refusals, nothing else
    }

    // Numbers run per committee; the highest number is reused after its row is deleted.
    void idsPerCommittee()
    {
        // The first two rows of a new committee take the numbers 1 and 2.
        QCOMPARE(post(TAccount::IndividualContributions, TAccount::Bank, dollars(10)), 1);
        QCOMPARE(post(TAccount::IndividualContributions, TAccount::Bank, dollars(10)), 2);
        // Adding the second committee also opens it, so the next two rows are posted to it and its
        // numbers begin at 1 again.
        world->addCommittee(QStringLiteral("765-4321"), 1, QStringLiteral("Other Friends"));
        QCOMPARE(post(TAccount::IndividualContributions, TAccount::Bank, dollars(10)), 1);
        const int bill = post(TAccount::BillsPayable, TAccount::OperatingExpenses, dollars(10));
        QCOMPARE(bill, 2);
        // Changes the open committee back. Filer already has the rows 1 and 2, so its next number
        // is 3, whatever the other committee has used.
        dm->OptData().SetLastOrg(Filer);
        QCOMPARE(post(TAccount::IndividualContributions, TAccount::Bank, dollars(10)), 3);
        // The other committee's bill is not this committee's.
        QCOMPARE(dm->GetBillBalance(bill), Money());
        // Number 2 is a bill in the other committee but a contribution in this one, so paying it
        // here has to be refused. A lookup by number alone would find the wrong row.
        int pay = 0;
        QCOMPARE(TakeNumber(dm->PostBillPayment(bill, 7, Day, dollars(1), {}, {}), pay),
                 TWriteResult::Refused);
        // Row 3 is the highest, and with it gone the next row gets 3 again. A number kept from
        // before a delete may therefore name a different transaction later.
        QCOMPARE(dm->DeleteTransaction(3), TWriteResult::Done);
        QCOMPARE(post(TAccount::IndividualContributions, TAccount::Bank, dollars(10)), 3);
        // The two rows of the other committee are not counted, because rowCount() asks for Filer's
        // rows only.
        QCOMPARE(rowCount(), 3);
    }

    // Zero and negative amounts are refused by every routine that posts an amount.
    void amountsNotPositiveRefused_data()
    {
        QTest::addColumn<QString>("routine");
        QTest::addColumn<Money>("amount");
        // Five routines with two amounts each give ten rows. The routine's name selects the call
        // in the test below.
        for (const char *routine : {"post", "billPayment", "debtPayment", "save", "applyEdit"}) {
            QTest::newRow(qPrintable(QStringLiteral("%1 zero").arg(QLatin1String(routine))))
                << QString::fromLatin1(routine) << Money();
            // One cent below nothing is the negative amount closest to the limit.
            QTest::newRow(qPrintable(QStringLiteral("%1 negative").arg(QLatin1String(routine))))
                << QString::fromLatin1(routine) << -Money::fromCents(1);
        }
    }
    void amountsNotPositiveRefused()
    {
        QFETCH(QString, routine);
        QFETCH(Money, amount);
        // The bill and the debt exist and are open in full, so a refused payment here is refused
        // for its amount and not for a missing or settled item.
        const int bill = post(TAccount::BillsPayable, TAccount::OperatingExpenses, dollars(100));
        const int debt = post(TAccount::TransferredDebt, TAccount::DebtCounter, dollars(100));
        // The bill's change stamp is kept as text. A routine that wrote the row again with the
        // same values would still give itself away by a new stamp.
        const QString stamp = world
                                  ->scalar(QStringLiteral("select MODIFIED_DATE from TRANSACT "
                                                          "where FILERID = ? and TRANSID = ?"),
                                           {Filer, bill})
                                  .toString();
        const int before = rowCount();
        // Watching starts after the two items are posted, so any request counted below would come
        // from the refused call.
        QSignalSpy refreshed(dm, &Tdm::openWindowsRefreshRequested);
        // Both starting values are ones the test does not accept or would notice changing: r has
        // to become Refused, and id has to stay -1.
        int id = -1;
        TWriteResult r = TWriteResult::Done;
        if (routine == QLatin1String("post")) {
            r = TakeNumber(dm->PostTransaction(7, TAccount::IndividualContributions, Day,
                                               TAccount::Bank, amount, 0, {}, {}),
                           id);
        } else if (routine == QLatin1String("billPayment")) {
            r = TakeNumber(dm->PostBillPayment(bill, 7, Day, amount, {}, {}), id);
        } else if (routine == QLatin1String("debtPayment")) {
            r = TakeNumber(dm->PostDebtPayment(debt, 7, Day, amount, {}, {}), id);
        } else if (routine == QLatin1String("save")) {
            // SaveTransaction gets the accounts beside the edit, so the row itself needs only its
            // date and the amount under test.
            TTransactionEdit edit;
            edit.Insert();
            edit.row.TransDate = Day;
            edit.row.Amount = amount;
            r = TakeNumber(
                dm->SaveTransaction(edit, TAccount::IndividualContributions, TAccount::Bank), id);
        } else {
            TTransactionEdit edit;
            // Edit() takes a copy of the stored row and the new amount is set on that copy, so the
            // database keeps $100 until the edit is applied.
            edit.Edit(*dm->ReadTransaction(bill));
            edit.row.Amount = amount;
            r = dm->ApplyTransaction(edit);
            // A refused edit must not be lost. The window that holds it can correct the amount and
            // try again.
            QVERIFY(edit.Modified()); // still pending
            id = -1;
        }
        QCOMPARE(r, TWriteResult::Refused);
        QCOMPARE(id, -1);
        QCOMPARE(rowCount(), before);
        QCOMPARE(dm->GetBillBalance(bill), dollars(100));
        QCOMPARE(dm->GetDebtBalance(debt), dollars(100));
        // Together with the unchanged balances, the same stamp shows that the refused edit never
        // reached the bill's row.
        QCOMPARE(world
                     ->scalar(QStringLiteral("select MODIFIED_DATE from TRANSACT "
                                             "where FILERID = ? and TRANSID = ?"),
                              {Filer, bill})
                     .toString(),
                 stamp);
        QCOMPARE(refreshed.count(), 0);
        // These refusals show no message. The caller learns of them from the result alone.
        QVERIFY(world->ui.shown.isEmpty());
    }

    // The database refuses a value: the routine reports it with the database's text,
    // answers Failed, and nothing of the change stays written.
    void databaseErrorReportedAndRolledBack_data()
    {
        QTest::addColumn<QString>("routine");
        QTest::addColumn<QString>("message");
        // Both texts give the length that was tried and the length that fits, and both run one
        // character over: 256 against 255 and 11 against 10.
        const QString memo = QStringLiteral(
            "The text of \"TRANSMEMO\" is too long: 256 characters, at most 255 fit.");
        const QString ref =
            QStringLiteral("The text of \"REFNO\" is too long: 11 characters, at most 10 fit.");
        // The expected message is the routine's own first line, a line feed and then the text that
        // names the column. It is compared in full, so each row has to give the exact wording of
        // its routine.
        QTest::newRow("post, memo too long") << "post"
                                             << "Error adding transaction.\n" + memo;
        QTest::newRow("bill payment, check number too long")
            << "billPayment"
            << "Error adding bill paymenent transaction.\n" + ref;
        QTest::newRow("debt payment, check number too long") << "debtPayment"
                                                             << "Error adding transaction.\n" + ref;
        QTest::newRow("save new row, memo too long") << "save"
                                                     << "Error posting transaction !\n" + memo;
        QTest::newRow("apply edit, memo too long") << "applyEdit"
                                                   << "Error posting transaction !\n" + memo;
    }
    void databaseErrorReportedAndRolledBack()
    {
        QFETCH(QString, routine);
        QFETCH(QString, message);
        const int bill = post(TAccount::BillsPayable, TAccount::OperatingExpenses, dollars(100));
        const int debt = post(TAccount::TransferredDebt, TAccount::DebtCounter, dollars(100));
        // Taken after the bill and the debt are stored, so the count covers those two and would
        // show any row left behind by the failed call.
        const int before = rowCount();
        QSignalSpy refreshed(dm, &Tdm::openWindowsRefreshRequested);
        // These are the shortest texts that no longer fit their columns.
        const QString longMemo(256, QLatin1Char('m'));
        const QString longRef(11, QLatin1Char('9'));
        int id = 0;
        TWriteResult r = TWriteResult::Done;
        TTransactionEdit edit;
        if (routine == QLatin1String("post")) {
            r = TakeNumber(dm->PostTransaction(7, TAccount::IndividualContributions, Day,
                                               TAccount::Bank, dollars(5), 0, longMemo, {}),
                           id);
        } else if (routine == QLatin1String("billPayment")) {
            // The payment would settle the bill exactly. If part of the change were kept after the
            // failure, the bill would show a flag or a smaller balance, and both are checked
            // below.
            r = TakeNumber(dm->PostBillPayment(bill, 7, Day, dollars(100), {}, longRef), id);
        } else if (routine == QLatin1String("debtPayment")) {
            r = TakeNumber(dm->PostDebtPayment(debt, 7, Day, dollars(100), {}, longRef), id);
        } else if (routine == QLatin1String("save")) {
            // The edit is declared outside the branches, because the end of the test saves this
            // same object again with a shorter memo.
            edit.Insert();
            edit.row.TransDate = Day;
            edit.row.Amount = dollars(5);
            edit.row.TransMemo = longMemo;
            r = TakeNumber(
                dm->SaveTransaction(edit, TAccount::IndividualContributions, TAccount::Bank), id);
        } else {
            edit.Edit(*dm->ReadTransaction(bill));
            edit.row.TransMemo = longMemo;
            // The amount is valid and only the memo is not. The balance of $100 checked later
            // shows that a row is stored whole or not at all, since a stored $40 would change it.
            edit.row.Amount = dollars(40);
            r = dm->ApplyTransaction(edit);
        }
        QCOMPARE(r, TWriteResult::Failed);
        if (routine == QLatin1String("save")) {
            // the number taken with the row is given back with it
            QCOMPARE(id, 0);
            QCOMPARE(edit.row.TransID, 0);
        }
        // One failure gives one message, even though the error passes through several steps on its
        // way to the user.
        QCOMPARE(world->ui.shown.size(), 1);
        QCOMPARE(world->ui.shown.first().kind, TMsgKind::Error);
        // the column and its width are named, not the engine's "string right truncation"
        QCOMPARE(world->ui.lastText(), message);
        QCOMPARE(rowCount(), before);
        QCOMPARE(paid(bill), QString());
        QCOMPARE(paid(debt), QString());
        QCOMPARE(dm->GetBillBalance(bill), dollars(100));
        QCOMPARE(refreshed.count(), 0);
        // The connection is usable at once: the next post goes through.
        QVERIFY(!dm->InTransaction());
        // Posting again shows that the failed change was rolled back completely and has left no
        // open transaction in the way.
        const int next = post(TAccount::IndividualContributions, TAccount::Bank, dollars(5));
        QCOMPARE(rowCount(), before + 1);
        // Only the "save" and "applyEdit" rows put the edit into use. For the other three it is
        // still in Browse and there is nothing to try again.
        if (edit.State() != TTransactionEdit::TState::Browse) {
            // The change stays pending for the window; corrected, it is stored.
            QVERIFY(edit.Modified());
            edit.row.TransMemo = QStringLiteral("corrected");
            // The state tells which routine the pending change belongs to: a new row goes through
            // SaveTransaction with its accounts, a changed one through ApplyTransaction.
            const TWriteResult again =
                edit.State() == TTransactionEdit::TState::Insert
                    ? TakeNumber(dm->SaveTransaction(edit, TAccount::IndividualContributions,
                                                     TAccount::Bank),
                                 id)
                    : dm->ApplyTransaction(edit);
            QCOMPARE(again, TWriteResult::Done);
            // Both routes leave the number in the edit's row, so the stored row can be found
            // without asking which route was taken.
            const std::optional<TTransactionRow> stored = dm->ReadTransaction(edit.row.TransID);
            QVERIFY(stored);
            QCOMPARE(stored->TransMemo, QStringLiteral("corrected"));
            // The new row and the edited bill both stand alone, so each is its own master.
            QCOMPARE(stored->MasterTransID, stored->TransID);
            // The bill is 1, the debt is 2 and the post in between took 3, so the corrected row
            // gets 4. The number from the failed attempt has left no gap.
            if (routine == QLatin1String("save"))
                QCOMPARE(stored->TransID, next + 1);
        }
    }

    // The database refuses a change (here a trigger of the test's own): the message
    // gives the routine's words, a line feed and the database's, and by the time the
    // user reads it the day's log has the engine's own words.
    void databaseFailureReachesTheLog_data()
    {
        QTest::addColumn<QString>("routine");
        QTest::addColumn<QString>("first");
        QTest::newRow("post") << "post"
                              << "Error adding transaction.";
        QTest::newRow("apply edit") << "applyEdit"
                                    << "Error posting transaction !";
        QTest::newRow("debt payment") << "debtPayment"
                                      << "Error adding transaction.";
        QTest::newRow("delete debt payment") << "deleteDebtPayment"
                                             << "Error deleting transaction !";
        QTest::newRow("in-kind contribution") << "inKind"
                                              << "Error posting transaction !";
        QTest::newRow("general transaction") << "general"
                                             << "Error posting transaction !";
    }
    void databaseFailureReachesTheLog()
    {
        QFETCH(QString, routine);
        QFETCH(QString, first);
        // Everything the routines need is stored before the trigger is created, because from then
        // on the database refuses every insert, update and delete in TRANSACT.
        const int debt = post(TAccount::TransferredDebt, TAccount::DebtCounter, dollars(100));
        int payment = 0;
        QCOMPARE(TakeNumber(dm->PostDebtPayment(debt, 7, Day, dollars(40), {}, {}), payment),
                 TWriteResult::Done);
        // A contribution of $300 with no use linked to it, for the in-kind row of the data.
        const int gift = post(500, 100, dollars(300));
        const QString refusal = QStringLiteral("the books refuse this change");
        ddl({QStringLiteral("CREATE EXCEPTION E_REFUSED '%1'").arg(refusal),
             QStringLiteral("CREATE TRIGGER TR_REFUSED FOR TRANSACT BEFORE INSERT OR UPDATE OR "
                            "DELETE AS BEGIN EXCEPTION E_REFUSED; END")});
        // The statements that created the exception contain the same words. If they had been
        // logged, finding the words later would prove nothing about the failed change.
        QVERIFY(!world->logText().contains(refusal));
        // Filled while the message is being shown. Reading the log after the call would not tell
        // whether the entry was written before or after the user saw the message.
        QString logAtMessage;
        world->ui.onMessage = [&](const TScriptedInteraction::Shown &) {
            logAtMessage = world->logText();
        };

        TWriteResult r = TWriteResult::Done;
        int id = 0;
        TTransactionEdit edit;
        if (routine == QLatin1String("post")) {
            r = TakeNumber(dm->PostTransaction(7, TAccount::IndividualContributions, Day,
                                               TAccount::Bank, dollars(5), 0, {}, {}),
                           id);
        } else if (routine == QLatin1String("applyEdit")) {
            edit.Edit(*dm->ReadTransaction(debt));
            edit.row.TransMemo = QStringLiteral("edited");
            r = dm->ApplyTransaction(edit);
        } else if (routine == QLatin1String("debtPayment")) {
            r = TakeNumber(dm->PostDebtPayment(debt, 7, Day, dollars(10), {}, {}), id);
        } else if (routine == QLatin1String("deleteDebtPayment")) {
            // The payment was stored before the trigger existed, so this call fails at the delete
            // and not for want of a payment.
            r = dm->DeleteDebtPayment(payment);
        } else if (routine == QLatin1String("inKind")) {
            edit.Edit(*dm->ReadTransaction(gift));
            edit.row.TransMemo = QStringLiteral("edited");
            // The edit changes only the memo, and the true asks for the use of the contribution to
            // be recorded as well.
            r = TakeNumber(dm->SaveInKindContribution(edit, true), id);
        } else {
            // The general routine takes a plain row instead of an edit, so the row is read,
            // changed and handed over directly.
            TTransactionRow row = *dm->ReadTransaction(debt);
            row.TransMemo = QStringLiteral("edited");
            r = dm->WriteGeneralTransaction(row);
        }
        QCOMPARE(r, TWriteResult::Failed);
        QCOMPARE(world->ui.shown.size(), 1);
        QCOMPARE(world->ui.shown.first().kind, TMsgKind::Error);
        const QString shown = world->ui.lastText();
        // The engine may put words of its own around the exception's text, so the start and the
        // refusal are checked separately and not the message as a whole.
        QVERIFY2(shown.startsWith(first + QLatin1Char('\n')) && shown.contains(refusal),
                 qPrintable(shown));
        // On a failure only the last 800 characters of the log are printed, which keeps the report
        // readable.
        QVERIFY2(logAtMessage.contains(refusal), qPrintable(logAtMessage.right(800)));
    }

    // A payment and the paid flag it changes are one change: when the flag cannot be
    // written, the payment is not kept either; the same for deleting a payment.
    void paymentAndFlagAreOneChange()
    {
        // $60 of the $100 is paid before the trigger exists, so the flag already stands at "F" and
        // has to change once more when the rest is paid.
        const int bill = post(TAccount::BillsPayable, TAccount::OperatingExpenses, dollars(100));
        int pay = 0;
        QCOMPARE(TakeNumber(dm->PostBillPayment(bill, 7, Day, dollars(60), {}, {}), pay),
                 TWriteResult::Done);
        // The trigger refuses only those updates that change PAID. IS DISTINCT FROM also treats an
        // empty flag and a filled one as different, where a plain <> would give no answer.
        // Inserting a payment row is still allowed, so the failure comes from the second half of
        // the change.
        ddl({QStringLiteral("CREATE EXCEPTION E_PAID_LOCKED 'paid flag locked'"),
             QStringLiteral("CREATE TRIGGER TR_PAID_LOCKED FOR TRANSACT BEFORE UPDATE AS BEGIN "
                            "IF (NEW.PAID IS DISTINCT FROM OLD.PAID) THEN EXCEPTION E_PAID_LOCKED; "
                            "END")});
        const int before = rowCount();
        int pay2 = 0;
        // The remaining $40 would turn the flag from "F" to "T", which the trigger refuses after
        // the payment itself could have been inserted.
        QCOMPARE(TakeNumber(dm->PostBillPayment(bill, 7, Day, dollars(40), {}, {}), pay2),
                 TWriteResult::Failed);
        QVERIFY2(world->ui.lastText().contains(QStringLiteral("paid flag locked")),
                 qPrintable(world->ui.lastText()));
        // The same number of rows, the old flag and $40 still open show that the payment was taken
        // back with the flag.
        QCOMPARE(rowCount(), before);
        QCOMPARE(paid(bill), QStringLiteral("F"));
        QCOMPARE(dm->GetBillBalance(bill), dollars(40));

        // Deleting a payment of a paid bill must reopen it: when the flag cannot be
        // written, the payment stays.
        ddl({QStringLiteral("DROP TRIGGER TR_PAID_LOCKED")});
        // Without the trigger the same payment succeeds, so the earlier failure was due to the
        // flag alone.
        QCOMPARE(TakeNumber(dm->PostBillPayment(bill, 7, Day, dollars(40), {}, {}), pay2),
                 TWriteResult::Done);
        QCOMPARE(paid(bill), QStringLiteral("T"));
        // Only the trigger was dropped, so the exception it raises still exists and must not be
        // created a second time.
        ddl({QStringLiteral("CREATE TRIGGER TR_PAID_LOCKED FOR TRANSACT BEFORE UPDATE AS BEGIN "
                            "IF (NEW.PAID IS DISTINCT FROM OLD.PAID) THEN EXCEPTION E_PAID_LOCKED; "
                            "END")});
        world->ui.clear();
        // Deleting this payment has to take the flag from "T" back to "F", and the trigger refuses
        // that change.
        QCOMPARE(dm->DeleteBillPayment(pay2), TWriteResult::Failed);
        QVERIFY2(world->ui.lastText().startsWith(QStringLiteral("Error deleting transaction !\n")),
                 qPrintable(world->ui.lastText()));
        // The payment is still there and the bill still reads paid, so the books agree with
        // themselves after the failure.
        QVERIFY(dm->ReadTransaction(pay2).has_value());
        QCOMPARE(paid(bill), QStringLiteral("T"));
        // The same payment deleted through the general routine: the same.
        world->ui.clear();
        // This routine's message is its one line alone, without the database's text, so it is
        // compared in full. DeleteBillPayment above adds a second line.
        QCOMPARE(dm->DeleteTransaction(pay2), TWriteResult::Failed);
        QCOMPARE(world->ui.lastText(), QStringLiteral("Error deleting transaction !"));
        QVERIFY(dm->ReadTransaction(pay2).has_value());
    }

    // Entering and editing through a row being edited (the typed and general windows).
    void saveAndApplyRows()
    {
        // A new row: committee, accounts, number, creation time, stamps, own link.
        TTransactionEdit edit;
        // Starts a new row in the edit. It has no number until SaveTransaction stores it.
        edit.Insert();
        edit.row.TransDate = Day;
        edit.row.NameID = 3;
        edit.row.Amount = Money::fromCents(12345);
        edit.row.TransMemo = QStringLiteral("Dinner");
        edit.row.ReceiptNo = QStringLiteral("R-1");
        int id = 0;
        QCOMPARE(
            TakeNumber(
                dm->SaveTransaction(edit, TAccount::BillsPayable, TAccount::OperatingExpenses), id),
            TWriteResult::Done);
        // The first row of a fresh world, so the number is 1. Later steps rely on that when they
        // name the bill by its number.
        QCOMPARE(id, 1);
        // A stored edit goes back to Browse, so the same object can be used for the next change.
        QCOMPARE(edit.State(), TTransactionEdit::TState::Browse);
        std::optional<TTransactionRow> row = dm->ReadTransaction(id);
        QVERIFY(row);
        // The test set none of the committee, the link, the deleted mark or the user.
        // SaveTransaction has to supply them all.
        QCOMPARE(row->FilerID, Filer);
        QCOMPARE(row->Pair(), TPair::Bill);
        QCOMPARE(row->MasterTransID, id);
        QCOMPARE(row->Amount, Money::fromCents(12345));
        QCOMPARE(row->ReceiptNo, QStringLiteral("R-1"));
        QCOMPARE(row->Deleted, QStringLiteral("F"));
        QCOMPARE(row->ModifiedUser, QStringLiteral("USER"));
        QVERIFY(row->TransTS.isValid());

        // Nothing to save: refused by SaveTransaction; ApplyTransaction does nothing.
        QCOMPARE(TakeNumber(dm->SaveTransaction(edit, 0, 0), id), TWriteResult::Refused);
        // An edit that is open but unchanged is refused in the same way as one that was never
        // opened.
        edit.Edit(*row);
        QCOMPARE(TakeNumber(dm->SaveTransaction(edit, 0, 0), id), TWriteResult::Refused);
        QSignalSpy refreshed(dm, &Tdm::openWindowsRefreshRequested);
        // The same unchanged edit counts as done here. No window is asked to read again and the
        // row keeps its change stamp, so applying without a change has no effect at all.
        QCOMPARE(dm->ApplyTransaction(edit), TWriteResult::Done);
        QCOMPARE(refreshed.count(), 0);
        QCOMPARE(dm->ReadTransaction(id)->ModifiedDate, row->ModifiedDate);

        // A payment, then its amount edited: the bill's flag follows the edit.
        int pay = 0;
        QCOMPARE(TakeNumber(dm->PostBillPayment(id, 3, Day, Money::fromCents(12345), {}, {}), pay),
                 TWriteResult::Done);
        QCOMPARE(paid(id), QStringLiteral("T"));
        // The payment of $123.45 is lowered to $100, so the settled bill has $23.45 open again and
        // its flag has to go back to "F".
        edit.Edit(*dm->ReadTransaction(pay));
        edit.row.Amount = dollars(100);
        edit.row.TransMemo = QStringLiteral("part");
        // The zeros stand for no accounts given. An existing row keeps its own pair, which is
        // checked below. TakeNumber writes to id again here, so the bill is called 1 from this
        // point on.
        QCOMPARE(TakeNumber(dm->SaveTransaction(edit, 0, 0), id), TWriteResult::Done);
        QCOMPARE(refreshed.count(), 2); // the payment and the edit
        row = dm->ReadTransaction(pay);
        QCOMPARE(row->Pair(), TPair::BillPayment); // accounts stay
        QCOMPARE(row->MasterTransID, 1);
        QCOMPARE(row->TransMemo, QStringLiteral("part"));
        QCOMPARE(row->Deleted, QStringLiteral("F"));
        QCOMPARE(paid(1), QStringLiteral("F"));
        QCOMPARE(dm->GetBillBalance(1), Money::fromCents(2345));

        // A change made elsewhere (a row edited in the register) and then recomputed.
        dm->UpgradeStartTrans();
        // Plain SQL goes past the posting routines. The payment covers the bill again, but nothing
        // has recomputed the flag yet, so it still reads "F".
        dm->ExecSQL(
            QStringLiteral("update TRANSACT set AMOUNT = ? where FILERID = ? and TRANSID = ?"),
            {123.45, Filer, pay});
        dm->UpgradeCommitTrans();
        QCOMPARE(paid(1), QStringLiteral("F"));
        // Given the payment's number, the routine finds the bill it belongs to and works out the
        // flag from the rows as they now stand.
        dm->UpdateBillPaid(pay);
        QCOMPARE(paid(1), QStringLiteral("T"));
        // Writes the flag as told, without looking at the balance: the bill is fully paid and
        // still becomes "F". UpdateBillPaid then sets it right, this time from the bill's own
        // number.
        dm->SetBillPaid(1, false);
        QCOMPARE(paid(1), QStringLiteral("F"));
        dm->UpdateBillPaid(1);
        QCOMPARE(paid(1), QStringLiteral("T"));

        // An edit of a row that no longer exists is a failure, and stays pending.
        edit.Edit(*dm->ReadTransaction(pay));
        // The row is deleted while the edit still holds a copy of it, as could happen with two
        // windows open on one transaction.
        QCOMPARE(dm->DeleteBillPayment(pay), TWriteResult::Done);
        edit.row.TransMemo = QStringLiteral("late");
        world->ui.clear();
        // There is no row left to update. That is reported as a failure with a message, and not as
        // a refusal or a silent success.
        QCOMPARE(dm->ApplyTransaction(edit), TWriteResult::Failed);
        QVERIFY(world->ui.lastText().startsWith(QStringLiteral("Error posting transaction !\n")));
        QVERIFY(edit.Modified());
    }

    // What settles a bill (a vendor credit or a payment) or a transferred debt (a
    // payment), posted as a linked row or entered as a new row: the item's paid flag
    // is "T" once its open balance is exactly nothing, "F" before.
    void paidFlagOfSettledItem_data()
    {
        QTest::addColumn<QString>("route");
        QTest::addColumn<bool>("debt");
        QTest::addColumn<int>("debit");
        QTest::addColumn<int>("credit");
        QTest::addColumn<Money>("paidBefore");
        QTest::addColumn<Money>("amount");
        QTest::addColumn<QString>("flag");
        // Each kind of settling row comes with its pair of accounts and tells whether it works on
        // a debt or on a bill.
        const struct
        {
            const char *name;
            bool debt;
            TAccountPair pair;
        } settlers[] = {{"vendor credit", false, TPair::VendorCredit},
                        {"bill payment", false, TPair::BillPayment},
                        {"debt payment", true, TPair::DebtPayment}};
        // All the amounts are set against an item of $1000. The last case leaves one cent: 1000 -
        // 600 - 399.99 = 0.01, which is enough to keep the flag at "F".
        const struct
        {
            const char *name;
            Money paidBefore;
            Money amount;
            const char *flag;
        } amounts[] = {
            {"settles all", Money(), dollars(1000), "T"},
            {"settles part", Money(), dollars(999), "F"},
            {"settles the rest", dollars(600), dollars(400), "T"},
            {"a cent short of the rest", dollars(600), dollars(400) - Money::fromCents(1), "F"}};
        // Two routes, three kinds of settling row and four amounts give 24 rows.
        for (const char *route : {"post", "insert"})
            for (const auto &settler : settlers)
                for (const auto &a : amounts)
                    QTest::newRow(
                        qPrintable(QStringLiteral("%1, %2, %3")
                                       .arg(QLatin1String(route), QLatin1String(settler.name),
                                            QLatin1String(a.name))))
                        << QString::fromLatin1(route) << settler.debt << settler.pair.debit
                        << settler.pair.credit << a.paidBefore << a.amount
                        << QString::fromLatin1(a.flag);
    }
    void paidFlagOfSettledItem()
    {
        QFETCH(QString, route);
        QFETCH(bool, debt);
        QFETCH(int, debit);
        QFETCH(int, credit);
        QFETCH(Money, paidBefore);
        QFETCH(Money, amount);
        QFETCH(QString, flag);
        const TAccountPair itemPair = debt ? TPair::TransferredDebt : TPair::Bill;
        const int item = post(itemPair.debit, itemPair.credit, dollars(1000));
        // A second item of the same kind and amount, which nothing is linked to. It would show a
        // flag if the update reached more than the one item.
        const int other = post(itemPair.debit, itemPair.credit, dollars(1000));
        // Two of the four amounts start with $600 paid. That first payment always goes through the
        // payment routine, so only the final step differs between the routes.
        if (paidBefore.isPositive()) {
            int pay = 0;
            QCOMPARE(debt ? TakeNumber(dm->PostDebtPayment(item, 7, Day, paidBefore, {}, {}), pay)
                          : TakeNumber(dm->PostBillPayment(item, 7, Day, paidBefore, {}, {}), pay),
                     TWriteResult::Done);
            QCOMPARE(paid(item), QStringLiteral("F"));
        }
        int id = 0;
        if (route == QLatin1String("post")) {
            QCOMPARE(
                TakeNumber(dm->PostTransaction(7, debit, Day, credit, amount, item, {}, {}), id),
                TWriteResult::Done);
        } else {
            // Here the accounts and the link are set in the row itself, and ApplyTransaction
            // stores a new row just as it stores a changed one.
            TTransactionEdit edit;
            edit.Insert();
            edit.row.TransDate = Day;
            edit.row.NameID = 7;
            edit.row.DebitAccountID = debit;
            edit.row.CreditAccountID = credit;
            edit.row.Amount = amount;
            edit.row.MasterTransID = item;
            QCOMPARE(dm->ApplyTransaction(edit), TWriteResult::Done);
            // ApplyTransaction returns only the outcome, so the new number is read from the edit's
            // row.
            id = edit.row.TransID;
        }
        const std::optional<TTransactionRow> row = dm->ReadTransaction(id);
        QVERIFY(row);
        QCOMPARE(row->MasterTransID, item);
        QCOMPARE(row->Paid, QString()); // the flag is the item's, not the settling row's
        QCOMPARE(paid(item), flag);
        QCOMPARE(paid(other), QString()); // an item nothing settles keeps its empty flag
        const Money balance = debt ? dm->GetDebtBalance(item) : dm->GetBillBalance(item);
        // The balance is worked out from the test's own amounts, which checks it independently of
        // the flag.
        QCOMPARE(balance, dollars(1000) - paidBefore - amount);
    }

    // An edit that moves what settles one item to another: both flags are recomputed,
    // the old item's from what is left against it.
    void paidFlagsFollowAMovedPayment_data()
    {
        QTest::addColumn<bool>("debt");
        QTest::addColumn<int>("debit");
        QTest::addColumn<int>("credit");
        // The settling row is $300 throughout. A new item of $300 is therefore settled by it, and
        // one of $500 still has $200 open.
        QTest::addColumn<Money>("newItemAmount");
        QTest::addColumn<QString>("newItemFlag");
        QTest::newRow("bill payment to a bill it settles")
            << false << TPair::BillPayment.debit << TPair::BillPayment.credit << dollars(300)
            << "T";
        QTest::newRow("bill payment to a larger bill")
            << false << TPair::BillPayment.debit << TPair::BillPayment.credit << dollars(500)
            << "F";
        QTest::newRow("vendor credit to a bill it settles")
            << false << TPair::VendorCredit.debit << TPair::VendorCredit.credit << dollars(300)
            << "T";
        QTest::newRow("vendor credit to a larger bill")
            << false << TPair::VendorCredit.debit << TPair::VendorCredit.credit << dollars(500)
            << "F";
        QTest::newRow("debt payment to a debt it settles")
            << true << TPair::DebtPayment.debit << TPair::DebtPayment.credit << dollars(300) << "T";
        QTest::newRow("debt payment to a larger debt")
            << true << TPair::DebtPayment.debit << TPair::DebtPayment.credit << dollars(500) << "F";
    }
    void paidFlagsFollowAMovedPayment()
    {
        QFETCH(bool, debt);
        QFETCH(int, debit);
        QFETCH(int, credit);
        QFETCH(Money, newItemAmount);
        QFETCH(QString, newItemFlag);
        const TAccountPair itemPair = debt ? TPair::TransferredDebt : TPair::Bill;
        // The old item is exactly covered by the settling row, so it starts as paid and the move
        // has to reopen it.
        const int oldItem = post(itemPair.debit, itemPair.credit, dollars(300));
        const int newItem = post(itemPair.debit, itemPair.credit, newItemAmount);
        const int settler = post(debit, credit, dollars(300), oldItem);
        QCOMPARE(paid(oldItem), QStringLiteral("T"));
        // Nothing has been linked to the new item yet, so its flag starts out empty.
        QCOMPARE(paid(newItem), QString());

        TTransactionEdit edit;
        edit.Edit(*dm->ReadTransaction(settler));
        // Only the link changes. The item it pointed to before has to be known from the stored
        // row, since the edited one names only the new item.
        edit.row.MasterTransID = newItem;
        QCOMPARE(dm->ApplyTransaction(edit), TWriteResult::Done);
        QCOMPARE(dm->ReadTransaction(settler)->MasterTransID, newItem);
        // Nothing is left against the old item, and its flag becomes "F" and not empty.
        QCOMPARE(paid(oldItem), QStringLiteral("F"));
        QCOMPARE(paid(newItem), newItemFlag);

        // and back again, with the amount cut to part of the old item
        edit.Edit(*dm->ReadTransaction(settler));
        // The link and the amount change in the same edit, so each item has to be recomputed from
        // the row as it will be stored.
        edit.row.MasterTransID = oldItem;
        edit.row.Amount = dollars(100);
        QCOMPARE(dm->ApplyTransaction(edit), TWriteResult::Done);
        QCOMPARE(paid(oldItem), QStringLiteral("F"));
        // The new item has lost its only settling row, so it reads "F" even where it was "T" a
        // moment ago.
        QCOMPARE(paid(newItem), QStringLiteral("F"));
        // $100 of the $300 is covered again, which leaves $200.
        QCOMPARE(debt ? dm->GetDebtBalance(oldItem) : dm->GetBillBalance(oldItem), dollars(200));
    }

    // Saving an edit sounds the save tones, deleting the confirmation; posting and
    // refusals are silent.
    // An in-kind contribution saved with "expended" asked for: the use recorded is
    // the part its linked uses do not cover yet, nothing when they cover it all; lowered
    // below them, its use of its own day follows it down.
    void inKindShortfall_data()
    {
        QTest::addColumn<int>("used");     // dollars of its linked uses before the save
        QTest::addColumn<int>("amount");   // the amount it is saved with
        QTest::addColumn<int>("recorded"); // the use the save adds (0: none)
        QTest::newRow("partly used: the rest") << 100 << 300 << 200;
        QTest::newRow("used in full: nothing") << 300 << 300 << 0;
        QTest::newRow("raised above its uses: the difference") << 300 << 350 << 50;
        QTest::newRow("lowered below its uses: they follow it down") << 300 << 250 << 0;
        QTest::newRow("never used: all of it") << 0 << 300 << 300;
    }
    void inKindShortfall()
    {
        QFETCH(int, used);
        QFETCH(int, amount);
        QFETCH(int, recorded);
        // The contribution and its earlier use are both dated Day. That matters for the lowered
        // case, where only a use of the contribution's own day is brought down with it.
        const int contribution = post(500, 100, dollars(300));
        if (used > 0)
            post(100, 510, dollars(used), contribution);
        const int before = rowCount();
        TTransactionEdit edit;
        edit.Edit(*dm->ReadTransaction(contribution));
        edit.row.Amount = dollars(amount);
        // The memo is changed in every row, so the edit has something to save even when the amount
        // stays at $300.
        edit.row.TransMemo = QStringLiteral("Corrected");
        int saved = 0;
        QVERIFY(TakeNumber(dm->SaveInKindContribution(edit, true), saved).IsDone());
        // The number returned is that of the contribution, also when a use was added in the same
        // save.
        QCOMPARE(saved, contribution);
        QCOMPARE(rowCount(), before + (recorded > 0 ? 1 : 0));
        // With $100 used and $300 saved, the added $200 makes 300. With $300 used and $350 saved,
        // the added $50 makes 350. Lowered to $250, no row is added and the existing use is
        // reduced to 250.
        QCOMPARE(dm->GetInKindExpended(contribution), dollars(amount)); // used in full
        if (recorded > 0) {
            // Numbers run upward within a committee, so the highest one belongs to the use that
            // was just added.
            const QVariant id = world->scalar(
                QStringLiteral("select max(TRANSID) from TRANSACT where FILERID = ?"), {Filer});
            const std::optional<TTransactionRow> use = dm->ReadTransaction(id.toInt());
            QVERIFY(use.has_value());
            QCOMPARE(use->DebitAccountID, 100);
            // The new use takes its link, date and memo from the contribution, and its amount is
            // only the part that was not covered before.
            QCOMPARE(use->CreditAccountID, 510);
            QCOMPARE(use->MasterTransID, contribution);
            QCOMPARE(use->Amount, dollars(recorded));
            QCOMPARE(use->TransDate, Day);
            QCOMPARE(use->TransMemo, QStringLiteral("Corrected"));
        }
    }

    // What settles a bill, a debt or an in-kind contribution is posted up to what is left
    // of it: a cent above is refused with the words of its entry, told once, and nothing is
    // written; what is left goes through.
    void postsAboveWhatIsLeftAreTold_data()
    {
        QTest::addColumn<QString>("routine");
        QTest::addColumn<QString>("refusal");
        const QString payMore = QStringLiteral("Cannot pay more than outstanding balance.");
        QTest::newRow("vendor credit") << "credit" << payMore;
        QTest::newRow("bill payment") << "bill payment" << payMore;
        QTest::newRow("debt payment") << "debt payment" << payMore;
        // The words follow from the amounts in the test: $60 of $100 is used, so at most $40 can
        // still be entered.
        QTest::newRow("in-kind use") << "use"
                                     << "$60.00 of this $100.00 in-kind contribution has "
                                        "already been used.\nEnter at most $40.00.";
    }
    void postsAboveWhatIsLeftAreTold()
    {
        QFETCH(QString, routine);
        QFETCH(QString, refusal);
        const bool debt = routine == QLatin1String("debt payment");
        const bool use = routine == QLatin1String("use");
        // The accounts of the item and of the row that settles it are chosen together, so every
        // routine works on an item of its own kind.
        const TAccountPair item = debt  ? TPair::TransferredDebt
                                  : use ? TAccountPair{500, 100}
                                        : TPair::Bill;
        const TAccountPair settler = debt                                 ? TPair::DebtPayment
                                     : use                                ? TAccountPair{100, 510}
                                     : routine == QLatin1String("credit") ? TPair::VendorCredit
                                                                          : TPair::BillPayment;
        const int itemId = post(item.debit, item.credit, dollars(100));
        // With $60 already set against it, each item has $40 left.
        post(settler.debit, settler.credit, dollars(60), itemId);
        // Gives the four cases one call with the amount as its only argument, so the refused and
        // the accepted posting differ in nothing else.
        const auto settle = [&](Money amount) -> TWriteResult {
            if (routine == QLatin1String("bill payment"))
                return dm->PostBillPayment(itemId, 7, Day, amount, {}, {});
            if (debt)
                return dm->PostDebtPayment(itemId, 7, Day, amount, {}, {});
            return dm->PostTransaction(7, settler.debit, Day, settler.credit, amount, itemId, {},
                                       {});
        };
        const int before = rowCount();
        world->ui.clear();
        // $40.01 is one cent above what is left.
        const TWriteResult refused = settle(dollars(40) + Money::fromCents(1));
        QCOMPARE(refused, TWriteResult::Refused);
        // The result carries the same words that the user was shown. The list of messages must
        // hold them exactly once.
        QCOMPARE(refused.Reason(), refusal);
        QCOMPARE(world->ui.texts(), QStringList{refusal});
        QCOMPARE(rowCount(), before);
        world->ui.clear();
        // The exact rest is accepted without a message and adds one row.
        QCOMPARE(settle(dollars(40)), TWriteResult::Done);
        QCOMPARE(world->ui.texts(), QStringList());
        QCOMPARE(rowCount(), before + 1);
        // The paid flag is checked for bills and debts only, which the $60 and the $40 together
        // settle in full.
        if (!use)
            QCOMPARE(paid(itemId), QStringLiteral("T"));
    }

    // On books already settled beyond a bill (a credit of $150 against a bill of $100, written
    // before the check was made), an edit of the credit that keeps or lowers its amount is
    // saved, as its own stored amount counts as open; one that raises it is refused, through
    // the entry's edit and through the general transaction window alike.
    void editsOfAnOverSettledBill_data()
    {
        QTest::addColumn<bool>("general");
        QTest::addColumn<int>("cents");
        QTest::addColumn<bool>("refused");
        // Both routes get the same three amounts around the stored $150: kept, lowered to $120 and
        // raised to $150.01. Even $120 is above the bill, so what decides is whether the amount
        // rises and not whether it fits the bill.
        for (const bool general : {false, true}) {
            const char *route = general ? "general window" : "entry";
            QTest::addRow("%s: amount kept, memo changed", route) << general << 15000 << false;
            QTest::addRow("%s: lowered, still above the bill", route) << general << 12000 << false;
            QTest::addRow("%s: raised by a cent", route) << general << 15001 << true;
        }
    }
    void editsOfAnOverSettledBill()
    {
        QFETCH(bool, general);
        QFETCH(int, cents);
        QFETCH(bool, refused);
        const int bill = post(400, 700, dollars(100));
        // The credit is first posted at the full amount of the bill, since posting refuses
        // anything higher.
        const int credit = post(700, 400, dollars(100), bill);
        // Raises the stored credit to $150 past the posting check. The number alone is enough here
        // because this world holds one committee.
        world->exec(QStringLiteral("update TRANSACT set AMOUNT = 150 where TRANSID = ?"), {credit});
        world->ui.clear();
        // Read after the direct change, so the row the edit starts from already carries the $150.
        TTransactionRow row = *dm->ReadTransaction(credit);
        // Neither expected outcome is Failed, so a result that was never set could not pass.
        TWriteResult result = TWriteResult::Failed;
        if (general) {
            row.Amount = Money::fromCents(cents);
            row.TransMemo = QStringLiteral("returned paper");
            result = dm->WriteGeneralTransaction(row);
        } else {
            TTransactionEdit edit;
            edit.Edit(row);
            edit.row.Amount = Money::fromCents(cents);
            edit.row.TransMemo = QStringLiteral("returned paper");
            result = dm->ApplyTransaction(edit);
        }
        const std::optional<TTransactionRow> stored = dm->ReadTransaction(credit);
        if (refused) {
            QCOMPARE(result, TWriteResult::Refused);
            QCOMPARE(world->ui.texts(),
                     QStringList{QStringLiteral("Cannot pay more than outstanding balance.")});
            // The memo was part of the refused edit as well, so it has to be still empty.
            QCOMPARE(stored->Amount, dollars(150));
            QCOMPARE(stored->TransMemo, QString());
        } else {
            QCOMPARE(result, TWriteResult::Done);
            QCOMPARE(world->ui.texts(), QStringList());
            QCOMPARE(stored->Amount, Money::fromCents(cents));
            QCOMPARE(stored->TransMemo, QStringLiteral("returned paper"));
        }
    }

    // One bill is taken through posting, an edit without a change, a real edit, a refused delete
    // and two deletes, and the running count of beeps tells which of these steps make a sound.
    void sounds()
    {
        // Behaves like the scripted interaction used elsewhere but counts the beeps.
        struct TBeeps : TScriptedInteraction
        {
            int beeps = 0;
            void Beep() override { ++beeps; }
        } beeps;
        // Takes the place of the world's own interaction for this test. It is a local object, so
        // the world's has to be put back before the function returns.
        SetUserInteraction(&beeps);
        dm->OptData().Sounds = true;
        const int bill = post(TAccount::BillsPayable, TAccount::OperatingExpenses, dollars(100));
        int pay = 0;
        QCOMPARE(TakeNumber(dm->PostBillPayment(bill, 7, Day, dollars(10), {}, {}), pay),
                 TWriteResult::Done);
        QCOMPARE(beeps.beeps, 0);
        TTransactionEdit edit;
        edit.Edit(*dm->ReadTransaction(bill));
        // An edit without a change counts as done but stores nothing, so it makes no sound either.
        QCOMPARE(dm->ApplyTransaction(edit), TWriteResult::Done); // nothing changed
        QCOMPARE(beeps.beeps, 0);
        edit.row.TransMemo = QStringLiteral("changed");
        QCOMPARE(dm->ApplyTransaction(edit), TWriteResult::Done);
        // One stored edit sounds two tones.
        QCOMPARE(beeps.beeps, 2);
        QCOMPARE(dm->DeleteTransaction(bill), TWriteResult::Refused);
        QCOMPARE(beeps.beeps, 2);
        QCOMPARE(dm->DeleteBillPayment(pay), TWriteResult::Done);
        // A delete sounds once, so the payment brings the count to 3 and the bill brings it to 4.
        // The refused delete before them added nothing.
        QCOMPARE(beeps.beeps, 3);
        QCOMPARE(dm->DeleteTransaction(bill), TWriteResult::Done);
        QCOMPARE(beeps.beeps, 4);
        // With the setting off, a delete that would have sounded before leaves the count at 4.
        dm->OptData().Sounds = false;
        post(TAccount::BillsPayable, TAccount::OperatingExpenses, dollars(100));
        // Both earlier rows are gone, so the bill just posted has the number 1 again.
        QCOMPARE(dm->DeleteTransaction(1), TWriteResult::Done);
        QCOMPARE(beeps.beeps, 4);
        SetUserInteraction(&world->ui);
    }

    // No open committee: nothing is written anywhere.
    void noOpenCommitteeRefused()
    {
        // An empty number means that no committee is open, although the one added by the set-up
        // still exists in the database.
        dm->OptData().SetLastOrg(QString());
        int id = 0;
        QCOMPARE(TakeNumber(dm->PostTransaction(1, TAccount::IndividualContributions, Day,
                                                TAccount::Bank, dollars(5), 0, {}, {}),
                            id),
                 TWriteResult::Refused);
        QCOMPARE(dm->DeleteTransaction(1), TWriteResult::Refused);
        // Counts the rows of all committees, so a row stored under an empty or wrong committee
        // number would be found too.
        QCOMPARE(world->scalar(QStringLiteral("select count(*) from TRANSACT")).toInt(), 0);
    }

    // Open windows hear of a batch of writes once, on the next turn of the event
    // loop, with every row the routines wrote (the settled bill's flag included).
    void windowsHearOfABatchOnce()
    {
        QCoreApplication::processEvents(); // what the set-up asked for
        // The first signal comes with each stored change, the second once for the whole batch. The
        // test follows both to show that several writes are gathered into one notice.
        QSignalSpy routines(dm, &Tdm::openWindowsRefreshRequested);
        QSignalSpy changed(dm, &Tdm::openWindowsChanged);
        const int bill = post(TAccount::BillsPayable, TAccount::OperatingExpenses, dollars(100));
        int pay = 0;
        QCOMPARE(TakeNumber(dm->PostBillPayment(bill, 7, Day, dollars(100), {}, {}), pay),
                 TWriteResult::Done);
        const int gift = post(TAccount::IndividualContributions, TAccount::Bank, dollars(5));
        QCOMPARE(dm->DeleteTransaction(gift), TWriteResult::Done);
        // The bill, the payment, the gift and its delete are four stored changes, and the windows
        // have been told nothing so far.
        QCOMPARE(routines.count(), 4);
        QCOMPARE(changed.count(), 0);
        QCoreApplication::processEvents();
        QCOMPARE(changed.count(), 1);
        const auto changes = changed.at(0).at(0).value<TDataChanges>();
        // The gift is in the set although it was stored and deleted within the batch, since a
        // window may have to drop it. Each number appears once, however often its row was written.
        QCOMPARE(changes.transIds, (QSet<int>{bill, pay, gift}));
        // The extent of these changes is known row by row, so none of the wider marks is set.
        QVERIFY(!changes.names && !changes.allTransactions && !changes.other);
        QCoreApplication::processEvents();
        QCOMPARE(changed.count(), 1); // nothing more to tell

        // a change of unknown extent asks for everything; a refused write for nothing
        dm->RefreshOpenWindows();
        int id = 0;
        QCOMPARE(TakeNumber(dm->PostTransaction(7, TAccount::IndividualContributions, Day,
                                                TAccount::Bank, Money(), 0, {}, {}),
                            id),
                 TWriteResult::Refused);
        // Delivers the gathered notice at once, without waiting for the event loop.
        dm->FlushOpenWindowsRefresh();
        QCOMPARE(changed.count(), 2);
        const auto everything = changed.at(1).at(0).value<TDataChanges>();
        QVERIFY(everything.names && everything.allTransactions && everything.other);
        // The wide marks already cover every row, so no single numbers are listed. A receiver has
        // to look at the marks and not take an empty set for no change.
        QVERIFY(everything.transIds.isEmpty());
    }

    // A register's record set follows the writes row by row: new rows come in,
    // deleted ones go, edited ones change, and its running balance follows.
    void registerFollowsTheWrittenRows()
    {
        // The amounts 10, 20, 40 and 80 have a different sum for every choice of rows, so a wrong
        // balance shows which row is missing or counted twice.
        const int first = post(TAccount::IndividualContributions, TAccount::Bank, dollars(10));
        const int second = post(TAccount::IndividualContributions, TAccount::Bank, dollars(20));
        TRecordSet reg;
        reg.SetConnection(dm->tlvdb());
        const QString sql = QStringLiteral("select TRANSID, AMOUNT, TRANSMEMO from TRANSACT "
                                           "where FILERID = ?");
        reg.SetSQL(sql);
        // Reads a single row again: the same query with the key added as the last parameter. Its
        // columns have to match those of the full query.
        reg.SetRecordSQL(sql + QStringLiteral(" and TRANSID = ?"));
        reg.SetParams({Filer});
        reg.SetKeyFields({QStringLiteral("TRANSID")});
        // The newest row comes first, so a new transaction is inserted at the top and moves the
        // others down.
        reg.SetSort({QStringLiteral("TRANSID")}, Qt::DescendingOrder);
        // Each balance is the one before it in the sorted order plus the row's own amount, so rows
        // below an insertion or a delete have to be worked out again.
        reg.AddRunningField(QStringLiteral("BALANCE"),
                            [](const TRecordSet &set, int source, const QVariant &previous) {
                                return previous.toDouble() +
                                       set.SourceValue(source, QStringLiteral("AMOUNT")).toDouble();
                            });
        reg.Open();
        // The record set is the receiver of the connection, so the connection ends when the record
        // set is destroyed at the end of the test.
        connect(dm, &Tdm::openWindowsChanged, &reg,
                [&reg](const TDataChanges &changes) { ApplyTransactionChanges(reg, changes); });
        // In descending order the second row stands at position 0 and the first at position 1, so
        // the current row is the last one.
        QVERIFY(reg.Locate(QStringLiteral("TRANSID"), first));
        // Delivers the notice still waiting from the first two posts, so the batch below starts
        // from nothing.
        QCoreApplication::processEvents();

        // read apart from the writes, so a full reading would show it
        dm->ExecSQL(QStringLiteral("update TRANSACT set TRANSMEMO = 'unseen' where TRANSID = ?"),
                    {second});
        // A post, a delete and another post happen before the events are processed, so the record
        // set has to apply all three from a single notice.
        const int third = post(TAccount::IndividualContributions, TAccount::Bank, dollars(40));
        QCOMPARE(dm->DeleteTransaction(first), TWriteResult::Done);
        const int fourth = post(TAccount::IndividualContributions, TAccount::Bank, dollars(80));
        QCoreApplication::processEvents();
        QCOMPARE(reg.RecordCount(), 3);
        const QList<int> ids{fourth, third, second};
        // From the top: 80, then 80 + 40 = 120, then 120 + 20 = 140. The deleted $10 no longer
        // counts.
        const QList<double> balances{80, 120, 140};
        for (int r = 0; r < 3; ++r) {
            QCOMPARE(reg.Value(r, QStringLiteral("TRANSID")).toInt(), ids.at(r));
            QCOMPARE(reg.Value(r, QStringLiteral("BALANCE")).toDouble(), balances.at(r));
        }
        QVERIFY(reg.Value(2, QStringLiteral("TRANSMEMO")).isNull()); // only written rows read
        QCOMPARE(reg.CurrentRow(), 1); // the current row was deleted: what took its place
        // Position 1 now holds the third transaction, between the fourth and the second.
        QCOMPARE(reg.AsInteger(QStringLiteral("TRANSID")), third);

        // everything changed: read again in full
        dm->RefreshOpenWindows();
        QCoreApplication::processEvents();
        // Only a full reading picks up the memo that was written without a notice.
        QCOMPARE(reg.Value(2, QStringLiteral("TRANSMEMO")).toString(), QStringLiteral("unseen"));
        // The full reading keeps the current row on the same transaction.
        QCOMPARE(reg.AsInteger(QStringLiteral("TRANSID")), third);
    }
};

// Runs the tests with a core application and no window system. The application object is still
// needed, because the batched notices wait for its event loop.
QTEST_GUILESS_MAIN(TestPosting)
#include "tst_posting.moc"
