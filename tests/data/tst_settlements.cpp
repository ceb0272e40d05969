// The settlement lists and their entries over a real database: what each list
// shows, the checks of an entry in order, and the rows recorded.
#include "DBLedger.h"
#include "DataModule.h"
#include "RecordSet.h"
#include "Settlements.h"
#include "TestDatabase.h"

#include <QTest>

namespace {
const QString Filer = QStringLiteral("123-4567");

// Day comes first, then month. With the defaults day(5) is 5 March 2014, and day(15, 4) is 15
// April. The time is midnight, so dates compare by whole days.
QDateTime day(int d, int m = 3, int y = 2014)
{
    return QDateTime(QDate(y, m, d), QTime(0, 0));
}

// One set of books with known balances, built anew by each test function for each data row, so
// entries posted in one case do not reach the next. The expected texts and amounts further down
// are worked out from the rows entered here; changing a row means recalculating them.
struct TBooks
{
    TTestWorld world;
    Tdm *dm = nullptr;

    TBooks()
    {
        dm = &world.startDataModule();
        world.addCommittee(Filer, 1);
        // Cycle and period decide which dates pass the period test. The cases below use 15 April
        // 2014 as a date inside and 15 June 2014 as one outside.
        dm->OptData().SetCurrentCycle(2014);
        dm->OptData().SetCurrentPeriod(2);
        // The place in this array gives the name number: ACME PRINTING is 1 and FRIEND, FAY is 6.
        // The nameId arguments of row() refer to these numbers.
        const char *names[] = {"ACME PRINTING", "BAKER, AL", "CANDIDATE, CAL",
                               "DOE, JANE",     "EDGE PAC",  "FRIEND, FAY"};
        for (int i = 0; i < 6; ++i)
            world.addName(
                {.filerId = Filer, .nameId = i + 1, .name = QString::fromLatin1(names[i])});
        // bills: 100 paid 30 and credited 20; 40 paid in full; 25 open
        row(10, 400, 700, 100, day(2), 1);
        // row() takes no memo, so it is written afterwards. A payment of this bill is expected to
        // carry the memo on, see "pay bill" in recordedRows_data().
        world.exec(QStringLiteral("update TRANSACT set TRANSMEMO = 'flyers' where TRANSID = 10"));
        // A payment points to its bill through the last argument. Bill 10 stands at 100 - 30 - 20
        // = 50 after this row and the credit in the next.
        row(11, 100, 400, 30, day(3), 1, 10);
        row(12, 700, 400, 20, day(4), 1, 10);
        row(13, 400, 700, 40, day(2), 2);
        row(14, 100, 400, 40, day(3), 2, 13);
        // addTransaction puts in plain rows, so the mark that a payment would leave on the bill is
        // set by hand. Bill 13 must not show up in the bill lists.
        world.exec(QStringLiteral("update TRANSACT set PAID = 'T' where TRANSID = 13"));
        row(15, 400, 700, 25, day(5), 2);
        // a transferred debt of 80 paid 30
        row(20, 630, 1, 80, day(1), 2);
        // Leaves 80 - 30 = 50 of debt 20 open.
        row(21, 100, 630, 30, day(6), 2, 20);
        // a loan made of 200 repaid 50
        row(30, 100, 320, 200, day(1), 4);
        // Leaves 200 - 50 = 150 of the loan to come back.
        row(31, 320, 100, 50, day(8), 4, 30);
        // a candidate loan of 1,000 with interest 50 and a repayment of 300; an other loan
        row(40, 300, 100, 1000, day(1), 3);
        // Interest adds to what is owed and a repayment takes off: 1,000 + 50 - 300 = 750. Both
        // rows name loan 40 as their master.
        row(41, 300, 420, 50, day(9), 3, 40);
        row(42, 100, 300, 300, day(10), 3, 40);
        row(45, 310, 100, 500, day(2), 5);
        // contributions: Jane 100 + 50 less a refund of 30; Fay 75; Edge PAC 300
        row(50, 210, 100, 100, day(3), 4);
        row(51, 210, 100, 50, day(4), 4);
        // A refund is the contribution with its accounts swapped and names no master. It counts
        // against the person, so Jane stands at 100 + 50 - 30 = 120.
        row(52, 100, 210, 30, day(5), 4);
        row(53, 210, 100, 75, day(6), 6);
        row(55, 220, 100, 300, day(7), 5);
        // participating funding
        row(60, 250, 100, 1000, day(8), 1);
        // in-kind: 250 unused; 100 of which 40 used
        row(70, 500, 100, 250, day(9), 6);
        row(71, 500, 100, 100, day(10), 2);
        // Uses 40 of contribution 71 and leaves 60, the amount the in-kind entry is later expected
        // to record.
        row(72, 100, 510, 40, day(11), 2, 71);
        // a qualifying contribution (nothing writes its BALANCE)
        row(80, 800, 820, 5, day(12), 6);
    }
    // Enters one transaction for the test filer in whole dollars. A master of 0 means that the row
    // is linked to no other.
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
    QVariant value(int transId, const QString &column)
    {
        // A column name cannot be bound, so it is put into the text; the callers pass literals.
        // The two key values are bound.
        return world.scalar(
            QStringLiteral("select %1 from TRANSACT where FILERID = ? and TRANSID = ?").arg(column),
            {Filer, transId});
    }
};

// A list as the dialog opens it: setup is the index of the Setup variant (-1: none).
std::unique_ptr<TSettlementList> openList(TBooks &b, TSettlementKind kind, int setup)
{
    // The loan and refund kinds need a setup index that exists, since it goes straight into the
    // table of variants; -1 is for the other kinds. In the tests the books are declared before the
    // list, so the list is destroyed first.
    auto list = std::make_unique<TSettlementList>(
        TSettlementParts{b.dm->Posting(), b.dm->Calendar()}, SettlementDef(kind));
    // These two kinds get their rows through the setup call and no Read() follows here. The other
    // kinds have no variant to choose and are read directly.
    if (kind == TSettlementKind::LoanCredit)
        list->SetupLoanCredit(LoanCreditSetups()[size_t(setup)]);
    else if (kind == TSettlementKind::RefundContributions)
        list->SetupRefund(RefundSetups()[size_t(setup)]);
    else
        list->Read();
    return list;
}

// Each item as its columns show it, joined by "|".
QStringList shown(const TSettlementList &list)
{
    QStringList rows;
    TRecordSet *items = list.Items();
    // Reads by row index and not through the current row. The columns come from the definition of
    // the list, so a column added, dropped or moved there changes the expected texts in
    // lists_data().
    for (int r = 0; r < items->RecordCount(); ++r) {
        QStringList cells;
        for (const TListColumn &c : list.Def().columns)
            cells << TDBLedger::DisplayText(items->Value(r, QString::fromLatin1(c.field)));
        rows << cells.join(QLatin1Char('|'));
    }
    return rows;
}

// Makes the named item the current one, which PostEntry then works on. The result is false when
// the list has no such name, so callers check it before they post.
bool select(TSettlementList &list, const QString &name)
{
    return list.Items()->Locate(QStringLiteral("NAME"), name);
}
} // namespace

