/*
 * Shows the names list window: tabs choose the name types, a click on the name title sets the
 * order, and buttons, menu and keys lead to the same add, edit and delete methods. The reads and
 * the delete rules live in m_list, whose record set is the ledger's model. A new tab or order goes
 * through reopen, which builds the query again, while data notices go through RefreshNames, which
 * keeps the current name. The count label follows the model's signals.
 */
#include "NamesListFormUnit.h"

#include "DBLedger.h"
#include "DataNotices.h"
#include "DbError.h"
#include "DbErrorBrowserFormUnit.h"
#include "Lookups.h"
#include "NameEntryFormUnit.h"
#include "OptData.h"
#include "RecordSet.h"
#include "UserInteraction.h"
#include "WaitCursor.h"

#include <QAction>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTabBar>
#include <QVBoxLayout>

// The window that Instance() returns, shared with the TListWindow base through its constructor. A
// QPointer becomes null when its object is destroyed, so no stale window is handed out.
QPointer<TListWindow> TNamesListForm::s_instance;

TNamesListForm::TNamesListForm(const TListParts &parts, QWidget *parent)
    : TListWindow(parts, QStringLiteral("TNamesListForm"), s_instance, parent),
      m_list(parts.lookups)
{
    setObjectName(QStringLiteral("NamesListForm"));
    setWindowTitle(QStringLiteral("Names List"));
    resize(619, 297);

    auto *lay = new QVBoxLayout(this);
    m_tabs = new QTabBar;
    m_tabs->setObjectName(QStringLiteral("TabControl1"));
    for (const QString &caption : TNamesList::TabCaptions())
        m_tabs->addTab(caption);
    lay->addWidget(m_tabs);
    m_ledger = new TDBLedger;
    m_ledger->setObjectName(QStringLiteral("Ledger"));
    m_ledger->SetHorizontalLines(false);
    m_ledger->SetIndicatorWidth(0);
    m_ledger->SetRowHeight(13);
    // The ledger's first row already has one cell, which becomes the name column; only the type
    // column has to be added.
    TDBLedgerCellDefs &cells = m_ledger->RowDefs().Items(0)->CellDefs();
    TDBLedgerCellDefItem *name = cells.Items(0);
    name->SetFieldName(QStringLiteral("NAME"));
    name->SetDispName(QStringLiteral("Name"));
    name->SetWidth(100);
    name->SetAllowClickTitle(true);
    name->SetShowSortIcon(true);
    TDBLedgerCellDefItem *type = cells.Add();
    type->SetFieldName(QStringLiteral("NAMETYPE"));
    type->SetDispName(QStringLiteral("Type"));
    type->SetWidthType(laFixed);
    type->SetWidth(170);
    type->SetColor(Qt::white);
    m_ledger->SetModel(m_list.Names());
    lay->addWidget(m_ledger, 1);

    auto *bar = new QHBoxLayout;
    bar->addWidget(new QLabel(QStringLiteral("Names")));
    NumberOfNames = new QLabel;
    NumberOfNames->setObjectName(QStringLiteral("NumberOfNames"));
    bar->addWidget(NumberOfNames);
    AddButton = new QPushButton(QStringLiteral("&Add"));
    EditButton = new QPushButton(QStringLiteral("&Edit"));
    DeleteButton = new QPushButton(QStringLiteral("&Delete"));
    EditButton->setDefault(true);
    bar->addWidget(AddButton);
    bar->addWidget(EditButton);
    bar->addWidget(DeleteButton);
    bar->addStretch();
    bar->addWidget(CloseButton);
    lay->addLayout(bar);

    m_editMenu = new QMenu(QStringLiteral("&Edit"), this);
    QAction *newAction = m_editMenu->addAction(QStringLiteral("&New"));
    QAction *propAction = m_editMenu->addAction(QStringLiteral("&Properties"));
    QAction *delAction = m_editMenu->addAction(QStringLiteral("&Delete"));
    QAction *printAction = m_editMenu->addAction(QStringLiteral("&Print Names List"));
    // The print action stays connected and stays in the list that EditActions returns; it is only
    // hidden.
    printAction->setVisible(false);

    connect(AddButton, &QPushButton::clicked, this, &TNamesListForm::AddClick);
    connect(EditButton, &QPushButton::clicked, this, &TNamesListForm::EditClick);
    connect(DeleteButton, &QPushButton::clicked, this, &TNamesListForm::DeleteName);
    connect(newAction, &QAction::triggered, this, &TNamesListForm::AddClick);
    connect(propAction, &QAction::triggered, this, &TNamesListForm::EditClick);
    connect(delAction, &QAction::triggered, this, &TNamesListForm::DeleteName);
    connect(printAction, &QAction::triggered, this, &TNamesListForm::PrintNamesList);
    // Connected after the tabs are added, because QTabBar emits currentChanged for the first tab,
    // and that would start a read before the window is ready.
    connect(m_tabs, &QTabBar::currentChanged, this, &TNamesListForm::SetTab);
    connect(m_ledger, &TDBLedger::clickTitle, this, &TNamesListForm::LedgerClickTitle);
    connect(m_ledger, &TDBLedger::doubleClicked, this, &TNamesListForm::EditClick);
    connect(m_ledger, &TDBLedger::keyDown, this, [this](int key, Qt::KeyboardModifiers mods) {
        // Enter on the numeric keypad arrives with KeypadModifier, so that one is let through.
        // Other modifiers are ignored: Ctrl+Delete, for example, deletes nothing.
        if (mods != Qt::NoModifier && mods != Qt::KeypadModifier)
            return;
        if (key == Qt::Key_Delete)
            DeleteName();
        else if (key == Qt::Key_Return || key == Qt::Key_Enter)
            EditClick();
    });
    // The list shows names only: what the posting routines write is not its business.
    connect(&parts.notices, &TDataNotices::openWindowsChanged, this,
            [this](const TDataChanges &changes) {
                // A notice with neither flag set causes no read, so the list keeps its rows and
                // position.
                if (changes.names || changes.other)
                    RefreshNames();
            });

    // The count follows the rows shown, whatever read them again (a tab, a sort,
    // an add, an import, a delete).
    connect(m_list.Names(), &QAbstractItemModel::modelReset, this, &TNamesListForm::showCount);
    connect(m_list.Names(), &QAbstractItemModel::rowsInserted, this, &TNamesListForm::showCount);
    connect(m_list.Names(), &QAbstractItemModel::rowsRemoved, this, &TNamesListForm::showCount);

    // FormCreate
    m_ledger->FindCellDef(QStringLiteral("NAME"))->SetSortState(2);
    {
        TWaitCursor wait;
        m_list.SetTab(0);
        // Must agree with the sort state 2 given to the name title above, which LedgerClickTitle
        // reads as ascending; otherwise the sort icon and the rows would disagree.
        m_list.SetAscending(true);
        m_list.OpenNames();
    }
    showCount();
    // Comes last: when the first read throws, the constructor is left before the window is marked
    // open.
    MarkOpen();
}

