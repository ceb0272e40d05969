/*
 * Runs the entry dialog for typed transactions, with at most one window per transaction type.
 * Execute creates the form, Prepare has the entry controller get ready, shows the boxes that the
 * type uses and loads the row, and from then on each change by the user goes straight to the
 * controller. Names are the exception: they are handed over when picked or when their box is left.
 * OK and Next first finish both name boxes and then follow the controller's outcome. The flags
 * m_loading, m_leaving and m_closing keep the form's own changes from being taken for the user's.
 */
#include "MTypeTransactionFormUnit.h"

#include "DateEdit.h"
#include "MoneyEdit.h"
#include "RecordSet.h"
#include "UserInteraction.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCompleter>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QVBoxLayout>
#include <array>

namespace {

// One slot per transaction type, indexed by the type's number. A QPointer turns null when its
// window is deleted, so a slot needs no clearing by hand.
std::array<QPointer<TMTypeTransactionForm>, TransTypeCount> &windowSlots()
{
    static std::array<QPointer<TMTypeTransactionForm>, TransTypeCount> windows;
    return windows;
}

QLineEdit *lineEdit(QWidget *parent, const char *name, int width)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(QLatin1String(name));
    edit->setMaxLength(width);
    return edit;
}

// An editable name box over a list of names that completes as the user types.
QComboBox *nameBox(QWidget *parent, const char *name, TRecordSet &names)
{
    auto *box = new QComboBox(parent);
    box->setObjectName(QLatin1String(name));
    box->setEditable(true);
    // A typed name must not become a row of the record set; FinishNameBox decides what happens to
    // it.
    box->setInsertPolicy(QComboBox::NoInsert);
    box->setMaxVisibleItems(15);
    box->setModel(&names);
    box->lineEdit()->setMaxLength(90);
    // The completer reads the same record set as the box. Its column is set in ApplyConfiguration
    // together with the box's own, and both must name the same field.
    auto *completer = new QCompleter(&names, box);
    completer->setCaseSensitivity(Qt::CaseInsensitive);
    completer->setCompletionMode(QCompleter::InlineCompletion);
    // A combo box accepts a completer just while it is editable, so this has to come after
    // setEditable.
    box->setCompleter(completer);
    box->setMinimumContentsLength(30);
    box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    return box;
}

} // namespace

// The controller is made before the controls, because the name boxes take its record sets as their
// models.
TMTypeTransactionForm::TMTypeTransactionForm(const TEntryParts &parts,
                                             const TTransactionRequest &request, QWidget *owner)
    : QDialog(owner), m_parts(parts),
      m_entry(std::make_unique<TTypedEntryController>(parts, request))
{
    setObjectName(QStringLiteral("MTypeTransactionForm"));
    setWindowTitle(QStringLiteral("Transaction"));
    BuildControls();
}

TMTypeTransactionForm::~TMTypeTransactionForm()
{
    // The boxes read the entry's lists: let them go before the lists do.
    const auto children = findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
    // Members go before the QDialog base does, so leaving the widgets to the base would let them
    // outlive the record sets they show. Direct children are enough, as each deletes its own.
    qDeleteAll(children);
}

void TMTypeTransactionForm::BuildControls()
{
    auto *outer = new QHBoxLayout(this);
    auto *column = new QVBoxLayout;
    outer->addLayout(column, 1);

    InstructionsLabel = new QLabel(this);
    InstructionsLabel->setObjectName(QStringLiteral("InstructionsLabel"));
    InstructionsLabel->hide();
    column->addWidget(InstructionsLabel);

    BuildTransactionInfo(column);
    BuildAdditionalInfo(column);
    BuildEventInfo(column);
    BuildIndependentInfo(column);
    BuildInKindInfo(column);
    column->addStretch();
    BuildButtons(outer);

    // The optional groups start hidden and ApplyConfiguration shows those the type asks for. For a
    // type without a configuration they stay hidden.
    AdditionalInfo->hide();
    EventInfo->hide();
    IndependentInfo->hide();
    InKindInfo->hide();
    CheckNoLabel->hide();
    CheckNoEdit->hide();

    // Connected last, because the connections need all the controls, those in hidden groups
    // included.
    ConnectControls();
}