// QTest::addColumn and QFETCH carry values of these types as variants, which needs the
// declarations. They have to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(TSettlementKind)
Q_DECLARE_METATYPE(TSettlementField)
Q_DECLARE_METATYPE(TMsgKind)

class TestSettlements : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test calls the slots in the order declared here and runs a slot ending in _data first to
    // fill the table for its partner.
    void lists_data();
    void lists();
    void checks_data();
    void checks();
    void recordedRows_data();
    void recordedRows();
    void billEdgeCases();
    void refundTwiceStandsAlone();
    void selectionAfterReading();
    void textsAreChecked_data();
    void textsAreChecked();
    void tablesAreComplete();
    void previousSurplus_data();
    void previousSurplus();
};

void TestSettlements::lists_data()
{
    QTest::addColumn<TSettlementKind>("kind");
    QTest::addColumn<int>("setup");
    QTest::addColumn<QStringList>("rows");
    using K = TSettlementKind;
    // The cells are date, name, amount, paid, credited and balance. Bill 13, marked as paid, is
    // missing, so BAKER, AL appears once with the open 25.
    QTest::newRow("pay bill") << K::PayBill << -1
                              << QStringList{
                                     "03/02/2014|ACME PRINTING|$100.00|$30.00|$20.00|$50.00",
                                     "03/05/2014|BAKER, AL|$25.00|$0.00|$0.00|$25.00"};
    QTest::newRow("receive credit")
        << K::ReceiveCredit << -1
        << QStringList{"03/02/2014|ACME PRINTING|$100.00|$30.00|$20.00|$50.00",
                       "03/05/2014|BAKER, AL|$25.00|$0.00|$0.00|$25.00"};
    QTest::newRow("transferred debt")
        << K::PayTransferredDebt << -1 << QStringList{"03/01/2014|BAKER, AL|$80.00|$30.00|$50.00"};
    QTest::newRow("committee loan") << K::CommitteeLoanRepayments << -1
                                    << QStringList{"03/01/2014|DOE, JANE|$200.00|$50.00|$150.00"};
    QTest::newRow("repay candidate loan")
        << K::LoanCredit << 0
        << QStringList{"03/01/2014|CANDIDATE, CAL|$1,000.00|$50.00|$300.00|$750.00"};
    // Repayment and interest are two setups over the same loan, so the rows are those of the case
    // before; the setups differ in what they post.
    QTest::newRow("candidate loan interest")
        << K::LoanCredit << 1
        << QStringList{"03/01/2014|CANDIDATE, CAL|$1,000.00|$50.00|$300.00|$750.00"};
    QTest::newRow("repay other loan")
        << K::LoanCredit << 2 << QStringList{"03/02/2014|EDGE PAC|$500.00|$0.00|$0.00|$500.00"};
    // One line for each person, not for each contribution: the total given, then what is left
    // after refunds. EDGE PAC gave through account 220 and is listed by the committee setup.
    QTest::newRow("individual refunds")
        << K::RefundContributions << 0
        << QStringList{"DOE, JANE|$150.00|$120.00", "FRIEND, FAY|$75.00|$75.00"};
    QTest::newRow("committee refunds")
        << K::RefundContributions << 1 << QStringList{"EDGE PAC|$300.00|$300.00"};
    // Row 80 is in the books, but the list goes by BALANCE, so it stays empty and
    // HasOutstandingItems() has to be false.
    QTest::newRow("qualifying: nothing writes BALANCE")
        << K::RefundQualifying << -1 << QStringList();
    // Row 60 carries name number 1, yet the list shows the name of the fund and not ACME PRINTING.
    QTest::newRow("participating funding")
        << K::RefundParticipating << -1
        << QStringList{"CCEC Participating Candidate Fund|$1,000.00|$1,000.00"};
    // The order is by name: BAKER, AL of 10 March comes before FRIEND, FAY of 9 March.
    QTest::newRow("in-kind") << K::InKindExpenditure << -1
                             << QStringList{"03/10/2014|BAKER, AL|$100.00|$60.00",
                                            "03/09/2014|FRIEND, FAY|$250.00|$250.00"};
}

