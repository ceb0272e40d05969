#pragma once
#include "TransTypeAccounts.h"
#include "TypedEntryController.h"

#include <QDialog>
#include <memory>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QVBoxLayout;
class TDateEdit;
class TMoneyEdit;

// The typed entry window: one modal window per transaction type, configured by the
// type, entering new rows of that type one after another or editing one row.
class TMTypeTransactionForm : public QDialog
{
    Q_OBJECT
public:
    TMTypeTransactionForm(const TEntryParts &parts, const TTransactionRequest &request,
                          QWidget *owner = nullptr);
    ~TMTypeTransactionForm() override;

    // Opens the window of the request's type (one at most per type) modally and
    // returns when it is closed. A type the window cannot enter, no open committee
    // or a row of another committee opens nothing and says so.
    static int Execute(const TEntryParts &parts, QWidget *owner,
                       const TTransactionRequest &request);
    // The window open for a type, if any.
    static TMTypeTransactionForm *OpenWindow(quint8 transType);

    static quint8 TypeOfAccountPair(int debitAccountId, int creditAccountId)
    {
        return ::TypeOfAccountPair(debitAccountId, creditAccountId);
    }

    // Configures, opens the lists and shows the entry; false when refused (said).
    bool Prepare();
    TTypedEntryController &Controller() { return *m_entry; }

    QLabel *InstructionsLabel = nullptr;
    QGroupBox *TransactionInfo = nullptr;
    QGroupBox *AdditionalInfo = nullptr;
    QGroupBox *EventInfo = nullptr;
    QGroupBox *IndependentInfo = nullptr;
    QGroupBox *InKindInfo = nullptr;
    QLabel *NameLabel = nullptr;
    QComboBox *NameBox = nullptr;
    QLabel *DateLabel = nullptr;
    TDateEdit *DateEdit = nullptr;
    TMoneyEdit *AmountEdit = nullptr;
    QLabel *CheckNoLabel = nullptr;
    QLineEdit *CheckNoEdit = nullptr;
    QLineEdit *MemoEdit = nullptr;
    QLineEdit *ReceiptEdit = nullptr;
    QLineEdit *BatchEdit = nullptr;
    QLineEdit *EventEdit = nullptr;
    TDateEdit *EventDateEdit = nullptr;
    QRadioButton *BenefittedButton = nullptr;
    QRadioButton *OpposedButton = nullptr;
    QComboBox *CandidateBox = nullptr;
    QCheckBox *ExpendCheckBox = nullptr;
    QPushButton *OkButton = nullptr;
    QPushButton *CancelButton = nullptr;
    QPushButton *NextButton = nullptr;

    // The OK and Next buttons' work (the buttons call these).
    void OkButtonClick();
    void NextButtonClick();

public slots:
    void reject() override;

protected:
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void BuildControls();
    // The groups of controls, top to bottom in `column`, and the buttons beside them.
    void BuildTransactionInfo(QVBoxLayout *column);
    void BuildAdditionalInfo(QVBoxLayout *column);
    void BuildEventInfo(QVBoxLayout *column);
    void BuildIndependentInfo(QVBoxLayout *column);
    void BuildInKindInfo(QVBoxLayout *column);
    void BuildButtons(QHBoxLayout *outer);
    void ConnectControls();
    void ApplyConfiguration();
    void LoadEntry();
    void FocusFirst();
    void FocusField(TEntryField field);
    // The name or candidate box being left: its text becomes the entry's name.
    void FinishNameBox(bool candidate, bool toCancel);
    void FinishBoxes();
    // The NAMEID of the row picked in the box (its text unchanged since), or -1.
    int PickedName(QComboBox *box) const;
    // A name box holds a name the entry has not taken yet.
    bool NamePending(bool candidate) const;
    int EntryName(bool candidate) const;
    void ShowName(QComboBox *box, int nameId, bool candidate);

    TEntryParts m_parts;
    std::unique_ptr<TTypedEntryController> m_entry;
    bool m_loading = false;
    bool m_leaving = false;
    bool m_closing = false;
    QString m_nameText;
    QString m_candidateText;
};
