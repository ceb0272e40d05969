/*
 * Checks the accounts list on a real database small enough for its balances to be worked out by
 * hand. TAccountsWorld stores the transactions, TAccountsList turns accounts and totals into rows,
 * and TAccountsListForm shows those rows in a ledger and sorts, refreshes, opens and prints them.
 * Apart from balanceRule(), which needs no database, each test builds its own world first, so that
 * it outlives the forms using its lookups and notices. The printing tests also lend the world's
 * scripted user interaction to the program and take it back before the world goes.
 */
#include "AccountsListFormUnit.h"
#include "DBLedger.h"
#include "DataModule.h"
#include "FakeServices.h"
#include "LedgerTestUtil.h"
#include "ModalTestUtil.h"
#include "PdfTestUtil.h"
#include "PrintHooks.h"
#include "RecordSet.h"
#include "ReportEngine.h"
#include "ReportSystem.h"
#include "TLVReportPrinting.h"
#include "TestDatabase.h"

#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QtTest>

namespace {
// The committee whose balances are expected. Transactions under any other id must leave them
// unchanged.
const QString Filer = QStringLiteral("123-4567");

// Midnight of the given day, so that dates in the tests carry no time of day.
QDateTime day(int y, int m, int d)
{
    return QDateTime(QDate(y, m, d), QTime(0, 0));
}

// A committee with a few transactions on balance-sheet accounts, one on a fund
// account the list never shows, and one of another committee.
struct TAccountsWorld
{
    TTestWorld world;
    Tdm *dm = nullptr;

    // The data module starts first, then come the committees and the name, and last the
    // transactions that refer to them.
    TAccountsWorld()
    {
        dm = &world.startDataModule();
        world.addCommittee(QStringLiteral("999-0000"), 1, QStringLiteral("Someone Else"));
        world.addCommittee(Filer, 1);
        world.addName({.filerId = Filer, .nameId = 1});
        int id = 0;
        // Numbers the transactions 1 to 7 across both committees. The arguments are debit account,
        // credit account and whole dollars.
        const auto add = [&](int debit, int credit, int dollars, const QString &filer = Filer) {
            world.addTransaction({.filerId = filer,
                                  .transId = ++id,
                                  .nameId = 1,
                                  .debit = debit,
                                  .credit = credit,
                                  .amount = Money::fromDollars(dollars),
                                  .date = day(2014, 3, 1)});
        };
        // The bank is account 100. Its credits are 25 + 75 + 500 = 600 and its debit is 30, which
        // gives the $570.00 the tests expect.
        add(210, 100, 25); // contributions into the bank
        add(210, 100, 75);
        add(100, 700, 30);  // an expense paid
        // Counts twice: as a credit to the bank and as a debit to loan account 300, where it makes
        // the $500.00 owed.
        add(300, 100, 500); // the candidate's loan
        add(400, 700, 40);  // a bill entered
        add(800, 820, 5);   // a qualifying contribution
        // If the other committee were counted, the bank would show $1,570.00.
        add(210, 100, 1000, QStringLiteral("999-0000"));
    }
};

// Tells a missing row from an empty balance: an account that isn't listed gives "<absent>", one
// without a balance gives "". Find() returns a row number and leaves the current row alone, which
// balances() relies on when it checks CurrentAccountID() afterwards.
QString balanceOf(TAccountsList &list, int accountId)
{
    TRecordSet *set = list.Accounts();
    const int r = set->Find({QStringLiteral("ACCOUNTID")}, {accountId});
    return r < 0 ? QStringLiteral("<absent>") : set->Value(r, QStringLiteral("Balance")).toString();
}

// Walks the rows in the order of the current index, so it shows what a sort has done.
QList<int> accountOrder(TAccountsList &list)
{
    QList<int> ids;
    for (int r = 0; r < list.Accounts()->RecordCount(); ++r)
        ids << list.Accounts()->Value(r, QStringLiteral("ACCOUNTID")).toInt();
    return ids;
}
} // namespace

