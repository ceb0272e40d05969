#pragma once
#include "DataPart.h"
#include "Money.h"
#include "Result.h"

#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>
#include <optional>

// The chart of accounts. Every transaction moves its amount from the debit
// account (where the money comes from) to the credit account (where it goes).
namespace TAccount {
constexpr int DebtCounter = 1;               // counter-account of a transferred debt (630 -> 1)
constexpr int Bank = 100;                    // the committee's bank account
constexpr int SmallContributions = 200;      // contributions of $25 or less, in aggregate
constexpr int IndividualContributions = 210; // contributions from individuals
constexpr int CommitteeContributions = 220;  // contributions from political committees
constexpr int DividendsInterest = 230;       // dividends and interest
constexpr int OtherReceipts = 240;           // other receipts
constexpr int CandidateFunding = 250;        // participating candidate funding
constexpr int CandidateLoans = 300;          // loans from the candidate
constexpr int OtherLoans = 310;              // loans from others
constexpr int LoansMade = 320;               // loans made by the committee
constexpr int BillsPayable = 400;            // bills payable
constexpr int IndependentExpenditures = 410; // independent expenditures
constexpr int LoanInterest = 420;            // loan interest
constexpr int OtherDisbursements = 440;      // other disbursements
constexpr int InKindReceived = 500;          // in-kind contributions received
constexpr int InKindExpended = 510;          // in-kind contributions used
constexpr int TransfersOut = 600;            // transfers to other committees
constexpr int TransfersIn = 610;             // transfers from other committees
constexpr int PreviousSurplus = 620;         // surplus of a previous campaign
constexpr int TransferredDebt = 630;         // debts transferred from a previous committee
constexpr int OperatingExpenses = 700;       // operating expenses
constexpr int Rebates = 710;                 // rebates and offsets to operating expenses
constexpr int QualifyingContributions = 800; // $5 qualifying contributions
constexpr int NotUsed810 = 810;              // not used by the program
constexpr int QualifyingFund = 820;          // the qualifying fund
} // namespace TAccount

// A debit -> credit pair of accounts.
struct TAccountPair
{
    int debit = 0;
    int credit = 0;
    constexpr bool operator==(const TAccountPair &) const = default;
};

// The pairs whose rows carry or change a paid flag.
namespace TPair {
constexpr TAccountPair Bill{TAccount::BillsPayable, TAccount::OperatingExpenses}; // 400 -> 700
constexpr TAccountPair BillPayment{TAccount::Bank, TAccount::BillsPayable};       // 100 -> 400
constexpr TAccountPair VendorCredit{TAccount::OperatingExpenses,
                                    TAccount::BillsPayable}; // 700 -> 400
constexpr TAccountPair TransferredDebt{TAccount::TransferredDebt,
                                       TAccount::DebtCounter};                 // 630 -> 1
constexpr TAccountPair DebtPayment{TAccount::Bank, TAccount::TransferredDebt}; // 100 -> 630
} // namespace TPair

// One row of TRANSACT as the program reads and writes it (BALANCE is never written).
// An empty text or an invalid date-time stands for NULL.
struct TTransactionRow
{
    QString FilerID;
    int TransID = 0;
    QDateTime TransTS;
    QDateTime TransDate;
    int NameID = 0;
    int DebitAccountID = 0;
    int CreditAccountID = 0;
    Money Amount;
    QString TransMemo;
    int MasterTransID = 0; // 0 for a NULL in the database
    QString RefNo;
    QString Paid;
    QString Benefit;
    std::optional<int> CandidateID;
    QString ReceiptNo;
    QString EventCode;
    QDateTime EventDate;
    std::optional<int> CECSolicitorNameID;
    QString DepositBatch;
    QString Cleared;
    QString Deleted;
    QDateTime ModifiedDate;
    QString ModifiedUser;

    TAccountPair Pair() const { return {DebitAccountID, CreditAccountID}; }

    // The columns in the table's order with their values as they go to the database.
    QList<QPair<QString, QVariant>> ColumnValues() const;
};

// The bill or transferred debt whose paid flag a row decides: a bill or debt
// itself, or the item that a payment or vendor credit settles.
struct TSettledItem
{
    enum class TKind { None, Bill, Debt };
    TKind kind = TKind::None;
    int transId = 0;
    bool operator==(const TSettledItem &) const = default;
};
TSettledItem SettledItemOf(const TTransactionRow &row);

// One TRANSACT row being entered or edited: the stand-in of a data set over
// TRANSACT in insert or edit state. The window fills `row`; the posting routines
// write it and bring the edit back to browse state when it is stored.
class TTransactionEdit
{
public:
    enum class TState { Browse, Insert, Edit };

    // A new, empty row.
    void Insert();
    // Editing a row as it is stored.
    void Edit(const TTransactionRow &stored);
    // Back to the stored row.
    void Cancel();
    // The row has been written: it is now the stored row.
    void Posted();

    TState State() const { return m_state; }
    const TTransactionRow &Stored() const { return m_stored; }
    // A new row, or an edited row with a field that differs from the stored one.
    bool Modified() const;

    TTransactionRow row;

private:
    TState m_state = TState::Browse;
    TTransactionRow m_stored;
};

// Posting and linking of transactions: every write of a TRANSACT row, with the
// paid flags of bills and debts kept in step.
class TPosting : public TDataPart
{
public:
    explicit TPosting(const TDataContext &context) : TDataPart(context) {}

    // All work on the open committee (OptData().GetLastOrg()); no open committee is a
    // refusal. Each write is one database transaction: what fails is rolled back and
    // reported, and the open windows are refreshed after every stored change.

