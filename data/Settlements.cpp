/*
 * Shows what is still open for one settlement dialog and records the rows that settle it, driven
 * by a table of definitions instead of code per dialog. TSettlementList takes one definition,
 * builds a single SQL statement from its account roles and sums, and turns each result row into a
 * list row with a computed balance. PostEntry runs the definition's checks on the selected row,
 * picks the amount and texts, and hands them to a posting routine. The list must be read before an
 * entry is posted, and read again afterwards, because posting does not refresh it. The two
 * configurable dialogs get their accounts from a Setup call, which also reads the list.
 * TPreviousSurplus stands apart and saves one unlinked row.
 */
#include "Settlements.h"

#include "Calendar.h"
#include "DbError.h"
#include "OptData.h"
#include "Posting.h"
#include "RecordSet.h"
#include "TextCheck.h"

#include <QSqlQuery>

namespace {
using R = TAccountRole;
using C = TEntryCheckKind;

// Shared by most definitions. CommitteeLoanRepayments spells out its own period check because it
// shows the message as Plain and makes it first.
constexpr TEntryCheck PeriodInfo{C::InPeriod, TMsgKind::Information, "Date not in period",
                                 TSettlementField::Date};
// Serves twice: as a table check, and for its text in PostEntry when a routine refuses an amount
// that no table check had tested.
constexpr TEntryCheck AmountMissing{C::AmountEntered, TMsgKind::Error, "Amount must be entered",
                                    TSettlementField::Amount};
constexpr const char *NoMoreExpenses = "There are no more outstanding expenses. Closing.";
constexpr const char *CalculatingDebts = "Calculating outstanding debts ...";

// The field names of the columns must be among those ReadSelecting gives the record set: six fixed
// fields, one per sum, and BALANCE.
const TListColumn DateColumn{"TRANSDATE", "Date", 70, false};
const TListColumn NameColumn{"NAME", "Name", 150, false};
const TListColumn BalanceColumn{"BALANCE", "Balance", 80, true};

// The entries are filled by position, so a new member in TSettlementDef must be added at the same
// place in each entry. The accounts read itemDebit, itemCredit, postDebit, postCredit, other. For
// PayBill, {400, 700, 100, 400, 700} lists 400 -> 700 rows, posts 100 -> 400, and sums credits as
// 700 -> 400. Both sums carry sign -1, so a bill of 100 with 60 paid and 15 credited has a balance
// of 25. Keep PayBill first, as SettlementDef falls back to it.
const TSettlementDef Defs[] = {
    {TSettlementKind::PayBill,
     "TTranPayBillsForm",
     "Pay Bill",
     "Outstanding Debts",
     "&Pay",
     {400, 700, 100, 400, 700},
     TItemShape::Transaction,
     true,
     false,
     nullptr,
     {{"Payments", "Payments", R::PostDebit, R::PostCredit, false, -1},
      {"Credits", "Credits", R::Other, R::PostCredit, false, -1}},
     TShownRule::BalanceAboveZero,
     {DateColumn,
      NameColumn,
      {"AMOUNT", "Orig Amt", 80, true},
      {"Payments", "Payments", 80, true},
      {"Credits", "Credits", 80, true},
      BalanceColumn},
     false,
     TPostRoutine::BillPayment,
     true,
     TPostAmount::Entered,
     TPostText::ItemMemo,
     TPostText::CheckNo,
     {{C::DateNotBeforeItem, TMsgKind::Plain, "Payment cannot come before original bill date",
       TSettlementField::Date},
      {C::AmountNotAboveBalance, TMsgKind::Plain, "Cannot pay more than outstanding balance.",
       TSettlementField::None},
      PeriodInfo,
      AmountMissing},
     true,
     false,
     TDateStart::Empty,
     TDateStart::Remembered,
     TAmountStart::ItemBalance,
     TAmountStart::ItemBalance,
     false,
     CalculatingDebts,
     NoMoreExpenses,
     true},
    {TSettlementKind::ReceiveCredit,
     "TTranReceiveCreditForm",
     "Receive Credit",
     "Receive Credit",
     "&Process",
     {400, 700, 700, 400, 100},
     TItemShape::Transaction,
     true,
     false,
     nullptr,
     // every row linked to the bill, whatever its name: the balance the posting holds a
     // credit to
     {{"Payments", "Payments", R::Other, R::PostCredit, false, -1},
      {"Credits", "Credits", R::PostDebit, R::PostCredit, false, -1}},
     TShownRule::AmountDiffersFromLinked,
     {DateColumn,
      NameColumn,
      {"AMOUNT", "Orig Amt", 80, true},
      {"Payments", "Payments", 80, true},
      {"Credits", "Credits", 80, true},
      BalanceColumn},
     false,
     TPostRoutine::Transaction,
     true,
     TPostAmount::Entered,
     TPostText::MemoBox,
     TPostText::Empty,
     {{C::DateNotBeforeItem, TMsgKind::Plain, "Refund cannot come before original date",
       TSettlementField::Date},
      {C::AmountNotAboveBalance, TMsgKind::Plain, "Cannot pay more than outstanding balance.",
       TSettlementField::None},
      PeriodInfo,
      AmountMissing},
     false,
     false,
     TDateStart::Empty,
     TDateStart::Remembered,
     TAmountStart::Zero,
     TAmountStart::Zero,
     false,
     nullptr,
     NoMoreExpenses,
     false},
    {TSettlementKind::PayTransferredDebt,
     "TTranPayTransferredDebtForm",
     "Pay Transferred Debt",
     "Outstanding Transferred Debts",
     "&Pay",
     {630, 1, 100, 630, 0},
     TItemShape::Transaction,
     true,
     false,
     nullptr,
     {{"Payments", "Payments", R::PostDebit, R::PostCredit, false, -1}},
     TShownRule::BalanceNotZero,
     {DateColumn,
      NameColumn,
      {"AMOUNT", "Amount", 80, true},
      {"Payments", "Payments", 80, true},
      BalanceColumn},
     false,
     TPostRoutine::DebtPayment,
     true,
     TPostAmount::Entered,
     TPostText::ItemMemo,
     TPostText::CheckNo,
     {{C::DateNotBeforeItem, TMsgKind::Plain, "Payment cannot come before original date",
       TSettlementField::Date},
      {C::AmountNotAboveBalance, TMsgKind::Plain, "Cannot pay more than outstanding balance.",
       TSettlementField::None},
      PeriodInfo,
      AmountMissing},
     true,
     false,
     TDateStart::Empty,
     TDateStart::Remembered,
     TAmountStart::ItemBalance,
     TAmountStart::ItemBalance,
     false,
     CalculatingDebts,
     NoMoreExpenses,
     true},
    {TSettlementKind::CommitteeLoanRepayments,
     "TTranCommitteeLoanRepaymentsForm",
     "Receive Committee Loan Repayment",
     "Loans made by Committee",
     "&Process",
     {100, 320, 320, 100, 0},
     TItemShape::Transaction,
     false,
     false,
     nullptr,
     {{"Repayments", "Repayments", R::PostDebit, R::PostCredit, false, -1}},
     TShownRule::All,
     {DateColumn,
      NameColumn,
      {"AMOUNT", "Loan Amt", 80, true},
      {"Repayments", "Repayments", 80, true},
      BalanceColumn},
     false,
     TPostRoutine::Transaction,
     true,
     TPostAmount::Entered,
     TPostText::MemoBox,
     TPostText::Empty,
     {{C::InPeriod, TMsgKind::Plain, "Date not in period", TSettlementField::Date},
      {C::DateNotBeforeItem, TMsgKind::Plain, "Repayment cannot come before original loan date",
       TSettlementField::Date},
      {C::AmountNotAboveBalance, TMsgKind::Plain, "Repayment cannot exceed balance",
       TSettlementField::Amount},
      AmountMissing},
     false,
     false,
     TDateStart::Empty,
     TDateStart::Remembered,
     TAmountStart::Zero,
     TAmountStart::Zero,
     false,
     nullptr,
     nullptr,
     false},
    {TSettlementKind::LoanCredit,
     "TTranLoanCreditForm",
     "",
     "",
     "&Process",
     {300, 100, 100, 300, 420},
     TItemShape::Transaction,
     false,
     false,
     nullptr,
     {{"Interest", "Interest", R::ItemDebit, R::Other, false, +1},
      {"Payments", "Payments", R::ItemCredit, R::ItemDebit, false, -1}},
     TShownRule::All,
     {DateColumn,
      NameColumn,
      {"AMOUNT", "Amount", 80, true},
      {"Interest", "Interest", 80, true},
      {"Payments", "Payments", 80, true},
      BalanceColumn},
     false,
     TPostRoutine::Transaction,
     true,
     TPostAmount::Entered,
     TPostText::MemoBox,
     TPostText::Empty,
     {{C::DateEntered, TMsgKind::Plain, "Date must be entered", TSettlementField::Date},
      {C::DateNotBeforeItem, TMsgKind::Plain, "Interest cannot come before original date",
       TSettlementField::Date},
      PeriodInfo,
      AmountMissing},
     false,
     false,
     TDateStart::Empty,
     TDateStart::Remembered,
     TAmountStart::Zero,
     TAmountStart::Zero,
     false,
     nullptr,
     nullptr,
     false},
    {TSettlementKind::RefundContributions,
     "TTranRefundContributionsForm",
     "",
     "",
     "&Process",
     {0, 0, 100, 210, 0},
     TItemShape::PerName,
     false,
     false,
     nullptr,
     {{"Contribs", "Contribs", R::PostCredit, R::PostDebit, true, +1},
      {"Refunds", "Refunds", R::PostDebit, R::PostCredit, true, -1}},
     TShownRule::FirstSumNotZero,
     {NameColumn, {"Contribs", "Contribs", 80, true}, BalanceColumn},
     false,
     TPostRoutine::Transaction,
     false,
     TPostAmount::Entered,
     TPostText::MemoBox,
     TPostText::Empty,
     {{C::DateEntered, TMsgKind::Plain, "Date must be entered", TSettlementField::Date},
      PeriodInfo,
      AmountMissing},
     false,
     false,
     TDateStart::Today,
     TDateStart::Today,
     TAmountStart::Zero,
     TAmountStart::Zero,
     false,
     nullptr,
     nullptr,
     false},
    {TSettlementKind::RefundQualifying,
     "TTranRefundQualifyingContributionForm",
     "Refund Qualifying Contributions",
     "Qualifying Contributions",
     "&Process",
     {800, 820, 820, 800, 0},
     TItemShape::Transaction,
     false,
     true,
     nullptr,
     {{"Refunds", "Refunds", R::PostDebit, R::PostCredit, true, -1, true}},
     TShownRule::All,
     {NameColumn, {"AMOUNT", "Contribs", 80, true}, BalanceColumn},
     false,
     TPostRoutine::Transaction,
     true,
     TPostAmount::FiveDollars,
     TPostText::MemoBox,
     TPostText::Empty,
     {{C::DateNotBeforeItem, TMsgKind::Plain,
       "Refund cannot come before original contribution date", TSettlementField::Date},
      PeriodInfo},
     false,
     true,
     TDateStart::Empty,
     TDateStart::Remembered,
     TAmountStart::NoBox,
     TAmountStart::NoBox,
     false,
     nullptr,
     "There are no qualifying contributions with positive balance. Closing.",
     false},
    {TSettlementKind::RefundParticipating,
     "TTranRefundParticipatingCandidateFundingForm",
     "Refund CCEC Clean Candidate Participating Candidate Funding",
     "Participating Candidate Funding",
     "&Process",
     {0, 0, 100, 250, 0},
     TItemShape::PerName,
     false,
     false,
     "CCEC Participating Candidate Fund",
     {{"Contribs", "Contribs", R::PostCredit, R::PostDebit, true, +1},
      {"Refunds", "Refunds", R::PostDebit, R::PostCredit, true, -1}},
     TShownRule::FirstSumNotZero,
     {NameColumn, {"Contribs", "Contribs", 80, true}, BalanceColumn},
     false,
     TPostRoutine::Transaction,
     false,
     TPostAmount::Entered,
     TPostText::MemoBox,
     TPostText::Empty,
     {{C::DateEntered, TMsgKind::Plain, "Date must be entered", TSettlementField::Date},
      PeriodInfo,
      AmountMissing},
     false,
     false,
     TDateStart::Empty,
     TDateStart::Remembered,
     TAmountStart::Zero,
     TAmountStart::Zero,
     false,
     nullptr,
     nullptr,
     false},
    {TSettlementKind::InKindExpenditure,
     "TTranInKindExpenditureForm",
     "In-Kind Expenditure",
     "In-Kind Contributions Not Expended Yet",
     "Expend",
     {500, 100, 100, 510, 0},
     TItemShape::Transaction,
     false,
     false,
     nullptr,
     {{"Expenditures", "Expenditures", R::PostDebit, R::PostCredit, false, -1}},
     TShownRule::BalanceAboveZero,
     {DateColumn, NameColumn, {"AMOUNT", "Amount", 80, true}, BalanceColumn},
     true,
     TPostRoutine::Transaction,
     true,
     TPostAmount::ItemBalance,
     TPostText::MemoBox,
     TPostText::Empty,
     {{C::DateEntered, TMsgKind::Information, "Date must be entered", TSettlementField::None},
      {C::StillListed, TMsgKind::Error, "Internal Error 1601", TSettlementField::None},
      {C::DateNotBeforeItem, TMsgKind::Plain,
       "Expenditure cannot come before original contribution date", TSettlementField::Date},
      PeriodInfo},
     false,
     false,
     TDateStart::Today,
     TDateStart::Today,
     TAmountStart::NoBox,
     TAmountStart::NoBox,
     true,
     nullptr,
     "There are no more outstanding In-Kind contributions. Closing.",
     false},
};

// The credit account of the list comes before its debit account here, and the title before the
// caption. The first row therefore lists 300 -> 100 loans and posts 100 -> 300; the second lists
// the same loans but posts 300 -> 420. Because the posting pair changes, the LoanCredit sums name
// the item accounts and not the posting ones: interest is 300 -> 420 and payments are 100 -> 300
// in both.
const TLoanCreditSetup LoanSetups[] = {
    {100, 300, "Candidate Loans (Include Family Members)", "Repay Candidate Loan", 100, 300, 420,
     "There are no outstanding Candidate Loans."},
    {100, 300, "Candidate Loans (Include Family Members)", "Accrued Interest Candidate Loan", 300,
     420, 420, "There are no Candidate Loans."},
    {100, 310, "Other Loans (Excluding Candidate Loans)", "Repay Other Loan", 100, 310, 420,
     "There are no outstanding Loans from Other Sources."},
    {100, 310, "Other Loans (Excluding Candidate Loans)", "Accrued Interest Other Loan", 310, 420,
     420, "There are no non-Candidate Loans."},
};

// The caption comes before the title here, the reverse of LoanSetups. Only the posting pair is
// given: for {100, 210} the contributions are the 210 -> 100 rows and the refunds the 100 -> 210
// rows.
const TRefundSetup Refunds[] = {
    {100, 210, "Refund Contribution from an Individual", "Individual Contribution Totals",
     "There are no outstanding individual contributions."},
    {100, 220, "Refund Contributions from a Committee", "Committee Contributions Totals",
     "There are no outstanding committee Contributionss."},
};

// A money value as the list holds it (Money) or as the database gives it (a double).
Money moneyOf(const QVariant &v)
{
    // SUM gives NULL when a subquery finds no rows, which counts as nothing settled.
    if (v.isNull())
        return Money();
    // A value already stored as Money is taken out unchanged, so balances read back from the list
    // do not pass through a double.
    if (v.metaType() == QMetaType::fromType<Money>())
        return v.value<Money>();
    return Money::fromDouble(v.toDouble());
}
} // namespace