class TestAccountsList : public QObject
{
    Q_OBJECT
private slots:
    void balances_data();
    void balances();
    void balanceRule_data();
    void balanceRule();
    void sortingByTitles();
    void balancesOff();
    void openByCaption();
    void refreshKeepsTheAccount();
    void namesShowWhole();
    void printsTheListing();
    void printFailureRestoresTheWindow();
};

void TestAccountsList::balances_data()
{
    QTest::addColumn<int>("account");
    QTest::addColumn<QString>("expected");
    QTest::newRow("bank") << 100 << "$570.00";
    QTest::newRow("candidate loan") << 300 << "$500.00";
    QTest::newRow("bills payable") << 400 << "$40.00";
    // An account on the balance sheet without transactions shows a zero amount, not an empty cell.
    QTest::newRow("no transactions on the balance sheet") << 310 << "$0.00";
    // Account 210 has transactions, but being off the balance sheet it shows no amount at all.
    QTest::newRow("off the balance sheet") << 210 << "";
    QTest::newRow("debt transfer offset") << 1 << "";
    // 800 and 820 have a transaction here, 250 and 810 have none. All four are left out, so hiding
    // doesn't depend on use.
    for (int hidden : {250, 800, 810, 820})
        QTest::newRow(qPrintable(QStringLiteral("fund account %1").arg(hidden)))
            << hidden << "<absent>";
}

void TestAccountsList::balances()
{
    QFETCH(int, account);
    QFETCH(QString, expected);
    TAccountsWorld w;
    TAccountsList list(w.dm->Lookups());
    list.Open();
    QCOMPARE(balanceOf(list, account), expected);
    const int all = w.world.scalar(QStringLiteral("select count(*) from ACCOUNTS")).toInt();
    // The four hidden fund accounts are the whole difference between the table and the list.
    QCOMPARE(list.Accounts()->RecordCount(), all - 4);
    // The list opens on its first row, which is account 1 in number order.
    QCOMPARE(list.CurrentAccountID(), 1);
}

void TestAccountsList::balanceRule_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("sheet");
    QTest::addColumn<QString>("expected");
    // credits 300, debits 100
    QTest::newRow("bank: credits less debits") << 1 << "Y"
                                               << "$200.00";
    QTest::newRow("expense: credits less debits") << 5 << "Y"
                                                  << "$200.00";
    // The same totals with the sign turned: 100 - 300 = -200. A liability grows by debits here, as
    // the candidate's loan does.
    QTest::newRow("liability: debits less credits") << 3 << "Y"
                                                    << "-$200.00";
    // The flag is compared with regard to case: "y" isn't "Y", so the account counts as off the
    // balance sheet.
    QTest::newRow("lower-case flag") << 1 << "y"
                                     << "";
    QTest::newRow("no flag") << 1 << ""
                             << "";
}

void TestAccountsList::balanceRule()
{
    QFETCH(int, type);
    QFETCH(QString, sheet);
    QFETCH(QString, expected);
    // The totals are filled by hand under account 7, the id passed to BalanceText(), so the rule
    // is tested without a database.
    TlvReportData::TAccountTotals totals;
    totals.credit.insert(7, Money::fromDollars(300));
    totals.debit.insert(7, Money::fromDollars(100));
    QCOMPARE(TAccountsList::BalanceText(7, type, sheet, totals), expected);
}

