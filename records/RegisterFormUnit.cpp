/*
 * Shows one account's transactions in a two-line ledger and lets the user edit, delete, print and
 * filter them. The ledger, the buttons and the "&Edit" menu all work on the record set of
 * m_register, whose current row decides which transaction a command acts on. Edits and deletes go
 * to the posting object and change no rows here; changes come back through openWindowsChanged and
 * are handed to m_register. Its refreshed signal leads to showEnding, which repaints the ending
 * balance. That signal is connected before the account is opened, so that a refresh during the
 * opening reaches the label too.
 */
#include "RegisterFormUnit.h"

#include "ButtonMnemonics.h"
#include "DBLedger.h"
#include "DataNotices.h"
#include "DbError.h"
#include "GeneralTransactionFormUnit.h"
#include "Lookups.h"
#include "MTypeTransactionFormUnit.h"
#include "OptData.h"
#include "Posting.h"
#include "PrintHooks.h"
#include "RecordSet.h"
#include "SelectNameFormUnit.h"
#include "UserInteraction.h"
#include "WaitCursor.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

namespace {
// One cell of the ledger's lines.
struct TCellRow
{
    // Index into both RowDefs and the used counters of the constructor, so 0 or 1.
    int line;
    const char *field; // "" for an empty cell
    const char *title;
    TDBLedgerWidthType widthType;
    // In pixels; only a lower limit when widest has a text.
    int width;
    TLedgerAlignment alignment;
    // The widest text the cell must show whole ("" for none).
    const char *widest;
};

const TCellRow Cells[] = {
    {0, "TRANSDATE", "Date", laFixed, 70, TLedgerAlignment::Center, "00/00/0000"},
    {0, "NAME", "Name", laVariable, 100, TLedgerAlignment::Left, ""},
    {0, "CreditAmount", "", laFixed, 70, TLedgerAlignment::Right, "$123,456.78"},
    {0, "DebitAmount", "", laFixed, 70, TLedgerAlignment::Right, "$123,456.78"},
    {0, "BALANCE", "Balance", laFixed, 80, TLedgerAlignment::Right, "-$123,456.78"},
    {1, "REFNO", "Ref/Chk", laFixed, 70, TLedgerAlignment::Left, ""},
    {1, "AccountName", "Account", laVariable, 50, TLedgerAlignment::Left, ""},
    {1, "TransMemo", "Memo", laVariable, 50, TLedgerAlignment::Left, ""},
    {1, "", "", laFixed, 70, TLedgerAlignment::Left, "$123,456.78"},
    {1, "", "", laFixed, 70, TLedgerAlignment::Left, "$123,456.78"},
    {1, "", "", laFixed, 80, TLedgerAlignment::Left, "-$123,456.78"},
};
} // namespace

