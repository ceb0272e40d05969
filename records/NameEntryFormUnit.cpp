/*
 * Builds and runs the dialog in which one name is entered or changed, and offers it to TLookups as
 * its name dialogs. The constructor makes the groups of fields for all types and binds the edits
 * to the editor's row; OpenName then fills the drop-down lists, loads the row into the controls
 * and shows the groups that fit the type. OK passes the row to TNameEditor::SaveName and closes on
 * success, while Cancel asks first when data was modified. TNameWindows wraps this for callers
 * that only want a type or the id of a new name.
 */
#include "NameEntryFormUnit.h"

#include "DbError.h"
#include "FieldBinder.h"
#include "Lookups.h"
#include "NameTypeSelectFormUnit.h"
#include "NameUtil.h"
#include "OptData.h"
#include "PickLists.h"
#include "TypeCodes.h"
#include "UserInteraction.h"
#include "WidgetInteraction.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QShowEvent>
#include <QVBoxLayout>
#include <algorithm>

TNameEntryForm::TNameEntryForm(TLookups &lookups, QWidget *parent)
    : QDialog(parent), m_lookups(lookups), m_editor(lookups)
{
    setObjectName(QStringLiteral("NameEntryForm"));
    setWindowTitle(QStringLiteral("Name Entry"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    // The binder gets the address of the editor's own row, which stays the same across OpenName
    // calls. It must exist before build(), which binds the edits and radio buttons as it makes
    // them.
    m_binder = new TFieldBinder(&m_editor.Row(), this);
    build();
}

TNameEntryForm::~TNameEntryForm() = default;

namespace {
// Drop-down lists show this many rows and scroll the rest (a list popup: the
// style's own one would cover the screen).
constexpr int LongListRows = 20;

void limitRows(QComboBox *box)
{
    // Styles that pop the list up as a menu ignore setMaxVisibleItems, so the style sheet is
    // needed for the limit to take effect.
    box->setMaxVisibleItems(LongListRows);
    box->setStyleSheet(QStringLiteral("QComboBox { combobox-popup: 0; }"));
}
// The widest text an edit is sized for; longer fields scroll within it.
constexpr int WidestEdit = 50;

// 32767 is QLineEdit's default maxLength, so it marks an edit for which no length was set. A
// maxLength of 4 gives room for 5 letters N, 80 is cut to 50 and gives 51, and an unset one is
// taken as 10 and gives 11; the text margins and 8 pixels are added to that.
void fitToField(QLineEdit *edit)
{
    // wide enough for the field's characters (a mask's length is its width)
    // a field without a width of its own (a number) is sized as a short one
    const int chars = edit->maxLength() >= 32767 ? 10 : std::min(edit->maxLength(), WidestEdit);
    const QFontMetrics fm(edit->font());
    const QMargins m = edit->textMargins();
    // names are typed in capitals: size for a capital of middle width
    edit->setMinimumWidth(fm.horizontalAdvance(QString(chars + 1, QLatin1Char('N'))) + m.left() +
                          m.right() + 8);
}
} // namespace

void TNameEntryForm::build()
{
    auto *top = new QHBoxLayout(this);
    auto *groupsLay = new QVBoxLayout;
    top->addLayout(groupsLay, 1);
    auto *buttons = new QVBoxLayout;
    OKButton = new QPushButton(QStringLiteral("OK"));
    OKButton->setObjectName(QStringLiteral("OKButton"));
    OKButton->setDefault(true);
    OKButton->setToolTip(QStringLiteral("Save this name and close"));
    CancelButton = new QPushButton(QStringLiteral("Cancel"));
    CancelButton->setObjectName(QStringLiteral("CancelButton"));
    CancelButton->setFocusPolicy(Qt::ClickFocus);
    buttons->addWidget(OKButton);
    buttons->addWidget(CancelButton);
    buttons->addStretch();
    top->addLayout(buttons);
    connect(OKButton, &QPushButton::clicked, this, &TNameEntryForm::OKButtonClick);
    // Escape and the window's close button end in reject() as well, so they meet the same question
    // as Cancel.
    connect(CancelButton, &QPushButton::clicked, this, &TNameEntryForm::reject);

    buildGeneralGroup(groupsLay);
    buildCandidateGroup(groupsLay);
    buildIndividualGroup(groupsLay);
    buildCommitteeGroup(groupsLay);
    buildCountyGroup(groupsLay);
    buildExtraGroup(groupsLay);
    groupsLay->addStretch();
}

QGridLayout *TNameEntryForm::addGroup(QVBoxLayout *groups, const QString &name,
                                      const QString &caption)
{
    auto *g = new QGroupBox(caption);
    g->setObjectName(name);
    groups->addWidget(g);
    m_groups << g;
    return new QGridLayout(g);
}

QLineEdit *TNameEntryForm::addEdit(QGridLayout *g, int row, int col, const QString &caption,
                                   const QString &name, const QString &field, bool upper,
                                   TMaskKind mask)
{
    auto *label = new QLabel(caption);
    auto *e = new QLineEdit;
    e->setObjectName(name);
    label->setBuddy(e);
    g->addWidget(label, row, col);
    g->addWidget(e, row, col + 1);
    m_binder->BindEdit(e, field, upper, mask);
    fitToField(e);
    return e;
}

// Only lays the box out. Binding waits until fillLists has put the items in, and the caller sets
// the tlvField property that names the field to bind.
QComboBox *TNameEntryForm::addBox(QGridLayout *g, int row, int col, const QString &caption,
                                  const QString &name)
{
    auto *label = new QLabel(caption);
    auto *b = new QComboBox;
    b->setObjectName(name);
    limitRows(b);
    label->setBuddy(b);
    g->addWidget(label, row, col);
    g->addWidget(b, row, col + 1);
    return b;
}

// "Reportable Information (Required)": name, address and phone
void TNameEntryForm::buildGeneralGroup(QVBoxLayout *groups)
{
    QGridLayout *g = addGroup(groups, QStringLiteral("GeneralInfo"),
                              QStringLiteral("Reportable Information (Required)"));
    QLineEdit *name = addEdit(g, 0, 0, QStringLiteral("&Name"), QStringLiteral("Name"),
                              QStringLiteral("NAME"), true);
    name->setToolTip(
        QStringLiteral("Name of Individual(Last, First Mi)/Organization/Vendor, etc. "));
    NameDescLabel = new QLabel;
    NameDescLabel->setObjectName(QStringLiteral("NameDescLabel"));
    g->addWidget(NameDescLabel, 1, 1);
    addEdit(g, 2, 0, QStringLiteral("&Address"), QStringLiteral("Address1"),
            QStringLiteral("ADDRESS1"), true);
    addEdit(g, 3, 0, QStringLiteral("Address&2"), QStringLiteral("Address2"),
            QStringLiteral("ADDRESS2"), true);
    addEdit(g, 4, 0, QStringLiteral("&City"), QStringLiteral("City"), QStringLiteral("CITY"), true);
    QComboBox *state = addBox(g, 4, 2, QStringLiteral("&St"), QStringLiteral("State"));
    state->setProperty("tlvField", QStringLiteral("STATE"));
    addEdit(g, 5, 0, QStringLiteral("&Zip"), QStringLiteral("Zip"), QStringLiteral("ZIP"), true,
            TMaskKind::ZipWithDash);
    // Label, edit and note sit in one widget so that ArrangeForNameType can hide the whole line at
    // once. That is why the phone is bound by hand and not made by addEdit, which places its label
    // and edit straight in the grid.
    m_phoneRow = new QWidget;
    auto *pl = new QHBoxLayout(m_phoneRow);
    pl->setContentsMargins(0, 0, 0, 0);
    auto *phoneLabel = new QLabel(QStringLiteral("&Phone"));
    auto *phone = new QLineEdit;
    phone->setObjectName(QStringLiteral("Phone"));
    phoneLabel->setBuddy(phone);
    pl->addWidget(phoneLabel);
    pl->addWidget(phone);
    pl->addWidget(new QLabel(QStringLiteral("(Private)")));
    g->addWidget(m_phoneRow, 6, 0, 1, 4);
    m_binder->BindEdit(phone, QStringLiteral("PHONE"), true, TMaskKind::PhoneLiterals);
    fitToField(phone);
}

// "Candidate Info": office and election year
void TNameEntryForm::buildCandidateGroup(QVBoxLayout *groups)
{
    QGridLayout *g =
        addGroup(groups, QStringLiteral("CandidateInfo"), QStringLiteral("Candidate Info"));
    QComboBox *office = addBox(g, 0, 0, QStringLiteral("Office"), QStringLiteral("OfficeID"));
    office->setProperty("tlvField", QStringLiteral("OFFICEID"));
    QLineEdit *year = addEdit(g, 0, 2, QStringLiteral("Elec Year"), QStringLiteral("CandYear"),
                              QStringLiteral("CANDYEAR"), false);
    // The validator accepts 0 to 4 digits, so that a year can be typed step by step and cleared; a
    // text such as "202" is turned back later, in OKButtonClick.
    year->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,4}")), year));
    year->setMaxLength(4);
    // addEdit sized the edit before its length was cut to 4, so it is sized again.
    fitToField(year);
}

// "Individual Info": the kind of individual, employer and occupation
void TNameEntryForm::buildIndividualGroup(QVBoxLayout *groups)
{
    QGridLayout *g =
        addGroup(groups, QStringLiteral("IndividualInfo"), QStringLiteral("Individual Info"));
    auto *typeBox = new QGroupBox(QStringLiteral("Type"));
    auto *tl = new QHBoxLayout(typeBox);
    auto *ind = new QRadioButton(QStringLiteral("Unrelated &Individual"));
    auto *fam = new QRadioButton(QStringLiteral("Candidate or &Family "));
    ind->setObjectName(QStringLiteral("User4IND"));
    fam->setObjectName(QStringLiteral("User4FAM"));
    tl->addWidget(ind);
    tl->addWidget(fam);
    g->addWidget(typeBox, 0, 0, 1, 2);
    // Buttons and values are paired by position: the first button stands for IND, the second for
    // FAM. USER4 is also bound to the committee buttons and to the User 4 edit, so these controls
    // share one stored value.
    m_binder->BindRadios({ind, fam}, {QStringLiteral("IND"), QStringLiteral("FAM")},
                         QStringLiteral("USER4"));
    addEdit(g, 1, 0, QStringLiteral("&Employer"), QStringLiteral("Employer"),
            QStringLiteral("EMPLOYER"), true);
    addEdit(g, 2, 0, QStringLiteral("&Occupation"), QStringLiteral("Occupation"),
            QStringLiteral("OCCUPATION"), true);
}

// "Political Committee Info": the kind of committee and its id
void TNameEntryForm::buildCommitteeGroup(QVBoxLayout *groups)
{
    QGridLayout *g = addGroup(groups, QStringLiteral("PoliticalCommitteeInfo"),
                              QStringLiteral("Political Committee Info"));
    auto *typeBox = new QGroupBox(QStringLiteral("Type"));
    auto *tl = new QHBoxLayout(typeBox);
    auto *pac = new QRadioButton(QStringLiteral("&PAC"));
    auto *spac = new QRadioButton(QStringLiteral("&Super PAC"));
    auto *party = new QRadioButton(QStringLiteral("P&olitical Party"));
    pac->setObjectName(QStringLiteral("User4PAC"));
    spac->setObjectName(QStringLiteral("User4SPAC"));
    party->setObjectName(QStringLiteral("User4PARTY"));
    tl->addWidget(pac);
    tl->addWidget(spac);
    tl->addWidget(party);
    g->addWidget(typeBox, 0, 0, 1, 2);
    m_binder->BindRadios({pac, spac, party},
                         {QStringLiteral("PAC"), QStringLiteral("SPAC"), QStringLiteral("PARTY")},
                         QStringLiteral("USER4"));
    QLineEdit *pacId = new QLineEdit;
    pacId->setObjectName(QStringLiteral("PACID"));
    g->addWidget(new QLabel(QStringLiteral("Committee ID")), 1, 0);
    g->addWidget(pacId, 1, 1);
    m_binder->BindEdit(pacId, QStringLiteral("PACID"), true, TMaskKind::None, 10);
    fitToField(pacId);
}

// "CCEC Info": the county
void TNameEntryForm::buildCountyGroup(QVBoxLayout *groups)
{
    QGridLayout *g = addGroup(groups, QStringLiteral("CCECInfo"), QStringLiteral("CCEC Info"));
    QComboBox *county = addBox(g, 0, 0, QStringLiteral("Count&y"), QStringLiteral("CountyID"));
    county->setProperty("tlvField", QStringLiteral("COUNTYID"));
}

// "Extra Info": fax, e-mail, the user fields and the affiliation
void TNameEntryForm::buildExtraGroup(QVBoxLayout *groups)
{
    QGridLayout *g = addGroup(groups, QStringLiteral("ExtraInfo"), QStringLiteral("Extra Info"));
    addEdit(g, 0, 0, QStringLiteral("&Fax"), QStringLiteral("FaxPhone"), QStringLiteral("FAXPHONE"),
            true);
    addEdit(g, 0, 2, QStringLiteral("Emai&l"), QStringLiteral("Email"), QStringLiteral("EMAIL"),
            false);
    for (int i = 1; i <= 3; ++i)
        addEdit(g, i, 0, QStringLiteral("User %1").arg(i), QStringLiteral("User%1").arg(i),
                QStringLiteral("USER%1").arg(i), false);
    m_user4Label = new QLabel(QStringLiteral("User 4"));
    m_user4 = new QLineEdit;
    m_user4->setObjectName(QStringLiteral("User4"));
    g->addWidget(m_user4Label, 4, 0);
    g->addWidget(m_user4, 4, 1);
    m_binder->BindEdit(m_user4, QStringLiteral("USER4"), false);
    fitToField(m_user4);
    addEdit(g, 1, 2, QStringLiteral("Affiliation"), QStringLiteral("Affiliation"),
            QStringLiteral("AFFILIATION"), true);
}

// Fills and binds the State, OfficeID and CountyID boxes, each through the reading method given
// for it. A box that already has items is passed over, so opening a second name in the same window
// neither doubles its list nor binds it again.
void TNameEntryForm::fillLists()
{
    TPickLists lists(m_lookups.tlvdb());
    auto fill = [&](const QString &objectName, TPickList (TPickLists::*read)()) {
        auto *b = findChild<QComboBox *>(objectName);
        if (!b || b->count() > 0)
            return;
        for (const TPickItem &item : (lists.*read)())
            b->addItem(item.text, item.value);
        m_binder->BindCombo(b, b->property("tlvField").toString());
    };
    fill(QStringLiteral("State"), &TPickLists::States);
    fill(QStringLiteral("OfficeID"), &TPickLists::Offices);
    fill(QStringLiteral("CountyID"), &TPickLists::Counties);
}

QWidget *TNameEntryForm::FieldControl(const QString &field) const
{
    return m_binder->WidgetFor(field);
}

// Returns null for an unknown name. ArrangeForNameType uses the result unchecked, so the names
// there must match those given to addGroup exactly.
QGroupBox *TNameEntryForm::Group(const QString &name) const
{
    for (QGroupBox *g : m_groups)
        if (g->objectName() == name)
            return g;
    return nullptr;
}

void TNameEntryForm::OpenName(int nameType, int nameId)
{
    try {
        // The lists come first so that the boxes are filled and bound when LoadAll puts the row's
        // values into the controls.
        fillLists();
        m_editor.OpenName(nameType, nameId);
    } catch (const TDbError &e) {
        ShowDbFailure(e, QStringLiteral("Exception opening names table in name entry: "));
        // Passed on so that the caller does not go on to show the window; EnterNewName turns it
        // into -1 without a second message.
        throw;
    }
    m_binder->LoadAll();
    ArrangeForNameType();
}

void TNameEntryForm::SetInitialName(const QString &text)
{
    m_editor.SetInitialName(text);
}

void TNameEntryForm::ArrangeForNameType()
{
    // Starts from the same state whatever was shown before: the groups other than the general one
    // hidden, phone and User 4 switched on. The cases below only state how a type differs, and a
    // type without a case keeps the general group and the hint "LAST, FIRST MI".
    for (QGroupBox *g : m_groups)
        if (g->objectName() != QLatin1String("GeneralInfo"))
            g->setVisible(false);
    m_phoneRow->setVisible(true);
    m_user4->setVisible(true);
    m_user4Label->setVisible(true);
    const int type = m_editor.NameType();
    setWindowTitle(NameTypeName(type));
    QString hint = QStringLiteral("LAST, FIRST MI");
    switch (type) {
    case TNameType::Individual:
        Group(QStringLiteral("IndividualInfo"))->setVisible(true);
        Group(QStringLiteral("ExtraInfo"))->setVisible(true);
        // User 4 holds the "IND"/"FAM" choice
        m_user4->setVisible(false);
        m_user4Label->setVisible(false);
        break;
    case TNameType::Committee:
        hint = QStringLiteral("Committee Name");
        Group(QStringLiteral("PoliticalCommitteeInfo"))->setVisible(true);
        break;
    case TNameType::Bank:
    case TNameType::Vendor:
        hint = QStringLiteral("Name");
        break;
    case TNameType::Candidate:
        Group(QStringLiteral("CandidateInfo"))->setVisible(true);
        break;
    case TNameType::QualifyingContributor:
        Group(QStringLiteral("CCECInfo"))->setVisible(true);
        break;
    case TNameType::QualifyingSolicitor:
        m_phoneRow->setVisible(false);
        break;
    default:
        break;
    }
    NameDescLabel->setText(hint);
    // Hidden groups take no room in the layout, so the window is fitted to what is left, before
    // showEvent uses its size for centring.
    adjustSize();
}

void TNameEntryForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // A spontaneous show comes from the window system, such as a restore after minimising; the
    // window then keeps its place and its focus.
    if (event->spontaneous())
        return;
    // Centred on its owner: the names list when that opened it (a window inside the
    // main window's work area), kept on the owner's screen.
    if (QWidget *owner = parentWidget()) {
        const QRect area(owner->mapToGlobal(QPoint(0, 0)), owner->size());
        QRect box = frameGeometry();
        box.moveCenter(area.center());
        if (const QScreen *screen = owner->screen()) {
            const QRect avail = screen->availableGeometry();
            // The upper bound is raised to at least the lower one, because std::clamp needs its
            // bounds in order. On a screen from 0 to 1023, a box 1200 wide gives 1023 - 1200 =
            // -177, raised to 0, so it lands at 0 and its left edge stays in view.
            box.moveLeft(std::clamp(box.left(), avail.left(),
                                    std::max(avail.left(), avail.right() - box.width())));
            box.moveTop(std::clamp(box.top(), avail.top(),
                                   std::max(avail.top(), avail.bottom() - box.height())));
        }
        move(box.topLeft());
    }
    // the typing starts in the name, the first field of every type
    if (QWidget *first = FieldControl(QStringLiteral("NAME")))
        first->setFocus(Qt::OtherFocusReason);
}