void TestAccountsList::sortingByTitles()
{
    TAccountsWorld w;
    TAccountsListForm form({w.dm->Lookups(), w.dm->Notices()});
    form.show();
    TAccountsList &list = form.List();
    // The ledger already marks the number column as sorted when the form opens, so the first click
    // on it reverses the order instead of setting it.
    QCOMPARE(LedgerSortState(form.Ledger(), QStringLiteral("AccountId")), 2);
    QCOMPARE(accountOrder(list).first(), 1);
    // One click on a ledger title and the index the list must use after it.
    struct TStep
    {
        const char *title;
        const char *index;
    };
    // the first click on "#" sorts descending, a first click on "Account" ascending
    const TStep steps[] = {{"AccountId", "AccountID_DSC"},     {"AccountId", "AccountID_ASC"},
                           {"AccountName", "AccountName_ASC"}, {"AccountName", "AccountName_DSC"},
                           {"AccountType", "AccountType_ASC"}, {"AccountType", "AccountType_DSC"}};
    for (const TStep &s : steps) {
        ClickLedgerTitle(form.Ledger(), QLatin1String(s.title));
        QCOMPARE(list.IndexName(), QLatin1String(s.index));
    }
    // the type order is by type, then by name, both descending
    const QList<int> ids = accountOrder(list);
    // The last step left the list in AccountType_DSC order, so the loop compares each row with the
    // one before it. Names are compared just where the types are equal.
    TRecordSet *set = list.Accounts();
    for (int r = 1; r < ids.size(); ++r) {
        const QString t0 = set->Value(r - 1, QStringLiteral("ACCOUNTTYPE")).toString();
        const QString t1 = set->Value(r, QStringLiteral("ACCOUNTTYPE")).toString();
        QVERIFY(t0.compare(t1, Qt::CaseInsensitive) >= 0);
        if (t0 == t1)
            QVERIFY(set->Value(r - 1, QStringLiteral("ACCOUNTNAME"))
                        .toString()
                        .compare(set->Value(r, QStringLiteral("ACCOUNTNAME")).toString(),
                                 Qt::CaseInsensitive) >= 0);
    }
    // An empty index name means that the list can't be sorted by its balance.
    QCOMPARE(TAccountsList::IndexForTitle(QStringLiteral("Balance"), 2), QString());
}

void TestAccountsList::balancesOff()
{
    TAccountsWorld w;
    TAccountsListForm form({w.dm->Lookups(), w.dm->Notices()});
    QCOMPARE(balanceOf(form.List(), 100), QStringLiteral("$570.00"));
    // the option's change reaches the open list
    w.dm->OptData().SetShowBalancesInAccounts(false);
    QVERIFY(!form.Ledger()->FindCellDef(QStringLiteral("Balance"))->Visible());
    QCOMPARE(balanceOf(form.List(), 100), QString());
    w.dm->OptData().SetShowBalancesInAccounts(true);
    QVERIFY(form.Ledger()->FindCellDef(QStringLiteral("Balance"))->Visible());
    QCOMPARE(balanceOf(form.List(), 100), QStringLiteral("$570.00"));
    // a list created with the option off starts without them
    w.dm->OptData().SetShowBalancesInAccounts(false);
    TAccountsListForm second({w.dm->Lookups(), w.dm->Notices()});
    QVERIFY(!second.Ledger()->FindCellDef(QStringLiteral("Balance"))->Visible());
    // Account 300 would show $500.00, so an empty text here proves that the new list never filled
    // in its balances.
    QCOMPARE(balanceOf(second.List(), 300), QString());
}

// Open looks for a window whose title is the account's name. If there is one it comes to the
// front, otherwise OpenRegister is called with the account's id.
void TestAccountsList::openByCaption()
{
    TAccountsWorld w;
    QMdiArea area;
    // Created with new because the MDI area takes it over as a child. The area is declared after
    // the world, so it deletes the form while the data module still exists.
    auto *form = new TAccountsListForm({w.dm->Lookups(), w.dm->Notices()});
    QList<int> opened;
    // Records the ids instead of opening a register, so the test can see whether one was asked
    // for.
    form->OpenRegister = [&opened](int id) { opened << id; };
    QMdiSubWindow *listSub = area.addSubWindow(form);
    auto *bank = new QWidget;
    // Stands in for an open bank register: a plain widget is enough, since the title is what gets
    // compared.
    bank->setWindowTitle(QStringLiteral("Bank Account"));
    QMdiSubWindow *bankSub = area.addSubWindow(bank);
    area.show();
    listSub->show();
    bankSub->show();
    area.setActiveSubWindow(listSub);
    struct TCase
    {
        int account;
        bool frontmost; // the open register comes to the front
    };
    // 100 is "Bank Account" and has its window open. 300 has none, so its register must be asked
    // for.
    for (const TCase c : {TCase{100, true}, TCase{300, false}}) {
        // The first case leaves the bank window in front, so the list is made active again before
        // the next click.
        area.setActiveSubWindow(listSub);
        opened.clear();
        QVERIFY(form->List().Accounts()->Locate(QStringLiteral("ACCOUNTID"), c.account));
        form->OpenButton->click();
        if (c.frontmost) {
            QCOMPARE(area.activeSubWindow(), bankSub);
            QVERIFY(opened.isEmpty());
        } else {
            QCOMPARE(opened, QList<int>{c.account});
        }
    }
    QVERIFY(!QApplication::overrideCursor()); // the busy cursor is gone again
}