std::span<const TSettlementDef> SettlementDefs()
{
    return Defs;
}

const TSettlementDef &SettlementDef(TSettlementKind kind)
{
    // A kind without an entry gets the first definition, so a new enum value needs its own row in
    // the table.
    for (const TSettlementDef &def : Defs)
        if (def.kind == kind)
            return def;
    return Defs[0];
}

std::span<const TLoanCreditSetup> LoanCreditSetups()
{
    return LoanSetups;
}

std::span<const TRefundSetup> RefundSetups()
{
    return Refunds;
}

// ---- the list ------------------------------------------------------------------------

TSettlementList::TSettlementList(const TSettlementParts &parts, const TSettlementDef &def,
                                 QObject *parent)
    : QObject(parent), m_parts(parts), m_def(def), m_accounts(def.accounts),
      m_caption(QString::fromLatin1(def.caption)), m_title(QString::fromLatin1(def.title))
{
    // The record set starts without rows; Read or one of the Setup methods fills it. m_accounts is
    // a copy so that Setup can change it without touching the shared table, while m_def is a
    // reference and must outlive this object.
    m_items = new TRecordSet(this);
    m_items->setObjectName(QStringLiteral("cdsTrans"));
    // These are the definitions whose statement binds cycle dates. The one sum with
    // byNameToCycleEnd belongs to a definition with qualifyingItems; used without that flag or the
    // PerName shape, it would bind an unset m_cycleTo.
    const bool cycle = def.shape == TItemShape::PerName || def.qualifyingItems;
    if (cycle) {
        const int current = parts.posting.OptData().CurrentCycle;
        m_cycleFrom = parts.calendar.GetElectionCycleBegin(current);
        // The upper bound is exclusive: the statement compares with <, so the added day keeps rows
        // dated on the last day of the cycle.
        m_cycleTo = parts.calendar.GetCycleEndDate(current).addDays(1);
    }
}

