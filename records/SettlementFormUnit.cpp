/*
 * Runs the dialogs that settle, repay or refund an item chosen from a list, a separate dialog for
 * a previous surplus, and the menu commands that open them. TSettlementForm builds its ledger and
 * entry boxes from the definition of its kind; the derived classes choose the kind, and two of
 * them also configure the list through Setup. An entry travels from the boxes into a
 * TSettlementEntry and on to m_list.PostEntry, which names the field to correct when it refuses.
 * ListReady has to run before a dialog is shown, either from the constructor or from Setup.
 * TlvSettlementCommands::Run ties this together and shows a list dialog only when it has
 * outstanding items.
 */
#include "SettlementFormUnit.h"

#include "Calendar.h"
#include "DBLedger.h"
#include "DateEdit.h"
#include "DbError.h"
#include "MoneyEdit.h"
#include "OptData.h"
#include "Posting.h"
#include "RecordSet.h"
#include "StatusDialog.h"
#include "UserInteraction.h"
#include "WaitCursor.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <memory>

namespace {
const QColor BalanceTint(255, 255, 192);
} // namespace

// The definition decides which boxes exist: TransAmount only for an entered amount, and either
// edCheckNo or Memo but not both. The other methods rely on a box that was not made being null and
// test for it.
TSettlementForm::TSettlementForm(const TSettlementParts &parts, TSettlementKind kind,
                                 QWidget *parent)
    : QDialog(parent), m_parts(parts), m_list(parts, SettlementDef(kind))
{
    const TSettlementDef &def = m_list.Def();
    // Drops the first character of the class name, so "TAbcForm" would give "AbcForm".
    setObjectName(QString::fromLatin1(def.className).mid(1));
    auto *lay = new QVBoxLayout(this);
    TitleLabel = new QLabel;
    TitleLabel->setObjectName(QStringLiteral("TitleLabel"));
    QFont bold = TitleLabel->font();
    bold.setBold(true);
    TitleLabel->setFont(bold);
    lay->addWidget(TitleLabel);

    DBLedger1 = new TDBLedger;
    DBLedger1->setObjectName(QStringLiteral("DBLedger1"));
    DBLedger1->SetRowHeight(13);
    const QFontMetrics fm(DBLedger1->CellFont());
    TDBLedgerCellDefs &cells = DBLedger1->RowDefs().Items(0)->CellDefs();
    // Sum of the column widths, for the minimum width of the ledger.
    int width = 0;
    for (qsizetype i = 0; i < def.columns.size(); ++i) {
        const TListColumn &c = def.columns.at(i);
        // The ledger line already has one cell; the first column uses it and the others add
        // theirs.
        TDBLedgerCellDefItem *cell = i == 0 ? cells.Items(0) : cells.Add();
        cell->SetFieldName(QString::fromLatin1(c.field));
        cell->SetDispName(QString::fromLatin1(c.title));
        // QByteArray makes the comparison go by the text of the field name.
        const bool name = QByteArray(c.field) == "NAME";
        cell->SetWidthType(name ? laVariable : laFixed);
        // amounts show whole at the painting font
        const int w =
            c.right ? std::max(c.width, fm.horizontalAdvance(QStringLiteral("$123,456.78")) + 8)
                    : c.width;
        cell->SetWidth(w);
        width += w;
        if (c.right)
            cell->SetAlignment(TLedgerAlignment::Right);
        if (QByteArray(c.field) == "BALANCE")
            cell->SetColor(BalanceTint);
    }
    // The memo gets a second ledger line of its own, with a single cell of variable width.
    if (def.memoLine) {
        TDBLedgerCellDefItem *memo = DBLedger1->RowDefs().Add()->CellDefs().Items(0);
        memo->SetFieldName(QStringLiteral("TRANSMEMO"));
        memo->SetDispName(QStringLiteral("Memo"));
        memo->SetWidthType(laVariable);
    }
    DBLedger1->SetModel(m_list.Items());
    // Columns of 70, 100 and 80 pixels ask for at least 290. ListReady can raise this once the
    // values are known, but does not lower it.
    DBLedger1->setMinimumWidth(width + 40);
    lay->addWidget(DBLedger1, 1);

    auto *entry = new QFormLayout;
    TransDate = new TDateEdit;
    TransDate->setObjectName(QStringLiteral("TransDate"));
    entry->addRow(QStringLiteral("Date"), TransDate);
    if (def.amount == TPostAmount::Entered) {
        TransAmount = new TMoneyEdit;
        TransAmount->setObjectName(QStringLiteral("TransAmount"));
        entry->addRow(QStringLiteral("Amount"), TransAmount);
    }
    if (def.hasCheckNo) {
        edCheckNo = new QLineEdit;
        edCheckNo->setObjectName(QStringLiteral("edCheckNo"));
        edCheckNo->setMaxLength(10);
        entry->addRow(QStringLiteral("Check No"), edCheckNo);
    } else {
        Memo = new QLineEdit;
        Memo->setObjectName(QStringLiteral("Memo"));
        Memo->setMaxLength(255);
        entry->addRow(QStringLiteral("Memo"), Memo);
    }
    lay->addLayout(entry);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    PostButton = new QPushButton(QString::fromLatin1(def.postButton));
    PostButton->setObjectName(QStringLiteral("PostButton"));
    NextButton = new QPushButton(QStringLiteral("Next"));
    NextButton->setObjectName(QStringLiteral("NextButton"));
    CloseButton = new QPushButton(QStringLiteral("&Close"));
    CloseButton->setObjectName(QStringLiteral("CloseButton"));
    // Buttons in a QDialog are auto-default unless told otherwise, and such a button takes Enter
    // while it has the focus. Switching this off for Post and Close leaves Enter to Next.
    PostButton->setAutoDefault(false);
    CloseButton->setAutoDefault(false);
    NextButton->setDefault(true); // Enter records and goes on
    buttons->addWidget(PostButton);
    buttons->addWidget(NextButton);
    buttons->addWidget(CloseButton);
    lay->addLayout(buttons);

    connect(PostButton, &QPushButton::clicked, this, &TSettlementForm::PostClick);
    connect(NextButton, &QPushButton::clicked, this, &TSettlementForm::NextClick);
    connect(CloseButton, &QPushButton::clicked, this, &QDialog::reject);
    // Connected after the entry boxes are made, because followSelection writes to TransAmount, and
    // before the list is read below, so that row changes during the reading are followed too.
    connect(m_list.Items(), &TRecordSet::currentRowChanged, this,
            &TSettlementForm::followSelection);

    // The two dialogs a Setup configures read their list there.
    if (*def.caption) {
        // A TDbError is not caught here; it passes to whoever creates the dialog, such as Run.
        TWaitCursor wait;
        m_list.Read();
        ListReady();
    }
}