void TestSettlements::lists()
{
    QFETCH(TSettlementKind, kind);
    QFETCH(int, setup);
    QFETCH(QStringList, rows);
    TBooks b;
    const auto list = openList(b, kind, setup);
    QCOMPARE(shown(*list), rows);
    QCOMPARE(list->HasOutstandingItems(), !rows.isEmpty());
}

void TestSettlements::checks_data()
{
    QTest::addColumn<TSettlementKind>("kind");
    QTest::addColumn<int>("setup");
    QTest::addColumn<QString>("item");
    QTest::addColumn<QDateTime>("date");
    QTest::addColumn<int>("cents");
    // An empty message also means that msgKind and focus are not compared, so those cases fill
    // them with Plain and None.
    QTest::addColumn<QString>("message"); // empty: recorded
    QTest::addColumn<TMsgKind>("msgKind");
    QTest::addColumn<TSettlementField>("focus");
    using K = TSettlementKind;
    using F = TSettlementField;
    const QDateTime ok = day(15, 4);
    const QDateTime outside = day(15, 6);
    const QString period = QStringLiteral("Date not in period");
    const QString amount = QStringLiteral("Amount must be entered");
    // The return type is spelled out because a plain lambda would return the test row by value,
    // and the values have to go into the row that Qt Test keeps.
    const auto row = [](const char *name) -> QTestData & { return QTest::newRow(name); };
    row("bill: day before") << K::PayBill << -1 << "ACME PRINTING" << day(1) << 1000
                            << "Payment cannot come before original bill date" << TMsgKind::Plain
                            << F::Date;
    // This kind has no message of its own for a missing date. The loan, refund and in-kind cases
    // further down answer "Date must be entered" instead.
    row("bill: empty date counts as before")
        << K::PayBill << -1 << "ACME PRINTING" << QDateTime() << 1000
        << "Payment cannot come before original bill date" << TMsgKind::Plain << F::Date;
    // 60.00 against a balance of 50.00. No field is to take the focus, unlike the loan made by the
    // committee, where the same mistake points to the amount.
    row("bill: over the balance") << K::PayBill << -1 << "ACME PRINTING" << ok << 6000
                                  << "Cannot pay more than outstanding balance." << TMsgKind::Plain
                                  << F::None;
    row("bill: out of period") << K::PayBill << -1 << "ACME PRINTING" << outside << 1000 << period
                               << TMsgKind::Information << F::Date;
    row("bill: zero") << K::PayBill << -1 << "ACME PRINTING" << ok << 0 << amount << TMsgKind::Error
                      << F::Amount;
    // A negative amount gets the same answer as zero.
    row("bill: negative") << K::PayBill << -1 << "ACME PRINTING" << ok << -500 << amount
                          << TMsgKind::Error << F::Amount;
    // The limit itself: bill 15 is dated 5 March, and a payment on that day is recorded.
    row("bill: on its day") << K::PayBill << -1 << "BAKER, AL" << day(5) << 1000 << ""
                            << TMsgKind::Plain << F::None;
    row("credit: day before") << K::ReceiveCredit << -1 << "ACME PRINTING" << day(1) << 1000
                              << "Refund cannot come before original date" << TMsgKind::Plain
                              << F::Date;
    row("credit: out of period") << K::ReceiveCredit << -1 << "ACME PRINTING" << outside << 1000
                                 << period << TMsgKind::Information << F::Date;
    row("credit: zero") << K::ReceiveCredit << -1 << "ACME PRINTING" << ok << 0 << amount
                        << TMsgKind::Error << F::Amount;
    // One cent over the balance of 50.00 is refused, and the next case shows that exactly 50.00 is
    // taken.
    row("credit: over the balance")
        << K::ReceiveCredit << -1 << "ACME PRINTING" << ok << 5001
        << "Cannot pay more than outstanding balance." << TMsgKind::Plain << F::None;
    row("credit: the whole balance") << K::ReceiveCredit << -1 << "ACME PRINTING" << ok << 5000
                                     << "" << TMsgKind::Plain << F::None;
    // The date is empty here and gets the same answer as one before the debt.
    row("debt: day before") << K::PayTransferredDebt << -1 << "BAKER, AL" << QDateTime() << 1000
                            << "Payment cannot come before original date" << TMsgKind::Plain
                            << F::Date;
    row("debt: over") << K::PayTransferredDebt << -1 << "BAKER, AL" << ok << 5001
                      << "Cannot pay more than outstanding balance." << TMsgKind::Plain << F::None;
    row("debt: out of period") << K::PayTransferredDebt << -1 << "BAKER, AL" << outside << 100
                               << period << TMsgKind::Information << F::Date;
    row("debt: zero") << K::PayTransferredDebt << -1 << "BAKER, AL" << ok << 0 << amount
                      << TMsgKind::Error << F::Amount;
    // This entry breaks two rules, the period and the balance: 999.99 against 150.00. The period
    // message has to win, which fixes the order of the checks for this kind. It is also shown as
    // Plain, where bills use Information.
    row("loan made: period first, plain")
        << K::CommitteeLoanRepayments << -1 << "DOE, JANE" << outside << 99999 << period
        << TMsgKind::Plain << F::Date;
    row("loan made: day before") << K::CommitteeLoanRepayments << -1 << "DOE, JANE" << day(28, 2)
                                 << 1000 << "Repayment cannot come before original loan date"
                                 << TMsgKind::Plain << F::Date;
    row("loan made: over") << K::CommitteeLoanRepayments << -1 << "DOE, JANE" << ok << 15001
                           << "Repayment cannot exceed balance" << TMsgKind::Plain << F::Amount;
    row("loan made: zero") << K::CommitteeLoanRepayments << -1 << "DOE, JANE" << ok << 0 << amount
                           << TMsgKind::Error << F::Amount;
    row("loan: day before") << K::LoanCredit << 0 << "CANDIDATE, CAL" << day(28, 2) << 1000
                            << "Interest cannot come before original date" << TMsgKind::Plain
                            << F::Date;
    row("repay other loan: no date") << K::LoanCredit << 2 << "EDGE PAC" << QDateTime() << 1000
                                     << "Date must be entered" << TMsgKind::Plain << F::Date;
    row("loan interest: no date") << K::LoanCredit << 1 << "CANDIDATE, CAL" << QDateTime() << 1000
                                  << "Date must be entered" << TMsgKind::Plain << F::Date;
    row("loan: out of period") << K::LoanCredit << 3 << "EDGE PAC" << outside << 1000 << period
                               << TMsgKind::Information << F::Date;
    row("loan: zero") << K::LoanCredit << 1 << "CANDIDATE, CAL" << ok << 0 << amount
                      << TMsgKind::Error << F::Amount;
    // Loan credits have no test against the balance, so 900.00 on a balance of 750.00 is recorded.
    row("loan: 900 of 750 accepted") << K::LoanCredit << 0 << "CANDIDATE, CAL" << ok << 90000 << ""
                                     << TMsgKind::Plain << F::None;
    row("refund: no date") << K::RefundContributions << 0 << "DOE, JANE" << QDateTime() << 1000
                           << "Date must be entered" << TMsgKind::Plain << F::Date;
    row("refund: out of period") << K::RefundContributions << 0 << "DOE, JANE" << outside << 1000
                                 << period << TMsgKind::Information << F::Date;
    row("refund: zero") << K::RefundContributions << 1 << "EDGE PAC" << ok << 0 << amount
                        << TMsgKind::Error << F::Amount;
    row("participating: no date") << K::RefundParticipating << -1
                                  << "CCEC Participating Candidate Fund" << QDateTime() << 1000
                                  << "Date must be entered" << TMsgKind::Plain << F::Date;
    row("participating: zero") << K::RefundParticipating << -1
                               << "CCEC Participating Candidate Fund" << ok << 0 << amount
                               << TMsgKind::Error << F::Amount;
    // The same text as for loans and refunds, but shown as Information and without a field to go
    // to.
    row("in-kind: no date") << K::InKindExpenditure << -1 << "BAKER, AL" << QDateTime() << 0
                            << "Date must be entered" << TMsgKind::Information << F::None;
    row("in-kind: day before") << K::InKindExpenditure << -1 << "BAKER, AL" << day(9) << 0
                               << "Expenditure cannot come before original contribution date"
                               << TMsgKind::Plain << F::Date;
    row("in-kind: out of period") << K::InKindExpenditure << -1 << "BAKER, AL" << outside << 0
                                  << period << TMsgKind::Information << F::Date;
    // An amount of zero is accepted because this kind does not take its amount from the entry; it
    // records the open balance.
    row("in-kind: no amount box") << K::InKindExpenditure << -1 << "BAKER, AL" << ok << 0 << ""
                                  << TMsgKind::Plain << F::None;
}

