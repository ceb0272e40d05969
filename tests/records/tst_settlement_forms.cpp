// The settlement dialogs and their commands over a real database: captions and
// buttons, the entry boxes at opening and after Next, refusals that keep the entry,
// a failed write, and each command's text when nothing is open.
#include "DBLedger.h"
#include "DataModule.h"
#include "DateEdit.h"
#include "LedgerTestUtil.h"
#include "ModalTestUtil.h"
#include "MoneyEdit.h"
#include "RecordSet.h"
#include "SettlementFormUnit.h"
#include "TestDatabase.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {
// The one committee every row in these tests belongs to. TFormsWorld registers it before it adds
// any name or transaction under this id.
const QString Filer = QStringLiteral("123-4567");

// Midnight on a day of March 2014 unless told otherwise, so day(2) is 2014-03-02. The tests post
// on 2014-04-15, after every row of the fixture, so a date refusal arises only where a test sets
// an earlier date on purpose.
QDateTime day(int d, int m = 3, int y = 2014)
{
    return QDateTime(QDate(y, m, d), QTime(0, 0));
}

// A fresh database with one committee and, when books is true, two names and twelve transactions
// that give the dialogs something to settle. Each test builds its own, so rows posted in one test
// cannot change the balances another expects.
struct TFormsWorld
{
    TTestWorld world;
    // Points at the data module that world starts; nothing in this struct deletes it. The tests
    // take Posting() and Calendar() from it for the dialogs and commands.
    Tdm *dm = nullptr;
    // With books false the committee, cycle and period are still set but there are no names or
    // transactions. The tests of the "nothing open" texts and of the previous surplus dialog start
    // from that state.
    explicit TFormsWorld(bool books = true)
    {
        dm = &world.startDataModule();
        world.addCommittee(Filer, 1);
        dm->OptData().SetCurrentCycle(2014);
        dm->OptData().SetCurrentPeriod(2);
        if (!books)
            return;
        world.addName({.filerId = Filer, .nameId = 1, .name = QStringLiteral("ACME PRINTING")});
        world.addName({.filerId = Filer, .nameId = 2, .name = QStringLiteral("BAKER, AL")});
        // Bill 10 for ACME: 100 dollars, debit 400, credit 700. The next two rows credit 400 and
        // carry 10 as their master, so they reduce this bill to 100 - 30 - 20 = 50, the amount Pay
        // Bill must propose.
        row(10, 400, 700, 100, day(2), 1);
        row(11, 100, 400, 30, day(3), 1, 10);
        row(12, 700, 400, 20, day(4), 1, 10);
        // The second open bill, 25 dollars under BAKER with nothing paid on it. It gives the Pay
        // Bill tests a row to move to and a last bill to close on.
        row(15, 400, 700, 25, day(5), 2);
        // The rows from here on keep the other lists from being empty, since commands() and
        // listsShowNamesWhole() need at least one open item for each dialog they run. Changing an
        // amount or account here can shift a balance expected far below.
        row(20, 630, 1, 80, day(1), 2);
        row(30, 100, 320, 200, day(1), 2);
        row(40, 300, 100, 1000, day(1), 1);
        row(45, 310, 100, 500, day(2), 2);
        row(50, 210, 100, 100, day(3), 2);
        row(55, 220, 100, 300, day(7), 1);
        row(60, 250, 100, 1000, day(8), 1);
        // The only open in-kind contribution of the fixture. inKindClosesWhenEmpty counts on that:
        // one Next must empty the list unless the test adds row 71.
        row(70, 500, 100, 250, day(9), 2);
    }
    // Adds one transaction in whole dollars. A master other than 0 links the row to the
    // transaction with that id, which is how a payment or credit counts against its bill; 0 leaves
    // it standing alone.
    void row(int transId, int debit, int credit, int dollars, const QDateTime &date, int nameId,
             int master = 0)
    {
        world.addTransaction({.filerId = Filer,
                              .transId = transId,
                              .nameId = nameId,
                              .debit = debit,
                              .credit = credit,
                              .amount = Money::fromDollars(dollars),
                              .date = date,
                              .masterTransId = master});
    }
    // The number of rows in TRANSACT. Tests take it before an action and again after it, to prove
    // that a refusal wrote nothing or that a posting added exactly one row.
    int count() { return world.scalar(QStringLiteral("select count(*) from TRANSACT")).toInt(); }
};
} // namespace