// Call it only when the list has been read or set up: the caption, the title, the cell widths and
// the offered balance all come from m_list. The constructor does so when the definition has a
// caption, otherwise Setup does.
void TSettlementForm::ListReady()
{
    // every name and amount of the list shows whole at the list's font
    DBLedger1->FitCellsToValues();
    DBLedger1->setMinimumWidth(
        std::max(DBLedger1->minimumWidth(), DBLedger1->MinimumLedgerWidth()));
    setWindowTitle(m_list.Caption());
    TitleLabel->setText(m_list.Title());
    const TSettlementDef &def = m_list.Def();
    prepareEntry(def.dateAtOpening, def.amountAtOpening, false);
    TransDate->setFocus();
}

// Choosing another row replaces whatever the user has typed as the amount. Dialogs that open with
// any other amount setting are left untouched.
void TSettlementForm::followSelection()
{
    // the bill and debt dialogs offer the selected item's balance
    if (TransAmount && m_list.Def().amountAtOpening == TAmountStart::ItemBalance)
        TransAmount->SetValue(m_list.SelectedBalance());
}

// Fills the boxes for a new entry, at opening and after Next, each time with its own settings from
// the definition. Boxes this dialog does not have are skipped.
void TSettlementForm::prepareEntry(TDateStart date, TAmountStart amount, bool keepMemo)
{
    switch (date) {
    case TDateStart::Empty:
        TransDate->Clear();
        break;
    case TDateStart::Today:
        TransDate->SetDate(QDate::currentDate());
        break;
    // The date is stored by NextClick, so this choice has a meaning only after a Next.
    case TDateStart::Remembered:
        TransDate->SetDate(m_rememberedDate);
        break;
    }
    if (TransAmount) {
        // Any start other than the item's balance gives zero.
        if (amount == TAmountStart::ItemBalance)
            TransAmount->SetValue(m_list.SelectedBalance());
        else
            TransAmount->SetValue(Money());
    }
    if (Memo && !keepMemo)
        Memo->clear();
    // Cleared every time; keepMemo has no effect on the check number.
    if (edCheckNo)
        edCheckNo->clear();
}