void TestSettlements::checks()
{
    QFETCH(TSettlementKind, kind);
    QFETCH(int, setup);
    QFETCH(QString, item);
    QFETCH(QDateTime, date);
    QFETCH(int, cents);
    QFETCH(QString, message);
    QFETCH(TMsgKind, msgKind);
    QFETCH(TSettlementField, focus);
    TBooks b;
    const auto list = openList(b, kind, setup);
    QVERIFY(select(*list, item));
    // Counted after the list is opened, so the difference at the end comes from PostEntry alone.
    const int before = b.world.scalar(QStringLiteral("select count(*) from TRANSACT")).toInt();
    // None of the cases expects Memo, so a PostEntry that left the field untouched would fail the
    // comparison of the focus.
    TSettlementField field = TSettlementField::Memo;
    b.world.ui.clear();
    const bool recorded =
        list->PostEntry({date, Money::fromCents(cents), QString(), QString()}, field).IsDone();
    const int after = b.world.scalar(QStringLiteral("select count(*) from TRANSACT")).toInt();
    QCOMPARE(recorded, message.isEmpty());
    // One entry is one new row, and a refused entry leaves the table as it was.
    QCOMPARE(after, before + (recorded ? 1 : 0));
    if (recorded) {
        QVERIFY(b.world.ui.shown.isEmpty());
        return;
    }
    QCOMPARE(b.world.ui.texts(), QStringList{message}); // exactly one message
    QCOMPARE(b.world.ui.shown.first().kind, msgKind);
    QCOMPARE(field, focus);
    // with the option set the period test passes
    if (message == QLatin1String("Date not in period")) {
        // The same entry once more without the period test. It may now be recorded or stopped by a
        // later check, as the loan of 150.00 is by its 999.99, so just the absence of the period
        // message is tested.
        b.dm->OptData().SetDisablePeriodCheck(true);
        b.world.ui.clear();
        (void)list->PostEntry({date, Money::fromCents(cents), QString(), QString()}, field);
        QVERIFY(!b.world.ui.texts().contains(message));
    }
}

