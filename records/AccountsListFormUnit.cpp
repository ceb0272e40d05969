/*
 * Shows the accounts list in a ledger and opens an account's register from it. The constructor
 * builds the cells, connects the signals and applies the balance option before the first read, so
 * the accounts are read once. Later option changes and refresh requests go to the list object,
 * after which the cells are fitted again because the widest values may have changed. Opening looks
 * for a window already captioned with the account's name before it calls the OpenRegister
 * callback.
 */
#include "AccountsListFormUnit.h"

#include "DBLedger.h"
#include "DataNotices.h"
#include "DbError.h"
#include "Lookups.h"
#include "OptData.h"
#include "RecordSet.h"
#include "UserInteraction.h"
#include "WaitCursor.h"

#include <QHBoxLayout>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QVBoxLayout>

// A QPointer turns null by itself when the window is destroyed, so Instance() does not return a
// dangling pointer.
QPointer<TListWindow> TAccountsListForm::s_instance;

namespace {
// The ledger's cells: field, title, fixed width, width, sortable, right-aligned.
struct TCellDef
{
    const char *field, *title;
    bool fixed;
    int width;
    bool sortable, right;
};
const TCellDef Cells[] = {
    {"AccountId", "#", true, 30, true, false},
    {"AccountName", "Account", false, 55, true, false},
    {"AccountType", "Type", false, 45, true, false},
    {"Balance", "Balance", true, 70, false, true},
};

} // namespace

TAccountsListForm::TAccountsListForm(const TListParts &parts, QWidget *parent)
    : TListWindow(parts, QStringLiteral("TAccountsListForm"), s_instance, parent),
      m_list(parts.lookups)
{
    setObjectName(QStringLiteral("AccountsListForm"));
    setWindowTitle(QStringLiteral("Accounts List"));
    resize(420, 300);

    auto *lay = new QVBoxLayout(this);
    m_ledger = new TDBLedger;
    m_ledger->setObjectName(QStringLiteral("Ledger"));
    m_ledger->SetRowHeight(13);
    m_ledger->SetHorizontalLines(false);
    m_ledger->SetIndicatorWidth(0);
    m_ledger->SetIndicatorColor(Qt::black);
    // the widths were set for a font of six pixels a character: scale to this one
    const double scale =
        std::max(1.0, QFontMetricsF(m_ledger->CellFont()).averageCharWidth() / 6.0);
    TDBLedgerCellDefs &cells = m_ledger->RowDefs().Items(0)->CellDefs();
    for (const TCellDef &c : Cells) {
        // The ledger row already holds one cell, which takes the first definition; the other
        // definitions each add a cell.
        TDBLedgerCellDefItem *cell = (&c == &Cells[0]) ? cells.Items(0) : cells.Add();
        cell->SetFieldName(QLatin1String(c.field));
        cell->SetDispName(QLatin1String(c.title));
        cell->SetWidthType(c.fixed ? laFixed : laVariable);
        // Only fixed widths are scaled. With an average character of 9 pixels the scale is 1.5, so
        // 30 becomes 45 and 70 becomes 105; adding 0.5 rounds to the nearest pixel. The scale has
        // a floor of 1.0, so a smaller font does not shrink the cells.
        cell->SetWidth(c.fixed ? int(c.width * scale + 0.5) : c.width);
        cell->SetAllowClickTitle(c.sortable);
        cell->SetShowSortIcon(c.sortable);
        cell->SetColor(Qt::white);
        if (c.right)
            cell->SetAlignment(TLedgerAlignment::Right);
    }
    // account numbers show at least three digits ("0##")
    m_ledger->OnDrawCell = [](TDBLedger *ledger, QPainter &canvas, int, int cellDefNum, int slot,
                              const QRect &rect, TLedgerDrawState, bool &handled) {
        // Only the account number, cell 0, is drawn here. The other cells return with handled
        // untouched, which leaves them to the ledger.
        if (cellDefNum != 0)
            return;
        const int record = ledger->RecordOfSlot(slot);
        if (record < 0)
            return;
        const QVariant id = ledger->FieldValue(record, QStringLiteral("ACCOUNTID"));
        // Pads but does not cut: 7 becomes "007" and 1000 stays "1000".
        const QString text = QString::number(id.toInt()).rightJustified(3, QLatin1Char('0'));
        const QFontMetrics fm(canvas.font());
        canvas.setClipRect(rect, Qt::IntersectClip);
        // drawText takes the baseline, not the top of the text, hence the ascent. In a cell 20
        // high with a font 14 high and an ascent of 11, the text is centred 3 down and its
        // baseline lies 14 below the top.
        canvas.drawText(rect.left() + 2,
                        rect.top() + (rect.height() - fm.height()) / 2 + fm.ascent(), text);
        handled = true;
    };
    m_ledger->SetModel(m_list.Accounts());
    lay->addWidget(m_ledger, 1);

    auto *bar = new QHBoxLayout;
    OpenButton = new QPushButton(QStringLiteral("&Open"));
    PrintButton = new QPushButton(QStringLiteral("&Print"));
    OpenButton->setDefault(true);
    bar->addWidget(OpenButton);
    bar->addWidget(PrintButton);
    bar->addStretch();
    bar->addWidget(CloseButton);
    lay->addLayout(bar);

    connect(OpenButton, &QPushButton::clicked, this, &TAccountsListForm::btnOpenClick);
    connect(PrintButton, &QPushButton::clicked, this, &TAccountsListForm::btnPrintClick);
    connect(m_ledger, &TDBLedger::doubleClicked, this, &TAccountsListForm::btnOpenClick);
    connect(m_ledger, &TDBLedger::clickTitle, this, &TAccountsListForm::LedgerClickTitle);
    connect(m_ledger, &TDBLedger::keyDown, this, [this](int key, Qt::KeyboardModifiers mods) {
        // Enter on the numeric keypad arrives with KeypadModifier, so that modifier is accepted as
        // well as none. Combinations with Shift, Ctrl or Alt are ignored.
        if ((mods == Qt::NoModifier || mods == Qt::KeypadModifier) &&
            (key == Qt::Key_Return || key == Qt::Key_Enter))
            btnOpenClick();
    });
    connect(&parts.notices, &TDataNotices::openWindowsRefreshRequested, this,
            &TAccountsListForm::RefreshAccounts);
    connect(&m_lookups.OptData(), &TOptData::showBalancesInAccountsChanged, this,
            &TAccountsListForm::SetShowBalance);

    // FormCreate
    SetShowBalance(m_lookups.OptData().ShowBalancesInAccounts);
    {
        TWaitCursor wait;
        m_list.SetIndexName(QStringLiteral("AccountID_ASC"));
        // The first read. The SetShowBalance call above found the record set inactive and changed
        // only the flag and the column. A TDbError from here leaves the constructor, so MarkOpen
        // is not reached.
        m_list.Open();
    }
    FitToNames();
    // State 2 is ascending, matching the AccountID_ASC order chosen before the read.
    m_ledger->FindCellDef(QStringLiteral("AccountId"))->SetSortState(2);
    MarkOpen();
}

