/*
 * Edits one stored transaction row in a modal dialog. EditGeneralTransaction builds the form,
 * OpenRow has the editor read the row and its lists and fills the boxes, and OK gathers the boxes
 * back into the editor's row, which Save checks and writes through TPosting. The editor keeps two
 * copies: row, which is being changed, and the stored one, which supplies values the boxes cannot
 * show. Open must have succeeded before the lists or the row are used.
 */
#include "GeneralTransactionFormUnit.h"

#include "DateEdit.h"
#include "DateUtil.h"
#include "EntryLists.h"
#include "MoneyEdit.h"
#include "OptData.h"
#include "Posting.h"
#include "RecordSet.h"
#include "TextCheck.h"
#include "UserInteraction.h"

#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QVBoxLayout>

// ---- the editor ------------------------------------------------------------------------

TGeneralTransactionEditor::TGeneralTransactionEditor(TPosting &posting)
    : m_posting(posting), m_names(std::make_unique<TRecordSet>()),
      m_solicitors(std::make_unique<TRecordSet>()), m_accounts(std::make_unique<TRecordSet>())
{}

// Defined here because the unique_ptr members need the complete TRecordSet type to delete it, and
// the header just declares that class.
TGeneralTransactionEditor::~TGeneralTransactionEditor() = default;

// The row is read before any list is set up, so a refusal leaves the three record sets unopened
// and both row copies untouched.
TResult TGeneralTransactionEditor::Open(int transId)
{
    const QString filer = m_posting.OptData().GetLastOrg();
    // With no open committee the database is not asked for the row, and the empty optional leads
    // to the same refusal as a row that was not found.
    const std::optional<TTransactionRow> stored =
        filer.isEmpty() ? std::nullopt : m_posting.ReadTransaction(transId);
    if (!stored) {
        const QString text =
            QStringLiteral("Transaction %1 is not a transaction of the open committee.")
                .arg(transId);
        MessageDlg(text, TMsgKind::Information, TMsgButton::Ok);
        return TResult::refused(text);
    }
    // Two copies from one read: the edits go to row, while m_stored keeps the values as read until
    // a write succeeds.
    m_stored = *stored;
    row = *stored;
    // Each list gets its setup before it is opened. Names and solicitors depend on the open
    // committee, the accounts do not.
    EntryLists::SetupNames(*m_names, m_posting.tlvdb(), filer);
    EntryLists::SetupSolicitors(*m_solicitors, m_posting.tlvdb(), filer);
    EntryLists::SetupAccounts(*m_accounts, m_posting.tlvdb());
    m_names->Open();
    m_solicitors->Open();
    m_accounts->Open();
    return TResult::done(TResult::TWritten::Nothing);
}

// Looks the id up in the account list that Open filled. A negative record number means no match
// and gives an empty string.
QString TGeneralTransactionEditor::AccountName(int accountId) const
{
    const int record = m_accounts->Find({QStringLiteral("ACCOUNTID")}, {accountId});
    return record < 0 ? QString()
                      : m_accounts->Value(record, QStringLiteral("ACCOUNTNAME")).toString();
}

// The checks run in the order amount, date, texts, and the first one that fails ends the call with
// one message. The write is reached when all have passed, and its result is handed back as it is;
// a failed write leaves *field unset, as no box is to blame.
TResult TGeneralTransactionEditor::Save(QString *field)
{
    if (!row.Amount.isPositive()) {
        const QString text = QStringLiteral("Amount must be entered and must be positive");
        MessageDlg(text, TMsgKind::Information, TMsgButton::Ok);
        if (field)
            *field = QStringLiteral("Amount");
        return TResult::refused(text);
    }
    // A row without a date belongs to no period: every report would leave it out.
    if (TlvDate::isZero(row.TransDate)) {
        const QString text = QStringLiteral("Date must be entered");
        MessageDlg(text, TMsgKind::Information, TMsgButton::Ok);
        if (field)
            *field = QStringLiteral("Date");
        return TResult::refused(text);
    }
    // Binds a text column to its label and its greatest length, so one loop can check all four.
    // The label serves both in the message and as the field name that OkButtonClick compares, so
    // the two spellings must stay equal.
    struct TText
    {
        QString TTransactionRow::*member;
        const char *label;
        int width;
    };
    // The lengths equal those given to the edit boxes in FormCreate; a change in one place needs
    // the other too.
    static const TText texts[] = {{&TTransactionRow::RefNo, "Refno", 10},
                                  {&TTransactionRow::TransMemo, "Memo", 255},
                                  {&TTransactionRow::ReceiptNo, "Receipt #", 10},
                                  {&TTransactionRow::EventCode, "Event Code", 10}};
    for (const TText &t : texts) {
        const TextCheck::TChecked checked =
            TextCheck::Check(row.*t.member, QString::fromLatin1(t.label), t.width);
        if (!checked.Ok()) {
            MessageDlg(checked.refusal, TMsgKind::Error, TMsgButton::Ok);
            if (field)
                *field = QString::fromLatin1(t.label);
            return TResult::refused(checked.refusal);
        }
        // The checked text replaces the typed one, so the row is written as the check returned it.
        // When a later text is refused, the earlier ones have already been replaced in row;
        // GatherRow fills them again at the next OK.
        row.*t.member = checked.text;
    }
    const TResult result = m_posting.WriteGeneralTransaction(row);
    // The stored copy follows the row just after a successful write, so after a failure Stored()
    // still gives the values last known to be in the database.
    if (result.IsDone())
        m_stored = row;
    return result;
}