void TestSettlements::recordedRows_data()
{
    // Each case is posted with the same entry: 12.34, "typed memo" and check number 1001. The memo
    // and refNo columns therefore show what a kind keeps of it and what it takes from the item or
    // leaves empty.
    QTest::addColumn<TSettlementKind>("kind");
    QTest::addColumn<int>("setup");
    QTest::addColumn<QString>("item");
    QTest::addColumn<int>("debit");
    QTest::addColumn<int>("credit");
    QTest::addColumn<int>("master"); // 0: its own number
    QTest::addColumn<int>("nameId");
    QTest::addColumn<int>("cents"); // recorded
    QTest::addColumn<QString>("memo");
    QTest::addColumn<QString>("refNo");
    using K = TSettlementKind;
    // A bill payment ignores the typed memo and takes "flyers" from bill 10, but keeps the check
    // number.
    QTest::newRow("pay bill") << K::PayBill << -1 << "ACME PRINTING" << 100 << 400 << 10 << 1
                              << 1234 << "flyers"
                              << "1001";
    // BAKER, AL has two bills. The master has to be 15, the open one, and not 13, which is paid. A
    // vendor credit keeps the typed memo and drops the check number.
    QTest::newRow("vendor credit")
        << K::ReceiveCredit << -1 << "BAKER, AL" << 700 << 400 << 15 << 2 << 1234 << "typed memo"
        << "";
    // Debt 20 has no memo, so the payment has none either, although one was typed.
    QTest::newRow("debt payment") << K::PayTransferredDebt << -1 << "BAKER, AL" << 100 << 630 << 20
                                  << 2 << 1234 << ""
                                  << "1001";
    QTest::newRow("loan made repaid") << K::CommitteeLoanRepayments << -1 << "DOE, JANE" << 320
                                      << 100 << 30 << 4 << 1234 << "typed memo"
                                      << "";
    QTest::newRow("repay candidate loan")
        << K::LoanCredit << 0 << "CANDIDATE, CAL" << 100 << 300 << 40 << 3 << 1234 << "typed memo"
        << "";
    // Interest goes to 300 and 420, where a repayment of the same loan goes to 100 and 300. The
    // setup chooses the pair, and both rows link to loan 40.
    QTest::newRow("candidate interest")
        << K::LoanCredit << 1 << "CANDIDATE, CAL" << 300 << 420 << 40 << 3 << 1234 << "typed memo"
        << "";
    QTest::newRow("repay other loan")
        << K::LoanCredit << 2 << "EDGE PAC" << 100 << 310 << 45 << 5 << 1234 << "typed memo"
        << "";
    QTest::newRow("other interest")
        << K::LoanCredit << 3 << "EDGE PAC" << 310 << 420 << 45 << 5 << 1234 << "typed memo"
        << "";
    // A refund belongs to a person and not to one contribution, so it has no earlier row to link
    // to and carries its own number as master.
    QTest::newRow("individual refund") << K::RefundContributions << 0 << "FRIEND, FAY" << 100 << 210
                                       << 0 << 6 << 1234 << "typed memo"
                                       << "";
    QTest::newRow("committee refund")
        << K::RefundContributions << 1 << "EDGE PAC" << 100 << 220 << 0 << 5 << 1234 << "typed memo"
        << "";
    QTest::newRow("participating refund")
        << K::RefundParticipating << -1 << "CCEC Participating Candidate Fund" << 100 << 250 << 0
        << 1 << 1234 << "typed memo"
        << "";
    // 12.34 was entered, but what is recorded is the 60.00 still unused: 100 less 40.
    QTest::newRow("in-kind uses its balance, not its amount")
        << K::InKindExpenditure << -1 << "BAKER, AL" << 100 << 510 << 71 << 2 << 6000
        << "typed memo"
        << "";
}