void TestAccountsList::refreshKeepsTheAccount()
{
    TAccountsWorld w;
    TAccountsListForm form({w.dm->Lookups(), w.dm->Notices()});
    QVERIFY(form.List().Accounts()->Locate(QStringLiteral("ACCOUNTID"), 300));
    // Written straight to the database after the list was filled, so the list learns of it through
    // the refresh. The id 50 is clear of the 1 to 7 already used.
    w.world.addTransaction({.filerId = Filer,
                            .transId = 50,
                            .nameId = 1,
                            .debit = 300,
                            .credit = 100,
                            .amount = Money::fromDollars(20),
                            .date = day(2014, 4, 1)});
    w.dm->RefreshOpenWindows();
    QCOMPARE(form.List().CurrentAccountID(), 300);
    // The new 20 raises the loan from 500 to 520 and the bank from 570 to 590. Both sides must be
    // read again, while the current row stays on 300.
    QCOMPARE(balanceOf(form.List(), 300), QStringLiteral("$520.00"));
    QCOMPARE(balanceOf(form.List(), 100), QStringLiteral("$590.00"));
    QVERIFY(form.isEnabled());
}

// Every account name shows whole, also one renamed to 50 wide letters (the most a
// name holds) while the list is open.
void TestAccountsList::namesShowWhole()
{
    TAccountsWorld w;
    TAccountsListForm form({w.dm->Lookups(), w.dm->Notices()});
    form.show();
    // Column widths are settled once the window is really on screen, so the check for cut texts
    // has to wait for that.
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QCOMPARE(LedgerCutTexts(form.Ledger()), QStringList());

    // Changes the name in the database behind the open list's back. The refresh has to bring in
    // the text and also widen the column for it.
    w.world.exec("update ACCOUNTS set ACCOUNTNAME = ? where ACCOUNTID = 300",
                 {QString(50, QLatin1Char('W'))});
    w.dm->RefreshOpenWindows();
    QCoreApplication::processEvents();
    QCOMPARE(LedgerCutTexts(form.Ledger()), QStringList());

    // the window is no narrower than the list it shows
    form.resize(100, form.height());
    QCoreApplication::processEvents();
    QCOMPARE(LedgerCutTexts(form.Ledger()), QStringList());
}

