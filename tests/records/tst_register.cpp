// Account registers over a real database: titles, running and ending balances,
// the name filter, delete routing and the balance cells.
#include "AccountRegister.h"
#include "DBLedger.h"
#include "DataModule.h"
#include "DateEdit.h"
#include "FakeServices.h"
#include "GeneralTransactionFormUnit.h"
#include "MTypeTransactionFormUnit.h"
#include "ModalTestUtil.h"
#include "MoneyEdit.h"
#include "PdfTestUtil.h"
#include "PeriodReportRun.h"
#include "PrintHooks.h"
#include "RecordSet.h"
#include "RegisterFormUnit.h"
#include "ReportSystem.h"
#include "SelectNameFormUnit.h"
#include "SettlementFormUnit.h"
#include "TLVReport.h"
#include "TLVReportPrinting.h"
#include "TestDatabase.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <vector>

namespace {
// Checks the account register against a test database by comparing its rows, balances, colours and
// messages, and the stored table, with figures worked out by hand. Each test that needs books
// builds its own TRegisterWorld and seeds it, so no data passes from one test to the next. Some
// helpers insert rows directly, some drive the real entry windows, and some read the table back. A
// modal window blocks its caller, so its WhenModal handler has to be armed before the call that
// opens it. A register that is already open shows a write after FlushOpenWindowsRefresh, so checks
// on it come after that call.
const QString Filer = QStringLiteral("123-4567");

// Midnight matters: twoSums compares TRANSDATE for equality, so two rows of one day must carry the
// same time to count as the same day. The defaults put a bare day(5) on March 5, 2014.
QDateTime day(int d, int m = 3, int y = 2014)
{
    return QDateTime(QDate(y, m, d), QTime(0, 0));
}

// One committee's books for one test. The helpers bind Filer themselves, so a test names rows by
// TRANSID alone, and those numbers must be unique within the test.
struct TRegisterWorld
{
    TTestWorld world;
    // A plain pointer to the data module that world hands out in the constructor; nothing here
    // deletes it, and it is not for use after world is gone.
    Tdm *dm = nullptr;