// Replaces all five accounts before reading, since the statement and the later posting both take
// them from m_accounts. The definition's own accounts are no longer used after this.
void TSettlementList::SetupLoanCredit(const TLoanCreditSetup &setup)
{
    m_caption = QString::fromLatin1(setup.caption);
    m_title = QString::fromLatin1(setup.title);
    // The order is that of TSettlementAccounts, debit first, although TLoanCreditSetup declares
    // its credit account first. Swapping the first two would list rows of the opposite direction.
    m_accounts = {setup.listDebitAccount, setup.listCreditAccount, setup.postDebitAccount,
                  setup.postCreditAccount, setup.interestAccount};
    Read();
}

// Changes only the posting pair, because a per-name statement derives both contributions and
// refunds from it. The item accounts stay as the definition gave them.
void TSettlementList::SetupRefund(const TRefundSetup &setup)
{
    m_caption = QString::fromLatin1(setup.caption);
    m_title = QString::fromLatin1(setup.title);
    m_accounts.postDebit = setup.postDebitAccount;
    m_accounts.postCredit = setup.postCreditAccount;
    // The cycle is taken anew from the options as they are now, so a Setup call follows a change
    // made since construction.
    const int current = m_parts.posting.OptData().CurrentCycle;
    m_cycleFrom = m_parts.calendar.GetElectionCycleBegin(current);
    m_cycleTo = m_parts.calendar.GetCycleEndDate(current).addDays(1);
    Read();
}

