#pragma once
#include "Money.h"
#include "Posting.h"
#include "Result.h"
#include "TransTypeAccounts.h"
#include "WindowParts.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <memory>

class TRecordSet;

// The boxes of the typed entry window, for the focus after a refused save.
enum class TEntryField {
    None,
    Name,
    Date,
    Amount,
    RefNo,
    Memo,
    ReceiptNo,
    DepositBatch,
    EventCode,
    EventDate,
    Benefit,
    Candidate,
};

// The typed entry of transactions without its window: the entry of one type in a
// new or edit mode, its name lists, the checks and the limit test of a save, the
// write and the next entry.
//
// Two notions are kept apart. A field assigned since the row was started or put in
// edit (by the user, or by StartNextEntry carrying the date and a zero amount)
// makes OK and Next save; with none they abandon the entry. The changed flag (any
// change; cleared on prepare, save and next entry) decides the close question.
class TTypedEntryController
{
public:
    TTypedEntryController(const TEntryParts &parts, const TTransactionRequest &request);
    ~TTypedEntryController();
    TTypedEntryController(const TTypedEntryController &) = delete;
    TTypedEntryController &operator=(const TTypedEntryController &) = delete;

    // Configures for the type, opens the name lists and starts the entry: a new row,
    // or the committee's row TransID. Refused, with its message shown, for a type
    // the window cannot enter, with no committee open, or for a row that is not the
    // open committee's. Database errors pass on as TDbError.
    TResult Prepare();
    void ConfigureForType();

    quint8 Mode() const { return m_request.Mode; }
    bool NewMode() const { return m_request.Mode != TransModeEdit; }
    quint8 TransType() const { return m_request.TransType; }
    const TTransTypeInfo &Info() const;
    int DebitAccountID() const { return m_debit; }
    int CreditAccountID() const { return m_credit; }

    // The name types offered (-1: all) and the one proposed when a name is added.
    void SetNameTypes(const QList<int> &types);
    const QList<int> &NameTypes() const { return m_nameTypes; }
    int SingleNameType() const { return m_nameTypes.size() == 1 ? m_nameTypes.first() : -1; }
    // Shows only the names of these types (all for an empty list or -1).
    static void FilterNames(TRecordSet &set, const QList<int> &types);
    TRecordSet &cdsNames() { return *m_names; }
    TRecordSet &cdsOtherNames() { return *m_otherNames; }

    // The row being entered or edited.
    TTransactionEdit cdsTrans;
    Money StoredAmount() const { return m_storedAmount; }
    QDateTime LastDate() const { return m_lastDate; }
    bool Changed() const { return m_changed; }
    bool HasAssignedFields() const { return m_assigned; }

    // The user's changes of the entry.
    void SetNameID(int nameId);
    void SetTransDate(const QDate &date);
    void SetAmount(Money amount);
    void ClearAmount();
    void SetMemo(const QString &text);
    void SetRefNo(const QString &text);
    void SetReceiptNo(const QString &text);
    void SetDepositBatch(const QString &text);
    void SetEventCode(const QString &text);
    void SetEventDate(const QDate &date);
    void SetBenefit(const QString &code); // "B", "O" or empty
    void SetCandidateID(int nameId);      // 0 for none
    bool ExpendImmediately() const { return m_expend; }
    void SetExpendImmediately(bool on);

    // The name of a NAMEID in the name list (empty when unknown).
    QString NameOf(int nameId) const;
    // The NAMEID of a name offered by the name box (or, candidate, the candidate box),
    // letter case aside; -1 when it offers none.
    int FindName(const QString &text, bool candidate = false) const;
    // The user picked the name nameId from the name box's (or the candidate box's)
    // list: that name is the entry's, whatever other name has the same text.
    void PickName(int nameId, bool candidate = false);
    // The user left the name box (or the candidate box) with this text: a name of
    // its list is taken; an unknown name is offered for adding (unless the focus went
    // to Cancel). The NAMEID set, 0 when the box is empty or the add was declined.
    int LeaveNameBox(const QString &text, bool toCancel, bool candidate = false);

    // The checks of a save. A failure shows its message; ProblemField() tells where
    // the focus goes.
    bool CheckNameGiven();
    bool CheckAmountPositive();
    bool CheckDateInPeriod();
    bool CheckCandidateGiven();
    bool CheckMemoGiven();
    // Texts the database cannot hold are refused naming the field.
    bool CheckTexts();
    // The contribution limit of types 0, 3 and 5; true when the entry may be saved.
    bool CheckLimit();
    // The amount the limit test adds to the contributor's total.
    Money LimitAmount() const;
    TEntryField ProblemField() const { return m_problem; }

    // Checks and writes the entry. Done when it is stored (or an edit equal to the
    // stored row, which writes nothing); a new entry then starts. Refused or Failed
    // keeps the entry as typed: a check refused it or the write failed (said to the
    // user either way).
    TResult SaveEntry();
    // New mode: a new row carrying the last saved date and a zero amount.
    void StartNextEntry();
    // Gives up the entry's changes.
    void Abandon();

    // What the buttons lead to.
    enum class TOutcome { Close, Stay, NextEntry };
    TOutcome Ok();
    TOutcome Next();
    // May the window close? Asks the close question when the entry changed, or when
    // a name box holds a name not taken yet (pendingName).
    bool ConfirmClose(bool pendingName = false);

private:
    void assigned();
    bool fail(const QString &message, TEntryField field);

    TEntryParts m_parts;
    TTransactionRequest m_request;
    int m_debit = 0;
    int m_credit = 0;
    QList<int> m_nameTypes;
    std::unique_ptr<TRecordSet> m_names;
    std::unique_ptr<TRecordSet> m_otherNames;
    Money m_storedAmount;
    QDateTime m_lastDate;
    bool m_changed = false;
    bool m_assigned = false;
    bool m_expend = true;
    bool m_noLimitsTold = false; // the cycle without known limits was said
    TEntryField m_problem = TEntryField::None;
};