    TRegisterWorld()
    {
        dm = &world.startDataModule();
        world.addCommittee(Filer, 1);
    }
    void name(int id, const QString &text)
    {
        world.addName({.filerId = Filer, .nameId = id, .name = text});
    }
    // Inserts the row directly, without the posting routines, and passes no paid flag. A test that
    // needs a settled bill or debt therefore sets PAID itself with an update. The master argument
    // is the TRANSID of the bill, debt or contribution this row settles, and 0 means it settles
    // none. The name number need not have been added first: the ending balance tests insert rows
    // without any name.
    void row(int transId, int debit, int credit, Money amount, const QDateTime &date,
             int nameId = 1, int master = 0)
    {
        world.addTransaction({.filerId = Filer,
                              .transId = transId,
                              .nameId = nameId,
                              .debit = debit,
                              .credit = credit,
                              .amount = amount,
                              .date = date,
                              .masterTransId = master});
    }
    QVariant paid(int transId)
    {
        return world.scalar(
            QStringLiteral("select PAID from TRANSACT where FILERID = ? and TRANSID = ?"),
            {Filer, transId});
    }
    // Gives 1 while the row is stored and 0 once it is deleted, read from the table and not from
    // an open register.
    int count(int transId)
    {
        return world
            .scalar(
                QStringLiteral("select count(*) from TRANSACT where FILERID = ? and TRANSID = ?"),
                {Filer, transId})
            .toInt();
    }
    // The balance of one row by its definition: what was debited and credited to
    // the account up to and including that row, each summed by the database.
    Money twoSums(int accountId, int typeId, const QDateTime &date, int transId)
    {
        // The column name is put in with arg because a bound parameter can stand for a value but
        // not for a column. The date is bound twice, once for earlier days and once for the same
        // day, where TRANSID breaks the tie. A row with a null date meets neither condition and
        // stays out of the sum.
        const auto sum = [&](const char *side) {
            const QVariant v = world.scalar(
                QStringLiteral("select sum(AMOUNT) from TRANSACT where FILERID = ? and %1 = ? "
                               "and (TRANSDATE < ? or (TRANSDATE = ? and TRANSID <= ?))")
                    .arg(QLatin1String(side)),
                {Filer, accountId, date, date, transId});
            // SQL sum over no rows gives null, not zero, as happens on the debit side of the
            // bank's first row; that side then counts as nothing.
            return v.isNull() ? Money() : Money::fromDouble(v.toDouble());
        };
        const Money d = sum("DEBITACCOUNTID");
        const Money c = sum("CREDITACCOUNTID");
        // Types 1 and 5 grow by credits, the others by debits. For row 3 of addBooks in the bank
        // (type 1), credits are 500 + 40 and debits 70, giving 470; row 4 of the same day is left
        // out because its number is higher.
        return typeId == 1 || typeId == 5 ? c - d : d - c;
    }
};

// A committee's books touching the bank (type 1) and bills payable (type 6), with
// several rows on one day and rows of other names.
void addBooks(TRegisterWorld &w)
{
    w.name(1, QStringLiteral("SMITH, ANN"));
    w.name(2, QStringLiteral("SMITHSON, BOB"));
    w.name(3, QStringLiteral("JONES, CY"));
    // Money reaches the bank as a credit to 100 and leaves it as a debit to 100. Rows 1, 4, 7 and
    // 8 therefore bring in 500, 25.50, 40 and 5, while rows 3 and 5 take out 70 and 900, for an
    // ending balance of -$399.50.
    w.row(1, 210, 100, Money::fromDollars(500), day(1), 1);
    // The bill that rows 3 and 6 name as their master. Account 400 grows by debits, so its balance
    // runs 120, then 50 after the payment of 70, then 40 after the credit of 10.
    w.row(2, 400, 700, Money::fromDollars(120), day(2), 3);
    w.row(3, 100, 400, Money::fromDollars(70), day(5), 3, 2);
    w.row(4, 210, 100, Money::fromCents(2550), day(5), 2);
    w.row(5, 100, 700, Money::fromDollars(900), day(5), 3);
    w.row(6, 700, 400, Money::fromDollars(10), day(6), 3, 2);
    // Row 7 is dated before rows 3 to 6 though its number is higher, so a register ordered by
    // number instead of by date would be caught.
    w.row(7, 220, 100, Money::fromDollars(40), day(4), 1);
    w.row(8, 320, 100, Money::fromDollars(5), day(9), 2);
}

// Reads the rows the set holds at present, in their present order, so a name filter shortens the
// list. Values pass through the ledger's own display conversion, which is why numbers are compared
// as strings such as "7".
QStringList column(TRecordSet *set, const QString &field)
{
    QStringList values;
    for (int r = 0; r < set->RecordCount(); ++r)
        values << TDBLedger::DisplayText(set->Value(r, field));
    return values;
}

// Looks at the text role of the label's palette and accepts pure red alone, so another shade of
// red counts as not red.
bool isRed(const QLabel *label)
{
    return label->palette().color(QPalette::WindowText) == QColor(255, 0, 0);
}

// A committee's books with $1,000 in the bank, in the current period (the June 30 report
// of 2014: January to May), the period checked as a user meets it.
void addInKindBooks(TRegisterWorld &w)
{
    // The period check stays on in these books, so the cycle and period set here have to cover the
    // April dates that the entry and settlement helpers use. Tests with March dates switch the
    // check off instead.
    w.dm->OptData().SetCurrentCycle(2014);
    w.dm->OptData().SetCurrentPeriod(2);
    w.dm->OptData().DisableOverlimitWarning = true;
    w.name(1, QStringLiteral("SMITH, ANN"));
    w.row(1, 210, 100, Money::fromDollars(1000), day(1, 4), 1);
}

// Enters an in-kind contribution from SMITH, ANN on 04/10/2014 through the entry window,
// "Expended Immediately" as asked; its number.
int enterInKind(TRegisterWorld &w, int dollars, bool expend)
{
    auto answer = WhenModal<TMTypeTransactionForm>([&](TMTypeTransactionForm *f) {
        // Each field is given the focus before it is typed into, so moving on to the next one also
        // takes the focus away from the last, as it would for a user.
        f->NameBox->setFocus();
        QTest::keyClicks(f->NameBox->lineEdit(), QStringLiteral("SMITH, ANN"));
        f->DateEdit->setFocus();
        QTest::keyClicks(f->DateEdit, QStringLiteral("04/10/2014"));
        f->AmountEdit->setFocus();
        QTest::keyClicks(f->AmountEdit, QString::number(dollars));
        f->ExpendCheckBox->setChecked(expend);
        f->OkButton->click();
        // A window still visible after OK has refused the entry. It must be closed here, or
        // Execute would go on waiting and the test would hang.
        if (f->isVisible())
            f->done(QDialog::Rejected);
    });
    TTransactionRequest request;
    request.Mode = TransModeNew;
    request.TransType = TransTypeInKindContribution;
    TMTypeTransactionForm::Execute(EntryPartsOf(*w.dm), nullptr, request);
    w.dm->FlushOpenWindowsRefresh();
    // Returns 0 when the window never came up, so a caller can tell by checking for a number above
    // zero.
    if (!answer.answered())
        return 0;
    // The accounts 500 and 100 pick out contributions. A use recorded in the same step is stored
    // as 100 and 510, so it cannot be taken for the contribution even though it may have the
    // higher number. With no such contribution max is null, which also comes out as 0.
    return w.world
        .scalar(QStringLiteral("select max(TRANSID) from TRANSACT where FILERID = ? and "
                               "DEBITACCOUNTID = 500 and CREDITACCOUNTID = 100"),
                {Filer})
        .toInt();
}

// Edits the amount of the in-kind contribution through the bank register's edit window,
// "Expended Immediately" unchecked when asked; true when the window closed (saved).
bool editInKind(TRegisterWorld &w, TRegisterForm &form, int transId, int dollars,
                bool uncheckExpend = false)
{
    // Locate also makes the row current, and btnEditClick works on the current row. Without it the
    // edit would go to whichever row was current before.
    if (!form.cdsTrans()->Locate(QStringLiteral("TRANSID"), transId))
        return false;
    // Set inside the handler, because the window's visibility right after OK is what tells a save
    // from a refusal. It stays false if the handler never runs.
    bool saved = false;
    auto answer = WhenModal<TMTypeTransactionForm>([&](TMTypeTransactionForm *f) {
        f->AmountEdit->setFocus();
        // The window opens with the stored amount in the field; selecting it makes the typed
        // digits replace it instead of being added to it.
        f->AmountEdit->selectAll();
        QTest::keyClicks(f->AmountEdit, QString::number(dollars));
        if (uncheckExpend)
            f->ExpendCheckBox->setChecked(false);
        f->OkButton->click();
        saved = !f->isVisible();
        if (f->isVisible()) // refused: the entry is given up
            f->done(QDialog::Rejected);
    });
    form.btnEditClick();
    // The open register has to be read again before the caller looks at its ending balance or
    // locates another row.
    w.dm->FlushOpenWindowsRefresh();
    return answer.answered() && saved;
}

// Records the rest of the in-kind contribution as used on 04/20/2014 through the
// "In-Kind Expenditure" dialog: a use recorded by hand.
bool expendByHand(TRegisterWorld &w)
{
    auto answer = WhenModal<TSettlementForm>([&](TSettlementForm *f) {
        // April 20 lies after the contribution's own day, April 10. The day is what sets a use
        // recorded by hand apart from one recorded together with the contribution. The amount is
        // left as the dialog offers it.
        f->TransDate->SetDate(QDate(2014, 4, 20));
        f->Memo->setText(QStringLiteral("used at the picnic"));
        f->PostButton->click();
        if (f->isVisible())
            f->done(QDialog::Rejected);
    });
    TlvSettlementCommands::Run({w.dm->Posting(), w.dm->Calendar()}, nullptr,
                               QStringLiteral("InKindExpenditure1"));
    w.dm->FlushOpenWindowsRefresh();
    // True says that the dialog appeared and was answered, not that it saved. The caller confirms
    // the result by checking that the uses add up to the whole contribution.
    return answer.answered();
}

// The amounts of the uses linked to an in-kind contribution, in the order recorded.
QStringList inKindUses(TRegisterWorld &w, int transId)
{
    QStringList uses;
    // The scalar call gives one value, so the uses are counted first and then fetched one by one.
    // Both queries have the same conditions, which keeps each offset below the count. A row that
    // names itself as its master is left out.
    const int n = w.world
                      .scalar(QStringLiteral("select count(*) from TRANSACT where FILERID = ? and "
                                             "MASTERTRANSID = ? and TRANSID <> MASTERTRANSID and "
                                             "DEBITACCOUNTID = 100 and CREDITACCOUNTID = 510"),
                              {Filer, transId})
                      .toInt();
    for (int i = 0; i < n; ++i)
        uses << Money::fromDouble(
                    w.world
                        .scalar(
                            QStringLiteral("select AMOUNT from TRANSACT where FILERID = ? and "
                                           "MASTERTRANSID = ? and TRANSID <> MASTERTRANSID and "
                                           "DEBITACCOUNTID = 100 and CREDITACCOUNTID = 510 "
                                           "order by TRANSID offset ? rows fetch next 1 rows only"),
                            {Filer, transId, i})
                        .toDouble())
                    .format();
    return uses;
}

Money storedAmount(TRegisterWorld &w, int transId)
{
    return Money::fromDouble(
        w.world
            .scalar(QStringLiteral("select AMOUNT from TRANSACT where FILERID = ? and TRANSID = ?"),
                    {Filer, transId})
            .toDouble());
}

// Expects texts that Money can parse, because the result is dereferenced without a check. The
// callers pass amounts made by Money::format or literals of the same form, such as "$300.00". An
// empty list adds up to zero.
Money sumOf(const QStringList &amounts)
{
    Money sum;
    for (const QString &a : amounts)
        sum += *Money::parse(a);
    return sum;
}

// A bill of $200 (10) paid $90 (11) and credited $10 (12): $100 outstanding; a debt
// transferred of $80 (20) paid $30 (21); an in-kind contribution of $90 (30) used whole
// (31); $1,000 in the bank (1). All in March 2014.
void addSettledBooks(TRegisterWorld &w)
{
    w.dm->OptData().SetDisablePeriodCheck(true);
    w.name(1, QStringLiteral("SMITH, ANN"));
    w.name(3, QStringLiteral("PRINT SHOP"));
    // The bank ends at 1000 - 90 - 30 + 90 - 90 = $880: the contribution of row 30 comes in and
    // its use in row 31 goes out again. Bills end at 200 - 90 - 10 = $100 and the debt at 80 - 30
    // = $50. editsHeldToWhatTheySettle relies on these three figures.
    w.row(1, 210, 100, Money::fromDollars(1000), day(1), 1);
    w.row(10, 400, 700, Money::fromDollars(200), day(2), 3);
    w.row(11, 100, 400, Money::fromDollars(90), day(3), 3, 10);
    w.row(12, 700, 400, Money::fromDollars(10), day(4), 3, 10);
    w.row(20, 630, 1, Money::fromDollars(80), day(1), 3);
    w.row(21, 100, 630, Money::fromDollars(30), day(6), 3, 20);
    w.row(30, 500, 100, Money::fromDollars(90), day(7), 1);
    w.row(31, 100, 510, Money::fromDollars(90), day(7), 1, 30);
    // as the posting leaves them: the bill's memo (its entry asks for one), the flags
    w.world.exec(QStringLiteral("update TRANSACT set TRANSMEMO = 'flyers' where TRANSID = 10"));
    // Both are still partly open, the bill by $100 and the debt by $50, so their flag has to be F
    // for the books to agree with themselves.
    w.world.exec(QStringLiteral("update TRANSACT set PAID = 'F' where TRANSID in (10, 20)"));
}

// Every row as stored: number, amount, paid flag and stamp.
QStringList storedRows(TRegisterWorld &w)
{
    QStringList rows;
    const int n =
        w.world.scalar(QStringLiteral("select count(*) from TRANSACT where FILERID = ?"), {Filer})
            .toInt();
    // Each cell is a query of its own, and all of them sort by TRANSID, so offset i reaches the
    // same row for each column. Including MODIFIED_DATE means that a row rewritten with its old
    // values would still show as changed if it got a new stamp.
    for (int i = 0; i < n; ++i) {
        QStringList cells;
        for (const char *column : {"TRANSID", "AMOUNT", "PAID", "MODIFIED_DATE"})
            cells << w.world
                         .scalar(QStringLiteral("select %1 from TRANSACT where FILERID = ? "
                                                "order by TRANSID offset ? rows fetch next 1 "
                                                "rows only")
                                     .arg(QLatin1String(column)),
                                 {Filer, i})
                         .toString();
        rows << cells.join(QLatin1Char('|'));
    }
    return rows;
}

// The custom report of January to June 2014 of the committee, computed.
TPeriodReport firstHalfOf2014(TRegisterWorld &w)
{
    // The range covers the March and April rows of these tests. Nothing is dated before it, so a
    // bill from March 2 appears under this period with a prior balance of zero.
    TPeriodReport report;
    report.Kind = TPeriodReportKind::Custom;
    report.FilerId = Filer;
    report.CommitteeTypeId = 1;
    report.CycleStart = QDate(2013, 1, 1);
    report.BeginDate = QDate(2014, 1, 1);
    report.EndDate = QDate(2014, 6, 30);
    report.ReportName = QStringLiteral("Custom Report");
    TlvPeriodReport::Compute(w.dm->tlvdb(), report);
    return report;
}

// The report of January to June 2014 as the schedules and summary give it: every F-3 row
// (prior balance, this period, payments and credits, balance) and every summary value.
QStringList reportFigures(TRegisterWorld &w)
{
    const TPeriodReport report = firstHalfOf2014(w);
    QStringList figures;
    // A report without an F-3 schedule adds no F-3 lines here. A caller comparing two lists should
    // therefore also check that an expected line is present, as otherwise two empty lists would
    // agree.
    if (const TScheduleRows *f3 = report.Schedule(QStringLiteral("F-3"))) {
        for (const TScheduleRow &r : f3->Rows)
            figures << QStringLiteral("F-3 %1: %2 %3 %4 %5")
                           .arg(r.TRANSID)
                           .arg(r.PriorBalance.format(), r.ThisPeriod.format(), r.Payments.format(),
                                r.Balance.format());
        figures << QStringLiteral("F-3 total: ") + f3->SumTotal;
    }
    for (const TSummaryValue &v : report.SummaryData)
        figures << v.Column + QLatin1Char(' ') + v.Value.format();
    return figures;
}
} // namespace