// ---- the window ------------------------------------------------------------------------

namespace {

// The size hint comes from a fixed 30 characters and not from the items, so a long name in the
// list does not widen the window.
QComboBox *lookupBox(QWidget *parent, const char *name)
{
    auto *box = new QComboBox(parent);
    box->setObjectName(QLatin1String(name));
    box->setMinimumContentsLength(30);
    box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    return box;
}

// The length limit stops typing at the column's width, before the check in Save has to refuse the
// text.
QLineEdit *textEdit(QWidget *parent, const char *name, int width)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(QLatin1String(name));
    edit->setMaxLength(width);
    return edit;
}

} // namespace

// Builds the empty controls. The lists are attached and the values loaded in OpenRow, which has to
// return true before the dialog is run.
TGeneralTransactionForm::TGeneralTransactionForm(TPosting &posting, QWidget *owner)
    : QDialog(owner), m_posting(posting),
      m_editor(std::make_unique<TGeneralTransactionEditor>(posting))
{
    setObjectName(QStringLiteral("GeneralTransactionForm"));
    setWindowTitle(QStringLiteral("General Transaction"));
    FormCreate();
}

// Members are destroyed before the QDialog base, and the base would delete the child widgets after
// m_editor and its record sets were gone.
TGeneralTransactionForm::~TGeneralTransactionForm()
{
    // The boxes read the editor's lists: let them go first.
    const auto children = findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
    // The list holds direct children alone, because each of them deletes its own children; listing
    // those as well would delete them twice.
    qDeleteAll(children);
}