// The order of the steps matters: the cells must exist before SetShowBalance looks for BALANCE,
// and the account must be open before its name is read. A TDbError from the opening is not caught
// here and leaves the constructor, while the handlers for later changes show theirs to the user.
TRegisterForm::TRegisterForm(const TEntryParts &parts, TDataNotices &notices, int accountId,
                             QWidget *parent)
    : QWidget(parent), m_parts(parts), m_register(parts.posting.tlvdb(), parts.posting.OptData())
{
    setObjectName(QStringLiteral("RegisterForm"));
    // Closing the window deletes it, so a pointer kept to it elsewhere is dead afterwards.
    setAttribute(Qt::WA_DeleteOnClose);
    resize(640, 360);

    auto *lay = new QVBoxLayout(this);
    m_ledger = new TDBLedger;
    m_ledger->setObjectName(QStringLiteral("LEDGER"));
    m_ledger->SetRowHeight(13);
    m_ledger->SetIndicatorWidth(2);
    TDBLedgerRowDefs &lines = m_ledger->RowDefs();
    // The ledger starts with one line; this adds the second, which Items(1) needs.
    lines.Add();
    lines.Items(0)->SetColor(QColor(215, 255, 255));
    lines.Items(1)->SetColor(QColor(128, 255, 255));
    // amounts must show whole at the painting font, whatever its size
    const QFontMetrics fm(m_ledger->CellFont());
    // Counts the cells filled on each line. A line comes with one cell, so its first table row
    // takes Items(0) and the later ones add their own.
    int used[2] = {0, 0};
    for (const TCellRow &row : Cells) {
        TDBLedgerCellDefs &cells = lines.Items(row.line)->CellDefs();
        TDBLedgerCellDefItem *cell = used[row.line]++ == 0 ? cells.Items(0) : cells.Add();
        cell->SetFieldName(QString::fromLatin1(row.field));
        cell->SetDispName(QString::fromLatin1(row.title));
        cell->SetWidthType(row.widthType);
        int width = row.width;
        // The balance text at 90 pixels gives max(80, 90 + 8) = 98; at 60 pixels the table's 80
        // stands.
        if (*row.widest)
            width = std::max(width, fm.horizontalAdvance(QString::fromLatin1(row.widest)) + 8);
        cell->SetWidth(width);
        cell->SetAlignment(row.alignment);
    }
    lay->addWidget(m_ledger, 1);

    auto *bar = new QHBoxLayout;
    EditButton = new QPushButton(QStringLiteral("&Edit"));
    // Alt+E presses "&Edit" while the register is active, not the "&Edit" menu it
    // brings to the main menu
    TlvMnemonics::GiveButtonsTheirLetters(this);
    DeleteButton = new QPushButton(QStringLiteral("&Delete"));
    PrintButton = new QPushButton(QStringLiteral("&Print"));
    FilterButton = new QPushButton(QStringLiteral("Filter"));
    ClearButton = new QPushButton(QStringLiteral("Clear Filter"));
    FilterLabel = new QLabel;
    FilterLabel->setObjectName(QStringLiteral("FilterLabel"));
    EndingBalanceLabel = new QLabel;
    EndingBalanceLabel->setObjectName(QStringLiteral("EndingBalance"));
    EndingBalanceLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Keeps room for a long negative amount even while the label is still empty.
    EndingBalanceLabel->setMinimumWidth(
        QFontMetrics(EndingBalanceLabel->font()).horizontalAdvance(QStringLiteral("-$123,456.78")) +
        4);
    for (QPushButton *b : {EditButton, DeleteButton, PrintButton, FilterButton, ClearButton}) {
        b->setAutoDefault(false);
        // as narrow as their captions, so the ending balance keeps its room
        b->setMinimumWidth(b->fontMetrics().horizontalAdvance(b->text()) + 16);
        b->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        bar->addWidget(b);
    }
    bar->addWidget(FilterLabel);
    bar->addStretch();
    bar->addWidget(new QLabel(QStringLiteral("Ending Balance:")));
    bar->addWidget(EndingBalanceLabel);
    lay->addLayout(bar);

    // Belongs to this window and goes away with it. Its two actions use the same slots as the
    // buttons, so both ways pass the same checks.
    m_editMenu = new QMenu(QStringLiteral("&Edit"), this);
    QAction *editAction = m_editMenu->addAction(QStringLiteral("&Edit Transaction"));
    QAction *deleteAction = m_editMenu->addAction(QStringLiteral("&Delete Transaction"));

    connect(EditButton, &QPushButton::clicked, this, &TRegisterForm::btnEditClick);
    connect(DeleteButton, &QPushButton::clicked, this, &TRegisterForm::btnDeleteClick);
    connect(PrintButton, &QPushButton::clicked, this, &TRegisterForm::btnPrintClick);
    connect(FilterButton, &QPushButton::clicked, this, &TRegisterForm::btnFilterClick);
    connect(ClearButton, &QPushButton::clicked, this, &TRegisterForm::btnClearClick);
    connect(editAction, &QAction::triggered, this, &TRegisterForm::btnEditClick);
    connect(deleteAction, &QAction::triggered, this, &TRegisterForm::btnDeleteClick);
    connect(m_ledger, &TDBLedger::doubleClicked, this, &TRegisterForm::btnEditClick);
    // Shift, Ctrl or Alt with Delete is ignored. The keypad modifier is not in the mask, so the
    // Del key of the numeric keypad works as well.
    connect(m_ledger, &TDBLedger::keyDown, this, [this](int key, Qt::KeyboardModifiers mods) {
        if (key == Qt::Key_Delete &&
            (mods & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)) == Qt::NoModifier)
            btnDeleteClick();
    });
    connect(&m_register, &TAccountRegister::refreshed, this, &TRegisterForm::showEnding);
    // Failures are shown inside the lambda, since an exception must not leave a slot called by Qt.
    // With this as the context object, the connection ends when the window is deleted.
    connect(&notices, &TDataNotices::openWindowsChanged, this, [this](const TDataChanges &changes) {
        try {
            TWaitCursor wait;
            m_register.ApplyChanges(changes);
        } catch (const TDbError &e) {
            ShowDbFailure(e);
        }
    });
    connect(&m_parts.posting.OptData(), &TOptData::showBalancesInLedgerChanged, this,
            &TRegisterForm::SetShowBalance);

    // FormCreate
    SetShowBalance(m_parts.posting.OptData().ShowBalancesInLedger);
    {
        // The block ends the wait cursor as soon as the rows are read.
        TWaitCursor wait;
        m_register.Open(accountId);
    }
    if (m_register.AccountFound())
        setWindowTitle(m_register.AccountName());
    // The table leaves both amount titles blank because they depend on the account.
    const TRegisterRules::TAmountTitles titles = TRegisterRules::AmountTitles(accountId);
    m_ledger->FindCellDef(QStringLiteral("CreditAmount"))->SetDispName(titles.increase);
    m_ledger->FindCellDef(QStringLiteral("DebitAmount"))->SetDispName(titles.decrease);
    // Attached last, when the rows are read and the cells have their final titles and visibility.
    m_ledger->SetModel(cdsTrans());
    updateCommands();
}