// Qt Test runs each private slot as a test and calls the slot of the same name ending in _data
// first, running the test once for each row added there. A row's columns are matched to QFETCH by
// name and type, so both slots have to change together.
class TestRegister : public QObject
{
    Q_OBJECT
private slots:
    void titlesByAccount_data();
    void titlesByAccount();
    void runningBalancesAreTheTwoSums_data();
    void runningBalancesAreTheTwoSums();
    void rowWithoutDateAddsNothing();
    void endingBalance_data();
    void endingBalance();
    void nameFilterMatches_data();
    void nameFilterMatches();
    void filterThroughTheDialog();
    void deleteRouting_data();
    void deleteRouting();
    void deleteRefusedOrCancelled();
    void showHideKeepsRow();
    void writesReachTheOpenRegister();
    void editMenuAndKeys();
    void editRouting();
    void printHandsOverTheShownRows();
    void editRecomputesThePaidFlag_data();
    void editRecomputesThePaidFlag();
    void inKindEditTakesItsUsesAlong_data();
    void inKindEditTakesItsUsesAlong();
    void inKindLoweredTakesItsUsesDown_data();
    void inKindLoweredTakesItsUsesDown();
    void inKindLoweredBelowHandUses_data();
    void inKindLoweredBelowHandUses();
    void editsHeldToWhatTheySettle_data();
    void editsHeldToWhatTheySettle();
};

void TestRegister::titlesByAccount_data()
{
    // Accounts 200, 210 and 220 share one pair of headings, and so do 300 and 310. Accounts 320
    // and 700 have no words of their own and show the general Increase and Decrease.
    QTest::addColumn<int>("account");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("increase");
    QTest::addColumn<QString>("decrease");
    QTest::newRow("bank") << 100 << "Bank Account"
                          << "Deposit"
                          << "Payment";
    QTest::newRow("candidate loans") << 300 << "Loans from the Candidate"
                                     << "Loan Amt"
                                     << "Payment";
    QTest::newRow("other loans") << 310 << "Loans from Others"
                                 << "Loan Amt"
                                 << "Payment";
    QTest::newRow("bills") << 400 << "Bills Payable"
                           << "Billed"
                           << "Paid";
    QTest::newRow("small") << 200 << "Contributions of $25 or Less"
                           << "Contribution"
                           << "Refund";
    QTest::newRow("individuals") << 210 << "Contributions from Individuals"
                                 << "Contribution"
                                 << "Refund";
    QTest::newRow("committees") << 220 << "Contributions from Political Committees"
                                << "Contribution"
                                << "Refund";
    QTest::newRow("loans made: type 1 but its number decides")
        << 320 << "Loans Made by the Committee"
        << "Increase"
        << "Decrease";
    QTest::newRow("expenses") << 700 << "Operating Expenses"
                              << "Increase"
                              << "Decrease";
}

void TestRegister::titlesByAccount()
{
    QFETCH(int, account);
    QFETCH(QString, caption);
    QFETCH(QString, increase);
    QFETCH(QString, decrease);
    TRegisterWorld w;
    TRegisterForm form(EntryPartsOf(*w.dm), w.dm->Notices(), account);
    QCOMPARE(form.windowTitle(), caption);
    QCOMPARE(form.GetAccountID(), account);
    // CreditAmount carries the heading for an increase and DebitAmount the one for a decrease in
    // all these accounts. That holds for 400 too, where "Billed" heads CreditAmount although a
    // bill is stored as a debit to 400.
    QCOMPARE(form.Ledger()->FindCellDef(QStringLiteral("CreditAmount"))->DispName(), increase);
    QCOMPARE(form.Ledger()->FindCellDef(QStringLiteral("DebitAmount"))->DispName(), decrease);
    // the amounts show whole at the ledger's font
    const QFontMetrics fm(form.Ledger()->CellFont());
    for (const char *field : {"CreditAmount", "DebitAmount", "BALANCE"})
        QVERIFY(form.Ledger()->FindCellDef(QLatin1String(field))->Width() >
                fm.horizontalAdvance(QStringLiteral("$123,456.78")));
}

void TestRegister::runningBalancesAreTheTwoSums_data()
{
    QTest::addColumn<int>("account");
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("filter");
    QTest::newRow("bank, type 1") << 100 << 1 << QString();
    QTest::newRow("bills, type 6") << 400 << 6 << QString();
    // A filter hides rows but must not change the balances of those that remain. Under SMITH* row
    // 4 still shows 500 + 40 - 70 + 25.50 = $495.50, although the payment of 70 in row 3 is
    // hidden.
    QTest::newRow("bank under a filter") << 100 << 1 << QStringLiteral("SMITH*");
    QTest::newRow("bills under a filter") << 400 << 6 << QStringLiteral("JONES, CY");
}

void TestRegister::runningBalancesAreTheTwoSums()
{
    QFETCH(int, account);
    QFETCH(int, type);
    QFETCH(QString, filter);
    TRegisterWorld w;
    addBooks(w);
    TAccountRegister reg(w.dm->tlvdb(), w.dm->OptData());
    reg.Open(account);
    // twoSums chooses its sign from the type given in the test data, so that type is first checked
    // against the one the register found for the account.
    QCOMPARE(reg.AccountTypeID(), type);
    if (!filter.isEmpty())
        reg.SetNameFilter(TNameFilter(filter));
    TRecordSet *set = reg.cdsTrans();
    // Without this an empty or single-row register would pass the loop below while proving little
    // or nothing about running balances.
    QVERIFY(set->RecordCount() > 1);
    for (int r = 0; r < set->RecordCount(); ++r) {
        const Money expected = w.twoSums(account, type, set->Value(r, "TRANSDATE").toDateTime(),
                                         set->Value(r, "TRANSID").toInt());
        // Compared as shown text, because the expected value has been through a double on its way
        // from the database.
        QCOMPARE(TAccountRegister::BalanceOf(*set, r).format(), expected.format());
    }
    if (filter.isEmpty() && account == 100) {
        // in date order, same-day rows by number
        QCOMPARE(column(set, "TRANSID"), QStringList({"1", "7", "3", "4", "5", "8"}));
    }
}

void TestRegister::rowWithoutDateAddsNothing()
{
    TRegisterWorld w;
    addBooks(w);
    w.row(9, 210, 100, Money::fromDollars(1000), day(1));
    // Entered with a date and then cleared by an update, since row() takes a date for each row.
    w.world.exec(QStringLiteral("update TRANSACT set TRANSDATE = null where TRANSID = 9"));
    TAccountRegister reg(w.dm->tlvdb(), w.dm->OptData());
    reg.Open(100);
    TRecordSet *set = reg.cdsTrans();
    QVERIFY(set->Locate(QStringLiteral("TRANSID"), 9));
    // The undated row shows zero as its own balance, not its amount of $1,000.
    QCOMPARE(TAccountRegister::BalanceOf(*set, set->CurrentRow()), Money());
    QVERIFY(set->Locate(QStringLiteral("TRANSID"), 8));
    // 500 + 40 - 70 + 25.50 - 900 + 5
    QCOMPARE(TAccountRegister::BalanceOf(*set, set->CurrentRow()).format(),
             QStringLiteral("-$399.50"));
    // The ending balance does count the undated row: -399.50 + 1000 = 600.50. It therefore differs
    // here from the balance of the last dated row.
    QCOMPARE(reg.EndingBalance().format(), QStringLiteral("$600.50"));
}