// Name, date, amount, check number and memo.
void TMTypeTransactionForm::BuildTransactionInfo(QVBoxLayout *column)
{
    TransactionInfo = new QGroupBox(QStringLiteral("Transaction Info"), this);
    TransactionInfo->setObjectName(QStringLiteral("TransactionInfo"));
    auto *info = new QFormLayout(TransactionInfo);
    NameLabel = new QLabel(QStringLiteral("&From"), TransactionInfo);
    // The list of the main name; the candidate box further down works on a second, separate list.
    NameBox = nameBox(TransactionInfo, "NameBox", m_entry->cdsNames());
    auto *view = new QTableView(NameBox);
    view->verticalHeader()->hide();
    view->horizontalHeader()->hide();
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setShowGrid(false);
    NameBox->setView(view);
    NameLabel->setBuddy(NameBox);
    info->addRow(NameLabel, NameBox);
    DateLabel = new QLabel(QStringLiteral("&Date"), TransactionInfo);
    DateEdit = new TDateEdit(TransactionInfo);
    DateEdit->setObjectName(QStringLiteral("DateEdit"));
    DateLabel->setBuddy(DateEdit);
    info->addRow(DateLabel, DateEdit);
    AmountEdit = new TMoneyEdit(TransactionInfo);
    AmountEdit->setObjectName(QStringLiteral("AmountEdit"));
    info->addRow(QStringLiteral("&Amount"), AmountEdit);
    CheckNoLabel = new QLabel(QStringLiteral("Check #"), TransactionInfo);
    CheckNoEdit = lineEdit(TransactionInfo, "CheckNoEdit", 10);
    info->addRow(CheckNoLabel, CheckNoEdit);
    MemoEdit = lineEdit(TransactionInfo, "MemoEdit", 255);
    info->addRow(QStringLiteral("&Memo"), MemoEdit);
    column->addWidget(TransactionInfo);
}

// Receipt and batch numbers.
void TMTypeTransactionForm::BuildAdditionalInfo(QVBoxLayout *column)
{
    AdditionalInfo = new QGroupBox(QStringLiteral("Additional Info"), this);
    AdditionalInfo->setObjectName(QStringLiteral("AdditionalInfo"));
    auto *additional = new QFormLayout(AdditionalInfo);
    ReceiptEdit = lineEdit(AdditionalInfo, "ReceiptEdit", 10);
    additional->addRow(QStringLiteral("Receipt #"), ReceiptEdit);
    BatchEdit = lineEdit(AdditionalInfo, "BatchEdit", 10);
    additional->addRow(QStringLiteral("Batch #"), BatchEdit);
    column->addWidget(AdditionalInfo);
}

// The event's code and date.
void TMTypeTransactionForm::BuildEventInfo(QVBoxLayout *column)
{
    EventInfo = new QGroupBox(QStringLiteral("Event Info"), this);
    EventInfo->setObjectName(QStringLiteral("EventInfo"));
    auto *event = new QFormLayout(EventInfo);
    EventEdit = lineEdit(EventInfo, "EventEdit", 10);
    event->addRow(QStringLiteral("&Event"), EventEdit);
    EventDateEdit = new TDateEdit(EventInfo);
    EventDateEdit->setObjectName(QStringLiteral("EventDateEdit"));
    event->addRow(QStringLiteral("Event Date"), EventDateEdit);
    column->addWidget(EventInfo);
}