// Qt Test runs the private slots as tests, and a slot whose name ends in _data fills the table for
// the slot of the same name, which then runs once for each row. The two names must therefore stay
// in step.
class TestSettlementForms : public QObject
{
    Q_OBJECT
private slots:
    void commands_data();
    void commands();
    void emptyListTexts_data();
    void emptyListTexts();
    void payBillAmountFollowsSelection();
    void nextOnTheLastBillCloses();
    void refusalKeepsTheEntry();
    void dateTypedWrongStopsThePost_data();
    void dateTypedWrongStopsThePost();
    void failedWriteKeepsTheDialogOpen();
    void creditAboveTheBalanceRefused_data();
    void creditAboveTheBalanceRefused();
    void inKindClosesWhenEmpty_data();
    void inKindClosesWhenEmpty();
    void refundNextKeepsToday();
    void previousSurplusDialog();
    void listsShowNamesWhole();
};

void TestSettlementForms::commands_data()
{
    QTest::addColumn<QString>("menuItem");
    QTest::addColumn<QString>("className");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("amountBox");
    QTest::addColumn<bool>("checkNo");
    // Starts a row whose tag and first column are both the menu item, so a failure names the
    // command. It returns the row so that the other values can be streamed in; they must follow
    // the order and types of the addColumn calls, and bool columns need true or false.
    const auto row = [](const char *name) -> QTestData & {
        return QTest::newRow(name) << QString::fromLatin1(name);
    };
    row("PayBill1") << "TTranPayBillsForm"
                    << "Pay Bill"
                    << "Outstanding Debts"
                    << "&Pay" << true << true;
    row("ReceiveCredit1") << "TTranReceiveCreditForm"
                          << "Receive Credit"
                          << "Receive Credit"
                          << "&Process" << true << false;
    row("PayPreviousDebts1") << "TTranPayTransferredDebtForm"
                             << "Pay Transferred Debt"
                             << "Outstanding Transferred Debts"
                             << "&Pay" << true << true;
    row("ReceiveLoanRepayment1") << "TTranCommitteeLoanRepaymentsForm"
                                 << "Receive Committee Loan Repayment"
                                 << "Loans made by Committee"
                                 << "&Process" << true << false;
    // Four commands share TTranLoanCreditForm, so the class name cannot tell them apart. The
    // caption separates repaying from accruing interest, and the title separates candidate loans
    // from the others.
    row("RepayCandidateLoan1") << "TTranLoanCreditForm"
                               << "Repay Candidate Loan"
                               << "Candidate Loans (Include Family Members)"
                               << "&Process" << true << false;
    row("AccrueCandidateInterest1") << "TTranLoanCreditForm"
                                    << "Accrued Interest Candidate Loan"
                                    << "Candidate Loans (Include Family Members)"
                                    << "&Process" << true << false;
    row("RepayOtherLoan1") << "TTranLoanCreditForm"
                           << "Repay Other Loan"
                           << "Other Loans (Excluding Candidate Loans)"
                           << "&Process" << true << false;
    row("AccrueOtherInterest1") << "TTranLoanCreditForm"
                                << "Accrued Interest Other Loan"
                                << "Other Loans (Excluding Candidate Loans)"
                                << "&Process" << true << false;
    row("IndividualRefund1") << "TTranRefundContributionsForm"
                             << "Refund Contribution from an Individual"
                             << "Individual Contribution Totals"
                             << "&Process" << true << false;
    row("CommitteeRefund1") << "TTranRefundContributionsForm"
                            << "Refund Contributions from a Committee"
                            << "Committee Contributions Totals"
                            << "&Process" << true << false;
    row("ParticipatingRefund1") << "TTranRefundParticipatingCandidateFundingForm"
                                << "Refund CCEC Clean Candidate Participating Candidate Funding"
                                << "Participating Candidate Funding"
                                << "&Process" << true << false;
    // The only row without an amount box and the only button text without an ampersand.
    row("InKindExpenditure1") << "TTranInKindExpenditureForm"
                              << "In-Kind Expenditure"
                              << "In-Kind Contributions Not Expended Yet"
                              << "Expend" << false << false;
}

