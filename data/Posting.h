#pragma once
#include "Money.h"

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