// Benefitted or opposed, and the candidate.
void TMTypeTransactionForm::BuildIndependentInfo(QVBoxLayout *column)
{
    IndependentInfo = new QGroupBox(QStringLiteral("Independent Expenditure Info"), this);
    IndependentInfo->setObjectName(QStringLiteral("IndependentInfo"));
    auto *independent = new QFormLayout(IndependentInfo);
    auto *advocacy = new QHBoxLayout;
    BenefittedButton = new QRadioButton(QStringLiteral("&Benefitted"), IndependentInfo);
    OpposedButton = new QRadioButton(QStringLiteral("&Opposed"), IndependentInfo);
    // LoadEntry reaches this group through BenefittedButton to lift its exclusiveness for a
    // moment.
    auto *group = new QButtonGroup(IndependentInfo);
    group->addButton(BenefittedButton);
    group->addButton(OpposedButton);
    advocacy->addWidget(BenefittedButton);
    advocacy->addWidget(OpposedButton);
    auto *advocacyLabel = new QLabel(QStringLiteral("&Advocacy"), IndependentInfo);
    advocacyLabel->setBuddy(BenefittedButton);
    independent->addRow(advocacyLabel, advocacy);
    CandidateBox = nameBox(IndependentInfo, "CandidateBox", m_entry->cdsOtherNames());
    independent->addRow(QStringLiteral("Candidate"), CandidateBox);
    column->addWidget(IndependentInfo);
}

// Whether an in-kind contribution was expended at once.
void TMTypeTransactionForm::BuildInKindInfo(QVBoxLayout *column)
{
    InKindInfo = new QGroupBox(QStringLiteral("In-Kind Info"), this);
    InKindInfo->setObjectName(QStringLiteral("InKindInfo"));
    auto *inKind = new QVBoxLayout(InKindInfo);
    ExpendCheckBox = new QCheckBox(QStringLiteral("Expended Immediately"), InKindInfo);
    ExpendCheckBox->setObjectName(QStringLiteral("ExpendCheckBox"));
    ExpendCheckBox->setChecked(true);
    inKind->addWidget(ExpendCheckBox);
    column->addWidget(InKindInfo);
}

// OK, Cancel and Next, down the right side.
void TMTypeTransactionForm::BuildButtons(QHBoxLayout *outer)
{
    auto *buttons = new QVBoxLayout;
    OkButton = new QPushButton(QStringLiteral("OK"), this);
    OkButton->setObjectName(QStringLiteral("OkButton"));
    OkButton->setToolTip(QStringLiteral("Add this transaction and close window"));
    CancelButton = new QPushButton(QStringLiteral("Cancel"), this);
    CancelButton->setObjectName(QStringLiteral("CancelButton"));
    CancelButton->setToolTip(QStringLiteral("Cancel transaction and close window"));
    NextButton = new QPushButton(QStringLiteral("Next"), this);
    NextButton->setObjectName(QStringLiteral("NextButton"));
    NextButton->setToolTip(QStringLiteral("Add this transaction and prepare to enter next one"));
    buttons->addWidget(OkButton);
    buttons->addWidget(CancelButton);
    buttons->addWidget(NextButton);
    buttons->addStretch();
    outer->addLayout(buttons);
}