// Turns a role from the table into an account number at the time of use, so the same sums work for
// each variant a Setup installs.
int TSettlementList::account(TAccountRole role) const
{
    switch (role) {
    case R::ItemDebit:
        return m_accounts.itemDebit;
    case R::ItemCredit:
        return m_accounts.itemCredit;
    case R::PostDebit:
        return m_accounts.postDebit;
    case R::PostCredit:
        return m_accounts.postCredit;
    case R::Other:
        return m_accounts.other;
    }
    return 0;
}

// Builds the SQL and its values together without running it. Placeholders are positional, so
// params must follow the text from left to right: first the values of the select list, then those
// of the WHERE clause. Any clause added with a ? needs its value appended at the matching place.
QString TSettlementList::Statement(QVariantList &params) const
{
    const QString filer = m_parts.posting.OptData().GetLastOrg();
    QStringList sums;
    QVariantList selectParams;
    if (m_def.shape == TItemShape::PerName) {
        // one total per name: contributions and refunds in the cycle, in one pass
        for (const TLinkedSum &s : m_def.sums) {
            // Each sum picks its own direction out of the same rows, and ELSE 0 makes it 0 instead
            // of NULL for a name that has only the other direction.
            sums << QStringLiteral("SUM(CASE WHEN T.DEBITACCOUNTID = ? AND T.CREDITACCOUNTID = ? "
                                   "THEN T.AMOUNT ELSE 0 END)");
            selectParams << account(s.debit) << account(s.credit);
        }
        params = selectParams;
        // The account pair is bound in both directions, contributions first and then refunds, to
        // match the two bracketed conditions. With 50 in 210 -> 100 rows and 20 in 100 -> 210
        // rows, a name gets sums of 50 and 20 and a balance of 30.
        params << filer << m_cycleFrom << m_cycleTo << m_accounts.postCredit << m_accounts.postDebit
               << m_accounts.postDebit << m_accounts.postCredit;
        return QStringLiteral("SELECT T.NAMEID, N.NAME, %1 "
                              "FROM TRANSACT T LEFT JOIN NAMELIST N "
                              "ON N.FILERID = T.FILERID AND N.NAMEID = T.NAMEID "
                              "WHERE T.FILERID = ? AND T.TRANSDATE >= ? AND T.TRANSDATE < ? "
                              "AND ((T.DEBITACCOUNTID = ? AND T.CREDITACCOUNTID = ?) "
                              "OR (T.DEBITACCOUNTID = ? AND T.CREDITACCOUNTID = ?)) "
                              "GROUP BY T.NAMEID, N.NAME ORDER BY N.NAME, T.NAMEID")
            .arg(sums.join(QStringLiteral(", ")));
    }
    // One row per item with the rows that name it as their master summed beside it.
    for (const TLinkedSum &s : m_def.sums) {
        // This sum does not rely on the master link, so it is a subquery of its own and is not
        // multiplied by the joined rows. The item columns it refers to are all in the GROUP BY
        // below.
        if (s.byNameToCycleEnd) {
            sums << QStringLiteral(
                "(SELECT SUM(R.AMOUNT) FROM TRANSACT R WHERE R.FILERID = I.FILERID "
                "AND R.NAMEID = I.NAMEID AND R.DEBITACCOUNTID = ? AND R.CREDITACCOUNTID = ? "
                "AND R.TRANSDATE >= I.TRANSDATE AND R.TRANSDATE < ?)");
            // The order is debit, credit, end date, as in the subquery. Going on to the next sum
            // here keeps the join-based column from being added as well, which would shift the
            // positions ReadSelecting reads.
            selectParams << account(s.debit) << account(s.credit) << m_cycleTo;
            continue;
        }
        // An item without linked rows still yields one joined row of NULLs; the comparison then
        // fails and ELSE 0 gives a sum of 0, so the item stays in the result.
        sums << QStringLiteral("SUM(CASE WHEN L.DEBITACCOUNTID = ? AND L.CREDITACCOUNTID = ?%1 "
                               "THEN L.AMOUNT ELSE 0 END)")
                    .arg(s.sameName ? QStringLiteral(" AND L.NAMEID = I.NAMEID") : QString());
        selectParams << account(s.debit) << account(s.credit);
    }
    // everything linked to the item's debit account, whatever its other side
    sums << QStringLiteral("SUM(CASE WHEN L.CREDITACCOUNTID = ? THEN L.AMOUNT ELSE 0 END)");
    // This extra sum must stay last: ReadSelecting finds it at position 6 + n, after the n sums of
    // the definition. It feeds AmountDiffersFromLinked and is not shown as a column.
    selectParams << m_accounts.itemDebit;
    params = selectParams;
    params << filer << m_accounts.itemDebit << m_accounts.itemCredit;
    QString where =
        QStringLiteral("WHERE I.FILERID = ? AND I.DEBITACCOUNTID = ? AND I.CREDITACCOUNTID = ?");
    // The NULL test is needed because NULL <> 'T' is not true in SQL, which would drop items whose
    // PAID was never set.
    if (m_def.unpaidOnly)
        where += QStringLiteral(" AND (I.PAID IS NULL OR I.PAID <> 'T')");
    // I.BALANCE is the column stored in the table, not the balance computed while reading. The
    // clause goes at the end of the WHERE text, so its two dates are appended last.
    if (m_def.qualifyingItems) {
        where += QStringLiteral(" AND I.BALANCE > 0 AND I.TRANSDATE >= ? AND I.TRANSDATE < ?");
        params << m_cycleFrom << m_cycleTo;
    }
    // The first six columns are read by position, with the sums following from index 6. I.AMOUNT
    // is grouped and not summed, so an item with three linked rows still shows its amount once.
    // The test on TRANSID keeps a row that names itself as master from settling itself.
    return QStringLiteral(
               "SELECT I.TRANSID, CAST(I.TRANSDATE AS DATE), I.NAMEID, N.NAME, I.AMOUNT, "
               "I.TRANSMEMO, %1 "
               "FROM TRANSACT I LEFT JOIN NAMELIST N "
               "ON N.FILERID = I.FILERID AND N.NAMEID = I.NAMEID "
               "LEFT JOIN TRANSACT L ON L.FILERID = I.FILERID AND L.MASTERTRANSID = I.TRANSID "
               "AND L.TRANSID <> I.TRANSID "
               "%2 "
               "GROUP BY I.FILERID, I.TRANSID, I.TRANSDATE, I.NAMEID, N.NAME, I.AMOUNT, "
               "I.TRANSMEMO "
               "ORDER BY N.NAME, I.TRANSDATE, I.TRANSID")
        .arg(sums.join(QStringLiteral(", ")), where);
}