// Runs each command of the table against the filled books, compares the dialog it opens with the
// expected texts and boxes, and closes it without posting.
void TestSettlementForms::commands()
{
    QFETCH(QString, menuItem);
    QFETCH(QString, className);
    QFETCH(QString, caption);
    QFETCH(QString, title);
    QFETCH(QString, button);
    QFETCH(bool, amountBox);
    QFETCH(bool, checkNo);
    TFormsWorld w;
    QWidget main;
    bool seen = false;
    // The answer has to be in place before Run, because the dialog is handled while Run is still
    // busy with it. A failed QCOMPARE in here returns from the lambda only, not from the test
    // function.
    auto answer = WhenModal<TSettlementForm>([&](TSettlementForm *f) {
        seen = true;
        QCOMPARE(QString::fromLatin1(f->metaObject()->className()), className);
        QCOMPARE(f->windowTitle(), caption);
        QCOMPARE(f->TitleLabel->text(), title);
        QCOMPARE(f->PostButton->text(), button);
        // With Next as the default button, Return in an entry box presses Next and not the posting
        // button. inKindClosesWhenEmpty drives its dialog that way.
        QVERIFY(f->NextButton->isDefault());
        QCOMPARE(f->TransAmount != nullptr, amountBox);
        QCOMPARE(f->edCheckNo != nullptr, checkNo);
        // One column serves two boxes: a dialog with a check number box has no memo box, and one
        // without it has a memo box. Code that works on any settlement dialog must therefore test
        // Memo for null, as failedWriteKeepsTheDialogOpen does.
        QCOMPARE(f->Memo == nullptr, checkNo);
        QVERIFY(f->HasOutstandingItems());
        // the bill and debt dialogs are centred on the main window
        QCOMPARE(f->parentWidget() == &main,
                 className == QLatin1String("TTranPayBillsForm") ||
                     className == QLatin1String("TTranPayTransferredDebtForm"));
        f->CloseButton->click();
    });
    QVERIFY(TlvSettlementCommands::Run({w.dm->Posting(), w.dm->Calendar()}, &main, menuItem));
    // Proves that the lambda ran at all; without it a command that opened no dialog would pass,
    // since the comparisons sit inside the lambda.
    QVERIFY(seen);
    // A dialog that has open items must come up without any message before or after it.
    QVERIFY(w.world.ui.shown.isEmpty());
}

void TestSettlementForms::emptyListTexts_data()
{
    QTest::addColumn<QString>("menuItem");
    QTest::addColumn<QString>("text");
    const auto row = [](const char *name) -> QTestData & {
        return QTest::newRow(name) << QString::fromLatin1(name);
    };
    row("PayPreviousDebts1") << "There are no outstanding expenses.";
    row("IndividualRefund1") << "There are no outstanding individual contributions.";
    row("CommitteeRefund1") << "There are no outstanding committee Contributionss.";
    row("ParticipatingRefund1") << "There are no participating candidate funding contributions.";
    row("QualifyingRefund1") << "There are no outstanding qualifying contributions.";
    row("PayBill1") << "There are no outstanding expenses.";
    row("ReceiveCredit1") << "There are no expenses.";
    row("InKindExpenditure1") << "There are no outstanding In-Kind contributions.";
    row("RepayCandidateLoan1") << "There are no outstanding Candidate Loans.";
    row("AccrueCandidateInterest1") << "There are no Candidate Loans.";
    row("RepayOtherLoan1") << "There are no outstanding Loans from Other Sources.";
    row("AccrueOtherInterest1") << "There are no non-Candidate Loans.";
    row("ReceiveLoanRepayment1") << "There are no outstanding committee loans made.";
}

// Runs each command on empty books and expects one information message in place of a dialog. No
// answer to a modal dialog is prepared here, since none should open.
void TestSettlementForms::emptyListTexts()
{
    QFETCH(QString, menuItem);
    QFETCH(QString, text);
    TFormsWorld w(false);
    // Run returns true although there was nothing to open: the result says that the menu item is
    // one of its own, not that a dialog was shown. "Names1" below is not, and gives false.
    QVERIFY(TlvSettlementCommands::Run({w.dm->Posting(), w.dm->Calendar()}, nullptr, menuItem));
    QCOMPARE(w.world.ui.texts(), QStringList{text});
    QCOMPARE(w.world.ui.shown.first().kind, TMsgKind::Information);
    QVERIFY(!TlvSettlementCommands::Run({w.dm->Posting(), w.dm->Calendar()}, nullptr,
                                        QStringLiteral("Names1")));
    // The thirteen items of the table above and SetPreviousSurplus1, which previousSurplusDialog
    // runs, make 14. A new settlement command changes this number and needs a row in the table
    // too.
    QCOMPARE(TlvSettlementCommands::MenuItems().size(), 14);
}

