#pragma once
#include "Money.h"
#include "Result.h"
#include "UserInteraction.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariant>
#include <span>

class TCalendar;
class TPosting;
class TRecordSet;

// The lists of what is still open (bills, debts, loans, contributions) and the
// rows that settle them, one kind per settlement dialog.
enum class TSettlementKind {
    PayBill,
    ReceiveCredit,
    PayTransferredDebt,
    CommitteeLoanRepayments,
    LoanCredit,
    RefundContributions,
    RefundQualifying,
    RefundParticipating,
    InKindExpenditure,
};

// The accounts a list and its settlements use: the items are itemDebit -> itemCredit
// rows (or, per contributor, postCredit -> postDebit rows), the settlement is
// postDebit -> postCredit, and other is the third account some lists sum
// (vendor credits, loan interest, bill payments).
struct TSettlementAccounts
{
    int itemDebit = 0;
    int itemCredit = 0;
    int postDebit = 0;
    int postCredit = 0;
    int other = 0;
};

// An account by its part in a settlement.
enum class TAccountRole { ItemDebit, ItemCredit, PostDebit, PostCredit, Other };

// A sum of rows that settle an item, shown as a column.
struct TLinkedSum
{
    const char *field; // column of the list ("Payments", ...)
    const char *title; // its title
    TAccountRole debit;
    TAccountRole credit;
    bool sameName; // only rows of the item's name
    int sign;      // how it enters the balance: -1 or +1
    // Rows of the item's name dated from the item's date to the end of the cycle,
    // linked or not.
    bool byNameToCycleEnd = false;
};

// The boxes of the entry; where a refusal puts the focus.
enum class TSettlementField { None, Date, Amount, Memo, CheckNo };

// The checks an entry passes, in the order the dialog makes them.
enum class TEntryCheckKind {
    DateEntered,           // a date is given
    DateNotBeforeItem,     // not before the item's date (an empty date is before any)
    AmountNotAboveBalance, // not above the item's balance
    InPeriod,              // in the current period (unless the option disables it)
    StillListed,           // the selected item is in the list
    AmountEntered,         // above zero
};
struct TEntryCheck
{
    TEntryCheckKind check;
    TMsgKind kind;
    const char *text;
    TSettlementField focus;
};

enum class TItemShape {
    Transaction, // one row per item, settled by rows linked to it
    PerName,     // one total per contributor in the cycle
};
enum class TShownRule {
    All,
    BalanceAboveZero,
    BalanceNotZero,
    AmountDiffersFromLinked, // the amount differs from all rows linked to its debit account
    FirstSumNotZero,         // per contributor: the contributions do not sum to 0
};
enum class TPostRoutine { BillPayment, DebtPayment, Transaction };
enum class TPostAmount { Entered, ItemBalance, FiveDollars };
enum class TPostText { Empty, ItemMemo, MemoBox, CheckNo };

// What the entry boxes hold at opening and after a settlement recorded with Next.
enum class TDateStart { Empty, Today, Remembered };
enum class TAmountStart { Zero, ItemBalance, NoBox };

struct TListColumn
{
    const char *field;
    const char *title;
    int width;
    bool right;
};

// One settlement dialog as data.
struct TSettlementDef
{
    TSettlementKind kind;
    const char *className;
    const char *caption; // empty: set by Setup
    const char *title;
    const char *postButton;
    TSettlementAccounts accounts;
    TItemShape shape;
    bool unpaidOnly;        // items whose PAID is not "T"
    bool qualifyingItems;   // items dated in the cycle with a BALANCE above 0
    const char *fixedName;  // the name every item shows (nullptr: its own)
    QList<TLinkedSum> sums; // in the order of the columns
    TShownRule shown;
    QList<TListColumn> columns;
    bool memoLine; // a second line with the item's memo
    TPostRoutine routine;
    bool linkToItem; // MASTERTRANSID = the item (else the row stands alone)
    TPostAmount amount;
    TPostText memo;
    TPostText refNo;
    QList<TEntryCheck> checks;
    bool hasCheckNo; // a check number box instead of a memo box
    // Next records only when the item's balance is above 0 (else does nothing).
    bool nextNeedsPositiveBalance;
    TDateStart dateAtOpening;
    TDateStart dateAfterNext;
    TAmountStart amountAtOpening;
    TAmountStart amountAfterNext;
    bool memoKeptAfterNext;
    const char *waitText;       // the wait window while the list is read after Next (nullptr: none)
    const char *emptyAfterNext; // told when Next leaves the list empty (nullptr: stays open)
    bool centredOnMain;
};