void TestSettlements::recordedRows()
{
    QFETCH(TSettlementKind, kind);
    QFETCH(int, setup);
    QFETCH(QString, item);
    QFETCH(int, debit);
    QFETCH(int, credit);
    QFETCH(int, master);
    QFETCH(int, nameId);
    QFETCH(int, cents);
    QFETCH(QString, memo);
    QFETCH(QString, refNo);
    TBooks b;
    const auto list = openList(b, kind, setup);
    QVERIFY(select(*list, item));
    TSettlementField field;
    QVERIFY(list->PostEntry({day(15, 4), Money::fromCents(1234), QStringLiteral("typed memo"),
                             QStringLiteral("1001")},
                            field)
                .IsDone());
    // The number of the row just posted, read from the list, is the key for the comparisons that
    // follow.
    const int id = list->LastTransID();
    QVERIFY(id > 0);
    QCOMPARE(b.value(id, "DEBITACCOUNTID").toInt(), debit);
    QCOMPARE(b.value(id, "CREDITACCOUNTID").toInt(), credit);
    QCOMPARE(b.value(id, "MASTERTRANSID").toInt(), master ? master : id);
    QCOMPARE(b.value(id, "NAMEID").toInt(), nameId);
    // The driver hands the amount over as a double. Turning it into Money first compares whole
    // cents and not binary fractions.
    QCOMPARE(Money::fromDouble(b.value(id, "AMOUNT").toDouble()), Money::fromCents(cents));
    QCOMPARE(b.value(id, "TRANSMEMO").toString(), memo);
    QCOMPARE(b.value(id, "REFNO").toString(), refNo);
    QCOMPARE(b.value(id, "TRANSDATE").toDateTime().date(), QDate(2014, 4, 15));
}

void TestSettlements::billEdgeCases()
{
    TBooks b;
    auto list = openList(b, TSettlementKind::PayBill, -1);
    QVERIFY(select(*list, QStringLiteral("ACME PRINTING")));
    QCOMPARE(list->SelectedBalance(), Money::fromDollars(50));
    TSettlementField field;
    // The refused 60 must leave item and balance as they were, since the 50 after it is posted
    // without selecting the bill again.
    QVERIFY(!list->PostEntry({day(15, 4), Money::fromDollars(60), {}, {}}, field).IsDone());
    QVERIFY(list->PostEntry({day(15, 4), Money::fromDollars(50), {}, {}}, field).IsDone());
    // Paying the rest, 50 of 50, marks the bill itself as paid, and that takes it off the list at
    // the next Read().
    QCOMPARE(b.value(10, "PAID").toString(), QStringLiteral("T"));
    list->Read();
    QCOMPARE(shown(*list), QStringList{"03/05/2014|BAKER, AL|$25.00|$0.00|$0.00|$25.00"});
    // the vendor-credit list no longer has it either: all its amount is linked
    auto credits = openList(b, TSettlementKind::ReceiveCredit, -1);
    // What remains is the open bill of BAKER, AL.
    QCOMPARE(credits->Items()->RecordCount(), 1);
}

