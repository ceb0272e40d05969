#pragma once
#include "Posting.h"
#include "Result.h"

#include <QDialog>
#include <memory>

class QButtonGroup;
class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class TDateEdit;
class TMoneyEdit;
class TRecordSet;
class TPosting;

// One row whose account pair no transaction type has, being edited without a
// window: its lists, the checks of OK and the write.
class TGeneralTransactionEditor
{
public:
    explicit TGeneralTransactionEditor(TPosting &posting);
    ~TGeneralTransactionEditor();

    // Reads the open committee's row and the lists; Refused (said) when the row is
    // not the open committee's. Database errors pass on as TDbError.
    TResult Open(int transId);
    // Checks and writes the edited columns with fresh stamps, changed or not.
    // Refused (said, *field names the box) or Failed (said): nothing written.
    TResult Save(QString *field = nullptr);

    TTransactionRow row;
    const TTransactionRow &Stored() const { return m_stored; }
    TRecordSet &cdsNames() { return *m_names; }
    TRecordSet &cdsSolicitor() { return *m_solicitors; }
    TRecordSet &cdsAccounts() { return *m_accounts; }
    // The name of an account of the chart (empty when it has none).
    QString AccountName(int accountId) const;

private:
    TPosting &m_posting;
    TTransactionRow m_stored;
    std::unique_ptr<TRecordSet> m_names;
    std::unique_ptr<TRecordSet> m_solicitors;
    std::unique_ptr<TRecordSet> m_accounts;
};

// "General Transaction": edits one existing row whose pair no type has. It cannot
// create rows or change the row's accounts.
class TGeneralTransactionForm : public QDialog
{
    Q_OBJECT
public:
    TGeneralTransactionForm(TPosting &posting, QWidget *owner = nullptr);
    ~TGeneralTransactionForm() override;

    // Opens the row; false when refused (said).
    bool OpenRow(int transId);
    TGeneralTransactionEditor &Editor() { return *m_editor; }

    QComboBox *edtName = nullptr;
    TDateEdit *edtDate = nullptr;
    TMoneyEdit *edtAmount = nullptr;
    QLineEdit *edtRefno = nullptr;
    QComboBox *edtFrom = nullptr;
    QComboBox *edtTo = nullptr;
    QLineEdit *edtMemo = nullptr;
    QRadioButton *rbBenefitted = nullptr;
    QRadioButton *rbOpposed = nullptr;
    QLineEdit *edtReceiptNo = nullptr;
    QLineEdit *edtEventCode = nullptr;
    QComboBox *edtSolicitorName = nullptr;
    QPushButton *OkButton = nullptr;
    QPushButton *CancelButton = nullptr;

    void OkButtonClick();
    void CancelButtonClick();

private:
    void FormCreate();
    void LoadRow();
    void GatherRow();

    TPosting &m_posting;
    std::unique_ptr<TGeneralTransactionEditor> m_editor;
};

// Edits the row TransID of the open committee in the general transaction window at
// (left, top); the open windows are refreshed after an OK. Returns the dialog's result.
int EditGeneralTransaction(TPosting &posting, QWidget *owner, int transId, int left, int top);
