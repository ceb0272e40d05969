#pragma once
#include "ListWindow.h"
#include "NamesList.h"

#include <QSqlError>

class QAction;
class QLabel;
class QMenu;
class QPushButton;
class QTabBar;
class TDBLedger;
class TDBLedgerCellDefItem;

// "Names List": the open committee's names by type on tabs, with add, edit and
// delete. A child window of the main window's work area; at most one is open.
class TNamesListForm : public TListWindow
{
    Q_OBJECT
public:
    // Throws TDbError when the names cannot be read.
    explicit TNamesListForm(const TListParts &parts, QWidget *parent = nullptr);
    ~TNamesListForm() override;

    // The open names list; null when none is open.
    static TNamesListForm *Instance();
    // Shows the entries of a database error in the browser and returns (the
    // program goes on).
    static void ShowDbErrors(const QSqlError &error, QWidget *owner = nullptr);

    // The window's own "&Edit" menu ("&New", "&Properties", "&Delete", and the
    // hidden "&Print Names List"): the main window shows it while this list is
    // the active child window.
    QMenu *EditMenu() const { return m_editMenu; }
    QList<QAction *> EditActions() const;

    void RefreshNames();
    void SetTab(int tab);
    void LedgerClickTitle(TDBLedgerCellDefItem *cell);
    void AddClick();
    void EditClick();
    void DeleteName();
    // Prints the list through the program's listing printer (nothing without one).
    void PrintNamesList();

    TNamesList &List() { return m_list; }
    TDBLedger *Ledger() const { return m_ledger; }
    QTabBar *Tabs() const { return m_tabs; }
    QLabel *NumberOfNames = nullptr;
    QPushButton *AddButton = nullptr;
    QPushButton *EditButton = nullptr;
    QPushButton *DeleteButton = nullptr;

private:
    void reopen();
    void showCount();

    TNamesList m_list;
    TDBLedger *m_ledger = nullptr;
    QTabBar *m_tabs = nullptr;
    QMenu *m_editMenu = nullptr;
    static QPointer<TListWindow> s_instance;
};