// The buttons' work, and the user's changes reaching the entry.
void TMTypeTransactionForm::ConnectControls()
{
    connect(OkButton, &QPushButton::clicked, this, &TMTypeTransactionForm::OkButtonClick);
    connect(NextButton, &QPushButton::clicked, this, &TMTypeTransactionForm::NextButtonClick);
    // reject() is virtual and also what QDialog calls for Escape, so Cancel and Escape ask the
    // same question before closing.
    connect(CancelButton, &QPushButton::clicked, this, &TMTypeTransactionForm::reject);

    // The user's changes reach the entry; loading the entry into the boxes does not.
    const auto text = [this](QLineEdit *edit, void (TTypedEntryController::*set)(const QString &)) {
        // textChanged fires for setText as well as for typing, which is why m_loading is tested
        // inside the handler. The setter is a member pointer, so one lambda serves all five text
        // boxes.
        connect(edit, &QLineEdit::textChanged, this, [this, set](const QString &value) {
            if (!m_loading)
                (m_entry.get()->*set)(value);
        });
    };
    text(CheckNoEdit, &TTypedEntryController::SetRefNo);
    text(MemoEdit, &TTypedEntryController::SetMemo);
    text(ReceiptEdit, &TTypedEntryController::SetReceiptNo);
    text(BatchEdit, &TTypedEntryController::SetDepositBatch);
    text(EventEdit, &TTypedEntryController::SetEventCode);
    connect(DateEdit, &TDateEdit::DateChanged, this, [this](const QDate &date) {
        if (!m_loading)
            m_entry->SetTransDate(date);
    });
    connect(EventDateEdit, &TDateEdit::DateChanged, this, [this](const QDate &date) {
        if (!m_loading)
            m_entry->SetEventDate(date);
    });
    connect(AmountEdit, &TMoneyEdit::ValueChanged, this, [this] {
        if (!m_loading)
            m_entry->SetAmount(AmountEdit->Value());
    });
    // Changing the choice toggles both buttons, one off and one on. Just the one turned on
    // reports, so the value does not depend on the order of the two signals.
    connect(BenefittedButton, &QRadioButton::toggled, this, [this](bool on) {
        if (!m_loading && on)
            m_entry->SetBenefit(QStringLiteral("B"));
    });
    connect(OpposedButton, &QRadioButton::toggled, this, [this](bool on) {
        if (!m_loading && on)
            m_entry->SetBenefit(QStringLiteral("O"));
    });
    connect(ExpendCheckBox, &QCheckBox::toggled, this, [this](bool on) {
        if (!m_loading)
            m_entry->SetExpendImmediately(on);
    });
    // A name picked from the list is taken at once; a typed one when the box is left.
    connect(NameBox, &QComboBox::activated, this, [this](int) {
        if (!m_loading)
            FinishNameBox(false, false);
    });
    connect(CandidateBox, &QComboBox::activated, this, [this](int) {
        if (!m_loading)
            FinishNameBox(true, false);
    });
    // The focus-out may be reported by the combo box or by the line edit inside it, so both are
    // watched.
    for (QComboBox *box : {NameBox, CandidateBox}) {
        box->installEventFilter(this);
        box->lineEdit()->installEventFilter(this);
    }
}

// A refusal alone stops the window; other results go on. The configuration must come before the
// loading, because a name box needs its NAME column before it can show a row. Execute runs the
// dialog just when this returns true.
bool TMTypeTransactionForm::Prepare()
{
    if (m_entry->Prepare().IsRefused())
        return false;
    ApplyConfiguration();
    LoadEntry();
    return true;
}