    // Stores one new row: the next TRANSID, MASTERTRANSID = its own number when
    // masterTransId is 0, stamps. Refused (nothing written, no message) when the amount
    // is 0 or negative. Refused with its message when a row that settles a bill, a debt or
    // an in-kind contribution (a payment, a vendor credit, a use) is above what is left of
    // it: "Cannot pay more than outstanding balance.", or for a use what the contribution's
    // other uses hold. A vendor credit or payment posted here also sets the paid flag
    // of the bill or debt it settles. The result carries the allocated number (0 when
    // none was taken). A database error shows "Error adding transaction." with its
    // message and is Failed.
    TResultOf<int> PostTransaction(int nameId, int debitAccountId, const QDateTime &transDate,
                                   int creditAccountId, Money amount, int masterTransId,
                                   const QString &memo, const QString &refNo);
    // Writes a row being entered or edited (stamps it first). Done without writing
    // when nothing changed; Refused when its amount is 0 or negative; Failed (shown as
    // "Error posting transaction !") leaves the change pending in dataSet. Held to the
    // checks of its entry in the same transaction as the write: no row leaves more settled
    // against a bill, a debt or an in-kind contribution than its amount (what settles one
    // raised above what is left of it, counting its own stored amount as not settled, or
    // the item lowered below what settles it); such a write is Refused with its message
    // shown, and nothing changes.
    TWriteResult ApplyTransaction(TTransactionEdit &dataSet);
    // Insert state: fills the committee, the accounts, the next TRANSID and TRANSTS,
    // then applies. Edit state with changes: applies. Otherwise Refused. The result
    // carries the row's TRANSID (0 when no number was taken).
    TResultOf<int> SaveTransaction(TTransactionEdit &dataSet, int debitAccountId,
                                   int creditAccountId);
    // Deletes a row, unless other rows point to it (then the refusal is shown and
    // Refused is returned). Recomputes the paid flag of the item a payment or credit
    // settled. A database error shows "Error deleting transaction !" and is Failed.
    // Deleted or failed, SessionStart becomes 1 January 1960 (data changed).
    TWriteResult DeleteTransaction(int transId);

    // The amount of bill B (400 -> 700) minus its payments and vendor credits (every row
    // linked to it, whatever its name); 0 when B is no bill of the committee. Database
    // errors pass on as TDbError.
    Money GetBillBalance(int billTransId) const;
    // Sets PAID to "T" or "F" (no stamp). Database errors pass on as TDbError.
    void SetBillPaid(int transId, bool paid);
    // Recomputes the paid flag of the bill or debt that a row is, or settles (after
    // the row was edited). Database errors pass on as TDbError.
    void UpdateBillPaid(int transId);
    // A payment 100 -> 400 of bill B and its paid flag, in one transaction. Refused
    // when the amount is 0 or negative, or above the bill's open balance (said as "Cannot
    // pay more than outstanding balance."). A database
    // error is logged, shown ("Error adding bill paymenent transaction.") and Failed.
    // The result carries the payment's TRANSID (0 when none was taken).
    TResultOf<int> PostBillPayment(int billTransId, int nameId, const QDateTime &transDate,
                                   Money amount, const QString &memo, const QString &refNo);
    // Deletes a bill payment (100 -> 400) and recomputes the bill's paid flag, in one
    // transaction. Refused when the row is no bill payment of the committee; a database
    // error shows "Error deleting transaction !" with its message and is Failed.
    TWriteResult DeleteBillPayment(int transId);

    // The twins for debts transferred from a previous committee (630 -> 1, paid 100 -> 630).
    Money GetDebtBalance(int debtTransId) const;
    void SetDebtPaid(int transId, bool paid);
    TResultOf<int> PostDebtPayment(int debtTransId, int nameId, const QDateTime &transDate,
                                   Money amount, const QString &memo, const QString &refNo);
    TWriteResult DeleteDebtPayment(int transId);

    // An in-kind contribution (500 -> 100) being entered or edited and, when expend is
    // set, its use (100 -> 510) linked to it by MASTERTRANSID, in one transaction: both
    // rows or neither. A new contribution is used for its whole amount; an edited one
    // for the part its linked uses do not reach yet (nothing when they reach it). An
    // edit equal to the stored row is not written. An edited contribution takes its linked
    // uses along to its new name, and to its new date those dated as it was. Lowered below
    // its linked uses, it takes down those dated as it was (recorded with it), the latest
    // first, so that the uses make its new amount and the bank does not move; when that
    // would take more than they hold (uses recorded by hand on another day would have to
    // change), the edit is refused with a message giving what those uses hold, and nothing
    // changes. Refused when the amount is 0 or negative; a database error shows "Error
    // posting transaction !" with its message, is Failed and leaves the entry as it was. A
    // Done result carries the contribution's number.
    TResultOf<int> SaveInKindContribution(TTransactionEdit &dataSet, bool expend);
    // The sum of the uses (100 -> 510) linked to an in-kind contribution. Errors pass on
    // as TDbError.
    Money GetInKindExpended(int contributionTransId) const;

    // Writes the columns the general transaction window edits (date, name, amount,
    // reference, memo, advocacy, receipt, event, solicitor) with fresh stamps, even
    // when none changed; TRANSTS, MASTERTRANSID, DELETED and the accounts stay as
    // stored. Refused when the amount is 0 or negative or the row is not the open
    // committee's, and, with its message, when the amount would leave more settled against
    // a bill, a debt or an in-kind contribution than its amount (as ApplyTransaction); a
    // database error shows "Error posting transaction !" with its
    // message and is Failed (nothing written).
    TWriteResult WriteGeneralTransaction(const TTransactionRow &row);

    // The committee's row with this number, if there is one. Errors pass on as TDbError.
    std::optional<TTransactionRow> ReadTransaction(int transId) const;
};