void TSettlementList::Read()
{
    // The key is taken before the rows are replaced, while the current row still belongs to the
    // old list.
    ReadSelecting(SelectedKey());
}

// Runs the statement, computes a balance for each row, drops the rows the shown rule excludes, and
// then restores the selection. The record set is replaced only after the whole result has been
// read, so an exception from the query leaves the old rows in place.
void TSettlementList::ReadSelecting(const QVariant &key)
{
    // Must be remembered before SetRows; it is the fallback place when the key is gone.
    const int oldRow = m_items->CurrentRow();
    QVariantList params;
    const QString sql = Statement(params);
    QSqlQuery q(m_parts.posting.tlvdb());
    q.setForwardOnly(true);
    DbPrepare(q, sql);
    for (const QVariant &v : std::as_const(params))
        q.addBindValue(v);
    DbExec(q);

    // Values are appended to each row in exactly this order, then the sums, then the balance. Both
    // shapes fill the same fields so that the rest of the class can read either by name.
    QStringList fields{QStringLiteral("TRANSID"), QStringLiteral("TRANSDATE"),
                       QStringLiteral("NAMEID"),  QStringLiteral("NAME"),
                       QStringLiteral("AMOUNT"),  QStringLiteral("TRANSMEMO")};
    for (const TLinkedSum &s : m_def.sums)
        fields << QString::fromLatin1(s.field);
    fields << QStringLiteral("BALANCE");
    const int n = int(m_def.sums.size());
    QList<QVariantList> rows;
    while (q.next()) {
        QVariantList row;
        Money balance;
        Money allLinked;
        Money first;
        if (m_def.shape == TItemShape::PerName) {
            // A total has no single transaction behind it, so TRANSID, date, amount and memo stay
            // null. The result holds the name's key at 0, its name at 1 and the sums from 2.
            row << QVariant() << QVariant() << q.value(0)
                << (m_def.fixedName ? QVariant(QString::fromLatin1(m_def.fixedName)) : q.value(1))
                << QVariant() << QVariant();
            for (int i = 0; i < n; ++i) {
                const Money sum = moneyOf(q.value(2 + i));
                if (i == 0)
                    first = sum;
                // Starting from zero, the signs make the total: contributions of 500 with +1 and
                // refunds of 200 with -1 leave 300.
                balance += m_def.sums.at(i).sign > 0 ? sum : -sum;
                row << QVariant::fromValue(sum);
            }
        } else {
            const Money amount = moneyOf(q.value(4));
            row << q.value(0) << q.value(1) << q.value(2)
                << (m_def.fixedName ? QVariant(QString::fromLatin1(m_def.fixedName)) : q.value(3))
                << QVariant::fromValue(amount) << q.value(5);
            // An item starts from its own amount, which the sums then raise or lower. A loan of
            // 1000 with 50 interest (+1) and 200 repaid (-1) ends at 850.
            balance = amount;
            for (int i = 0; i < n; ++i) {
                const Money sum = moneyOf(q.value(6 + i));
                balance += m_def.sums.at(i).sign > 0 ? sum : -sum;
                row << QVariant::fromValue(sum);
            }
            // Kept out of the balance, because it can include rows that the sums above have
            // already counted.
            allLinked = moneyOf(q.value(6 + n));
            first = amount;
        }
        row << QVariant::fromValue(balance);
        bool shown = true;
        switch (m_def.shown) {
        case TShownRule::All:
            break;
        // An overpaid item, whose balance is negative, is hidden by this rule but kept by
        // BalanceNotZero.
        case TShownRule::BalanceAboveZero:
            shown = balance.isPositive();
            break;
        case TShownRule::BalanceNotZero:
            shown = !balance.isZero();
            break;
        // Compares the amount with all linked credits to the item's debit account, not with the
        // balance. An item of 100 with linked rows of 60 and 30 is shown; once another 10 is
        // linked, it disappears.
        case TShownRule::AmountDiffersFromLinked:
            shown = first != allLinked;
            break;
        // Looks at the contributions alone: a name with 50 given and 50 refunded is still listed,
        // with a balance of 0.
        case TShownRule::FirstSumNotZero:
            shown = !first.isZero();
            break;
        }
        if (shown)
            rows << row;
    }
    m_items->SetRows(fields, rows);

    // the item settled, else the one now at its place, else the last
    const QString keyField =
        m_def.shape == TItemShape::PerName ? QStringLiteral("NAMEID") : QStringLiteral("TRANSID");
    // With no rows there is nothing to select, and the clamp below would come out as -1.
    if (m_items->IsEmpty())
        return;
    if (!key.isNull() && m_items->Locate(keyField, key))
        return;
    // If row 4 was current and only four rows remain, row 3 is selected. On a first read there is
    // no old row, and the current row stays as SetRows left it.
    if (oldRow >= 0)
        m_items->SetCurrentRow(std::min(oldRow, m_items->RecordCount() - 1));
}