// A field whose box this dialog lacks gives a null pointer, and then the focus stays where it is,
// as it does for None.
void TSettlementForm::focusOn(TSettlementField field)
{
    QWidget *w = nullptr;
    switch (field) {
    case TSettlementField::Date:
        w = TransDate;
        break;
    case TSettlementField::Amount:
        w = TransAmount;
        break;
    case TSettlementField::Memo:
        w = Memo;
        break;
    case TSettlementField::CheckNo:
        w = edCheckNo;
        break;
    case TSettlementField::None:
        break;
    }
    if (w)
        w->setFocus();
}

// Tells whether the entry was recorded. A refusal moves the focus to the field that m_list names;
// a database failure is shown and the focus left alone. In both cases the boxes keep their
// contents, so the user can try again.
bool TSettlementForm::PostEntry()
{
    const QDate date = TransDate->Date();
    TSettlementEntry entry;
    // A valid date is stored with midnight as its time; an invalid one goes on as a null
    // QDateTime, not as some default day.
    entry.date = date.isValid() ? QDateTime(date, QTime(0, 0)) : QDateTime();
    // Boxes the dialog does not have count as a zero amount and empty texts.
    entry.amount = TransAmount ? TransAmount->Value() : Money();
    entry.memo = Memo ? Memo->text() : QString();
    entry.checkNo = edCheckNo ? edCheckNo->text() : QString();
    TSettlementField field = TSettlementField::None;
    bool recorded = false;
    try {
        recorded = m_list.PostEntry(entry, field).IsDone();
    } catch (const TDbError &e) {
        ShowDbFailure(e);
        return false;
    }
    if (!recorded)
        focusOn(field);
    return recorded;
}

// Records one entry and closes. A refused entry leaves the dialog open for correction.
void TSettlementForm::PostClick()
{
    if (!TDateEdit::CheckDatesIn(this))
        return; // said, the focus is back in the box
    if (PostEntry())
        accept();
}

// Records the entry, reads the list again and prepares the boxes for the next one without closing.
// Each early return leaves the boxes as they are, so the entry can be corrected.
void TSettlementForm::NextClick()
{
    if (!TDateEdit::CheckDatesIn(this))
        return; // said, the focus is back in the box
    const TSettlementDef &def = m_list.Def();
    // Taken before prepareEntry overwrites the box; with the Remembered setting the same date is
    // put back for the next entry.
    m_rememberedDate = TransDate->Date();
    // A balance of zero is not positive either, so a settled item stops here without posting
    // anything.
    if (def.nextNeedsPositiveBalance && !m_list.SelectedBalance().isPositive())
        return;
    // The key must be taken before the list is read again, because the selection may change then.
    // ReadSelecting gets it to find its place in the new rows.
    const QVariant settled = m_list.SelectedKey();
    if (!PostEntry())
        return;
    try {
        TWaitCursor wait;
        // Stops the ledger from painting while its rows are being replaced. Both the normal path
        // and the catch must switch updates on again, or the ledger would stay frozen.
        DBLedger1->setUpdatesEnabled(false);
        // Declared inside the try block, so the message goes away at its end, also when the
        // reading throws.
        std::unique_ptr<TStatusDialog> status;
        if (def.waitText) {
            status = std::make_unique<TStatusDialog>(this);
            status->setWindowTitle(QStringLiteral("Please wait ..."));
            // Nothing here would react to a cancel.
            status->CancelButton->hide();
            status->show();
            status->SetStatus(QString::fromLatin1(def.waitText));
        }
        m_list.ReadSelecting(settled);
        DBLedger1->setUpdatesEnabled(true);
    } catch (const TDbError &e) {
        // The entry is already recorded at this point, so a failed reading is only shown and the
        // method goes on with the list as it is.
        DBLedger1->setUpdatesEnabled(true);
        ShowDbFailure(e);
    }
    // A definition without this text keeps the dialog open even when its list has become empty.
    if (!m_list.HasOutstandingItems() && def.emptyAfterNext) {
        MessageDlg(QString::fromLatin1(def.emptyAfterNext), TMsgKind::Information, TMsgButton::Ok);
        accept();
        return;
    }
    // Uses the settings for after Next, which may differ from those at opening, for instance by
    // keeping the memo.
    prepareEntry(def.dateAfterNext, def.amountAfterNext, def.memoKeptAfterNext);
    TransDate->setFocus();
}