// Runs once from the constructor and again when the option changes. Both cells must switch
// together, or the two lines would no longer have matching columns. The lower one has no field
// name to search for, hence the access by position.
void TRegisterForm::SetShowBalance(bool show)
{
    m_showBalance = show;
    // the balance of line 1 and the cell under it
    m_ledger->FindCellDef(QStringLiteral("BALANCE"))->SetVisible(show);
    TDBLedgerCellDefs &second = m_ledger->RowDefs().Items(1)->CellDefs();
    second.Items(second.Count() - 1)->SetVisible(show);
    m_ledger->InvalidateLayout();
    m_ledger->viewport()->update();
}

void TRegisterForm::RefreshRegister()
{
    TWaitCursor wait;
    m_register.Refresh();
}

// The colour is set on every call, not just for red, so the label turns black again when the
// balance recovers.
void TRegisterForm::showEnding()
{
    const Money ending = m_register.EndingBalance();
    EndingBalanceLabel->setText(ending.format());
    QPalette pal = EndingBalanceLabel->palette();
    pal.setColor(QPalette::WindowText, TRegisterRules::ShowsRed(ending)
                                           ? TRegisterRules::NegativeColor()
                                           : QColor(Qt::black));
    EndingBalanceLabel->setPalette(pal);
}

// Looks at the printer hook once, from the constructor; btnPrintClick therefore tests the hook
// again for itself.
void TRegisterForm::updateCommands()
{
    PrintButton->setEnabled(TlvPrintHooks::ListingPrinter() != nullptr);
}