bool TSettlementList::HasOutstandingItems() const
{
    return !m_items->IsEmpty();
}

// The key is null when no row is current, which ReadSelecting takes as having no item to look for.
QVariant TSettlementList::SelectedKey() const
{
    if (m_items->CurrentRow() < 0)
        return QVariant();
    return m_items->FieldByName(m_def.shape == TItemShape::PerName ? QStringLiteral("NAMEID")
                                                                   : QStringLiteral("TRANSID"));
}

// This is the balance computed at the last read, so it does not reflect a settlement posted since.
// Without a selected row it is zero, and AmountNotAboveBalance then refuses any amount above zero.
Money TSettlementList::SelectedBalance() const
{
    if (m_items->CurrentRow() < 0)
        return Money();
    return moneyOf(m_items->FieldByName(QStringLiteral("BALANCE")));
}

bool TSettlementList::IsStillListed(int transId) const
{
    // The null test matters because a null TRANSID converts to 0, and per-name rows would
    // otherwise match a transId of 0.
    for (int r = 0; r < m_items->RecordCount(); ++r)
        if (!m_items->Value(r, QStringLiteral("TRANSID")).isNull() &&
            m_items->Value(r, QStringLiteral("TRANSID")).toInt() == transId)
            return true;
    return false;
}

// Returns true when the entry passes. It shows nothing itself; PostEntry shows the message and
// sets the focus.
bool TSettlementList::check(const TEntryCheck &c, const TSettlementEntry &entry) const
{
    switch (c.check) {
    case C::DateEntered:
        return entry.date.isValid();
    case C::DateNotBeforeItem: {
        const QDate itemDate = m_items->FieldByName(QStringLiteral("TRANSDATE")).toDate();
        if (!entry.date.isValid())
            return false; // an empty date lies before any item's date
        // Only the day is compared, so any time on the item's own date passes. An item without a
        // date, as in per-name lists, sets no lower limit.
        return !itemDate.isValid() || entry.date.date() >= itemDate;
    }
    case C::AmountNotAboveBalance:
        // An amount equal to the balance passes and settles the item in full. Zero and negative
        // amounts pass too, which is why the definitions with an amount box also have
        // AmountEntered.
        return entry.amount <= SelectedBalance();
    case C::InPeriod:
        // An empty date can lie in no period, so it passes only when the option switches the check
        // off.
        return entry.date.isValid() ? m_parts.calendar.IsDateInCurrentPeriod(entry.date)
                                    : m_parts.posting.OptData().DisablePeriodCheck;
    case C::StillListed:
        // The row test comes first so that the field is not read when no row is current.
        return m_items->CurrentRow() >= 0 &&
               IsStillListed(m_items->FieldByName(QStringLiteral("TRANSID")).toInt());
    case C::AmountEntered:
        return entry.amount.isPositive();
    }
    return true;
}