// Builds the dialog directly, without Run or a modal loop, and reads the boxes as they stand at
// opening. The proposed amount is the selected bill's open balance and changes with the selection.
void TestSettlementForms::payBillAmountFollowsSelection()
{
    TFormsWorld w;
    TTranPayBillsForm form({w.dm->Posting(), w.dm->Calendar()});
    QVERIFY(form.TransDate->IsEmpty());
    QCOMPARE(form.TransAmount->Value(), Money::fromDollars(50)); // ACME: 100 - 30 - 20
    QCOMPARE(form.focusWidget(), form.TransDate);
    // From bill 10 to bill 15, whose 25 dollars are wholly open.
    form.DBLedger1->MoveNext();
    QCOMPARE(form.TransAmount->Value(), Money::fromDollars(25));
}

void TestSettlementForms::nextOnTheLastBillCloses()
{
    TFormsWorld w;
    TTranPayBillsForm form({w.dm->Posting(), w.dm->Calendar()});
    // ACME paid with Next: the list is read again and BAKER is selected
    form.TransDate->SetDate(QDate(2014, 4, 15));
    form.edCheckNo->setText(QStringLiteral("1001"));
    form.NextClick();
    // The dialog is never executed here, so result() is the way to see whether it closed itself:
    // it stays different from Accepted until the dialog accepts.
    QVERIFY(form.result() != QDialog::Accepted);
    QCOMPARE(form.List().Items()->RecordCount(), 1);
    QCOMPARE(form.TransDate->Date(), QDate(2014, 4, 15)); // remembered
    QCOMPARE(form.TransAmount->Value(), Money::fromDollars(25));
    QVERIFY(form.edCheckNo->text().isEmpty());
    // The 50 dollars proposed for bill 10 were its whole balance, so posting them must also mark
    // the bill as paid, which is why only BAKER's bill is still listed.
    QCOMPARE(
        w.world.scalar(QStringLiteral("select PAID from TRANSACT where TRANSID = 10")).toString(),
        QStringLiteral("T"));
    // the last bill with its whole balance: told and closed
    form.NextClick();
    QCOMPARE(w.world.ui.texts(), QStringList{"There are no more outstanding expenses. Closing."});
    QCOMPARE(w.world.ui.shown.first().kind, TMsgKind::Information);
    QCOMPARE(form.result(), int(QDialog::Accepted));
}

// Two refusals in a row on one dialog. After each, the focus must be in the box at fault, and the
// row count at the end shows that neither try wrote anything.
void TestSettlementForms::refusalKeepsTheEntry()
{
    TFormsWorld w;
    TTranPayBillsForm form({w.dm->Posting(), w.dm->Calendar()});
    const int before = w.count();
    form.TransDate->SetDate(QDate(2014, 3, 1)); // the day before the bill
    form.TransAmount->SetValue(Money::fromDollars(10));
    form.edCheckNo->setText(QStringLiteral("77"));
    // Puts the focus in the amount box first, so that finding it in the date box after the refusal
    // proves the dialog moved it.
    form.TransAmount->setFocus();
    form.PostClick();
    // Bill 10 is dated 2014-03-02 and the payment 2014-03-01. The amount of 10 is within the open
    // 50, so the date is the only reason to refuse.
    QCOMPARE(w.world.ui.lastText(),
             QStringLiteral("Payment cannot come before original bill date"));
    QCOMPARE(form.focusWidget(), form.TransDate);
    QVERIFY(form.result() != QDialog::Accepted);
    QCOMPARE(form.TransDate->Date(), QDate(2014, 3, 1));
    QCOMPARE(form.TransAmount->Value(), Money::fromDollars(10));
    QCOMPARE(form.edCheckNo->text(), QStringLiteral("77"));
    // a zero amount: the amount box
    form.TransDate->SetDate(QDate(2014, 4, 15));
    form.TransAmount->SetValue(Money());
    form.PostClick();
    QCOMPARE(w.world.ui.lastText(), QStringLiteral("Amount must be entered"));
    QCOMPARE(form.focusWidget(), form.TransAmount);
    QCOMPARE(w.count(), before);
}

