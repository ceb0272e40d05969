#pragma once
#include "AccountRegister.h"
#include "WindowParts.h"

#include <QWidget>

class QLabel;
class QMenu;
class QPushButton;
class TDBLedger;
class TDataNotices;

// The register of one account of the open committee: its transactions in date
// order with an increase and a decrease column, a running balance, the ending
// balance, a filter by name, and edit, delete and print. A child window of the
// main window, one per account.
class TRegisterForm : public QWidget
{
    Q_OBJECT
public:
    // Throws TDbError when the rows cannot be read.
    TRegisterForm(const TEntryParts &parts, TDataNotices &notices, int accountId,
                  QWidget *parent = nullptr);

    int GetAccountID() const { return m_register.AccountID(); }
    int AccountTypeID() const { return m_register.AccountTypeID(); }

    void SetShowBalance(bool show);
    bool ShowBalance() const { return m_showBalance; }
    // Reads the rows again, keeping the current TRANSID (else the last row).
    void RefreshRegister();

    // The window's own "&Edit" menu, shown in the main menu while it is active.
    QMenu *EditMenu() const { return m_editMenu; }

    void btnEditClick();
    void btnDeleteClick();
    void btnPrintClick();
    void btnFilterClick();
    void btnClearClick();

    TAccountRegister &Register() { return m_register; }
    TRecordSet *cdsTrans() const { return m_register.cdsTrans(); }
    TDBLedger *Ledger() const { return m_ledger; }
    QString LastFilter() const { return m_lastFilter; }

    QPushButton *EditButton = nullptr;
    QPushButton *DeleteButton = nullptr;
    QPushButton *PrintButton = nullptr;
    QPushButton *FilterButton = nullptr;
    QPushButton *ClearButton = nullptr;
    QLabel *FilterLabel = nullptr;
    QLabel *EndingBalanceLabel = nullptr;

private:
    void showEnding();
    void updateCommands();

    TEntryParts m_parts;
    TAccountRegister m_register;
    TDBLedger *m_ledger = nullptr;
    QMenu *m_editMenu = nullptr;
    bool m_showBalance = false;
    QString m_lastFilter;
};