// Works in a fixed order: table checks, selection, text widths, posting, then the handling of the
// outcome. Nothing is written until all the earlier steps pass.
TResult TSettlementList::PostEntry(const TSettlementEntry &entry, TSettlementField &focus)
{
    focus = TSettlementField::None;
    // The first failing check ends the attempt, so the order in the table decides which single
    // message the user sees when several things are wrong.
    for (const TEntryCheck &c : m_def.checks) {
        if (check(c, entry))
            continue;
        MessageDlg(QString::fromLatin1(c.text), c.kind, TMsgButton::Ok);
        focus = c.focus;
        return TResult::refused(QString::fromLatin1(c.text));
    }
    // This comes after the table checks, so with nothing selected a failed check is still reported
    // first. Otherwise the refusal is silent and the focus stays None.
    if (m_items->CurrentRow() < 0)
        return TResult::Refused; // nothing selected: nothing to settle

    // the texts as they are to be stored, each in its column's width
    const TextCheck::TChecked memo = TextCheck::Check(entry.memo, QStringLiteral("Memo"), 255);
    if (!memo.Ok()) {
        MessageDlg(memo.refusal, TMsgKind::Error, TMsgButton::Ok);
        focus = TSettlementField::Memo;
        return TResult::refused(memo.refusal);
    }
    // Both texts are checked whichever of them the definition stores, so an overlong text in an
    // entry is refused even if it would not be written.
    const TextCheck::TChecked checkNo =
        TextCheck::Check(entry.checkNo, QStringLiteral("Check No"), 10);
    if (!checkNo.Ok()) {
        MessageDlg(checkNo.refusal, TMsgKind::Error, TMsgButton::Ok);
        focus = TSettlementField::CheckNo;
        return TResult::refused(checkNo.refusal);
    }

    // In per-name lists TRANSID is null and becomes 0; NAMEID then identifies whom the row is for.
    const int itemTransId = m_items->FieldByName(QStringLiteral("TRANSID")).toInt();
    const int nameId = m_items->FieldByName(QStringLiteral("NAMEID")).toInt();
    Money amount = entry.amount;
    // The typed amount is ignored here: an item with a balance of 75 is posted as 75, whatever
    // entry.amount holds.
    if (m_def.amount == TPostAmount::ItemBalance)
        amount = SelectedBalance();
    else if (m_def.amount == TPostAmount::FiveDollars)
        amount = Money::fromDollars(5);
    // Used for both the memo and the reference number. MemoBox and CheckNo give the checked text,
    // not the raw entry, while ItemMemo copies the memo of the selected item.
    const auto text = [&](TPostText t) {
        switch (t) {
        case TPostText::Empty:
            return QString();
        case TPostText::ItemMemo:
            return m_items->FieldByName(QStringLiteral("TRANSMEMO")).toString();
        case TPostText::MemoBox:
            return memo.text;
        case TPostText::CheckNo:
            return checkNo.text;
        }
        return QString();
    };
    TResultOf<int> result = TWriteResult::Refused;
    switch (m_def.routine) {
    // The bill and debt routines are given the item and not the accounts; only the Transaction
    // routine takes the posting pair from m_accounts.
    case TPostRoutine::BillPayment:
        result = m_parts.posting.PostBillPayment(itemTransId, nameId, entry.date, amount,
                                                 text(m_def.memo), text(m_def.refNo));
        break;
    case TPostRoutine::DebtPayment:
        result = m_parts.posting.PostDebtPayment(itemTransId, nameId, entry.date, amount,
                                                 text(m_def.memo), text(m_def.refNo));
        break;
    case TPostRoutine::Transaction:
        // The date stands between the debit and the credit account. Since the pair comes from
        // m_accounts, the same call repays a loan with 100 -> 300 or accrues interest with 300 ->
        // 420, depending on the Setup. A master of 0 leaves the row unlinked, as the per-name
        // refunds need.
        result = m_parts.posting.PostTransaction(
            nameId, m_accounts.postDebit, entry.date, m_accounts.postCredit, amount,
            m_def.linkToItem ? itemTransId : 0, text(m_def.memo), text(m_def.refNo));
        break;
    }
    if (result.IsRefused()) {
        // the routines refuse an amount of 0 or less without a word
        if (!amount.isPositive()) {
            // Reached by definitions without an AmountEntered check, such as InKindExpenditure
            // when the selected balance is not above zero.
            MessageDlg(QString::fromLatin1(AmountMissing.text), TMsgKind::Error, TMsgButton::Ok);
            focus = TSettlementField::Amount;
            return TResult::refused(QString::fromLatin1(AmountMissing.text));
        }
        return result; // above what is left of the item: the routine has said so
    }
    if (!result.IsDone())
        return result; // the routine has shown why
    // Set only after success, so after a refused or failed entry LastTransID still returns the row
    // of the last successful one.
    m_lastTransId = result.Value();
    // The sound is asked for here only after a bill or debt payment; the Transaction routine gets
    // none from this method.
    if (m_def.routine != TPostRoutine::Transaction)
        m_parts.posting.PlayConfirmSound();
    return result;
}