// A date typed wrong into a settlement dialog is said when the posting button is
// pressed, with the focus back in the box and the text kept; nothing is recorded.
void TestSettlementForms::dateTypedWrongStopsThePost_data()
{
    QTest::addColumn<QString>("typed");
    // Three ways to miss a date: a day February does not have, a date without its year, and digits
    // without separators that are one short of eight.
    QTest::newRow("no such day") << "02/30/2014";
    QTest::newRow("no year") << "6/15";
    QTest::newRow("seven digits") << "6152014";
}

void TestSettlementForms::dateTypedWrongStopsThePost()
{
    QFETCH(QString, typed);
    TFormsWorld w;
    TTranPayBillsForm form({w.dm->Posting(), w.dm->Calendar()});
    // This test sends real key and mouse events and asks QApplication for the focus widget, which
    // is set only while a window of the application is active. The dialog must therefore be shown
    // and active before anything is typed.
    form.show();
    form.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    const int before = w.count();
    form.TransAmount->SetValue(Money::fromDollars(10));
    form.TransDate->setFocus();
    QTest::keyClicks(form.TransDate, typed);
    // Drops anything said while typing, so that the comparison below sees only what the press of
    // the button brings up.
    w.world.ui.clear();
    QTest::mouseClick(form.PostButton, Qt::LeftButton);
    // Lets queued events run before the texts are compared, so that a second message arriving late
    // would also be caught: the date must be complained about exactly once.
    QTest::qWait(50);
    QCOMPARE(w.world.ui.texts(),
             QStringList{QStringLiteral("'%1' is not a valid date").arg(typed)});
    QCOMPARE(QApplication::focusWidget(), form.TransDate);
    QCOMPARE(form.TransDate->text(), typed);
    QVERIFY(form.isVisible());
    QVERIFY(form.result() != QDialog::Accepted);
    QCOMPARE(w.count(), before);
}

void TestSettlementForms::failedWriteKeepsTheDialogOpen()
{
    TFormsWorld w;
    // the database refuses every new row
    w.world.exec(QStringLiteral("CREATE EXCEPTION E_NO_WRITES 'no writes today'"));
    w.world.exec(QStringLiteral("CREATE TRIGGER T_NO_WRITES FOR TRANSACT BEFORE INSERT AS "
                                "BEGIN EXCEPTION E_NO_WRITES; END"));
    const int before = w.count();
    // One dialog with a memo box and one with a check number box, both run against the same
    // refusing database. The messages are cleared for each, so that the count of two below holds
    // per dialog.
    for (const char *item : {"ReceiveCredit1", "PayBill1"}) {
        w.world.ui.clear();
        bool checked = false;
        auto answer = WhenModal<TSettlementForm>([&](TSettlementForm *f) {
            f->TransDate->SetDate(QDate(2014, 4, 15));
            // Small enough to stay within the open balances, so the entry passes the dialog's
            // checks and the failure comes from the database.
            f->TransAmount->SetValue(Money::fromDollars(5));
            if (f->Memo)
                f->Memo->setText(QStringLiteral("kept"));
            f->PostButton->click();
            QVERIFY(f->isVisible()); // still open
            QCOMPARE(f->TransDate->Date(), QDate(2014, 4, 15));
            QCOMPARE(f->TransAmount->Value(), Money::fromDollars(5));
            if (f->Memo)
                QCOMPARE(f->Memo->text(), QStringLiteral("kept"));
            // The Next button takes its own try at the write and must leave the dialog open as
            // well. With the first button that makes two messages.
            f->NextButton->click();
            QVERIFY(f->isVisible());
            // Set only after the last check, so a failed one, which leaves the lambda early, also
            // shows up as checked being false.
            checked = true;
            f->CloseButton->click();
        });
        TlvSettlementCommands::Run({w.dm->Posting(), w.dm->Calendar()}, nullptr,
                                   QLatin1String(item));
        QVERIFY(checked);
        QCOMPARE(w.world.ui.shown.size(), 2); // the routine's own words, once a try
        QVERIFY(w.world.ui.lastText().contains(QLatin1String("no writes today")));
    }
    QCOMPARE(w.count(), before);
}