void TNameEntryForm::OKButtonClick()
{
    // Enter in a field clicks this default button without moving the focus. Taking the focus here
    // makes the field lose it first, so work tied to leaving a field is done before the row is
    // asked for changes.
    OKButton->setFocus();
    if (!m_editor.HasChanges())
        return;
    QString partial;
    QWidget *partialField = m_binder->FirstPartialMask(&partial);
    auto *year = findChild<QLineEdit *>(QStringLiteral("CandYear"));
    // Looked at only when no mask is partly filled, so one message is shown at a time. The year
    // counts only if its group is shown for this type, and it may stay empty: "" passes, "202" is
    // refused.
    if (!partialField && year && year->isVisibleTo(this) && !year->text().isEmpty() &&
        year->text().size() != 4) {
        partial = QStringLiteral("Elec Year must be four digits.");
        partialField = year;
    }
    if (partialField) {
        ShowMessage(partial);
        partialField->setFocus();
        return;
    }
    TNameEditor::TProblem problem;
    if (m_editor.SaveName(&problem).IsDone()) {
        accept();
        return;
    }
    // The editor has said what is wrong; the field at fault takes the focus.
    if (QWidget *w = FieldControl(problem.field))
        w->setFocus();
}

bool TNameEntryForm::FormCloseQuery()
{
    // Asks on Modified(), not on HasChanges(), which is also true for a new row without changes.
    // Any answer but Yes keeps the window open and the row as it is.
    if (m_editor.Row().Modified() &&
        MessageDlg(QStringLiteral("Data has been modified.  Do you want to quit without saving?"),
                   TMsgKind::Confirmation, TMsgButton::Yes | TMsgButton::No) != TMsgResult::Yes)
        return false;
    m_editor.Cancel();
    return true;
}