void TMTypeTransactionForm::ApplyConfiguration()
{
    const TTransTypeInfo &info = m_entry->Info();
    // Without a configuration the captions and hidden groups stay as the constructor left them.
    if (!info.Configured())
        return;
    setWindowTitle(QString::fromUtf8(info.caption));
    const bool nameShown = info.NameShown();
    NameLabel->setVisible(nameShown);
    NameBox->setVisible(nameShown);
    if (nameShown)
        NameLabel->setText(QString::fromUtf8(info.nameLabel));
    DateLabel->setText(QString::fromUtf8(info.dateLabel));
    // info.boxes is a set of bits, one for each optional part, and a label is switched together
    // with its box.
    CheckNoLabel->setVisible(info.boxes & BoxCheckNo);
    CheckNoEdit->setVisible(info.boxes & BoxCheckNo);
    AdditionalInfo->setVisible(info.boxes & BoxAdditional);
    EventInfo->setVisible(info.boxes & BoxEvent);
    IndependentInfo->setVisible(info.boxes & BoxIndependent);
    InKindInfo->setVisible(info.boxes & BoxInKind);
    InstructionsLabel->setVisible(info.boxes & BoxInstructions);
    if (info.instructions)
        InstructionsLabel->setText(QString::fromUtf8(info.instructions));
    // This bit works the other way round: set, it turns the memo box off.
    MemoEdit->setEnabled(!(info.boxes & BoxMemoDisabled));
    // The lists are open now: the boxes show and complete their NAME column.
    for (QComboBox *box : {NameBox, CandidateBox}) {
        auto *set = qobject_cast<TRecordSet *>(box->model());
        const int nameColumn = set->FieldIndex(QStringLiteral("NAME"));
        // The box and its completer each keep a column of their own. If they differed, typing
        // would be completed from another field than the one shown.
        box->setModelColumn(nameColumn);
        box->completer()->setCompletionColumn(nameColumn);
    }
    auto *view = qobject_cast<QTableView *>(NameBox->view());
    TRecordSet &names = m_entry->cdsNames();
    if (view) {
        // The id columns are needed for lookups but not for reading, so the drop-down hides them
        // and stretches the rest over its width.
        view->setColumnHidden(names.FieldIndex(QStringLiteral("NAMEID")), true);
        view->setColumnHidden(names.FieldIndex(QStringLiteral("NAMETYPEID")), true);
        view->setMinimumWidth(420);
        view->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    }
    // Edit mode: no Next, OK is the default; new mode: Next is the default.
    const bool newMode = m_entry->NewMode();
    NextButton->setVisible(newMode);
    NextButton->setDefault(newMode);
    // Buttons in a dialog are auto-default unless told otherwise, and such a button takes Enter
    // when it has the focus. Turning this off for the others keeps Enter on Next in new mode and
    // on OK in edit mode.
    NextButton->setAutoDefault(newMode);
    OkButton->setDefault(!newMode);
    OkButton->setAutoDefault(!newMode);
    CancelButton->setAutoDefault(false);
    // The window is as tall as what it shows.
    adjustSize();
}

// Selects the row with the given id. When the list lacks it, the box has no row and shows the name
// the controller gives for the id; an id of 0 shows an empty box.
void TMTypeTransactionForm::ShowName(QComboBox *box, int nameId, bool candidate)
{
    TRecordSet &set = candidate ? m_entry->cdsOtherNames() : m_entry->cdsNames();
    const int record = nameId > 0 ? set.Find({QStringLiteral("NAMEID")}, {nameId}) : -1;
    // The index is set before the text, since setting it to -1 empties the edit line and would
    // wipe a text put there earlier.
    box->setCurrentIndex(record);
    if (record < 0)
        box->setEditText(nameId > 0 ? m_entry->NameOf(nameId) : QString());
}

// Fills all boxes from the controller's row, at the start and again for each next entry. m_loading
// stays true throughout, so the change signals raised here do not write the values back into the
// row.
void TMTypeTransactionForm::LoadEntry()
{
    m_loading = true;
    const TTransactionRow &row = m_entry->cdsTrans.row;
    ShowName(NameBox, row.NameID, false);
    // The text as it stands after loading is the reference against which NamePending and
    // FinishNameBox recognise a change by the user.
    m_nameText = NameBox->currentText();
    DateEdit->SetDate(row.TransDate.isValid() ? row.TransDate.date() : QDate());
    // A new row in which nothing has been assigned yet shows an empty amount box, so the user does
    // not have to remove a zero first.
    if (m_entry->cdsTrans.State() == TTransactionEdit::TState::Insert &&
        !m_entry->HasAssignedFields())
        AmountEdit->Clear();
    else
        AmountEdit->SetValue(row.Amount);
    CheckNoEdit->setText(row.RefNo);
    MemoEdit->setText(row.TransMemo);
    ReceiptEdit->setText(row.ReceiptNo);
    BatchEdit->setText(row.DepositBatch);
    EventEdit->setText(row.EventCode);
    EventDateEdit->SetDate(row.EventDate.isValid() ? row.EventDate.date() : QDate());
    auto *advocacy = BenefittedButton->group();
    // An exclusive group does not let its checked button be unchecked. Without this, a row with
    // neither value would keep showing the choice of the entry before it.
    advocacy->setExclusive(false);
    BenefittedButton->setChecked(row.Benefit == QLatin1String("B"));
    OpposedButton->setChecked(row.Benefit == QLatin1String("O"));
    advocacy->setExclusive(true);
    // A missing candidate becomes id 0, which ShowName turns into an empty box.
    ShowName(CandidateBox, row.CandidateID.value_or(0), true);
    m_candidateText = CandidateBox->currentText();
    ExpendCheckBox->setChecked(m_entry->ExpendImmediately());
    m_loading = false;
}

void TMTypeTransactionForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    FocusFirst();
}

void TMTypeTransactionForm::FocusFirst()
{
    // isVisibleTo tells whether the box would be seen with the window shown, so the answer is
    // right even before the window itself is visible. Types without a name start at the date.
    if (NameBox->isVisibleTo(this))
        NameBox->setFocus();
    else
        DateEdit->setFocus();
}

// Takes the user to the box the controller reported as the problem. TEntryField::None and a box
// hidden for this type leave the focus where it is.
void TMTypeTransactionForm::FocusField(TEntryField field)
{
    QWidget *target = nullptr;
    switch (field) {
    case TEntryField::Name:
        target = NameBox;
        break;
    case TEntryField::Date:
        target = DateEdit;
        break;
    case TEntryField::Amount:
        target = AmountEdit;
        break;
    case TEntryField::RefNo:
        target = CheckNoEdit;
        break;
    case TEntryField::Memo:
        target = MemoEdit;
        break;
    case TEntryField::ReceiptNo:
        target = ReceiptEdit;
        break;
    case TEntryField::DepositBatch:
        target = BatchEdit;
        break;
    case TEntryField::EventCode:
        target = EventEdit;
        break;
    case TEntryField::EventDate:
        target = EventDateEdit;
        break;
    case TEntryField::Benefit:
        // The two buttons share one field, so the first of them stands for the pair.
        target = BenefittedButton;
        break;
    case TEntryField::Candidate:
        target = CandidateBox;
        break;
    case TEntryField::None:
        break;
    }
    if (target && target->isVisibleTo(this))
        target->setFocus();
}

// Gives the id of the selected row, or -1 when the text no longer belongs to that row.
int TMTypeTransactionForm::PickedName(QComboBox *box) const
{
    const int index = box->currentIndex();
    auto *set = qobject_cast<TRecordSet *>(box->model());
    // The index can outlast an edit of the text: with the row "Smith, Ann" selected and the text
    // changed to "Smith, Al", the two differ and the row does not count as picked.
    if (!set || index < 0 || box->itemText(index) != box->currentText())
        return -1;
    return set->Value(index, QStringLiteral("NAMEID")).toInt();
}

// The id that the entry holds now, for comparison with a picked row; 0 stands for no candidate.
int TMTypeTransactionForm::EntryName(bool candidate) const
{
    const TTransactionRow &row = m_entry->cdsTrans.row;
    return candidate ? row.CandidateID.value_or(0) : row.NameID;
}

// Tells whether a name box holds something the entry has not been given, so that closing can ask
// about it. A box hidden for this type has nothing pending.
bool TMTypeTransactionForm::NamePending(bool candidate) const
{
    QComboBox *box = candidate ? CandidateBox : NameBox;
    if (!box->isVisibleTo(this))
        return false;
    if (box->currentText() != (candidate ? m_candidateText : m_nameText))
        return true;
    // Equal text is not enough. If the entry holds id 12 and the user selects id 15 with the same
    // name, the text has not changed but the choice is still pending.
    const int picked = PickedName(box);
    return picked > 0 && picked != EntryName(candidate);
}