void TestRegister::endingBalance_data()
{
    QTest::addColumn<QList<int>>("debitCreditCents"); // triples: debit, credit, amount
    QTest::addColumn<QString>("shown");
    QTest::addColumn<bool>("red");
    QTest::newRow("empty") << QList<int>() << "$0.00" << false;
    // The amounts -1 and -2 are marks for sums smaller than a cent, which cents cannot express;
    // the test turns them into raw amounts. A debit to the bank of 0.004 dollars leaves -0.004,
    // which shows as $0.00 and must not be red.
    QTest::newRow("a hair below zero rounds to zero")
        << QList<int>{100, 700, -1} << "$0.00" << false; // -1: 0.004 dollars
    QTest::newRow("half a cent below rounds away") << QList<int>{100, 700, -2} << "-$0.01" << true;
    // Two triples: $10.00 comes in, then $25.00 goes out, leaving -$15.00. The first row stays at
    // $10.00 without colour, so one register has both a plain and a red balance.
    QTest::newRow("overdrawn") << QList<int>{210, 100, 1000, 100, 700, 2500} << "-$15.00" << true;
    QTest::newRow("in funds") << QList<int>{210, 100, 1000} << "$10.00" << false;
}

void TestRegister::endingBalance()
{
    QFETCH(QList<int>, debitCreditCents);
    QFETCH(QString, shown);
    QFETCH(bool, red);
    TRegisterWorld w;
    // Each triple gets the next number and the next day, so the register's order follows the list
    // and its last row holds the ending balance. An empty list never enters the loop.
    for (int i = 0; i + 2 < debitCreditCents.size(); i += 3) {
        const int cents = debitCreditCents.at(i + 2);
        // Raw amounts count ten-thousandths of a dollar: 40 is 0.004 and 50 is 0.005, one on each
        // side of the point where a cent is rounded.
        const Money amount = cents == -1   ? Money::fromRaw(40)
                             : cents == -2 ? Money::fromRaw(50)
                                           : Money::fromCents(cents);
        w.row(i / 3 + 1, debitCreditCents.at(i), debitCreditCents.at(i + 1), amount,
              day(1 + i / 3));
    }
    TRegisterForm form(EntryPartsOf(*w.dm), w.dm->Notices(), 100);
    QCOMPARE(form.EndingBalanceLabel->text(), shown);
    QCOMPARE(isRed(form.EndingBalanceLabel), red);
    // the rows' balances: red text from the model where they show below zero, none
    // where they do not; the last row's is the ending balance
    TRecordSet *set = form.cdsTrans();
    const int balance = set->FieldIndex(QStringLiteral("BALANCE"));
    for (int r = 0; r < set->RecordCount(); ++r) {
        const QString text = TAccountRegister::BalanceOf(*set, r).format();
        const QVariant colour = set->data(set->index(r, balance), Qt::ForegroundRole);
        // Red is tied to the minus sign in the shown text and not to the sign of the stored
        // amount. With -0.004 the text is "$0.00", so the model must give no colour at all.
        QCOMPARE(colour.isValid(), text.startsWith(QLatin1Char('-')));
        if (colour.isValid())
            QCOMPARE(colour.value<QColor>(), QColor(255, 0, 0));
        if (r == set->RecordCount() - 1)
            QCOMPARE(text, shown);
    }
    if (debitCreditCents.isEmpty()) {
        // nothing to edit or delete: no question is asked
        w.world.ui.clear();
        form.btnDeleteClick();
        form.btnEditClick();
        // With no row to act on, both buttons have to return quietly. No answer is queued and no
        // window handler is armed here.
        QVERIFY(w.world.ui.shown.isEmpty());
    }
}

void TestRegister::nameFilterMatches_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QVariant>("name");
    QTest::addColumn<bool>("matches");
    // A star is a wildcard at the end of the filter and an ordinary character elsewhere. Percent
    // signs, underscores and quotes stand for themselves, so text that means something in SQL must
    // not do so here.
    QTest::newRow("exact") << "SMITH" << QVariant("SMITH") << true;
    QTest::newRow("exact is whole") << "SMITH" << QVariant("SMITHSON") << false;
    QTest::newRow("trailing star") << "SMITH*" << QVariant("SMITHSON") << true;
    QTest::newRow("case-sensitive") << "SMITH*" << QVariant("Smithson") << false;
    QTest::newRow("inner star is a star") << "SM*TH" << QVariant("SMITH") << false;
    QTest::newRow("inner star literal") << "SM*TH" << QVariant("SM*TH") << true;
    QTest::newRow("percent literal") << "50%*" << QVariant("50% CLUB") << true;
    QTest::newRow("percent not a wildcard") << "%*" << QVariant("ANY") << false;
    QTest::newRow("underscore literal") << "A_C" << QVariant("ABC") << false;
    QTest::newRow("quote") << "O'HARA*" << QVariant("O'HARA, KIM") << true;
    // An empty filter picks the rows without a name, whether that is null or an empty string,
    // while a lone star picks the rows that have one. Neither means that the filter is off;
    // clearing it is a separate step.
    QTest::newRow("empty matches no name") << "" << QVariant() << true;
    QTest::newRow("empty matches empty name") << "" << QVariant("") << true;
    QTest::newRow("empty is not any name") << "" << QVariant("SMITH") << false;
    QTest::newRow("star needs a name") << "*" << QVariant() << false;
    QTest::newRow("star alone") << "*" << QVariant("ANY") << true;
}

void TestRegister::nameFilterMatches()
{
    QFETCH(QString, filter);
    QFETCH(QVariant, name);
    QFETCH(bool, matches);
    QCOMPARE(TNameFilter(filter).Matches(name), matches);
}

void TestRegister::filterThroughTheDialog()
{
    TRegisterWorld w;
    addBooks(w);
    TRegisterForm form(EntryPartsOf(*w.dm), w.dm->Notices(), 100);
    // Kept to show that the ending balance belongs to the whole account: it must read the same
    // under each filter, even one that leaves no rows.
    const QString ending = form.EndingBalanceLabel->text();
    QCOMPARE(form.FilterLabel->text(), QString());
    {
        auto answer = WhenModal<TSelectNameForm>([](TSelectNameForm *f) {
            QCOMPARE(f->windowTitle(), QStringLiteral("Select Name"));
            QCOMPARE(f->GetFilter(), QString());
            QTest::keyClicks(f->edFilter, QStringLiteral("smith*")); // typed as capitals
            f->OkButton->click();
        });
        form.btnFilterClick();
    }
    QCOMPARE(form.FilterLabel->text(), QStringLiteral("Name='SMITH*'"));
    // Rows 1 and 7 belong to SMITH and 4 and 8 to SMITHSON, so the star matches both names. The
    // order is still by date.
    QCOMPARE(column(form.cdsTrans(), "TRANSID"), QStringList({"1", "7", "4", "8"}));
    QCOMPARE(form.EndingBalanceLabel->text(), ending);
    // no match: an empty list, the same ending balance; the text presets the next filter
    {
        auto answer = WhenModal<TSelectNameForm>([](TSelectNameForm *f) {
            QCOMPARE(f->GetFilter(), QStringLiteral("SMITH*"));
            f->SetFilter(QStringLiteral("NOBODY"));
            f->OkButton->click();
        });
        form.btnFilterClick();
    }
    QVERIFY(form.cdsTrans()->IsEmpty());
    QCOMPARE(form.EndingBalanceLabel->text(), ending);
    // Cancel keeps the filter
    {
        auto answer = WhenModal<TSelectNameForm>([](TSelectNameForm *f) {
            QCOMPARE(f->GetFilter(), QStringLiteral("NOBODY"));
            f->SetFilter(QStringLiteral("JONES*"));
            f->CancelButton->click();
        });
        form.btnFilterClick();
    }
    // If Cancel had let the new text through, JONES* would have brought up rows 3 and 5.
    QVERIFY(form.cdsTrans()->IsEmpty());
    form.btnClearClick();
    QCOMPARE(form.FilterLabel->text(), QString());
    QCOMPARE(form.cdsTrans()->RecordCount(), 6);
    // Clearing shows all six rows again but keeps the last accepted text for the next time the
    // dialog opens. JONES* was cancelled and so was never remembered.
    QCOMPARE(form.LastFilter(), QStringLiteral("NOBODY"));
}

void TestRegister::deleteRouting_data()
{
    QTest::addColumn<int>("account");
    QTest::addColumn<int>("transId");
    QTest::addColumn<bool>("paymentRoutine"); // the routine that keeps the paid flag
    // The row whose paid flag is read after the deletion. For the contribution it is a bill that
    // has nothing to do with it, and that bill must keep its T.
    QTest::addColumn<int>("settled");
    QTest::addColumn<QString>("paidAfter");
    QTest::newRow("bill payment from the bank register") << 100 << 3 << true << 2 << "F";
    QTest::newRow("bill payment from the bills register") << 400 << 3 << true << 2 << "F";
    // The credit does not go through the payment routine, yet the bill it settled must still be
    // reopened. Which routine runs and what becomes of the flag are therefore separate columns.
    QTest::newRow("vendor credit") << 400 << 6 << false << 2 << "F";
    QTest::newRow("debt payment") << 100 << 11 << true << 10 << "F";
    QTest::newRow("contribution") << 100 << 4 << false << 2 << "T";
}