void TNameEntryForm::reject()
{
    if (FormCloseQuery())
        QDialog::reject();
}

int TNameWindows::SelectNameType(const QList<int> &nameTypes)
{
    TNameTypeSelectForm chooser(DialogOwner());
    chooser.SetAllowedTypes(nameTypes);
    if (chooser.exec() != QDialog::Accepted)
        return -1;
    return chooser.GetSelectedType();
}

namespace {
// The owner an add's entry window is centred on; the usual owner of dialogs when none.
QPointer<QWidget> s_entryOwner;
} // namespace

// Sets the owner for as long as this object lives and puts the earlier one back afterwards, so
// these objects may be nested if they end in the reverse order of their start. s_entryOwner is a
// QPointer and turns null when its widget is destroyed; EnterNewName then falls back to
// DialogOwner().
TNameWindows::TOwner::TOwner(QWidget *owner) : m_previous(s_entryOwner)
{
    s_entryOwner = owner;
}

TNameWindows::TOwner::~TOwner()
{
    s_entryOwner = m_previous;
}

int TNameWindows::EnterNewName(int nameTypeId, const QString &name)
{
    TNameEntryForm entry(*m_lookups, s_entryOwner ? s_entryOwner.data() : DialogOwner());
    try {
        entry.OpenName(nameTypeId, -1);
    } catch (const TDbError &) {
        return -1; // shown by OpenName
    }
    // Comes after OpenName, which starts the new row with the wanted type; the text then goes into
    // that row's NAME.
    entry.SetInitialName(name);
    entry.exec();
    return entry.result() == QDialog::Accepted ? entry.NameID() : -1;
}

void TNameWindows::Install(TLookups &lookups)
{
    // Built on the first call only and kept until the program ends, so the pointer handed to
    // SetNameDialogs stays valid. A later call with another TLookups skips the initialiser, so the
    // next line points the one object at it. Only a pointer is kept: the TLookups must outlive its
    // use here.
    static TNameWindows windows(lookups);
    windows.m_lookups = &lookups;
    lookups.SetNameDialogs(&windows);
}