void TGeneralTransactionForm::FormCreate()
{
    auto *outer = new QHBoxLayout(this);
    auto *column = new QVBoxLayout;
    outer->addLayout(column, 1);
    auto *form = new QFormLayout;
    column->addLayout(form);

    edtName = lookupBox(this, "edtName");
    // A table as the drop-down lets a name be shown with its other columns; OpenRow hides the id
    // columns once the list's fields are known.
    auto *view = new QTableView(edtName);
    view->verticalHeader()->hide();
    view->horizontalHeader()->hide();
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setShowGrid(false);
    edtName->setView(view);
    form->addRow(QStringLiteral("&Name"), edtName);
    edtDate = new TDateEdit(this);
    edtDate->setObjectName(QStringLiteral("edtDate"));
    form->addRow(QStringLiteral("&Date"), edtDate);
    edtAmount = new TMoneyEdit(this);
    edtAmount->setObjectName(QStringLiteral("edtAmount"));
    edtAmount->setMaxLength(25);
    form->addRow(QStringLiteral("&Amount"), edtAmount);
    edtRefno = textEdit(this, "edtRefno", 10);
    form->addRow(QStringLiteral("&Refno"), edtRefno);
    edtFrom = lookupBox(this, "edtFrom");
    // Both account boxes are for display: LoadRow puts one name in each, and GatherRow does not
    // read them.
    edtFrom->setEnabled(false);
    form->addRow(QStringLiteral("From Account"), edtFrom);
    edtTo = lookupBox(this, "edtTo");
    edtTo->setEnabled(false);
    form->addRow(QStringLiteral("To Account"), edtTo);
    edtMemo = textEdit(this, "edtMemo", 255);
    form->addRow(QStringLiteral("&Memo"), edtMemo);

    auto *advocacy = new QGroupBox(QStringLiteral("Advocacy"), this);
    auto *advocacyRow = new QHBoxLayout(advocacy);
    rbBenefitted = new QRadioButton(QStringLiteral("Benefitted"), advocacy);
    rbOpposed = new QRadioButton(QStringLiteral("Opposed"), advocacy);
    // The group makes the two choices exclude each other, yet both can start unchecked, which
    // stands for a value that is neither "B" nor "O".
    auto *group = new QButtonGroup(advocacy);
    group->addButton(rbBenefitted);
    group->addButton(rbOpposed);
    advocacyRow->addWidget(rbBenefitted);
    advocacyRow->addWidget(rbOpposed);
    column->addWidget(advocacy);

    auto *additional = new QGroupBox(QStringLiteral("Additional Information"), this);
    auto *additionalForm = new QFormLayout(additional);
    edtReceiptNo = textEdit(additional, "edtReceiptNo", 10);
    additionalForm->addRow(QStringLiteral("Receipt #"), edtReceiptNo);
    edtEventCode = textEdit(additional, "edtEventCode", 10);
    additionalForm->addRow(QStringLiteral("Event Code"), edtEventCode);
    column->addWidget(additional);

    auto *solicitorForm = new QFormLayout;
    edtSolicitorName = lookupBox(this, "edtSolicitorName");
    solicitorForm->addRow(QStringLiteral("Solicitor"), edtSolicitorName);
    column->addLayout(solicitorForm);

    auto *buttons = new QVBoxLayout;
    CancelButton = new QPushButton(QStringLiteral("Cancel"), this);
    CancelButton->setObjectName(QStringLiteral("CancelButton"));
    // Without a focus policy a click on a button leaves the focus in the box being edited.
    // OkButtonClick therefore checks the dates itself and does not count on a box being left.
    CancelButton->setFocusPolicy(Qt::NoFocus);
    OkButton = new QPushButton(QStringLiteral("OK"), this);
    OkButton->setObjectName(QStringLiteral("OkButton"));
    OkButton->setFocusPolicy(Qt::NoFocus);
    OkButton->setDefault(true);
    buttons->addWidget(CancelButton);
    buttons->addWidget(OkButton);
    buttons->addStretch();
    outer->addLayout(buttons);

    connect(OkButton, &QPushButton::clicked, this, &TGeneralTransactionForm::OkButtonClick);
    connect(CancelButton, &QPushButton::clicked, this, &TGeneralTransactionForm::CancelButtonClick);
}

// Connects the lists to the boxes after the editor has opened them, since column positions are
// looked up by field name in the opened list.
bool TGeneralTransactionForm::OpenRow(int transId)
{
    if (!m_editor->Open(transId).IsDone())
        return false;
    TRecordSet &names = m_editor->cdsNames();
    edtName->setModel(&names);
    edtName->setModelColumn(names.FieldIndex(QStringLiteral("NAME")));
    if (auto *view = qobject_cast<QTableView *>(edtName->view())) {
        view->setColumnHidden(names.FieldIndex(QStringLiteral("NAMEID")), true);
        view->setColumnHidden(names.FieldIndex(QStringLiteral("NAMETYPEID")), true);
        view->setMinimumWidth(420);
        view->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    }
    TRecordSet &solicitors = m_editor->cdsSolicitor();
    edtSolicitorName->setModel(&solicitors);
    edtSolicitorName->setModelColumn(solicitors.FieldIndex(QStringLiteral("NAME")));
    // Attaching a model makes a combo box select its first row, so the row's own values must be
    // loaded after both models are set.
    LoadRow();
    edtName->setFocus();
    return true;
}