void TestRegister::deleteRouting()
{
    QFETCH(int, account);
    QFETCH(int, transId);
    QFETCH(bool, paymentRoutine);
    QFETCH(int, settled);
    QFETCH(QString, paidAfter);
    TRegisterWorld w;
    addBooks(w);
    // bill 2 (120) is settled by payment 3 (70), more payment and credit 6 (10)
    w.row(9, 100, 400, Money::fromDollars(40), day(7), 3, 2);
    // With row 9 added, the bill of 120 is covered by 70 + 40 + 10. Taking away row 3 leaves 50
    // paid and taking away row 6 leaves 110, so either deletion has to turn the flag back to F.
    w.world.exec(QStringLiteral("update TRANSACT set PAID = 'T' where TRANSID = 2"));
    // a transferred debt settled in full
    w.row(10, 630, 1, Money::fromDollars(30), day(1), 3);
    w.row(11, 100, 630, Money::fromDollars(30), day(8), 3, 10);
    w.world.exec(QStringLiteral("update TRANSACT set PAID = 'T' where TRANSID = 10"));

    TRegisterForm form(EntryPartsOf(*w.dm), w.dm->Notices(), account);
    QVERIFY(form.cdsTrans()->Locate(QStringLiteral("TRANSID"), transId));
    const QDateTime before = w.dm->SessionStart();
    // The answer must be queued before the click, because the question is asked and answered while
    // btnDeleteClick runs.
    w.world.ui.answers = {TMsgResult::Ok};
    form.btnDeleteClick();
    QCOMPARE(w.world.ui.shown.first().text,
             QStringLiteral("Are you sure you want to delete this Transaction ?"));
    QCOMPARE(w.world.ui.shown.first().buttons, TMsgButton::Ok | TMsgButton::Cancel);
    // Read from the table before the open register is refreshed, so it proves the deletion itself
    // and not just what is displayed.
    QCOMPARE(w.count(transId), 0);
    // the general routine marks the data changed; the payment routines do not need to
    QCOMPARE(w.dm->SessionStart() == before, paymentRoutine);
    QCOMPARE(w.paid(settled).toString(), paidAfter);
    // the register is read again: the deleted row is gone and the last row is current
    w.dm->FlushOpenWindowsRefresh();
    QCOMPARE(form.cdsTrans()->CurrentRow(), form.cdsTrans()->RecordCount() - 1);
    QVERIFY(form.cdsTrans()->Find({QStringLiteral("TRANSID")}, {transId}) < 0);
}

void TestRegister::deleteRefusedOrCancelled()
{
    TRegisterWorld w;
    addBooks(w);
    TRegisterForm form(EntryPartsOf(*w.dm), w.dm->Notices(), 400);
    // Cancel: nothing is deleted
    QVERIFY(form.cdsTrans()->Locate(QStringLiteral("TRANSID"), 2));
    w.world.ui.answers = {TMsgResult::Cancel};
    form.btnDeleteClick();
    QCOMPARE(w.count(2), 1);
    // the bill has rows that settle it
    w.world.ui.clear();
    // OK answers the question about deleting, so that the deletion is really tried. It is then
    // refused because rows 3 and 6 name bill 2 as their master, and the refusal is the last
    // message shown.
    w.world.ui.answers = {TMsgResult::Ok};
    form.btnDeleteClick();
    QCOMPARE(w.count(2), 1);
    QCOMPARE(w.world.ui.lastText(),
             QStringLiteral("Transaction linked to another transaction.\nDelete linked "
                            "transaction first !"));

    // after a delete the last row becomes current
    TRegisterForm bank(EntryPartsOf(*w.dm), w.dm->Notices(), 100);
    QVERIFY(bank.cdsTrans()->Locate(QStringLiteral("TRANSID"), 7));
    w.world.ui.answers = {TMsgResult::Ok};
    bank.btnDeleteClick();
    w.dm->FlushOpenWindowsRefresh();
    QCOMPARE(bank.cdsTrans()->RecordCount(), 5);
    // Positions count from zero, so 4 is the last of the five rows left. The current row moves to
    // the end instead of staying near the place of the deleted row.
    QCOMPARE(bank.cdsTrans()->CurrentRow(), 4);
    QCOMPARE(bank.cdsTrans()->AsInteger(QStringLiteral("TRANSID")), 8);
}

void TestRegister::showHideKeepsRow()
{
    TRegisterWorld w;
    addBooks(w);
    w.dm->OptData().SetShowBalancesInLedger(true);
    TRegisterForm form(EntryPartsOf(*w.dm), w.dm->Notices(), 100);
    QVERIFY(form.Ledger()->FindCellDef(QStringLiteral("BALANCE"))->Visible());
    QVERIFY(form.cdsTrans()->Locate(QStringLiteral("TRANSID"), 4));
    const int row = form.cdsTrans()->CurrentRow();
    // The option is changed on the data module and not on the form, so this checks that an open
    // register follows the setting by itself, without a flush.
    w.dm->OptData().SetShowBalancesInLedger(false);
    QVERIFY(!form.ShowBalance());
    QVERIFY(!form.Ledger()->FindCellDef(QStringLiteral("BALANCE"))->Visible());
    // A transaction takes more than one line in the ledger. The last cell of the second line lies
    // under the balance and has to be hidden and shown with it.
    TDBLedgerCellDefs &second = form.Ledger()->RowDefs().Items(1)->CellDefs();
    QVERIFY(!second.Items(second.Count() - 1)->Visible());
    QCOMPARE(form.cdsTrans()->CurrentRow(), row);
    // Here the form's own switch is used, after the option has been turned off, and it must bring
    // back both cells without moving the current row.
    form.SetShowBalance(true);
    QVERIFY(second.Items(second.Count() - 1)->Visible());
    QCOMPARE(form.cdsTrans()->AsInteger(QStringLiteral("TRANSID")), 4);
}

void TestRegister::writesReachTheOpenRegister()
{
    TRegisterWorld w;
    addBooks(w);
    TRegisterForm form(EntryPartsOf(*w.dm), w.dm->Notices(), 100);
    QVERIFY(form.cdsTrans()->Locate(QStringLiteral("TRANSID"), 4));
    int transId = 0;
    // Goes through the real posting path, unlike row(), because the notice it sends to open
    // registers is what is being tested. The new number is handed out by the database module, so
    // later checks use transId and not a fixed value.
    QVERIFY(TakeNumber(w.dm->PostTransaction(1, 210, day(3), 100, Money::fromDollars(60), 0,
                                             QString(), QString()),
                       transId)
                .IsDone());
    w.dm->FlushOpenWindowsRefresh();
    // placed by date, the balances after it moved, the current row kept
    QCOMPARE(column(form.cdsTrans(), "TRANSID"),
             QStringList({"1", QString::number(transId), "7", "3", "4", "5", "8"}));
    QCOMPARE(form.cdsTrans()->AsInteger(QStringLiteral("TRANSID")), 4);
    QCOMPARE(column(form.cdsTrans(), "Balance").last(), QStringLiteral("-$339.50"));
    QCOMPARE(form.EndingBalanceLabel->text(), QStringLiteral("-$339.50"));
    QVERIFY(isRed(form.EndingBalanceLabel));
}

void TestRegister::editMenuAndKeys()
{
    TRegisterWorld w;
    addBooks(w);
    TRegisterForm form(EntryPartsOf(*w.dm), w.dm->Notices(), 100);
    QCOMPARE(form.EditMenu()->title(), QStringLiteral("&Edit"));
    QStringList captions;
    for (QAction *a : form.EditMenu()->actions())
        captions << a->text();
    QCOMPARE(captions, QStringList({"&Edit Transaction", "&Delete Transaction"}));
    QCOMPARE(form.EditButton->shortcut(), QKeySequence(Qt::ALT | Qt::Key_E));
    // the Delete key asks; with Shift it does nothing
    QVERIFY(form.cdsTrans()->Locate(QStringLiteral("TRANSID"), 7));
    // Queued before both key presses. Had Shift+Delete asked as well, the list of messages would
    // not be empty at the next check.
    w.world.ui.answers = {TMsgResult::Cancel};
    QTest::keyClick(form.Ledger(), Qt::Key_Delete, Qt::ShiftModifier);
    QVERIFY(w.world.ui.shown.isEmpty());
    QTest::keyClick(form.Ledger(), Qt::Key_Delete);
    QCOMPARE(w.world.ui.shown.size(), 1);
    QCOMPARE(w.count(7), 1);
}