// ---- the dialogs ---------------------------------------------------------------------

TTranPayBillsForm::TTranPayBillsForm(const TSettlementParts &parts, QWidget *parent)
    : TSettlementForm(parts, TSettlementKind::PayBill, parent)
{}

TTranReceiveCreditForm::TTranReceiveCreditForm(const TSettlementParts &parts, QWidget *parent)
    : TSettlementForm(parts, TSettlementKind::ReceiveCredit, parent)
{}

TTranPayTransferredDebtForm::TTranPayTransferredDebtForm(const TSettlementParts &parts,
                                                         QWidget *parent)
    : TSettlementForm(parts, TSettlementKind::PayTransferredDebt, parent)
{}

TTranCommitteeLoanRepaymentsForm::TTranCommitteeLoanRepaymentsForm(const TSettlementParts &parts,
                                                                   QWidget *parent)
    : TSettlementForm(parts, TSettlementKind::CommitteeLoanRepayments, parent)
{}

TTranLoanCreditForm::TTranLoanCreditForm(const TSettlementParts &parts, QWidget *parent)
    : TSettlementForm(parts, TSettlementKind::LoanCredit, parent)
{}

// Needed before the dialog is shown, and before HasOutstandingItems is asked, since this is where
// the list gets its accounts. ListReady comes second because it reads what SetupLoanCredit has
// prepared.
void TTranLoanCreditForm::Setup(const TLoanCreditSetup &setup)
{
    TWaitCursor wait;
    List().SetupLoanCredit(setup);
    ListReady();
}

void TTranLoanCreditForm::Setup(int listCreditAccount, int listDebitAccount, const QString &title,
                                const QString &caption, int postDebitAccount, int postCreditAccount,
                                int interestAccount)
{
    // The setup structure takes only pointers to the characters, so both byte arrays are named
    // variables that live until the inner Setup has returned. As temporaries in statements of
    // their own they would be gone too early. Characters that Latin-1 lacks are lost in the
    // conversion.
    const QByteArray t = title.toLatin1();
    const QByteArray c = caption.toLatin1();
    Setup(TLoanCreditSetup{listCreditAccount, listDebitAccount, t.constData(), c.constData(),
                           postDebitAccount, postCreditAccount, interestAccount, ""});
}

TTranRefundContributionsForm::TTranRefundContributionsForm(const TSettlementParts &parts,
                                                           QWidget *parent)
    : TSettlementForm(parts, TSettlementKind::RefundContributions, parent)
{}

// Same order as for the loan dialog: first the list, then ListReady, which takes the caption, the
// title and the balance from it.
void TTranRefundContributionsForm::Setup(const TRefundSetup &setup)
{
    TWaitCursor wait;
    List().SetupRefund(setup);
    ListReady();
}

TTranRefundQualifyingContributionForm::TTranRefundQualifyingContributionForm(
    const TSettlementParts &parts, QWidget *parent)
    : TSettlementForm(parts, TSettlementKind::RefundQualifying, parent)
{}

TTranRefundParticipatingCandidateFundingForm::TTranRefundParticipatingCandidateFundingForm(
    const TSettlementParts &parts, QWidget *parent)
    : TSettlementForm(parts, TSettlementKind::RefundParticipating, parent)
{}

TTranInKindExpenditureForm::TTranInKindExpenditureForm(const TSettlementParts &parts,
                                                       QWidget *parent)
    : TSettlementForm(parts, TSettlementKind::InKindExpenditure, parent)
{}

// ---- previous surplus ----------------------------------------------------------------