void TGeneralTransactionForm::LoadRow()
{
    const TTransactionRow &row = m_editor->row;
    // A name that the list does not hold gives a negative index, which leaves the box with no
    // selection.
    edtName->setCurrentIndex(m_editor->cdsNames().Find({QStringLiteral("NAMEID")}, {row.NameID}));
    edtDate->SetDate(row.TransDate.isValid() ? row.TransDate.date() : QDate());
    edtAmount->SetValue(row.Amount);
    edtRefno->setText(row.RefNo);
    // Clearing first keeps the box at one item when a row is loaded again; the added item becomes
    // the current one by itself.
    edtFrom->clear();
    edtFrom->addItem(m_editor->AccountName(row.DebitAccountID));
    edtTo->clear();
    edtTo->addItem(m_editor->AccountName(row.CreditAccountID));
    edtMemo->setText(row.TransMemo);
    // Any other stored value leaves both buttons off, and GatherRow then writes that value back
    // unchanged.
    rbBenefitted->setChecked(row.Benefit == QLatin1String("B"));
    rbOpposed->setChecked(row.Benefit == QLatin1String("O"));
    edtReceiptNo->setText(row.ReceiptNo);
    edtEventCode->setText(row.EventCode);
    edtSolicitorName->setCurrentIndex(
        row.CECSolicitorNameID
            ? m_editor->cdsSolicitor().Find({QStringLiteral("NAMEID")}, {*row.CECSolicitorNameID})
            : -1);
}

// The reverse of LoadRow: copies the boxes into the editor's row without checking them, which is
// left to Save. Where a box cannot show the stored value, the value comes from Stored(), so an OK
// does not wipe it.
void TGeneralTransactionForm::GatherRow()
{
    TTransactionRow &row = m_editor->row;
    TRecordSet &names = m_editor->cdsNames();
    const int name = edtName->currentIndex();
    row.NameID = name < 0 ? 0 : names.Value(name, QStringLiteral("NAMEID")).toInt();
    const QDate date = edtDate->Date();
    // The box holds just a date, so the row gets the start of that day; without a valid date it
    // gets a null QDateTime for the date check in Save.
    row.TransDate = date.isValid() ? TlvDate::startOf(date) : QDateTime();
    row.Amount = edtAmount->Value();
    row.RefNo = edtRefno->text();
    row.TransMemo = edtMemo->text();
    row.Benefit = rbBenefitted->isChecked() ? QStringLiteral("B")
                  : rbOpposed->isChecked()  ? QStringLiteral("O")
                                            : m_editor->Stored().Benefit;
    row.ReceiptNo = edtReceiptNo->text();
    row.EventCode = edtEventCode->text();
    const int solicitor = edtSolicitorName->currentIndex();
    // No selection can mean a solicitor who is not in the list. If the stored id is 12 and the
    // list lacks it, the index is -1 and 12 is written back.
    row.CECSolicitorNameID =
        solicitor < 0
            ? m_editor->Stored().CECSolicitorNameID
            : std::optional<int>(
                  m_editor->cdsSolicitor().Value(solicitor, QStringLiteral("NAMEID")).toInt());
}

// Dates are checked before gathering, while the typed text is still in its box. The dialog closes
// just when Save reports done; otherwise it stays open with the user's input.
void TGeneralTransactionForm::OkButtonClick()
{
    if (!TDateEdit::CheckDatesIn(this))
        return; // said, the focus is back in the box
    GatherRow();
    QString field;
    if (!m_editor->Save(&field).IsDone()) {
        // Maps the field name from Save to its box. After a failed write the name is empty, no
        // pair matches and the focus stays where it was.
        const QList<QPair<QString, QWidget *>> focus = {
            {QStringLiteral("Amount"), edtAmount},
            {QStringLiteral("Date"), edtDate},
            {QStringLiteral("Refno"), edtRefno},
            {QStringLiteral("Memo"), edtMemo},
            {QStringLiteral("Receipt #"), edtReceiptNo},
            {QStringLiteral("Event Code"), edtEventCode}};
        for (const auto &f : focus)
            if (f.first == field)
                f.second->setFocus();
        return;
    }
    accept();
}

void TGeneralTransactionForm::CancelButtonClick()
{
    reject();
}

// The form lives until this function returns, so it still exists, hidden, while the other windows
// are refreshed.
int EditGeneralTransaction(TPosting &posting, QWidget *owner, int transId, int left, int top)
{
    auto form = std::make_unique<TGeneralTransactionForm>(posting, owner);
    if (!form->OpenRow(transId))
        return QDialog::Rejected;
    form->move(left, top);
    const int result = form->exec();
    form->hide();
    // Lets the windows underneath repaint before the refresh starts. User input is held back, so
    // no click can begin new work in between.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    if (result == QDialog::Accepted)
        posting.RefreshOpenWindows(TDataChanges::NotedOnly());
    return result;
}