void TestSettlements::refundTwiceStandsAlone()
{
    TBooks b;
    auto list = openList(b, TSettlementKind::RefundContributions, 0);
    QVERIFY(select(*list, QStringLiteral("DOE, JANE")));
    TSettlementField field;
    QVERIFY(list->PostEntry({day(15, 4), Money::fromDollars(20), {}, {}}, field).IsDone());
    const int first = list->LastTransID();
    list->Read();
    // Read() has to keep DOE, JANE selected, because the second refund is posted without a new
    // select.
    QCOMPARE(list->Items()->AsString(QStringLiteral("NAME")), QStringLiteral("DOE, JANE"));
    QVERIFY(list->PostEntry({day(16, 4), Money::fromDollars(10), {}, {}}, field).IsDone());
    const int second = list->LastTransID();
    list->Read();
    // The balance after both refunds: 120 - 20 - 10 = 90. The total of 150 does not change.
    QCOMPARE(shown(*list).first(), QStringLiteral("DOE, JANE|$150.00|$90.00"));
    // The second refund must not link to the first. Each is its own master, and the list still
    // subtracts both because it adds up by name.
    QCOMPARE(b.value(first, "MASTERTRANSID").toInt(), first);
    QCOMPARE(b.value(second, "MASTERTRANSID").toInt(), second);
}

void TestSettlements::selectionAfterReading()
{
    TBooks b;
    // Two more open bills give the list four items, enough to pay off one in the middle and one at
    // the end.
    b.row(16, 400, 700, 10, day(6), 3);
    b.row(17, 400, 700, 10, day(6), 4);
    auto list = openList(b, TSettlementKind::PayBill, -1);
    // ACME, BAKER, CANDIDATE, DOE
    QCOMPARE(list->Items()->RecordCount(), 4);
    TSettlementField field;
    // a part payment: the bill stays listed and selected
    QVERIFY(select(*list, QStringLiteral("BAKER, AL")));
    // 5 of 25 leaves 20 open, the sum that pays the bill off in the next step.
    QVERIFY(list->PostEntry({day(15, 4), Money::fromDollars(5), {}, {}}, field).IsDone());
    list->Read();
    QCOMPARE(list->Items()->AsString(QStringLiteral("NAME")), QStringLiteral("BAKER, AL"));
    // paid off: the one now at its place
    QVERIFY(list->PostEntry({day(15, 4), Money::fromDollars(20), {}, {}}, field).IsDone());
    list->Read();
    // BAKER, AL was at index 1. With that item gone, index 1 holds CANDIDATE, CAL, and the
    // selection stays at the place, not the name.
    QCOMPARE(list->Items()->AsString(QStringLiteral("NAME")), QStringLiteral("CANDIDATE, CAL"));
    // the last one paid off: the last
    QVERIFY(select(*list, QStringLiteral("DOE, JANE")));
    QVERIFY(list->PostEntry({day(15, 4), Money::fromDollars(10), {}, {}}, field).IsDone());
    list->Read();
    QCOMPARE(list->Items()->AsString(QStringLiteral("NAME")), QStringLiteral("CANDIDATE, CAL"));
    // DOE, JANE was the last of three, so its index no longer exists after the payment and the
    // selection falls back to the new last row.
    QCOMPARE(list->Items()->CurrentRow(), list->Items()->RecordCount() - 1);
}

void TestSettlements::textsAreChecked_data()
{
    QTest::addColumn<TSettlementKind>("kind");
    QTest::addColumn<QString>("memo");
    QTest::addColumn<QString>("checkNo");
    QTest::addColumn<TSettlementField>("focus");
    // The hex escape also takes in the b, so the text is the letter a followed by the control
    // character U+001B.
    QTest::newRow("memo with a control character")
        << TSettlementKind::ReceiveCredit << QStringLiteral("a\x01b") << QString()
        << TSettlementField::Memo;
    // The last letter is a c with an acute accent, which that code page lacks, while it does have
    // the accented e of the usual spelling.
    QTest::newRow("memo outside Windows-1252")
        << TSettlementKind::CommitteeLoanRepayments << QStringLiteral("caf\u0107") << QString()
        << TSettlementField::Memo;
    QTest::newRow("memo too long")
        << TSettlementKind::ReceiveCredit << QString(256, QLatin1Char('m')) << QString()
        << TSettlementField::Memo;
    // Eleven characters. The case uses PayBill, one of the kinds that record a check number.
    QTest::newRow("check number too long")
        << TSettlementKind::PayBill << QString() << QStringLiteral("12345678901")
        << TSettlementField::CheckNo;
}