void TestAccountsList::printsTheListing()
{
    TAccountsWorld w;
    SetUserInteraction(&w.world.ui);
    TServicesScope services;
    // A fixed clock keeps the test independent of the day it is run.
    TFakeClock clock(day(2014, 6, 30));
    services.set(&TServices::clock, &clock);
    TReportPrintingService printing;
    services.set(&TServices::listings, &printing);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("accounts.pdf"));
    TAccountsListForm form({w.dm->Lookups(), w.dm->Notices()});
    // Not the first row, so it can be seen that printing moves to the start and comes back
    // afterwards.
    QVERIFY(form.List().Accounts()->Locate(QStringLiteral("ACCOUNTID"), 400));
    {
        // Has to be set up before the click, because the click doesn't return until the setup
        // dialog is closed. The lambda runs while that dialog is open, which is the moment to see
        // the form disabled.
        auto answer = WhenModal<TReportSetupForm>([&](TReportSetupForm *setup) {
            QVERIFY(!form.isEnabled());                  // disabled while it prints
            QCOMPARE(form.List().CurrentAccountID(), 1); // from the first row
            setup->FileRadio->setChecked(true);
            setup->FileNameEdit->setText(file);
            setup->accept();
        });
        form.PrintButton->click();
    }
    QVERIFY(form.isEnabled());
    QCOMPARE(form.List().CurrentAccountID(), 400);
    QCOMPARE(PdfPageCount(file), 1);
    const QString text = PdfText(file, 1);
    QVERIFY(text.contains(QStringLiteral("Account List Report")));
    // Account 1, printed with leading zeros to three digits.
    QVERIFY(text.contains(QStringLiteral("001")));
    QVERIFY(text.contains(QStringLiteral("Bank Account")));
    QVERIFY(text.contains(QStringLiteral("$570.00")));
    QVERIFY(text.contains(QStringLiteral("Liability")));
    // Accounts hidden in the list must not turn up on paper either.
    QVERIFY(!text.contains(QStringLiteral("Qualifying Contribution Fund")));
    // in the version line (wrapped within its part of the footer) and in the centre
    QCOMPARE(PdfRawText(file, 1).simplified().count(TTLVReportPrinting::LicenseeText()), 2);
    const QList<TPdfWord> words = PdfWords(file, 1);
    // Fixes the place of the first row and of the heading, with a tolerance of 0.05 for small
    // differences between fonts.
    const TPdfWord first = FindPdfWord(words, QStringLiteral("001"));
    QVERIFY(qAbs(first.left - 0.43) < 0.05);
    QVERIFY(qAbs(first.top - 0.72) < 0.05);
    const TPdfWord title = FindPdfWord(words, QStringLiteral("Account"));
    QVERIFY(qAbs(title.left - 3.25) < 0.05);
    QVERIFY(qAbs(title.top - 0.42) < 0.05);
    // The interaction object belongs to the world of this test, so the program must let go of it
    // before the world is destroyed.
    SetUserInteraction(nullptr);
}

void TestAccountsList::printFailureRestoresTheWindow()
{
    TAccountsWorld w;
    SetUserInteraction(&w.world.ui);
    TAccountsListForm form({w.dm->Lookups(), w.dm->Notices()});
    QVERIFY(form.List().Accounts()->Locate(QStringLiteral("ACCOUNTID"), 300));
    QTemporaryDir dir;
    {
        auto answer = WhenModal<TReportSetupForm>([&](TReportSetupForm *setup) {
            setup->FileRadio->setChecked(true);
            // The folder doesn't exist, so the file can't be created and the report fails after
            // the dialog has been accepted.
            setup->FileNameEdit->setText(dir.filePath(QStringLiteral("missing/folder/a.pdf")));
            setup->accept();
        });
        // Called directly and not through the button, because the test needs the return value:
        // false means that nothing was printed.
        QVERIFY(!PrintWindowListing(w.dm->Lookups(), &form, TListingKind::AccountsList,
                                    form.windowTitle(), form.List().Accounts()));
    }
    QVERIFY(w.world.ui.lastText().startsWith(QStringLiteral("Excection generating report. ")));
    QVERIFY(form.isEnabled());
    // The failed run also has to put the current row back where it was before printing.
    QCOMPARE(form.List().CurrentAccountID(), 300);
    // a listing without a layout prints nothing and changes nothing
    QVERIFY(!PrintWindowListing(w.dm->Lookups(), &form, TListingKind::NamesList, QString(),
                                form.List().Accounts()));
    QCOMPARE(form.List().CurrentAccountID(), 300);
    SetUserInteraction(nullptr);
}

QTEST_MAIN(TestAccountsList)
#include "tst_accounts_list.moc"