// "Receive Credit" takes no more than the bill's open balance, as "Pay Bill" does, and the
// balance it shows and checks is the one the posting holds the credit to: every row linked
// to the bill, also one under another name. A credit typed above it is refused with its
// words and nothing is posted; the whole balance goes through and settles the bill.
void TestSettlementForms::creditAboveTheBalanceRefused_data()
{
    QTest::addColumn<int>("paidElsewhere"); // paid on the bill under another name, dollars
    QTest::addColumn<int>("above");         // the credit typed first, refused
    QTest::addColumn<int>("whole");         // what is open: the credit typed then, recorded
    QTest::newRow("nothing paid") << 0 << 150 << 100;
    // The 100 typed first equals the bill's original amount but is above the open 100 - 40 = 60. A
    // check against the original amount would let it through.
    QTest::newRow("paid in part under another name") << 40 << 100 << 60;
}

void TestSettlementForms::creditAboveTheBalanceRefused()
{
    QFETCH(int, paidElsewhere);
    QFETCH(int, above);
    QFETCH(int, whole);
    TFormsWorld w;
    // A new bill of 100 under BAKER. The part payment below is linked to it by its master but
    // stands under ACME, so a balance added up by name would miss it.
    w.row(16, 400, 700, 100, day(6), 2);
    if (paidElsewhere > 0)
        w.row(17, 100, 400, paidElsewhere, day(7), 1, 16);
    const auto balance = [&] { return w.dm->GetBillBalance(16); };
    // Debits to account 400 less credits to it, over all rows. With bill 16 this is 100 - 30 - 20
    // + 25 + 100 = 175, or 135 after the 40 paid elsewhere; crediting the whole open balance
    // brings both cases to 75.
    const auto billsPayable = [&] {
        return Money::fromDouble(
            w.world
                .scalar(QStringLiteral(
                    "select sum(case when DEBITACCOUNTID = 400 then AMOUNT else -AMOUNT end) "
                    "from TRANSACT where DEBITACCOUNTID = 400 or CREDITACCOUNTID = 400"))
                .toDouble());
    };
    QCOMPARE(balance(), Money::fromDollars(whole));
    const int before = w.count();
    const Money payableBefore = billsPayable();
    // Filled in the lambda and compared after Run returns, so that a mismatch in them cannot end
    // the lambda before the dialog is closed.
    QStringList refused;
    int rowsAfterRefusal = -1;
    Money balanceAfterRefusal;
    Money listed;
    auto answer = WhenModal<TSettlementForm>([&](TSettlementForm *f) {
        QVERIFY(f->List().Items()->Locate(QStringLiteral("TRANSID"), 16));
        // The balance as the dialog's list shows it. It is compared later with the same figure
        // that GetBillBalance gave, so the two ways of reckoning cannot drift apart unnoticed.
        listed = f->List().SelectedBalance();
        f->TransDate->SetDate(QDate(2014, 4, 15));
        f->TransAmount->setFocus();
        // The box already holds a proposed amount; selecting it makes the typed digits replace it
        // instead of joining it.
        f->TransAmount->selectAll();
        QTest::keyClicks(f->TransAmount, QString::number(above));
        f->Memo->setText(QStringLiteral("returned paper"));
        f->PostButton->click();
        QVERIFY(f->isVisible());
        refused = w.world.ui.texts();
        rowsAfterRefusal = w.count();
        balanceAfterRefusal = balance();
        // The refusal has been copied to refused. Clearing it here lets the check after Run prove
        // that the second try brought no message.
        w.world.ui.clear();
        f->TransAmount->selectAll();
        QTest::keyClicks(f->TransAmount, QString::number(whole));
        f->PostButton->click();
        // After a successful posting the dialog is expected to have closed itself. If the credit
        // was refused again, this closes it so that Run can return and the checks below report the
        // failure.
        if (f->isVisible())
            f->CloseButton->click();
    });
    QVERIFY(TlvSettlementCommands::Run({w.dm->Posting(), w.dm->Calendar()}, nullptr,
                                       QStringLiteral("ReceiveCredit1")));
    QVERIFY(answer.answered());
    QCOMPARE(refused, QStringList{"Cannot pay more than outstanding balance."});
    QCOMPARE(listed, Money::fromDollars(whole));
    QCOMPARE(rowsAfterRefusal, before);
    QCOMPARE(balanceAfterRefusal, Money::fromDollars(whole));
    // the whole balance: recorded, the bill settled, Bills Payable down by it
    QCOMPARE(w.world.ui.texts(), QStringList());
    QCOMPARE(w.count(), before + 1);
    QCOMPARE(balance(), Money());
    QCOMPARE(billsPayable(), payableBefore - Money::fromDollars(whole));
    QCOMPARE(
        w.world.scalar(QStringLiteral("select PAID from TRANSACT where TRANSID = 16")).toString(),
        QStringLiteral("T"));
}