TNamesListForm::~TNamesListForm() = default;

// The cast holds as long as nothing but a TNamesListForm is ever put in s_instance.
TNamesListForm *TNamesListForm::Instance()
{
    return static_cast<TNamesListForm *>(s_instance.data());
}

QList<QAction *> TNamesListForm::EditActions() const
{
    return m_editMenu->actions();
}

void TNamesListForm::PrintNamesList()
{
    PrintRows(TListingKind::NamesList, m_list.Names());
}

void TNamesListForm::showCount()
{
    NumberOfNames->setText(QString::number(m_list.Names()->RecordCount()));
}

void TNamesListForm::reopen()
{
    try {
        // Declared inside the try so that it is destroyed before the handler runs and is not in
        // force while the failure is shown.
        TWaitCursor wait;
        m_list.OpenNames();
    } catch (const TDbError &e) {
        ShowDbFailure(e);
    }
    // Set here as well, so the label matches the record set after a failed read too.
    showCount();
}

void TNamesListForm::SetTab(int tab)
{
    // A call from code only moves the tab, and the signal then calls this method again with the
    // indexes equal, so the names are read once. From tab 0, SetTab(2) sets index 2, returns here
    // with 2 and reads. A tab that the bar does not have changes nothing.
    if (m_tabs->currentIndex() != tab) {
        m_tabs->setCurrentIndex(tab); // comes back here through currentChanged
        return;
    }
    m_list.SetTab(tab);
    reopen();
}

void TNamesListForm::LedgerClickTitle(TDBLedgerCellDefItem *cell)
{
    // State 2 means ascending and any other state descending. The order is stored first because
    // reopen builds the SQL from it.
    m_list.SetAscending(cell->SortState() == 2);
    reopen();
}

void TNamesListForm::RefreshNames()
{
    try {
        TWaitCursor wait;
        m_list.RefreshNames();
    } catch (const TDbError &e) {
        ShowDbFailure(e);
    }
}

void TNamesListForm::AddClick()
{
    // The windows must be installed before AddName, which shows them to the user. The owner object
    // has to live until AddName returns, so it is a named local and not a temporary. The list is
    // not read again here; that is left to the data notices.
    TNameWindows::Install(m_lookups);
    // the entry window opens centred on this list, as for an edit
    TNameWindows::TOwner owner(this);
    m_lookups.AddName(QString(), {-1});
}

void TNamesListForm::EditClick()
{
    const int nameId = m_list.CurrentNameID();
    if (nameId < 0)
        return; // an empty list has no name to edit
    TNameEntryForm entry(m_lookups, this);
    try {
        // The type goes along with the id because the entry window is laid out for it. OpenName
        // has already shown the message when it throws, so the handler only gives up the edit.
        entry.OpenName(m_list.CurrentNameTypeID(), nameId);
    } catch (const TDbError &) {
        return;
    }
    entry.exec();
}

// The button, the menu and the Delete key all end here. The checks, the question and the refresh
// are in TNamesList, and the count follows through the model's signals.
void TNamesListForm::DeleteName()
{
    (void)m_list.DeleteName(); // it says why a name stays; the list follows either way
}

// Uses nothing of the list itself; the entries are set before exec, which blocks until the browser
// is closed.
void TNamesListForm::ShowDbErrors(const QSqlError &error, QWidget *owner)
{
    TDbErrorBrowserForm browser(owner);
    browser.SetError(DbErrorEntries(error));
    browser.exec();
}