void TestSettlements::textsAreChecked()
{
    QFETCH(TSettlementKind, kind);
    QFETCH(QString, memo);
    QFETCH(QString, checkNo);
    QFETCH(TSettlementField, focus);
    TBooks b;
    // No item is selected by name, so the entry goes to the one that is current after opening. One
    // dollar on 15 April passes the date and amount checks for the items in these lists, which
    // leaves the text as the reason for a refusal. The setup of -1 rules out the loan and refund
    // kinds here.
    auto list = openList(b, kind, -1);
    const int before = b.world.scalar(QStringLiteral("select count(*) from TRANSACT")).toInt();
    TSettlementField field;
    b.world.ui.clear();
    QVERIFY(!list->PostEntry({day(15, 4), Money::fromDollars(1), memo, checkNo}, field).IsDone());
    QCOMPARE(field, focus);
    QCOMPARE(b.world.ui.shown.size(), 1);
    // The message has to name the field that gets the focus.
    QVERIFY2(b.world.ui.lastText().contains(focus == TSettlementField::Memo ? "Memo" : "Check No"),
             qPrintable(b.world.ui.lastText()));
    QCOMPARE(b.world.scalar(QStringLiteral("select count(*) from TRANSACT")).toInt(), before);
}

void TestSettlements::tablesAreComplete()
{
    // every kind once, in order, each with a posting button and a first check
    int i = 0;
    for (const TSettlementDef &def : SettlementDefs()) {
        // The position in the table has to equal the number of the kind, so a new kind goes to the
        // same place in the enumeration and in the table.
        QCOMPARE(int(def.kind), i++);
        QVERIFY(!def.checks.isEmpty());
        QVERIFY(QByteArray(def.postButton).size() > 0);
        // The field is a plain character pointer, so it is wrapped to compare the text and not the
        // address. BALANCE comes last in each list, which is why the texts in lists_data() end
        // with it.
        QCOMPARE(QByteArray(def.columns.last().field), QByteArray("BALANCE"));
    }
    // A tenth kind needs this number raised.
    QCOMPARE(i, 9);
}

void TestSettlements::previousSurplus_data()
{
    QTest::addColumn<int>("cents");
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QString>("message"); // empty: saved
    QTest::addColumn<TSettlementField>("focus");
    // The default date is in 2006, far outside the cycle of 2014 set by TBooks, and the entry is
    // still saved.
    QTest::newRow("saved, no period test")
        << 123456 << TPreviousSurplus::DefaultDate() << QString() << TSettlementField::None;
    QTest::newRow("zero") << 0 << QDate(2014, 1, 1) << "Amount must be entered"
                          << TSettlementField::Amount;
    QTest::newRow("negative") << -100 << QDate(2014, 1, 1) << "Amount must be entered"
                              << TSettlementField::Amount;
    QTest::newRow("no date") << 100 << QDate() << "Date must be specified"
                             << TSettlementField::Date;
}

void TestSettlements::previousSurplus()
{
    QFETCH(int, cents);
    QFETCH(QDate, date);
    QFETCH(QString, message);
    QFETCH(TSettlementField, focus);
    TBooks b;
    QCOMPARE(TPreviousSurplus::DefaultDate(), QDate(2006, 11, 28));
    // No row of TBooks debits account 620, so the count is 0 before the call and shows directly
    // whether the surplus was saved.
    const QString count =
        QStringLiteral("select count(*) from TRANSACT where DEBITACCOUNTID = 620");
    TSettlementField field;
    b.world.ui.clear();
    // The surplus is posted without a list or a selected item; the posting object, the amount and
    // the date are all it takes.
    QCOMPARE(TPreviousSurplus::Post(b.dm->Posting(), Money::fromCents(cents), date, field).IsDone(),
             message.isEmpty());
    // Also compared after a success, where the field has to be None.
    QCOMPARE(field, focus);
    if (!message.isEmpty()) {
        QCOMPARE(b.world.ui.texts(), QStringList{message});
        QCOMPARE(b.world.ui.shown.first().kind, TMsgKind::Error);
        QCOMPARE(b.world.scalar(count).toInt(), 0);
        return;
    }
    QCOMPARE(b.world.scalar(count).toInt(), 1);
    // The count of 1 above makes sure that this finds a single number.
    const int id =
        b.world.scalar(QStringLiteral("select TRANSID from TRANSACT where DEBITACCOUNTID = 620"))
            .toInt();
    QCOMPARE(b.value(id, "CREDITACCOUNTID").toInt(), 100);
    // A surplus comes from no listed person or vendor, so its name number is 0.
    QCOMPARE(b.value(id, "NAMEID").toInt(), 0);
    QCOMPARE(b.value(id, "TRANSMEMO").toString(), QStringLiteral("Previous surplus"));
    QCOMPARE(b.value(id, "TRANSDATE").toDateTime().date(), date);
    QCOMPARE(Money::fromDouble(b.value(id, "AMOUNT").toDouble()), Money::fromCents(cents));
}

QTEST_MAIN(TestSettlements)
#include "tst_settlements.moc"
