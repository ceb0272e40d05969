#pragma once
#include "Posting.h"

#include <QString>
#include <QtGlobal>
#include <array>
#include <cstdint>

// Transaction types: the index of the typed entry window's configuration. A type fixes
// the account pair of the row written, the names offered, the captions, the boxes
// shown and the checks made before a save.
constexpr quint8 TransTypeIndividualContribution = 0;
constexpr quint8 TransTypeIndividualRefund = 1;
constexpr quint8 TransTypeSmallContributions = 2;
constexpr quint8 TransTypeCommitteeContribution = 3;
constexpr quint8 TransTypeCommitteeRefund = 4;
constexpr quint8 TransTypeInKindContribution = 5;
constexpr quint8 TransTypeInKindExpenditure = 6;
constexpr quint8 TransTypeParticipatingFunding = 7;
constexpr quint8 TransTypeIndependentExpenditure = 8;
constexpr quint8 TransTypeCandidateLoan = 9;
constexpr quint8 TransTypeCandidateLoanInterest = 10;
constexpr quint8 TransTypeCandidateLoanRepayment = 11;
constexpr quint8 TransTypeOtherLoan = 12;
constexpr quint8 TransTypeOtherLoanInterest = 13;
constexpr quint8 TransTypeOtherLoanRepayment = 14;
constexpr quint8 TransTypeQualifyingContribution = 15;
constexpr quint8 TransTypeQualifyingTransfer = 17;
constexpr quint8 TransTypeQualifyingAggregate = 18;
constexpr quint8 TransTypeTransferredDebt = 19;
constexpr quint8 TransTypeTransferredDebtPayment = 20;
constexpr quint8 TransTypeRebate = 21;
constexpr quint8 TransTypeInterestDividends = 22;
constexpr quint8 TransTypeOtherDisbursement = 23;
constexpr quint8 TransTypePreviousSurplus = 24;
constexpr quint8 TransTypeLoanMade = 25;
constexpr quint8 TransTypeBill = 26;
constexpr quint8 TransTypeBillPayment = 27;
constexpr quint8 TransTypeVendorCredit = 28;
constexpr quint8 TransTypeTransferIn = 29;
constexpr quint8 TransTypeTransferOut = 30;
constexpr quint8 TransTypeOtherReceipt = 31;
constexpr quint8 TransTypeExpenditure = 32;
constexpr quint8 TransTypeOther = 33; // no typed window: the general window edits the row
constexpr int TransTypeCount = 34;

// The names a type offers: one NAMETYPEID, every type, or none (no name box).
constexpr int AllNameTypes = -1;
constexpr int NoNameTypes = 0;

// What the typed window shows besides the name, date, amount and memo.
enum TTransBox : unsigned {
    BoxNone = 0,
    BoxCheckNo = 0x01,      // "Check #"
    BoxAdditional = 0x02,   // "Additional Info": receipt and batch numbers
    BoxEvent = 0x04,        // "Event Info"
    BoxIndependent = 0x08,  // "Independent Expenditure Info": advocacy and candidate
    BoxInKind = 0x10,       // "In-Kind Info": "Expended Immediately"
    BoxInstructions = 0x20, // the instructions line
    BoxMemoDisabled = 0x40, // the memo box cannot be changed
};

// The checks a save makes, in this order (name, amount, date always come first).
enum TTransCheck : unsigned {
    CheckNone = 0,
    CheckName = 0x01,
    CheckCandidate = 0x02,
    CheckMemo = 0x04,
};

// The contribution limit a save is held against.
enum class TLimitKind { None, Individual, Committee, InKind };

// One type of the table.
struct TTransTypeInfo
{
    const char *constant; // the type's constant, for messages in the log and tests
    TAccountPair accounts;
    int nameType;          // NAMETYPEID offered, AllNameTypes or NoNameTypes
    const char *caption;   // the window's caption (nullptr: not configured)
    const char *nameLabel; // nullptr: the name box is hidden
    const char *dateLabel;
    unsigned boxes;
    const char *instructions;
    unsigned checks;
    TLimitKind limit;

    bool Configured() const { return caption != nullptr; }
    bool NameShown() const { return nameLabel != nullptr; }
};

// The 34 types, indexed by type. The types without a pair (7, 15-18, 33) open no window.
const std::array<TTransTypeInfo, TransTypeCount> &TransTypeTable();

// The account pairs of the types, indexed by type; (0, 0) for the types without one.
const std::array<TAccountPair, TransTypeCount> &TransTypeAccounts();

// The first type whose pair equals (debit, credit); TransTypeOther when none does.
// The types without a pair are never the answer: (0, 0) gives TransTypeOther too.
quint8 TypeOfAccountPair(int debitAccountId, int creditAccountId);

// A type the typed window can enter.
bool IsEnterableTransType(int transType);

// What the main window and the account register ask of the typed window.
#pragma pack(push, 1)
struct TTransactionRequest
{
    quint8 Mode = 1; // 1 a new entry, 0 editing the row TransID
    qint32 TransID = 0;
    quint8 TransType = 0;
};
#pragma pack(pop)
static_assert(sizeof(TTransactionRequest) == 6);

constexpr quint8 TransModeEdit = 0;
constexpr quint8 TransModeNew = 1;
