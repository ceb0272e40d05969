#pragma once
#include "AccountsList.h"
#include "ListWindow.h"

#include <functional>

class QPushButton;
class TDBLedger;
class TDBLedgerCellDefItem;

// "Accounts List": the chart of accounts with balances, opening an account's
// register. A child window of the main window's work area; at most one is open.
class TAccountsListForm : public TListWindow
{
    Q_OBJECT
public:
    // Throws TDbError when the accounts cannot be read.
    explicit TAccountsListForm(const TListParts &parts, QWidget *parent = nullptr);
    ~TAccountsListForm() override;

    // The open accounts list; null when none is open.
    static TAccountsListForm *Instance();

    void SetShowBalance(bool show);
    void RefreshAccounts();
    void LedgerClickTitle(TDBLedgerCellDefItem *cell);
    // Brings the register of the current account to the front (a child window
    // captioned with the account's name), else opens it.
    void btnOpenClick();
    // Prints the list through the program's listing printer.
    void btnPrintClick();

    // Opens an account's register (the main window sets it).
    std::function<void(int accountId)> OpenRegister;

    TAccountsList &List() { return m_list; }
    TDBLedger *Ledger() const { return m_ledger; }
    QPushButton *OpenButton = nullptr;
    QPushButton *PrintButton = nullptr;

private:
    // Every name, type and balance shows whole.
    void FitToNames();

    TAccountsList m_list;
    TDBLedger *m_ledger = nullptr;
    static QPointer<TListWindow> s_instance;
};