// ---- previous surplus ----------------------------------------------------------------

QDate TPreviousSurplus::DefaultDate()
{
    // A fixed date, independent of the current cycle and of today.
    return QDate(2006, 11, 28);
}

TResult TPreviousSurplus::Post(TPosting &posting, Money amount, const QDate &date,
                               TSettlementField &focus)
{
    focus = TSettlementField::None;
    // The amount is tested before the date, so an entry lacking both is told about the amount
    // first.
    if (!amount.isPositive()) {
        MessageDlg(QStringLiteral("Amount must be entered"), TMsgKind::Error, TMsgButton::Ok);
        focus = TSettlementField::Amount;
        return TResult::refused(QStringLiteral("Amount must be entered"));
    }
    if (!date.isValid()) {
        MessageDlg(QStringLiteral("Date must be specified"), TMsgKind::Error, TMsgButton::Ok);
        focus = TSettlementField::Date;
        return TResult::refused(QStringLiteral("Date must be specified"));
    }
    // The row is saved directly, without a list or an item, so no balance or period check is made
    // here.
    TTransactionEdit edit;
    edit.Insert();
    edit.row.FilerID = posting.OptData().GetLastOrg();
    edit.row.NameID = 0;
    edit.row.Amount = amount;
    // The row is dated at the start of the day, as the entry gives a date without a time.
    edit.row.TransDate = QDateTime(date, QTime(0, 0));
    edit.row.TransMemo = QStringLiteral("Previous surplus");
    // The debit account comes first. The outcome is passed on unchanged, and the focus stays None
    // if the save itself does not succeed.
    return posting.SaveTransaction(edit, TAccount::PreviousSurplus, TAccount::Bank);
}