void TestRegister::editRouting()
{
    TRegisterWorld w;
    addBooks(w);
    TRegisterForm form(EntryPartsOf(*w.dm), w.dm->Notices(), 100);
    // The window is opened relative to the register, so the register gets a known position first.
    form.move(40, 30);
    // a pair no type has: the general window, 20 to the right and below
    QVERIFY(form.cdsTrans()->Locate(QStringLiteral("TRANSID"), 8)); // 320 -> 100
    {
        // Filled inside the handler while the window is open. If the window never appeared, the
        // point would stay at 0, 0 and the comparison would fail.
        QPoint at;
        auto answer = WhenModal<TGeneralTransactionForm>([&](TGeneralTransactionForm *f) {
            at = f->pos();
            // Cancelled so that the row keeps its accounts, since row 8 is opened again further
            // down.
            f->CancelButton->click();
        });
        form.btnEditClick();
        QCOMPARE(at, QPoint(40 + 20, 30 + 20));
    }
    // a bill payment: the typed window of its type, editing that row
    QVERIFY(form.cdsTrans()->Locate(QStringLiteral("TRANSID"), 3)); // 100 -> 400
    {
        QString caption;
        auto answer = WhenModal<TMTypeTransactionForm>([&](TMTypeTransactionForm *f) {
            caption = f->windowTitle();
            f->CancelButton->click();
        });
        form.btnEditClick();
        QCOMPARE(caption, QString::fromLatin1(TransTypeTable()[TransTypeBillPayment].caption));
    }
    // the double click and the menu do the same
    QVERIFY(form.cdsTrans()->Locate(QStringLiteral("TRANSID"), 8));
    {
        auto answer = WhenModal<TGeneralTransactionForm>(
            [](TGeneralTransactionForm *f) { f->CancelButton->click(); });
        // The first action is "&Edit Transaction", an order that editMenuAndKeys checks.
        form.EditMenu()->actions().at(0)->trigger();
    }
}

void TestRegister::printHandsOverTheShownRows()
{
    TRegisterWorld w;
    addBooks(w);
    // Declared before the scope that hands out its address, so it is destroyed after that scope.
    TFakeListingPrinter listings;
    TServicesScope services;
    services.set(&TServices::listings, nullptr);
    {
        TRegisterForm form(EntryPartsOf(*w.dm), w.dm->Notices(), 100);
        QVERIFY(!form.PrintButton->isEnabled()); // nothing prints the register yet
        // Called directly, since a click on a disabled button does nothing. The handler itself
        // must cope with there being no printer.
        form.btnPrintClick();
    }
    // Starts as a kind other than the expected one, so the later comparison passes only if the
    // printer was really called.
    TListingKind kind = TListingKind::NamesList;
    QString title;
    QStringList ids;
    // The numbers are copied while the call is running, which captures what the set held at the
    // time of printing.
    listings.print = [&](TLookups &, QWidget *, TListingKind k, const QString &t,
                         TRecordSet *rows) {
        kind = k;
        title = t;
        ids = column(rows, "TRANSID");
        return true;
    };
    services.set(&TServices::listings, &listings);
    // A new form is built after the printer is installed; the first one was made without it and is
    // already gone.
    TRegisterForm form(EntryPartsOf(*w.dm), w.dm->Notices(), 100);
    QVERIFY(form.PrintButton->isEnabled());
    form.Register().SetNameFilter(TNameFilter(QStringLiteral("SMITH*")));
    form.cdsTrans()->SetCurrentRow(2);
    form.PrintButton->click();
    QCOMPARE(kind, TListingKind::AccountRegister);
    QCOMPARE(title, QStringLiteral("Bank Account"));
    QCOMPARE(ids, QStringList({"1", "7", "4", "8"})); // the filtered rows, in order
    // Going through the rows to print them must leave the user's current row where it was.
    QCOMPARE(form.cdsTrans()->CurrentRow(), 2);
}

void TestRegister::editRecomputesThePaidFlag_data()
{
    QTest::addColumn<int>("account");
    QTest::addColumn<int>("edited");
    QTest::addColumn<int>("settled");
    QTest::addColumn<int>("cents");
    QTest::addColumn<QString>("paidAfter");
    // The debt of 30 was fully paid; lowering the payment to 20 leaves 10 open. The bill of 120
    // was covered by 70 + 40 + 10; with the 70 lowered to 50, just 100 is paid. Both flags must go
    // from T back to F.
    QTest::newRow("debt payment lowered") << 100 << 11 << 10 << 2000 << "F";
    QTest::newRow("bill payment lowered") << 100 << 3 << 2 << 5000 << "F";
}

void TestRegister::editRecomputesThePaidFlag()
{
    QFETCH(int, account);
    QFETCH(int, edited);
    QFETCH(int, settled);
    QFETCH(int, cents);
    QFETCH(QString, paidAfter);
    TRegisterWorld w;
    addBooks(w);
    // The rows are in March and no reporting period is chosen here, so the period check is
    // switched off to let the edit through.
    w.dm->OptData().SetDisablePeriodCheck(true);
    w.row(9, 100, 400, Money::fromDollars(40), day(7), 3, 2);
    w.world.exec(QStringLiteral("update TRANSACT set PAID = 'T' where TRANSID = 2"));
    w.row(10, 630, 1, Money::fromDollars(30), day(1), 3);
    w.row(11, 100, 630, Money::fromDollars(30), day(8), 3, 10);
    w.world.exec(QStringLiteral("update TRANSACT set PAID = 'T' where TRANSID = 10"));
    TRegisterForm form(EntryPartsOf(*w.dm), w.dm->Notices(), account);
    QVERIFY(form.cdsTrans()->Locate(QStringLiteral("TRANSID"), edited));
    auto answer = WhenModal<TMTypeTransactionForm>([&](TMTypeTransactionForm *f) {
        f->AmountEdit->SetValue(Money::fromCents(cents));
        f->OkButton->click();
    });
    form.btnEditClick();
    QCOMPARE(Money::fromDouble(w.world
                                   .scalar(QStringLiteral("select AMOUNT from TRANSACT where "
                                                          "TRANSID = ?"),
                                           {edited})
                                   .toDouble()),
             Money::fromCents(cents));
    QCOMPARE(w.paid(settled).toString(), paidAfter);
    w.dm->FlushOpenWindowsRefresh();
    // After the refresh the edited row is still current, whereas a deletion moves to the last row.
    QCOMPARE(form.cdsTrans()->AsInteger(QStringLiteral("TRANSID")), edited);
}

// An in-kind contribution (20) with the use recorded with it (21, same day) and one
// recorded later (22), beside another contribution of the same contributor (23) and its
// use (24): the contribution edited through the register takes its own uses along to its
// new contributor, and the use of its day to its new day; the other pair stays.
void TestRegister::inKindEditTakesItsUsesAlong_data()
{
    QTest::addColumn<QString>("name");    // typed into the name box; empty: left alone
    QTest::addColumn<QString>("date");    // typed into the date box; empty: left alone
    QTest::addColumn<int>("contributor"); // the NAMEID the contribution ends with
    QTest::addColumn<int>("day");         // the day of March it ends with
    QTest::newRow("contributor changed") << "BAKER, AL"
                                         << "" << 2 << 10;
    QTest::newRow("contributor and date changed") << "BAKER, AL"
                                                  << "03/12/2014" << 2 << 12;
    QTest::newRow("date changed") << ""
                                  << "03/12/2014" << 1 << 12;
}