// Picks the edit window by the debit and credit accounts of the current row. The id is copied
// first because the rows may be read again while the edit window is open, and UpdateBillPaid still
// needs the same transaction afterwards.
void TRegisterForm::btnEditClick()
{
    if (cdsTrans()->IsEmpty())
        return;
    const int transId = cdsTrans()->AsInteger(QStringLiteral("TRANSID"));
    const quint8 type = TypeOfAccountPair(cdsTrans()->AsInteger(QStringLiteral("DEBITACCOUNTID")),
                                          cdsTrans()->AsInteger(QStringLiteral("CREDITACCOUNTID")));
    if (type == TransTypeOther) {
        // a pair no type has: the general window, a little below and right of this one
        const QWidget *frame = parentWidget() ? parentWidget() : this;
        // With the main window at (100, 50) and the frame at (30, 40) this gives left 150 and top
        // 110. If the register is itself the top-level window, the main part counts as 0, so its
        // own position is not added twice.
        const QWidget *main = window();
        const int left = (main != this ? main->x() : 0) + frame->x() + 20;
        const int top = (main != this ? main->y() : 0) + frame->y() + 20;
        EditGeneralTransaction(m_parts.posting, this, transId, left, top);
    } else {
        TTransactionRequest request;
        request.Mode = TransModeEdit;
        request.TransID = transId;
        request.TransType = type;
        TMTypeTransactionForm::Execute(m_parts, this, request);
    }
    // Reached after a cancelled edit as well, since neither branch looks at a result.
    try {
        // an edited payment or credit may have settled its bill or debt, or no longer
        m_parts.posting.UpdateBillPaid(transId);
    } catch (const TDbError &e) {
        ShowDbFailure(e);
    }
}

void TRegisterForm::btnDeleteClick()
{
    if (cdsTrans()->IsEmpty())
        return;
    if (MessageDlg(QStringLiteral("Are you sure you want to delete this Transaction ?"),
                   TMsgKind::Confirmation, TMsgButton::Ok | TMsgButton::Cancel) != TMsgResult::Ok)
        return;
    // The id and the accounts are copied before the delete, which may cause the current row to
    // disappear.
    const int transId = cdsTrans()->AsInteger(QStringLiteral("TRANSID"));
    const TAccountPair pair{cdsTrans()->AsInteger(QStringLiteral("DEBITACCOUNTID")),
                            cdsTrans()->AsInteger(QStringLiteral("CREDITACCOUNTID"))};
    // the payments go through the routines that keep their item's paid flag
    struct TDeleteRow
    {
        TAccountPair pair;
        TWriteResult (TPosting::*routine)(int);
    };
    static const TDeleteRow Routines[] = {
        {TPair::BillPayment, &TPosting::DeleteBillPayment},
        {TPair::DebtPayment, &TPosting::DeleteDebtPayment},
    };
    // The general routine is the default; only a pair listed in Routines replaces it.
    TWriteResult (TPosting::*routine)(int) = &TPosting::DeleteTransaction;
    for (const TDeleteRow &row : Routines)
        if (row.pair == pair)
            routine = row.routine;
    (void)(m_parts.posting.*routine)(transId); // it shows a refusal or a failure itself
}

void TRegisterForm::btnPrintClick()
{
    IListingPrinter *print = TlvPrintHooks::ListingPrinter();
    if (!print)
        return;
    TRecordSet *rows = cdsTrans();
    // The printer works on the register's own record set and may move its current row, so the
    // position is put back afterwards. If the set has shrunk from 10 rows to 5, a remembered row 7
    // fails the test below and is left alone.
    const int current = rows->CurrentRow();
    print->PrintListing(m_parts.lookups, this, TListingKind::AccountRegister, windowTitle(), rows);
    if (current < rows->RecordCount())
        rows->SetCurrentRow(current);
}

// The dialog opens with the last accepted text. Cancelling keeps the filter and its label, but the
// rows are read again either way.
void TRegisterForm::btnFilterClick()
{
    TSelectNameForm form(this);
    form.SetFilter(m_lastFilter);
    if (form.exec() == QDialog::Accepted) {
        m_lastFilter = form.GetFilter();
        const TNameFilter filter(m_lastFilter);
        m_register.SetNameFilter(filter);
        FilterLabel->setText(filter.Label());
    }
    RefreshRegister();
}

// m_lastFilter stays, so the next Filter dialog offers the old text again.
void TRegisterForm::btnClearClick()
{
    FilterLabel->clear();
    m_register.ClearFilter();
    RefreshRegister();
}