// Hands the content of one name box to the entry. A picked row goes by its id; a typed text goes
// through LeaveNameBox, which returns the id to show. toCancel says that the user is on the way to
// the Cancel button. Calling it again with nothing changed does no work, so the focus handling and
// the OK and Next buttons can both call it.
void TMTypeTransactionForm::FinishNameBox(bool candidate, bool toCancel)
{
    QComboBox *box = candidate ? CandidateBox : NameBox;
    QString &committed = candidate ? m_candidateText : m_nameText;
    // m_leaving blocks a second run for a focus change that arrives while LeaveNameBox is still at
    // work.
    if (m_leaving || !box->isVisibleTo(this))
        return;
    // A row picked from the list (arrow keys, the drop-down, a click) is that row's
    // name; its text alone could be another name's as well.
    const int picked = PickedName(box);
    if (picked > 0) {
        // The entry is told just about a different id, so leaving an untouched box does not count
        // as a change.
        if (picked != EntryName(candidate))
            m_entry->PickName(picked, candidate);
        committed = box->currentText();
        return;
    }
    if (box->currentText() == committed)
        return;
    const QString typed = box->currentText();
    // Looked up before LeaveNameBox runs, so it still tells at the end whether the name was
    // unknown when the user typed it.
    const int known = m_entry->FindName(typed, candidate);
    // Left for Cancel, an unknown name is not offered: it stays typed and not taken.
    if (toCancel && known < 0 && !typed.trimmed().isEmpty())
        return;
    m_leaving = true;
    const int nameId = m_entry->LeaveNameBox(typed, toCancel, candidate);
    // ShowName changes the box, and m_loading keeps that from being handled as a pick by the user.
    m_loading = true;
    // A typed name that got no id stays in the box as typed, so the user can correct it and need
    // not start over.
    if (nameId > 0 || typed.trimmed().isEmpty())
        ShowName(box, nameId, candidate);
    m_loading = false;
    // Remembered even when the name got no id, so leaving the box again with the same text does
    // not start the handling once more.
    committed = box->currentText();
    m_leaving = false;
    // An unknown name brings the focus back to its box, added or not.
    if (known < 0 && !typed.trimmed().isEmpty() && !toCancel)
        box->setFocus();
}

// Brings both names up to date before the entry is checked. FinishNameBox skips a box that this
// type does not show.
void TMTypeTransactionForm::FinishBoxes()
{
    FinishNameBox(false, false);
    FinishNameBox(true, false);
}