void TestSettlementForms::inKindClosesWhenEmpty_data()
{
    QTest::addColumn<int>("open"); // open in-kind contributions
    QTest::newRow("the only one") << 1;
    QTest::newRow("two, one after the other") << 2;
}

void TestSettlementForms::inKindClosesWhenEmpty()
{
    QFETCH(int, open);
    TFormsWorld w;
    // A second open in-kind contribution. Row 70 is already there, so the list then holds two.
    if (open > 1)
        w.row(71, 500, 100, 40, day(10), 1);
    int nexts = 0;
    bool memoKept = false;
    bool dateToday = false;
    auto answer = WhenModal<TSettlementForm>([&](TSettlementForm *f) {
        QCOMPARE(f->TransDate->Date(), QDate::currentDate());
        QTest::keyClicks(f->Memo, QStringLiteral("used at the event"));
        // Presses Next until the dialog closes itself and counts the presses. The limit of 5 ends
        // the loop if it never closes, and the comparison of nexts with open then fails.
        for (; nexts < 5 && f->isVisible(); ++nexts) {
            // The date is typed anew each round because Next sets it back to today. The memo is
            // typed once, before the loop, because Next keeps it.
            f->TransDate->setFocus();
            f->TransDate->selectAll();
            QTest::keyClicks(f->TransDate, QStringLiteral("04/15/2014"));
            QTest::keyClick(f->TransDate, Qt::Key_Return); // Next is the default button
            if (f->isVisible()) {
                memoKept = f->Memo->text() == QLatin1String("used at the event");
                dateToday = f->TransDate->Date() == QDate::currentDate();
            }
        }
        if (f->isVisible()) // still open on an empty list: let the test end
            f->CloseButton->click();
    });
    QVERIFY(TlvSettlementCommands::Run({w.dm->Posting(), w.dm->Calendar()}, nullptr,
                                       QStringLiteral("InKindExpenditure1")));
    QVERIFY(answer.answered());
    QCOMPARE(nexts, open);
    // Both flags are set only when the dialog survives a Next, which does not happen with a single
    // contribution.
    if (open > 1) {
        QVERIFY(memoKept);
        QVERIFY(dateToday);
    }
    QCOMPARE(w.world.ui.texts(),
             QStringList{"There are no more outstanding In-Kind contributions. Closing."});
    QCOMPARE(w.world.ui.shown.first().kind, TMsgKind::Information);
    // Looks for one posted row per contribution, linked to 70 or 71, with the typed date and memo.
    // For two contributions this also proves that the kept memo was recorded the second time, not
    // only shown.
    QCOMPARE(w.world
                 .scalar(QStringLiteral("select count(*) from TRANSACT where DEBITACCOUNTID = 100 "
                                        "and CREDITACCOUNTID = 510 and TRANSDATE = '2014-04-15' "
                                        "and TRANSMEMO = 'used at the event' and MASTERTRANSID "
                                        "in (70, 71)"))
                 .toInt(),
             open);
}

// Next in the refund dialog differs from Pay Bill: the date goes back to today instead of being
// remembered, and the amount goes back to zero instead of to a proposed balance.
void TestSettlementForms::refundNextKeepsToday()
{
    TFormsWorld w;
    TTranRefundContributionsForm form({w.dm->Posting(), w.dm->Calendar()});
    form.Setup(RefundSetups()[0]);
    QCOMPARE(form.TransDate->Date(), QDate::currentDate());
    QCOMPARE(form.TransAmount->Value(), Money());
    form.TransDate->SetDate(QDate(2014, 4, 15)); // in the cycle and the period
    form.TransAmount->SetValue(Money::fromDollars(10));
    form.Memo->setText(QStringLiteral("returned"));
    form.NextClick();
    QVERIFY(w.world.ui.shown.isEmpty());
    QCOMPARE(form.List().Items()->RecordCount(), 1); // contributors stay listed
    // The contributor's 100 dollars less the 10 just refunded.
    QCOMPARE(form.List().SelectedBalance(), Money::fromDollars(90));
    QCOMPARE(form.TransDate->Date(), QDate::currentDate());
    QCOMPARE(form.TransAmount->Value(), Money());
    QVERIFY(form.Memo->text().isEmpty());
}