// Every settlement dialog, in the order of TSettlementKind.
std::span<const TSettlementDef> SettlementDefs();
const TSettlementDef &SettlementDef(TSettlementKind kind);

// The variants a Setup gives the two configurable dialogs.
struct TLoanCreditSetup
{
    int listCreditAccount;
    int listDebitAccount;
    const char *title;
    const char *caption;
    int postDebitAccount;
    int postCreditAccount;
    int interestAccount;
    const char *emptyText; // the main window's text when nothing is listed
};
std::span<const TLoanCreditSetup> LoanCreditSetups();
struct TRefundSetup
{
    int postDebitAccount;
    int postCreditAccount;
    const char *caption;
    const char *title;
    const char *emptyText;
};
std::span<const TRefundSetup> RefundSetups();

// What the user typed into the entry boxes.
struct TSettlementEntry
{
    QDateTime date; // invalid: empty
    Money amount;
    QString memo;
    QString checkNo;
};

// What the settlements work with: the posting routines (the connection, the
// options) and the filing calendar (the cycle, the current period).
struct TSettlementParts
{
    TPosting &posting;
    const TCalendar &calendar;
};

// One dialog's list and its settlements, without a window: reads the open items in
// one statement, checks an entry against the selected item and records it.
class TSettlementList : public QObject
{
    Q_OBJECT
public:
    TSettlementList(const TSettlementParts &parts, const TSettlementDef &def,
                    QObject *parent = nullptr);

    const TSettlementDef &Def() const { return m_def; }
    const TSettlementAccounts &Accounts() const { return m_accounts; }
    QString Caption() const { return m_caption; }
    QString Title() const { return m_title; }

    // The configurable dialogs: accounts and texts, then the list is read.
    void SetupLoanCredit(const TLoanCreditSetup &setup);
    void SetupRefund(const TRefundSetup &setup);

    // Reads the list (throws TDbError). The item that was selected stays selected
    // when it is still listed, else the one now at its place, else the last.
    void Read();
    // Reads the list anew with the given item selected when it is still listed.
    void ReadSelecting(const QVariant &key);
    TRecordSet *Items() const { return m_items; }
    bool HasOutstandingItems() const;
    // The selected item's key (TRANSID, or NAMEID for per-contributor lists).
    QVariant SelectedKey() const;
    Money SelectedBalance() const;
    // Whether an item with this TRANSID is listed.
    bool IsStillListed(int transId) const;

    // Checks the entry against the selected item and records one settlement. A
    // refusal is shown here and names the box for the focus; a failed write was
    // shown by the posting routine. Done when recorded.
    TResult PostEntry(const TSettlementEntry &entry, TSettlementField &focus);
    // The TRANSID of the row the last PostEntry wrote.
    int LastTransID() const { return m_lastTransId; }
    // The statement that reads the list, with its values.
    QString Statement(QVariantList &params) const;

private:
    int account(TAccountRole role) const;
    bool check(const TEntryCheck &c, const TSettlementEntry &entry) const;

    TSettlementParts m_parts;
    const TSettlementDef &m_def;
    TSettlementAccounts m_accounts;
    QString m_caption;
    QString m_title;
    QDateTime m_cycleFrom;
    QDateTime m_cycleTo; // the day after the cycle's end
    TRecordSet *m_items = nullptr;
    int m_lastTransId = 0;
};

// The surplus a committee brought from a previous campaign: one row 620 -> 100.
namespace TPreviousSurplus {
// The date the entry offers.
QDate DefaultDate();
// Checks the amount (above 0, else "Amount must be entered") and the date (given,
// else "Date must be specified"), then saves the row with NAMEID 0 and the memo
// "Previous surplus". A refusal is shown here and names the box for the focus; a
// failed save was shown by the data module. Done when saved.
TResult Post(TPosting &posting, Money amount, const QDate &date, TSettlementField &focus);
} // namespace TPreviousSurplus