void TestRegister::inKindEditTakesItsUsesAlong()
{
    QFETCH(QString, name);
    QFETCH(QString, date);
    QFETCH(int, contributor);
    QFETCH(int, day);
    TRegisterWorld w;
    w.dm->OptData().SetDisablePeriodCheck(true);
    w.name(1, QStringLiteral("SMITH, ANN"));
    w.name(2, QStringLiteral("BAKER, AL"));
    // The local variable day, fetched from the test data, hides the function of the same name,
    // hence the leading colons. The contribution of 50 is used up by 30 on its own day and 20 ten
    // days later.
    w.row(20, 500, 100, Money::fromDollars(50), ::day(10), 1);
    w.row(21, 100, 510, Money::fromDollars(30), ::day(10), 1, 20);
    w.row(22, 100, 510, Money::fromDollars(20), ::day(20), 1, 20);
    // This pair belongs to the same contributor but has its own master number. Uses moved by
    // contributor instead of by link would drag row 24 along.
    w.row(23, 500, 100, Money::fromDollars(40), ::day(15), 1);
    w.row(24, 100, 510, Money::fromDollars(40), ::day(15), 1, 23);

    TRegisterForm form(EntryPartsOf(*w.dm), w.dm->Notices(), 100);
    QVERIFY(form.cdsTrans()->Locate(QStringLiteral("TRANSID"), 20));
    auto answer = WhenModal<TMTypeTransactionForm>([&](TMTypeTransactionForm *f) {
        if (!name.isEmpty()) {
            f->NameBox->setFocus();
            f->NameBox->lineEdit()->selectAll();
            QTest::keyClicks(f->NameBox->lineEdit(), name);
        }
        if (!date.isEmpty()) {
            f->DateEdit->setFocus();
            f->DateEdit->selectAll();
            QTest::keyClicks(f->DateEdit, date);
        }
        f->OkButton->click();
    });
    form.btnEditClick();
    QVERIFY(answer.answered());
    // The edit must go through without a message, because moving the linked uses is not something
    // the user is asked about.
    QCOMPARE(w.world.ui.texts(), QStringList());

    // the rows read back: name and date of each
    const auto stored = [&](int transId) {
        const QVariant nameId = w.world.scalar(
            QStringLiteral("select NAMEID from TRANSACT where FILERID = ? and TRANSID = ?"),
            {Filer, transId});
        const QDate on =
            w.world
                .scalar(QStringLiteral(
                            "select TRANSDATE from TRANSACT where FILERID = ? and TRANSID = ?"),
                        {Filer, transId})
                .toDateTime()
                .date();
        return QStringLiteral("%1 %2").arg(nameId.toInt()).arg(on.day());
    };
    // The first arg fills the contributor and leaves the second marker in place, so each check
    // below can put in its own day: "2 %2" becomes "2 12".
    const QString moved = QStringLiteral("%1 %2").arg(contributor);
    QCOMPARE(stored(20), moved.arg(day));
    QCOMPARE(stored(21), moved.arg(day));
    // The later use goes to the new contributor but keeps March 20, because it happened on a day
    // of its own.
    QCOMPARE(stored(22), moved.arg(20));
    QCOMPARE(stored(23), QStringLiteral("1 15"));
    QCOMPARE(stored(24), QStringLiteral("1 15"));

    // schedule E as printed: each contributor's blocks and the dates beside them
    TPeriodReport report = firstHalfOf2014(w);
    TTLVReportPrinting printing(w.dm->Lookups());
    printing.SetPeriodReport(report);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("report.pdf"));
    QVERIFY(TRvSystem::WritePdf(printing.PeriodReportDocument(report), file).IsDone());
    QString scheduleE;
    // Page numbers start at 1. The pages of schedule E are found by their heading, so the test
    // does not depend on how many pages come before them.
    for (int page = 1; page <= PdfPageCount(file); ++page) {
        const QString text = PdfText(file, page);
        if (text.contains(QStringLiteral("In-Kind Contributions and Expenditures")))
            scheduleE += text;
    }
    QVERIFY(!scheduleE.isEmpty());
    // Five names are expected in all, matching the five rows. When the contributor changes, rows
    // 20, 21 and 22 show BAKER and rows 23 and 24 stay with SMITH; otherwise all five are SMITH.
    const int baker = contributor == 2 ? 3 : 0;
    QCOMPARE(int(scheduleE.count(QStringLiteral("BAKER, AL"))), baker);
    QCOMPARE(int(scheduleE.count(QStringLiteral("SMITH, ANN"))), 5 - baker);
    // Two dates for the contribution and the use that shares its day. March 20 appears once for
    // the later use and March 15 twice for the other pair.
    QCOMPARE(int(scheduleE.count(QStringLiteral("03/%1/2014").arg(day))), 2);
    QCOMPARE(int(scheduleE.count(QStringLiteral("03/20/2014"))), 1);
    QCOMPARE(int(scheduleE.count(QStringLiteral("03/15/2014"))), 2);
}

// An in-kind contribution of $300 entered "Expended Immediately", then edited through the
// bank register: raised, the difference is used as well; lowered, the uses follow it down.
// The bank never moves (what came in went out at once) and the uses make the amount.
void TestRegister::inKindLoweredTakesItsUsesDown_data()
{
    QTest::addColumn<QList<int>>("edits"); // the amounts typed, one edit after the other
    QTest::addColumn<QStringList>("uses"); // the linked uses after the last edit
    // Raising 300 to 350 records a second use of 50. Lowering to 320 takes 30 off that newest use
    // and leaves the first alone, giving 300 and 20.
    QTest::newRow("raised, then lowered")
        << QList<int>{350, 320} << QStringList{"$300.00", "$20.00"};
    QTest::newRow("lowered") << QList<int>{250} << QStringList{"$250.00"};
    // The decrease from 350 to 280 is 70: the newest use of 50 goes completely, and the remaining
    // 20 comes off the first, leaving 280.
    QTest::newRow("raised, then lowered below the first amount")
        << QList<int>{350, 280} << QStringList{"$280.00"};
}

void TestRegister::inKindLoweredTakesItsUsesDown()
{
    QFETCH(QList<int>, edits);
    QFETCH(QStringList, uses);
    TRegisterWorld w;
    addInKindBooks(w);
    // Opened before the contribution is entered, so each balance check also shows that the open
    // register took in the write.
    TRegisterForm bank(EntryPartsOf(*w.dm), w.dm->Notices(), 100);
    QCOMPARE(bank.EndingBalanceLabel->text(), QStringLiteral("$1,000.00"));
    const int contribution = enterInKind(w, 300, true);
    QVERIFY(contribution > 0);
    QCOMPARE(inKindUses(w, contribution), QStringList{"$300.00"});
    QCOMPARE(bank.EndingBalanceLabel->text(), QStringLiteral("$1,000.00"));
    for (const int dollars : edits) {
        QVERIFY(editInKind(w, bank, contribution, dollars));
        QCOMPARE(w.world.ui.texts(), QStringList());
        QCOMPARE(bank.EndingBalanceLabel->text(), QStringLiteral("$1,000.00"));
        const QString amount = Money::fromDollars(dollars).format();
        QCOMPARE(storedAmount(w, contribution).format(), amount);
        // The uses must add up to the contribution after each edit and not just at the end, or an
        // edit in between could leave part of it unused.
        QCOMPARE(sumOf(inKindUses(w, contribution)).format(), amount);
    }
    QCOMPARE(inKindUses(w, contribution), uses);
}

// Uses recorded by hand ("In-Kind Expenditure", on a later day) are never changed by an
// edit of the contribution: lowered below them, the edit is refused with the amount they
// used and nothing changes; above them, the use recorded with the contribution takes the
// decrease.
void TestRegister::inKindLoweredBelowHandUses_data()
{
    QTest::addColumn<bool>("expend");      // "Expended Immediately" at entry
    QTest::addColumn<int>("raisedTo");     // raised with the box unchecked first; 0: not
    QTest::addColumn<int>("loweredTo");    // the amount then typed
    QTest::addColumn<QString>("used");     // the amount the refusal gives; empty: saved
    QTest::addColumn<QStringList>("uses"); // the linked uses at the end
    // With the box unchecked at entry no use is recorded with the contribution, so the whole 300
    // is used by hand. Nothing is then left that an edit may reduce, and 250 is refused.
    QTest::newRow("used by hand only") << false << 0 << 250 << "$300.00" << QStringList{"$300.00"};
    // The entry records a use of 300. Raising to 400 with the box unchecked leaves 100 open, which
    // is then used by hand. The lowest amount allowed is that 100, so 99 is refused.
    QTest::newRow("partly by hand, lowered below that part")
        << true << 400 << 99 << "$100.00" << QStringList{"$300.00", "$100.00"};
    QTest::newRow("partly by hand, lowered to that part: the use recorded with it goes")
        << true << 400 << 100 << "" << QStringList{"$100.00"};
    // Of the 150, the 100 used by hand is fixed, so the use of 300 recorded with the contribution
    // shrinks to 50.
    QTest::newRow("partly by hand, the use recorded with it takes the decrease")
        << true << 400 << 150 << "" << QStringList{"$50.00", "$100.00"};
}