// This command has no list to settle, so it opens even on empty books, and its dialog is awaited
// under its own class. OK is pressed three times: without an amount, without a date, and with
// both.
void TestSettlementForms::previousSurplusDialog()
{
    TFormsWorld w(false);
    bool done = false;
    auto answer = WhenModal<TTranPreviousSurplusForm>([&](TTranPreviousSurplusForm *f) {
        QCOMPARE(f->windowTitle(), QStringLiteral("Enter Surplus From Previous Campaign"));
        QCOMPARE(f->TransDate->Date(), QDate(2006, 11, 28));
        QCOMPARE(f->Amount->Value(), Money());
        f->OkButton->click(); // no amount
        QCOMPARE(f->focusWidget(), f->Amount);
        QVERIFY(f->isVisible());
        // With the amount now valid, clearing the date leaves that as the only thing to refuse.
        f->Amount->SetValue(Money::fromDollars(1500));
        f->TransDate->Clear();
        f->OkButton->click();
        QCOMPARE(f->focusWidget(), f->TransDate);
        f->TransDate->SetDate(QDate(2006, 11, 28));
        f->OkButton->click();
        done = true;
    });
    QVERIFY(TlvSettlementCommands::Run({w.dm->Posting(), w.dm->Calendar()}, nullptr,
                                       QStringLiteral("SetPreviousSurplus1")));
    QVERIFY(done);
    QCOMPARE(w.world.ui.texts(), QStringList({"Amount must be entered", "Date must be specified"}));
    QCOMPARE(w.world
                 .scalar(QStringLiteral("select count(*) from TRANSACT where DEBITACCOUNTID = 620 "
                                        "and CREDITACCOUNTID = 100 and NAMEID = 0"))
                 .toInt(),
             1);
}

// Every dialog with a list shows its names and amounts whole at the list's font,
// however long the names the committee deals with.
void TestSettlementForms::listsShowNamesWhole()
{
    TFormsWorld w;
    // Renames the two existing names, so every list shows long names without any change to the
    // transactions behind them.
    w.world.exec(QStringLiteral("update NAMELIST set NAME = ? where NAMEID = 1"),
                 {QStringLiteral("OCEAN STATE COMMUNITY BANK")});
    w.world.exec(QStringLiteral("update NAMELIST set NAME = ? where NAMEID = 2"),
                 {QStringLiteral("WORTHINGTON-MONTGOMERY, ALEXANDRA")});
    // The same twelve commands as in commands_data. One world serves them all, because each dialog
    // is closed without posting and leaves its rows open for the next.
    const char *const items[] = {"PayBill1",
                                 "ReceiveCredit1",
                                 "PayPreviousDebts1",
                                 "ReceiveLoanRepayment1",
                                 "RepayCandidateLoan1",
                                 "AccrueCandidateInterest1",
                                 "RepayOtherLoan1",
                                 "AccrueOtherInterest1",
                                 "IndividualRefund1",
                                 "CommitteeRefund1",
                                 "ParticipatingRefund1",
                                 "InKindExpenditure1"};
    QWidget main;
    for (const char *item : items) {
        QStringList cut;
        auto answer = WhenModal<TSettlementForm>([&cut](TSettlementForm *f) {
            // Lets pending layout and paint events run first, so that the column widths are
            // measured as the user would see them.
            QCoreApplication::processEvents();
            cut = LedgerCutTexts(f->DBLedger1);
            f->CloseButton->click();
        });
        QVERIFY2(TlvSettlementCommands::Run({w.dm->Posting(), w.dm->Calendar()}, &main,
                                            QString::fromLatin1(item)),
                 item);
        QVERIFY2(answer.answered(), item);
        QVERIFY2(cut.isEmpty(), qPrintable(QString::fromLatin1(item) + QStringLiteral(": ") +
                                           cut.join(QStringLiteral("; "))));
    }
}

// Supplies main() with the application object the widgets need. The moc file is included below
// because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_MAIN(TestSettlementForms)
#include "tst_settlement_forms.moc"