TTranPreviousSurplusForm::TTranPreviousSurplusForm(TPosting &posting, QWidget *parent)
    : QDialog(parent), m_posting(posting)
{
    // A plain dialog with no list behind it: an amount and a date go straight to
    // TPreviousSurplus::Post when OK is pressed.
    setObjectName(QStringLiteral("TranPreviousSurplusForm"));
    setWindowTitle(QStringLiteral("Enter Surplus From Previous Campaign"));
    auto *lay = new QVBoxLayout(this);
    auto *box = new QGroupBox(QStringLiteral("Previous Surplus"));
    auto *form = new QVBoxLayout(box);
    auto *amountLabel = new QLabel(QStringLiteral("&Amount"));
    Amount = new TMoneyEdit;
    Amount->setObjectName(QStringLiteral("Amount"));
    Amount->SetValue(Money());
    amountLabel->setBuddy(Amount);
    form->addWidget(amountLabel);
    form->addWidget(Amount);
    auto *amountText = new QLabel(
        QStringLiteral("Enter the amount of equity that this committee had at the point that you "
                       "started entering transactions.  The amount is used to help set the "
                       "correct equity for the committee for the reports."));
    amountText->setWordWrap(true);
    form->addWidget(amountText);
    form->addWidget(new QLabel(QStringLiteral("Date")));
    TransDate = new TDateEdit;
    TransDate->setObjectName(QStringLiteral("TransDate"));
    TransDate->SetDate(TPreviousSurplus::DefaultDate());
    form->addWidget(TransDate);
    auto *dateText = new QLabel(
        QStringLiteral("Enter the date that this equity should be recorded.  This shows up as an "
                       "income value in the transaction logs."));
    dateText->setWordWrap(true);
    form->addWidget(dateText);
    lay->addWidget(box);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    OkButton = new QPushButton(QStringLiteral("OK"));
    OkButton->setDefault(true);
    CancelButton = new QPushButton(QStringLiteral("Cancel"));
    // Keeps Enter on OK even while Cancel has the focus.
    CancelButton->setAutoDefault(false);
    buttons->addWidget(OkButton);
    buttons->addWidget(CancelButton);
    lay->addLayout(buttons);
    connect(OkButton, &QPushButton::clicked, this, &TTranPreviousSurplusForm::OkClick);
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

// Closes only when Post reports that the entry is done. After a refusal the dialog stays open and
// the focus goes to the box that Post has named through field; a database failure is shown and
// also leaves it open.
void TTranPreviousSurplusForm::OkClick()
{
    if (!TDateEdit::CheckDatesIn(this))
        return; // said, the focus is back in the box
    TSettlementField field = TSettlementField::None;
    bool saved = false;
    try {
        saved =
            TPreviousSurplus::Post(m_posting, Amount->Value(), TransDate->Date(), field).IsDone();
    } catch (const TDbError &e) {
        ShowDbFailure(e);
    }
    if (saved) {
        accept();
        return;
    }
    if (field == TSettlementField::Amount)
        Amount->setFocus();
    else if (field == TSettlementField::Date)
        TransDate->setFocus();
}

// ---- commands ------------------------------------------------------------------------

namespace {
// One menu command and what Run needs to carry it out.
struct TCommandRow
{
    const char *menuItem;
    // Not read when surplus is set, as Run handles that case first.
    TSettlementKind kind;
    // Index into LoanCreditSetups() or RefundSetups(), depending on the kind. Run converts it to
    // size_t without a range test, so rows of these two kinds must not use -1.
    int setup;             // the Setup variant, -1 for none
    const char *emptyText; // nullptr: the variant's own
    // Opens the previous surplus dialog instead of a list dialog. The default lets the other rows
    // leave it out.
    bool surplus = false;
};

// A row of kind LoanCredit or RefundContributions needs a setup index and takes its empty text
// from there; the other list dialogs need their text here. The menu names must differ, because Run
// keeps the last match. MenuItems returns them in this order.
const TCommandRow Commands[] = {
    {"SetPreviousSurplus1", TSettlementKind::PayBill, -1, nullptr, true},
    {"PayPreviousDebts1", TSettlementKind::PayTransferredDebt, -1,
     "There are no outstanding expenses."},
    {"IndividualRefund1", TSettlementKind::RefundContributions, 0, nullptr},
    {"CommitteeRefund1", TSettlementKind::RefundContributions, 1, nullptr},
    {"ParticipatingRefund1", TSettlementKind::RefundParticipating, -1,
     "There are no participating candidate funding contributions."},
    {"QualifyingRefund1", TSettlementKind::RefundQualifying, -1,
     "There are no outstanding qualifying contributions."},
    {"PayBill1", TSettlementKind::PayBill, -1, "There are no outstanding expenses."},
    {"ReceiveCredit1", TSettlementKind::ReceiveCredit, -1, "There are no expenses."},
    {"InKindExpenditure1", TSettlementKind::InKindExpenditure, -1,
     "There are no outstanding In-Kind contributions."},
    {"RepayCandidateLoan1", TSettlementKind::LoanCredit, 0, nullptr},
    {"AccrueCandidateInterest1", TSettlementKind::LoanCredit, 1, nullptr},
    {"RepayOtherLoan1", TSettlementKind::LoanCredit, 2, nullptr},
    {"AccrueOtherInterest1", TSettlementKind::LoanCredit, 3, nullptr},
    {"ReceiveLoanRepayment1", TSettlementKind::CommitteeLoanRepayments, -1,
     "There are no outstanding committee loans made."},
};

// Run casts the results for LoanCredit and RefundContributions to their own classes to reach
// Setup, so these two cases must go on making exactly those classes. Each kind used in Commands
// needs a case, as the result is used without a null test.
std::unique_ptr<TSettlementForm> createForm(const TSettlementParts &parts, TSettlementKind kind,
                                            QWidget *owner)
{
    switch (kind) {
    case TSettlementKind::PayBill:
        return std::make_unique<TTranPayBillsForm>(parts, owner);
    case TSettlementKind::ReceiveCredit:
        return std::make_unique<TTranReceiveCreditForm>(parts, owner);
    case TSettlementKind::PayTransferredDebt:
        return std::make_unique<TTranPayTransferredDebtForm>(parts, owner);
    case TSettlementKind::CommitteeLoanRepayments:
        return std::make_unique<TTranCommitteeLoanRepaymentsForm>(parts, owner);
    case TSettlementKind::LoanCredit:
        return std::make_unique<TTranLoanCreditForm>(parts, owner);
    case TSettlementKind::RefundContributions:
        return std::make_unique<TTranRefundContributionsForm>(parts, owner);
    case TSettlementKind::RefundQualifying:
        return std::make_unique<TTranRefundQualifyingContributionForm>(parts, owner);
    case TSettlementKind::RefundParticipating:
        return std::make_unique<TTranRefundParticipatingCandidateFundingForm>(parts, owner);
    case TSettlementKind::InKindExpenditure:
        return std::make_unique<TTranInKindExpenditureForm>(parts, owner);
    }
    return nullptr;
}
} // namespace

// These are the names that Run accepts.
QStringList TlvSettlementCommands::MenuItems()
{
    QStringList items;
    for (const TCommandRow &row : Commands)
        items << QString::fromLatin1(row.menuItem);
    return items;
}

// Returns false only for a name that is not in Commands. A true result means the command was
// recognised, not that something was recorded: a cancelled dialog, an empty list and a database
// failure already shown to the user give true as well.
bool TlvSettlementCommands::Run(const TSettlementParts &parts, QWidget *mainWindow,
                                const QString &menuItem)
{
    const TCommandRow *command = nullptr;
    for (const TCommandRow &row : Commands)
        if (menuItem == QLatin1String(row.menuItem))
            command = &row;
    if (!command)
        return false;
    try {
        // Tested before the kind is looked at, since this dialog has no settlement definition or
        // list.
        if (command->surplus) {
            TTranPreviousSurplusForm form(parts.posting, nullptr);
            form.exec();
            return true;
        }
        // the bill and debt dialogs are centred on the main window, the others on the screen
        QWidget *owner = SettlementDef(command->kind).centredOnMain ? mainWindow : nullptr;
        // For the kinds without a Setup the list has been read when this returns; the other two
        // are still without their list.
        std::unique_ptr<TSettlementForm> form = createForm(parts, command->kind, owner);
        // A null text gives a null string, which the two branches below replace with the text of
        // the chosen setup.
        QString emptyText = QString::fromLatin1(command->emptyText);
        if (command->kind == TSettlementKind::LoanCredit) {
            // "RepayOtherLoan1", for example, has setup 2, so the third entry supplies both the
            // configuration and the text for an empty list.
            const TLoanCreditSetup &setup = LoanCreditSetups()[size_t(command->setup)];
            // The cast holds because createForm makes this class for the LoanCredit kind.
            static_cast<TTranLoanCreditForm *>(form.get())->Setup(setup);
            emptyText = QString::fromLatin1(setup.emptyText);
        } else if (command->kind == TSettlementKind::RefundContributions) {
            const TRefundSetup &setup = RefundSetups()[size_t(command->setup)];
            static_cast<TTranRefundContributionsForm *>(form.get())->Setup(setup);
            emptyText = QString::fromLatin1(setup.emptyText);
        }
        // Asked only now, when every kind has its list. With nothing outstanding the dialog is
        // dropped unseen and the text is shown in its place.
        if (form->HasOutstandingItems())
            form->exec();
        else
            MessageDlg(emptyText, TMsgKind::Information, TMsgButton::Ok);
    } catch (const TDbError &e) {
        ShowDbFailure(e);
    }
    return true;
}