// Notices that a name box is being left and finishes it a little later. The event itself is passed
// on unchanged, so the boxes keep their normal focus behaviour.
bool TMTypeTransactionForm::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusOut) {
        auto *focus = static_cast<QFocusEvent *>(event);
        const bool candidate = watched == CandidateBox || watched == CandidateBox->lineEdit();
        // A box is left for another control of this window; its own drop-down, or a
        // message box up over the window, does not leave it.
        if (focus->reason() != Qt::PopupFocusReason &&
            focus->reason() != Qt::ActiveWindowFocusReason && !m_closing) {
            // The call is queued because during FocusOut the widget that will get the focus is not
            // settled yet. The window may be deleted before the call runs, which the guarded
            // pointer detects.
            QPointer<TMTypeTransactionForm> self(this);
            QMetaObject::invokeMethod(
                this,
                [self, candidate] {
                    if (!self || self->m_closing)
                        return;
                    QWidget *now = QApplication::focusWidget();
                    QComboBox *box = candidate ? self->CandidateBox : self->NameBox;
                    // Nothing is finished when the focus went to no widget or to another window,
                    // or when it is back in the same box or its edit line.
                    if (!now || now->window() != self || now == box || now == box->lineEdit())
                        return;
                    // On the way to Cancel the user must not be asked about an unknown name, so
                    // the target of the focus decides the second argument.
                    self->FinishNameBox(candidate, now == self->CancelButton);
                },
                Qt::QueuedConnection);
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TMTypeTransactionForm::OkButtonClick()
{
    // Enter in a box triggers OK without moving the focus, so it is moved here and the box being
    // edited is left as if the button had been clicked.
    OkButton->setFocus();
    if (!TDateEdit::CheckDatesIn(this))
        return; // said, the focus is back in the box
    // The focus change above has just queued its handling of the name box, so the names are
    // finished directly before Ok() looks at the entry. The queued call later finds nothing left
    // to do.
    FinishBoxes();
    switch (m_entry->Ok()) {
    // OK ends the window for both outcomes, even when the controller has a next entry ready.
    case TTypedEntryController::TOutcome::Close:
    case TTypedEntryController::TOutcome::NextEntry:
        m_closing = true;
        accept();
        break;
    case TTypedEntryController::TOutcome::Stay:
        // The window stays open with its content, and the focus goes to the box the controller
        // names.
        FocusField(m_entry->ProblemField());
        break;
    }
}

void TMTypeTransactionForm::NextButtonClick()
{
    NextButton->setFocus();
    if (!TDateEdit::CheckDatesIn(this))
        return; // said, the focus is back in the box
    // As with OK, the names must reach the entry before it is checked, since the handling queued
    // by the focus change has not run yet.
    FinishBoxes();
    switch (m_entry->Next()) {
    case TTypedEntryController::TOutcome::Close:
        m_closing = true;
        accept();
        break;
    // The same window goes on with the controller's new row: the boxes are loaded again and the
    // focus returns to the first one.
    case TTypedEntryController::TOutcome::NextEntry:
        LoadEntry();
        FocusFirst();
        break;
    case TTypedEntryController::TOutcome::Stay:
        FocusField(m_entry->ProblemField());
        break;
    }
}

// Asks before closing, counting a name that is typed but not yet handed over as a change. Once
// m_closing is set the question is not repeated, and focus events still queued are ignored.
void TMTypeTransactionForm::reject()
{
    if (!m_closing && !m_entry->ConfirmClose(NamePending(false) || NamePending(true)))
        return;
    m_closing = true;
    m_entry->Abandon();
    QDialog::reject();
}

// Handles the window's own close button. m_closing is set before the base class runs, because
// QDialog::closeEvent calls reject() for a visible dialog and the user would otherwise be asked
// twice.
void TMTypeTransactionForm::closeEvent(QCloseEvent *event)
{
    if (!m_closing && !m_entry->ConfirmClose(NamePending(false) || NamePending(true))) {
        // An ignored close event keeps the window open with its entry intact.
        event->ignore();
        return;
    }
    m_closing = true;
    m_entry->Abandon();
    QDialog::closeEvent(event);
}

// Gives null for a type outside the array as well as for a type with no open window.
TMTypeTransactionForm *TMTypeTransactionForm::OpenWindow(quint8 transType)
{
    return transType < TransTypeCount ? windowSlots()[transType].data() : nullptr;
}

int TMTypeTransactionForm::Execute(const TEntryParts &parts, QWidget *owner,
                                   const TTransactionRequest &request)
{
    // Checked before the type is used as an index into the slots.
    if (!IsEnterableTransType(request.TransType)) {
        MessageDlg(QStringLiteral("This transaction type cannot be entered."),
                   TMsgKind::Information, TMsgButton::Ok);
        return QDialog::Rejected;
    }
    QPointer<TMTypeTransactionForm> &slot = windowSlots()[request.TransType];
    if (!slot) {
        // Held by the unique_ptr until Prepare has succeeded, so a refused window is deleted on
        // return and its slot stays empty.
        auto form = std::make_unique<TMTypeTransactionForm>(parts, request, owner);
        if (!form->Prepare())
            return QDialog::Rejected;
        // From here on the slot merely points at the window; the delete after exec() ends its life
        // and thereby empties the slot.
        slot = form.release();
    }
    // The window can be destroyed while exec() runs, together with its owner for example. The
    // guarded pointer is then null, and deleting null does nothing.
    QPointer<TMTypeTransactionForm> form = slot;
    const int result = form->exec();
    delete form.data();
    return result;
}
