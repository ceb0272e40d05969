#pragma once
#include "Settlements.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class TDBLedger;
class TDateEdit;
class TMoneyEdit;

// The shared window of the settlement dialogs: the list of open items, an entry
// box (date, amount, memo or check number) and the posting button, Next and Close.
// What a dialog lists, checks and records is its row of the settlement table.
class TSettlementForm : public QDialog
{
    Q_OBJECT
public:
    // Reads the list (throws TDbError), except for the two dialogs a Setup reads.
    TSettlementForm(const TSettlementParts &parts, TSettlementKind kind, QWidget *parent = nullptr);

    bool HasOutstandingItems() const { return m_list.HasOutstandingItems(); }
    // Checks the entry against the selected item and records one settlement; a
    // refusal moves the focus to the box it names. True when recorded.
    bool PostEntry();
    // The posting button: records and closes; a refusal or failure keeps the entry.
    void PostClick();
    // Next: records, reads the list again and prepares the next entry.
    void NextClick();

    TSettlementList &List() { return m_list; }
    const TSettlementList &List() const { return m_list; }
    TDBLedger *DBLedger1 = nullptr;
    QLabel *TitleLabel = nullptr;
    TDateEdit *TransDate = nullptr;
    TMoneyEdit *TransAmount = nullptr; // none where the item gives the amount
    QLineEdit *Memo = nullptr;         // none where a check number is asked
    QLineEdit *edCheckNo = nullptr;
    QPushButton *PostButton = nullptr;
    QPushButton *NextButton = nullptr;
    QPushButton *CloseButton = nullptr;

protected:
    // After a Setup: caption, title and the entry as at opening.
    void ListReady();

private:
    void prepareEntry(TDateStart date, TAmountStart amount, bool keepMemo);
    void focusOn(TSettlementField field);
    void followSelection();

    TSettlementParts m_parts;
    TSettlementList m_list;
    QDate m_rememberedDate;
};

class TTranPayBillsForm : public TSettlementForm
{
    Q_OBJECT
public:
    explicit TTranPayBillsForm(const TSettlementParts &parts, QWidget *parent = nullptr);
};

class TTranReceiveCreditForm : public TSettlementForm
{
    Q_OBJECT
public:
    explicit TTranReceiveCreditForm(const TSettlementParts &parts, QWidget *parent = nullptr);
};

class TTranPayTransferredDebtForm : public TSettlementForm
{
    Q_OBJECT
public:
    explicit TTranPayTransferredDebtForm(const TSettlementParts &parts, QWidget *parent = nullptr);
};

class TTranCommitteeLoanRepaymentsForm : public TSettlementForm
{
    Q_OBJECT
public:
    explicit TTranCommitteeLoanRepaymentsForm(const TSettlementParts &parts,
                                              QWidget *parent = nullptr);
};

class TTranLoanCreditForm : public TSettlementForm
{
    Q_OBJECT
public:
    explicit TTranLoanCreditForm(const TSettlementParts &parts, QWidget *parent = nullptr);
    void Setup(int listCreditAccount, int listDebitAccount, const QString &title,
               const QString &caption, int postDebitAccount, int postCreditAccount,
               int interestAccount);
    void Setup(const TLoanCreditSetup &setup);
};

class TTranRefundContributionsForm : public TSettlementForm
{
    Q_OBJECT
public:
    explicit TTranRefundContributionsForm(const TSettlementParts &parts, QWidget *parent = nullptr);
    void Setup(const TRefundSetup &setup);
};

class TTranRefundQualifyingContributionForm : public TSettlementForm
{
    Q_OBJECT
public:
    explicit TTranRefundQualifyingContributionForm(const TSettlementParts &parts,
                                                   QWidget *parent = nullptr);
};

class TTranRefundParticipatingCandidateFundingForm : public TSettlementForm
{
    Q_OBJECT
public:
    explicit TTranRefundParticipatingCandidateFundingForm(const TSettlementParts &parts,
                                                          QWidget *parent = nullptr);
};

class TTranInKindExpenditureForm : public TSettlementForm
{
    Q_OBJECT
public:
    explicit TTranInKindExpenditureForm(const TSettlementParts &parts, QWidget *parent = nullptr);
    bool IsStillListed(int transId) const { return List().IsStillListed(transId); }
};

// "Enter Surplus From Previous Campaign": the one row of equity a committee
// brought from a previous campaign.
class TTranPreviousSurplusForm : public QDialog
{
    Q_OBJECT
public:
    explicit TTranPreviousSurplusForm(TPosting &posting, QWidget *parent = nullptr);
    void OkClick();

    TMoneyEdit *Amount = nullptr;
    TDateEdit *TransDate = nullptr;
    QPushButton *OkButton = nullptr;
    QPushButton *CancelButton = nullptr;

private:
    TPosting &m_posting;
};

// The Transactions menu's settlement commands.
namespace TlvSettlementCommands {
// The command of a menu item (its object name): creates the dialog, runs its
// Setup, shows it when it lists something or tells the list text, and frees it.
// False when the name is no settlement command.
bool Run(const TSettlementParts &parts, QWidget *mainWindow, const QString &menuItem);
// The menu items the commands belong to.
QStringList MenuItems();
} // namespace TlvSettlementCommands