void TestRegister::inKindLoweredBelowHandUses()
{
    QFETCH(bool, expend);
    QFETCH(int, raisedTo);
    QFETCH(int, loweredTo);
    QFETCH(QString, used);
    QFETCH(QStringList, uses);
    TRegisterWorld w;
    addInKindBooks(w);
    TRegisterForm bank(EntryPartsOf(*w.dm), w.dm->Notices(), 100);
    const int contribution = enterInKind(w, 300, expend);
    QVERIFY(contribution > 0);
    if (raisedTo > 0)
        QVERIFY(editInKind(w, bank, contribution, raisedTo, true));
    QVERIFY(expendByHand(w));
    QCOMPARE(w.world.ui.texts(), QStringList());
    const Money amount = storedAmount(w, contribution);
    const QStringList usesBefore = inKindUses(w, contribution);
    // Shows that the dialog really recorded the rest: the uses now cover the contribution exactly,
    // which is what the cases below start from.
    QCOMPARE(sumOf(usesBefore).format(), amount.format());
    QCOMPARE(bank.EndingBalanceLabel->text(), QStringLiteral("$1,000.00"));
    // The latest stamp of all rows. After a refusal it must be the same, so that not even a
    // rewrite with equal values goes unnoticed.
    const QVariant stamp = w.world.scalar(
        QStringLiteral("select max(MODIFIED_DATE) from TRANSACT where FILERID = ?"), {Filer});

    const bool saved = editInKind(w, bank, contribution, loweredTo);
    QCOMPARE(saved, used.isEmpty());
    if (used.isEmpty()) {
        QCOMPARE(w.world.ui.texts(), QStringList());
        QCOMPARE(storedAmount(w, contribution).format(), Money::fromDollars(loweredTo).format());
    } else {
        // A refusal gives one message and no more. The single arg fills both places where the
        // amount stands.
        QCOMPARE(w.world.ui.texts(),
                 QStringList{QStringLiteral("%1 of this in-kind contribution has already been "
                                            "used.\nEnter at least %1, or delete its "
                                            "expenditures first.")
                                 .arg(used)});
        QCOMPARE(storedAmount(w, contribution).format(), amount.format());
        QCOMPARE(w.world.scalar(
                     QStringLiteral("select max(MODIFIED_DATE) from TRANSACT where FILERID = ?"),
                     {Filer}),
                 stamp);
    }
    QCOMPARE(bank.EndingBalanceLabel->text(), QStringLiteral("$1,000.00"));
    QCOMPARE(inKindUses(w, contribution), uses);
    QCOMPARE(sumOf(uses).format(), storedAmount(w, contribution).format());
}

// No edit leaves more settled against a bill, a debt or an in-kind contribution than its
// amount, through the register's edit window of the row's type or through the general
// transaction window: a credit or payment raised above what is open (its own stored amount
// counts as open), a use above what is left of its contribution, a bill or debt lowered below
// what is paid on it. Refused with the words its entry uses, and nothing changes: the rows,
// the registers' balances and the report's F-3 and summary figures stay as they were. Up to
// the edge, the edit is saved.
void TestRegister::editsHeldToWhatTheySettle_data()
{
    QTest::addColumn<bool>("general"); // the general transaction window, else the typed one
    QTest::addColumn<int>("account");  // the register the row is edited from
    QTest::addColumn<int>("transId");
    QTest::addColumn<int>("dollars");     // the amount typed
    QTest::addColumn<QString>("refusal"); // empty: saved
    const QString payMore = QStringLiteral("Cannot pay more than outstanding balance.");
    // An edited row's own amount counts as open. Credit 12 may go up to 100 + 10 = 110, bill
    // payment 11 to 100 + 90 = 190 and debt payment 21 to 50 + 30 = 80. Use 31 is itself the only
    // use of its contribution, so without it $0.00 is used and up to $90 is allowed. Downwards,
    // bill 10 stops at 90 + 10 = 100 and debt 20 at 30.
    const struct
    {
        const char *name;
        int account;
        int transId;
        int dollars;
        QString refusal;
    } cases[] = {
        {"credit above what is outstanding", 400, 12, 150, payMore},
        {"credit raised to all that is outstanding", 400, 12, 110, {}},
        {"bill payment above what is open", 100, 11, 191, payMore},
        {"bill payment raised to all that is open", 100, 11, 190, {}},
        {"debt payment above what is open", 100, 21, 81, payMore},
        {"debt payment raised to all that is open", 100, 21, 80, {}},
        {"in-kind use above its contribution", 100, 31, 500,
         QStringLiteral("$0.00 of this $90.00 in-kind contribution has already been used.\n"
                        "Enter at most $90.00.")},
        {"bill lowered below its payment and credit", 400, 10, 99,
         QStringLiteral("$100.00 of this bill has already been paid.\n"
                        "Enter at least $100.00, or delete its payments first.")},
        {"bill lowered to its payment and credit", 400, 10, 100, {}},
        {"debt lowered below its payment", 630, 20, 29,
         QStringLiteral("$30.00 of this debt has already been paid.\n"
                        "Enter at least $30.00, or delete its payments first.")},
    };
    // Each case runs through both windows with the same expected words, so the limits cannot come
    // to differ between the two ways in.
    for (const bool general : {false, true})
        for (const auto &c : cases)
            QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(
                general ? QStringLiteral("general window") : QStringLiteral("register"),
                QLatin1String(c.name))))
                << general << c.account << c.transId << c.dollars << c.refusal;
}

void TestRegister::editsHeldToWhatTheySettle()
{
    QFETCH(bool, general);
    QFETCH(int, account);
    QFETCH(int, transId);
    QFETCH(int, dollars);
    QFETCH(QString, refusal);
    TRegisterWorld w;
    addSettledBooks(w);
    // The three registers stay open during the edit, so that a balance moved in an account other
    // than the edited one is also seen. They are held by pointer because the forms have to stay
    // where they were built while the vector grows.
    std::vector<std::unique_ptr<TRegisterForm>> registers;
    for (const int shown : {100, 400, 630})
        registers.push_back(
            std::make_unique<TRegisterForm>(EntryPartsOf(*w.dm), w.dm->Notices(), shown));
    const auto balances = [&] {
        QStringList shown;
        for (const auto &form : registers)
            shown << form->EndingBalanceLabel->text();
        return shown;
    };
    // Checks the starting point, since the limits in the test data are worked out from these
    // balances.
    QCOMPARE(balances(), (QStringList{"$880.00", "$100.00", "$50.00"}));
    const QStringList rowsBefore = storedRows(w);
    const QStringList reportBefore = reportFigures(w);
    // Guards the later comparison of reports: it proves that the list has the bill with its 200
    // billed, 100 settled and 100 open, so the two lists cannot agree merely by being empty.
    QVERIFY(reportBefore.contains(QStringLiteral("F-3 10: $0.00 $200.00 $100.00 $100.00")));

    // the amount typed and OK pressed, as a user does; a refused window is given up
    bool stayed = false;
    // Shared by both windows, which differ in their types and in the names of their amount fields.
    // The visibility is read before the window is closed, because closing it would make a refusal
    // look like a save.
    const auto typeAmount = [&](QLineEdit *amount, QPushButton *ok, QDialog *window) {
        amount->setFocus();
        amount->selectAll();
        QTest::keyClicks(amount, QString::number(dollars));
        ok->click();
        stayed = window->isVisible();
        if (stayed)
            window->done(QDialog::Rejected);
    };
    if (general) {
        auto answer = WhenModal<TGeneralTransactionForm>(
            [&](TGeneralTransactionForm *f) { typeAmount(f->edtAmount, f->OkButton, f); });
        // Opened by transaction number without going through a register, so the account column
        // plays no part in this branch.
        EditGeneralTransaction(w.dm->Posting(), nullptr, transId, 0, 0);
        QVERIFY(answer.answered());
    } else {
        // The accounts in the test data are all among the three registers opened above, so a match
        // is found before form is used.
        TRegisterForm *form = nullptr;
        for (const auto &r : registers)
            if (r->GetAccountID() == account)
                form = r.get();
        QVERIFY(form->cdsTrans()->Locate(QStringLiteral("TRANSID"), transId));
        auto answer = WhenModal<TMTypeTransactionForm>(
            [&](TMTypeTransactionForm *f) { typeAmount(f->AmountEdit, f->OkButton, f); });
        form->btnEditClick();
        QVERIFY(answer.answered());
    }
    w.dm->FlushOpenWindowsRefresh();

    if (refusal.isEmpty()) {
        QCOMPARE(w.world.ui.texts(), QStringList());
        QVERIFY(!stayed);
        // Read from the table, so a window that closed without storing anything would be caught.
        QCOMPARE(storedAmount(w, transId), Money::fromDollars(dollars));
        // up to the edge: the bill or debt is settled to nothing, never below
        for (const QString &figure : reportFigures(w))
            QVERIFY2(!figure.startsWith(QLatin1String("F-3")) ||
                         !figure.contains(QLatin1String("-$")),
                     qPrintable(figure));
        // The comparisons below are for refused edits; after a saved one the rows and figures are
        // meant to differ.
        return;
    }
    QCOMPARE(w.world.ui.texts(), QStringList{refusal});
    QVERIFY(stayed);
    // Covers all rows with their flags and stamps, not just the edited one, so a refusal that came
    // after a partial write would show here.
    QCOMPARE(storedRows(w), rowsBefore);
    QCOMPARE(balances(), (QStringList{"$880.00", "$100.00", "$50.00"}));
    QCOMPARE(reportFigures(w), reportBefore);
}

// Supplies main with the application object that the widgets need. The test class is declared in a
// source file, so its moc output has to be included at the end for the Q_OBJECT code to be built.
QTEST_MAIN(TestRegister)
#include "tst_register.moc"
