// From the main menu to the books: Transactions > Expenditures > Pay Bill on a
// committee with a bill, while the bank's register is open.
#include "DataModule.h"
#include "DateEdit.h"
#include "IniFile.h"
#include "MainFormUnit.h"
#include "ModalTestUtil.h"
#include "MoneyEdit.h"
#include "RecordSet.h"
#include "RegisterFormUnit.h"
#include "SettlementFormUnit.h"
#include "TestDatabase.h"
#include "TestRows.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {
// Drives a bill payment through the real main window and checks the result in both the database
// and a register that was open before the payment. The rows and the ini settings are written
// first, then the main window starts on them and opens the register of account 100. The dialog
// answer is armed before the menu action is triggered, because the modal dialog runs inside that
// call. The new row's id, read back by SQL, then finds the same payment in the register.
const QString Filer = QStringLiteral("123-4567");
}

class TestPayBillEndToEnd : public QObject
{
    Q_OBJECT
private slots:
    void payBillFromTheMenu();
};

void TestPayBillEndToEnd::payBillFromTheMenu()
{
    // Declared before the main window, so it is destroyed after it.
    TTestWorld world;
    {
        world.startDataModule();
        world.addCommittee(Filer, 1);
        world.addName({.filerId = Filer, .nameId = 1, .name = QStringLiteral("ACME PRINTING")});
        // money in the bank, and a bill of 100 with 40 paid
        world.addTransaction({.filerId = Filer,
                              .transId = 1,
                              .nameId = 1,
                              .debit = 210,
                              .credit = 100,
                              .amount = Money::fromDollars(30),
                              .date = QDateTime(QDate(2014, 3, 1), QTime(0, 0))});
        // Touches accounts 400 and 700 but not 100, so the bill leaves the bank register's balance
        // alone until it is paid.
        world.addTransaction({.filerId = Filer,
                              .transId = 2,
                              .nameId = 1,
                              .debit = 400,
                              .credit = 700,
                              .amount = Money::fromDollars(100),
                              .date = QDateTime(QDate(2014, 3, 2), QTime(0, 0))});
        // masterTransId ties this payment to bill 2, which leaves 100 - 40 = 60 to pay.
        world.addTransaction({.filerId = Filer,
                              .transId = 3,
                              .nameId = 1,
                              .debit = 100,
                              .credit = 400,
                              .amount = Money::fromDollars(40),
                              .date = QDateTime(QDate(2014, 3, 3), QTime(0, 0)),
                              .masterTransId = 2});
        world.stopDataModule();
        // Written before TMainForm is built, since the test never picks a committee itself and
        // relies on start-up to do so.
        TIniFile ini(world.iniFile());
        ini.WriteString(QStringLiteral("General"), QStringLiteral("LastOrg"), Filer);
        ini.WriteBool(QStringLiteral("General"), QStringLiteral("ShowSplash"), false);
    }
    TMainForm main;
    QVERIFY(!main.StartFailed());
    g_dm->OptData().SetCurrentCycle(2014);
    g_dm->OptData().SetCurrentPeriod(2);
    auto *reg = qobject_cast<TRegisterForm *>(main.OpenRegister(100));
    QVERIFY(reg);
    // A credit to account 100 raises the balance and a debit lowers it: 30 - 40 = -10.
    QCOMPARE(reg->EndingBalanceLabel->text(), QStringLiteral("-$10.00"));

    QAction *payBill = main.MenuAction(QStringLiteral("PayBill1"));
    QVERIFY(payBill && payBill->isEnabled());
    QCOMPARE(payBill->text(), QStringLiteral("&Pay Bill"));
    bool paid = false;
    // A failed QCOMPARE in this lambda leaves the lambda, not the test function. paid then stays
    // false, and the check after the trigger stops the test.
    auto answer = WhenModal<TTranPayBillsForm>([&](TTranPayBillsForm *f) {
        QCOMPARE(f->parentWidget(), &main);
        QCOMPARE(f->TransAmount->Value(), Money::fromDollars(60)); // the bill's balance
        // Typed key by key, so the date passes through the editor's own input handling.
        QTest::keyClicks(f->TransDate, QStringLiteral("04/15/2014"));
        f->edCheckNo->setText(QStringLiteral("1001"));
        f->PostButton->click();
        paid = f->result() == QDialog::Accepted;
    });
    payBill->trigger();
    QVERIFY(paid);

    // Transaction 3 has the same two accounts, so it is excluded by id; a null result means that
    // no payment was posted.
    const QVariant id = TestScalar(
        g_dm->tlvdb(),
        QStringLiteral("select TRANSID from TRANSACT where FILERID = ? and DEBITACCOUNTID = 100 "
                       "and CREDITACCOUNTID = 400 and TRANSID <> 3"),
        {Filer});
    QVERIFY(!id.isNull());
    QCOMPARE(TestScalar(g_dm->tlvdb(),
                        QStringLiteral("select MASTERTRANSID from TRANSACT where TRANSID = ?"),
                        {id})
                 .toInt(),
             2);
    QCOMPARE(TestScalar(g_dm->tlvdb(),
                        QStringLiteral("select REFNO from TRANSACT where TRANSID = ?"), {id})
                 .toString(),
             QStringLiteral("1001"));
    // 40 + 60 covers the full 100, so the bill itself must now be marked paid.
    QCOMPARE(
        TestScalar(g_dm->tlvdb(), QStringLiteral("select PAID from TRANSACT where TRANSID = 2"), {})
            .toString(),
        QStringLiteral("T"));

    // the open register shows the payment with its balance
    g_dm->FlushOpenWindowsRefresh();
    TRecordSet *rows = reg->cdsTrans();
    // Locate moves to the payment's row, and the field reads below depend on that position.
    QVERIFY(rows->Locate(QStringLiteral("TRANSID"), id));
    QCOMPARE(rows->AsString(QStringLiteral("DebitAmount")), QStringLiteral("$60.00"));
    QCOMPARE(rows->AsString(QStringLiteral("AccountName")), QStringLiteral("Bills Payable"));
    // The payment has the latest date, so its running balance equals the ending balance: 30 - 40 -
    // 60 = -70.
    QCOMPARE(rows->FieldByName(QStringLiteral("Balance")).value<Money>(), Money::fromDollars(-70));
    QCOMPARE(reg->EndingBalanceLabel->text(), QStringLiteral("-$70.00"));
}

// The class is declared in a .cpp file with Q_OBJECT, so its generated .moc has to be included
// here for the test to link.
QTEST_MAIN(TestPayBillEndToEnd)
#include "tst_pay_bill_end_to_end.moc"