TAccountsListForm::~TAccountsListForm() = default;

TAccountsListForm *TAccountsListForm::Instance()
{
    return static_cast<TAccountsListForm *>(s_instance.data());
}

void TAccountsListForm::SetShowBalance(bool show)
{
    // Both the list's flag and the column must already agree with the request before it is
    // skipped, since either one can differ alone.
    if (show == m_list.ShowBalance() &&
        m_ledger->FindCellDef(QStringLiteral("Balance"))->Visible() == show)
        return;
    m_ledger->FindCellDef(QStringLiteral("Balance"))->SetVisible(show);
    try {
        // The wait cursor lives inside the try block, so it is gone before the catch block shows
        // the failure.
        TWaitCursor wait;
        m_list.SetShowBalance(show);
    } catch (const TDbError &e) {
        ShowDbFailure(e);
    }
    FitToNames();
}

void TAccountsListForm::RefreshAccounts()
{
    // The window takes no input while its rows are being replaced. Database failures are handled
    // below, so the enabling at the end is still reached.
    setEnabled(false);
    try {
        TWaitCursor wait;
        m_list.RefreshAccounts();
    } catch (const TDbError &e) {
        ShowDbFailure(e);
    }
    FitToNames();
    setEnabled(true);
}

void TAccountsListForm::FitToNames()
{
    // the cells take the widest name, type and balance; the window no narrower
    m_ledger->FitCellsToValues();
    m_ledger->setMinimumWidth(m_ledger->MinimumLedgerWidth());
}

void TAccountsListForm::LedgerClickTitle(TDBLedgerCellDefItem *cell)
{
    // An empty result means the field has no order, as with Balance, and the current sort stays.
    const QString index = TAccountsList::IndexForTitle(cell->FieldName(), cell->SortState());
    if (!index.isEmpty())
        m_list.SetIndexName(index);
}

void TAccountsListForm::btnOpenClick()
{
    const int accountId = m_list.CurrentAccountID();
    if (accountId < 0)
        return;
    const QString name = m_list.CurrentAccountName();
    auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget());
    // Outside an MDI subwindow the area is null, and the search for an open register is skipped.
    if (QMdiArea *area = sub ? sub->mdiArea() : nullptr) {
        const QList<QMdiSubWindow *> subs = area->subWindowList();
        for (QMdiSubWindow *child : subs) {
            // The caption comes from the inner widget when there is one, else from the subwindow.
            // It must equal the account name exactly, so this search depends on how registers are
            // titled.
            const QString caption =
                child->widget() ? child->widget()->windowTitle() : child->windowTitle();
            if (!child->isHidden() && caption == name) {
                // A minimized register is restored first, since activating and raising it would
                // not bring back its size.
                if (child->isMinimized())
                    child->showNormal();
                area->setActiveSubWindow(child);
                child->raise();
                return;
            }
        }
    }
    if (!OpenRegister)
        return;
    TWaitCursor wait; // also restored when the register fails to open
    OpenRegister(accountId);
}

void TAccountsListForm::btnPrintClick()
{
    PrintRows(TListingKind::AccountsList, m_list.Accounts());
}
