/*
 * Builds the six-tab committee dialog in code and ties its controls to one row held by the editor.
 * The constructor first has the editor start the row, then creates the controls, fills the lists
 * and loads the row's values into them. After that, changes of the row come back through
 * fieldChanged and decide whether the Candidate tab and the ballot measure box are shown. Next and
 * Prev walk the visible tabs, and Next on the last one acts as Finish. Finish checks what is typed
 * in the controls, then the row, then saves, and it closes the window only when the save is done.
 * The ways out without saving drop the row's changes.
 */
#include "CommitteeInfoFormUnit.h"

#include "CommitteeStore.h"
#include "DbError.h"
#include "FieldBinder.h"
#include "PickLists.h"
#include "RecordSet.h"
#include "UserInteraction.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QTabWidget>
#include <QVBoxLayout>

using TPage = TCommitteeEditor::TPage;

namespace {
// Drop-down lists show this many rows and scroll the rest (a list popup: the
// style's own one would cover the screen).
constexpr int LongListRows = 20;

// Both calls are needed: Qt ignores the maximum number of visible items for a non-editable box
// when the style shows its list as a popup menu, and the style sheet turns that popup off.
void limitRows(QComboBox *box)
{
    box->setMaxVisibleItems(LongListRows);
    box->setStyleSheet(QStringLiteral("QComboBox { combobox-popup: 0; }"));
}
} // namespace

// The order of the steps matters: the row must be started before anything is bound to it, and
// controls and lists must exist before values are loaded. In Current mode it throws TDbError when
// no committee is open, so the window is never shown; NewCommittee and EditCommittee catch that.
TCommitteeInfoForm::TCommitteeInfoForm(const TCommitteeParts &parts, TMode mode, QWidget *parent)
    : QDialog(parent), m_parts(parts), m_editor(parts.store)
{
    setObjectName(QStringLiteral("CommitteeInfoForm"));
    setWindowTitle(QStringLiteral("Committee Properties"));
    if (mode == TMode::New)
        m_editor.StartNew();
    else if (!m_editor.StartCurrent())
        throw TDbError(QStringLiteral("No committee is open."));
    // Must exist before buildPages, because addEdit binds each edit through it at the moment it is
    // created.
    m_binder = new TFieldBinder(&m_editor.Row(), this);
    // Set before buildPages, which reads it to choose the mask of the filer id.
    m_newCommittee = mode == TMode::New;
    buildPages();
    fillLists();
    // Comes after fillLists, since most of the combo boxes are filled and bound only there.
    m_binder->LoadAll();
    // Connected after the loading, so the handler takes no part in it. That is why the type
    // visibility and the ballot measure side are applied by hand below.
    connect(&m_editor.Row(), &TEditRow::fieldChanged, this,
            [this](const QString &field) { srcOrgsDataChange(field); });
    // FormCreate: the type rules of the row as it stands.
    applyTypeVisibility();
    // May give FORAGAINST its default for a ballot-measure committee, so the radio buttons are set
    // from the row after it and not before.
    m_editor.ApplyTypeRules();
    showForAgainst();
    m_pages->setCurrentIndex(0);
    pageChanged();
    resize(471, 394);
}

TCommitteeInfoForm::~TCommitteeInfoForm() = default;

// Each call takes two neighbouring cells, the label at col and the edit at col + 1, so a row holds
// two pairs, starting at columns 0 and 2. The name identifies the control and the field identifies
// the column of the row; the two need not match. The mask is the int value of a TMaskKind and is
// turned back into one here.
QLineEdit *TCommitteeInfoForm::addEdit(QGridLayout *grid, int row, int col, const QString &caption,
                                       const QString &name, const QString &field, bool upper,
                                       int mask, int maxLength)
{
    auto *label = new QLabel(caption);
    auto *edit = new QLineEdit;
    edit->setObjectName(name);
    edit->setMinimumWidth(100);
    label->setBuddy(edit);
    grid->addWidget(label, row, col);
    grid->addWidget(edit, row, col + 1);
    m_binder->BindEdit(edit, field, upper, TMaskKind(mask), maxLength);
    return edit;
}

// Only creates the box and remembers it in m_stateBoxes, with its field name in the property
// "tlvField". fillLists later goes through that list to add the states and bind each box; a state
// box left out of it would stay empty and unbound.
QComboBox *TCommitteeInfoForm::addStateBox(QGridLayout *grid, int row, int col,
                                           const QString &caption, const QString &name,
                                           const QString &field)
{
    auto *label = new QLabel(caption);
    auto *box = new QComboBox;
    box->setObjectName(name);
    label->setBuddy(box);
    grid->addWidget(label, row, col);
    grid->addWidget(box, row, col + 1);
    m_stateBoxes << box;
    limitRows(box);
    box->setProperty("tlvField", field);
    return box;
}

namespace {
// The last argument of addEdit that makes capitals, and the masks of zips and phones.
constexpr bool Upper = true;
constexpr int ZipMask = int(TMaskKind::ZipDigits);
constexpr int PhoneMask = int(TMaskKind::PhoneDigits);
} // namespace

// Uses four rows, so the caller's next free row is row + 4: a page that starts the address at 1
// puts its phones at 5. With the prefix MAIL the first line is bound to MAILADDRESS1; with an
// empty prefix it is ADDRESS1. The name of the state box is passed apart because it does not
// always follow the prefix of the other controls.
void TCommitteeInfoForm::addAddress(QGridLayout *grid, int row, const QString &ctl,
                                    const QString &field, const QString &stateName, bool zipUpper)
{
    addEdit(grid, row, 0, QStringLiteral("Address"), ctl + QStringLiteral("Address1"),
            field + QStringLiteral("ADDRESS1"));
    addEdit(grid, row + 1, 0, QString(), ctl + QStringLiteral("Address2"),
            field + QStringLiteral("ADDRESS2"));
    addEdit(grid, row + 2, 0, QStringLiteral("City"), ctl + QStringLiteral("City"),
            field + QStringLiteral("CITY"));
    addStateBox(grid, row + 2, 2, QStringLiteral("St"), stateName, field + QStringLiteral("STATE"));
    addEdit(grid, row + 3, 0, QStringLiteral("Zip"), ctl + QStringLiteral("Zip"),
            field + QStringLiteral("ZIP"), zipUpper, ZipMask);
}

// The buttons are created before the tabs because adding the first tab makes it current, which
// already calls pageChanged. The order of the build calls is the order of the tabs. Next and Prev
// follow it, and the Designee page has to stay last because Next finishes from there.
void TCommitteeInfoForm::buildPages()
{
    auto *top = new QVBoxLayout(this);
    m_pages = new QTabWidget;
    m_pages->setObjectName(QStringLiteral("PageControl1"));
    top->addWidget(m_pages);
    auto *buttons = new QHBoxLayout;
    btnPrev = new QPushButton(QStringLiteral("&Prev"));
    btnNext = new QPushButton(QStringLiteral("&Next"));
    btnFinish = new QPushButton(QStringLiteral("&Finish"));
    btnCancel = new QPushButton(QStringLiteral("Cancel"));
    btnPrev->setObjectName(QStringLiteral("btnPrev"));
    btnNext->setObjectName(QStringLiteral("btnNext"));
    btnFinish->setObjectName(QStringLiteral("btnFinish"));
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    // Enter in an edit therefore presses Next, and on the Designee page that means Finish.
    btnNext->setDefault(true);
    btnPrev->setEnabled(false);
    buttons->addStretch();
    for (QPushButton *b : {btnPrev, btnNext, btnFinish, btnCancel})
        buttons->addWidget(b);
    top->addLayout(buttons);
    connect(btnPrev, &QPushButton::clicked, this, &TCommitteeInfoForm::btnPrevClick);
    connect(btnNext, &QPushButton::clicked, this, &TCommitteeInfoForm::btnNextClick);
    connect(btnFinish, &QPushButton::clicked, this, &TCommitteeInfoForm::btnFinishClick);
    connect(btnCancel, &QPushButton::clicked, this, &TCommitteeInfoForm::btnCancelClick);
    connect(m_pages, &QTabWidget::currentChanged, this, [this] { pageChanged(); });

    buildCommitteePage();
    buildContinuedPage();
    buildPersonPage(TPage::Chairman, QStringLiteral("tsChairman"), QStringLiteral("Chairman"),
                    QStringLiteral("CH"), QStringLiteral("Ch"), true);
    buildPersonPage(TPage::Treasurer, QStringLiteral("tsTreasurer"), QStringLiteral("Treasurer"),
                    QStringLiteral("TR"), QStringLiteral("Tr"), false);
    buildCandidatePage();
    buildDesigneePage();
}

// Pages are kept by their TPage value, so the rest of the class finds them without knowing tab
// positions. Columns 1 and 3 hold the controls and share the spare width two to one.
QGridLayout *TCommitteeInfoForm::newPage(TPage page, const QString &name, const QString &caption)
{
    auto *w = new QWidget;
    w->setObjectName(name);
    auto *grid = new QGridLayout(w);
    grid->setColumnStretch(1, 2);
    grid->setColumnStretch(3, 1);
    m_pages->addTab(w, caption);
    m_pageWidgets.insert(page, w);
    return grid;
}

// "&Committee": filer id, type, name, ballot measure side, the two addresses, phones
void TCommitteeInfoForm::buildCommitteePage()
{
    QGridLayout *g =
        newPage(TPage::Committee, QStringLiteral("tsCommittee"), QStringLiteral("&Committee"));
    // a new committee's id is typed into the mask of Correct Filer ID
    QLineEdit *filer = addEdit(g, 0, 0, QStringLiteral("Filer ID"), QStringLiteral("FilerID"),
                               QStringLiteral("FILERID"), false,
                               int(m_newCommittee ? TMaskKind::FilerID : TMaskKind::None));
    filer->setToolTip(QStringLiteral("FilerID - include any dashes"));
    auto *typeLabel = new QLabel(QStringLiteral("Type"));
    // Stays empty here; fillLists adds the types and binds it.
    m_typeBox = new QComboBox;
    m_typeBox->setObjectName(QStringLiteral("CommitteeType"));
    typeLabel->setBuddy(m_typeBox);
    g->addWidget(typeLabel, 0, 2);
    g->addWidget(m_typeBox, 0, 3);
    QLineEdit *name = addEdit(g, 1, 0, QStringLiteral("Name"), QStringLiteral("Name"),
                              QStringLiteral("NAME"), Upper);
    // addEdit has put the edit into a single cell. Adding it again moves it to a span over columns
    // 1 to 3; the email below is widened the same way.
    g->addWidget(name, 1, 1, 1, 3);
    name->setToolTip(QStringLiteral("Committee Name"));
    // The two radio buttons together stand for the one field FORAGAINST. They are not bound
    // through the binder, so this class writes the field in the handler below, reads it in
    // showForAgainst and names the group box for it in FieldControl.
    ForAgainstEdit = new QGroupBox;
    ForAgainstEdit->setObjectName(QStringLiteral("ForAgainstEdit"));
    auto *fa = new QHBoxLayout(ForAgainstEdit);
    m_support = new QRadioButton(QStringLiteral("In SUPPORT of"));
    m_oppose = new QRadioButton(QStringLiteral("In OPPOSITION to"));
    fa->addWidget(m_support);
    fa->addWidget(m_oppose);
    ForAgainstLabel = new QLabel(QStringLiteral("ballot measure"));
    ForAgainstLabel->setObjectName(QStringLiteral("ForAgainstLabel"));
    fa->addWidget(ForAgainstLabel);
    g->addWidget(ForAgainstEdit, 2, 0, 1, 4);
    auto onForAgainst = [this] {
        // ForAgainstEditClick
        m_editor.Row().Edit();
        m_editor.Row().SetValue(QStringLiteral("FORAGAINST"),
                                m_oppose->isChecked() ? QStringLiteral("A") : QStringLiteral("F"));
    };
    // The signal is clicked and not toggled: it comes only from the user, so the setChecked calls
    // in showForAgainst do not write back into the row or mark it as changed.
    connect(m_support, &QRadioButton::clicked, this, onForAgainst);
    connect(m_oppose, &QRadioButton::clicked, this, onForAgainst);

    auto *phys = new QGroupBox(QStringLiteral("Physical Address"));
    auto *pg = new QGridLayout(phys);
    // Empty prefixes give the plain names, such as ADDRESS1, CITY and ZIP.
    addAddress(pg, 0, QString(), QString(), QStringLiteral("STATE"), Upper);
    g->addWidget(phys, 3, 0, 1, 4);
    auto *mail = new QGroupBox(QStringLiteral("Mailing Address"));
    auto *mg = new QGridLayout(mail);
    addAddress(mg, 0, QStringLiteral("Mail"), QStringLiteral("MAIL"), QStringLiteral("MailState"),
               Upper);
    g->addWidget(mail, 4, 0, 1, 4);
    addEdit(g, 5, 0, QStringLiteral("Phone"), QStringLiteral("Phone"), QStringLiteral("PHONE"),
            Upper, PhoneMask, 13);
    addEdit(g, 5, 2, QStringLiteral("Fax"), QStringLiteral("FaxPhone"), QStringLiteral("FAXPHONE"),
            Upper, PhoneMask, 13);
    QLineEdit *email =
        addEdit(g, 6, 0, QStringLiteral("Email"), QStringLiteral("Email"), QStringLiteral("EMAIL"));
    g->addWidget(email, 6, 1, 1, 3);
}

// "Continued": out of state, sponsor, financial institutions
void TCommitteeInfoForm::buildContinuedPage()
{
    QGridLayout *g =
        newPage(TPage::Additional, QStringLiteral("tsAdditional"), QStringLiteral("Continued"));
    auto *out = new QCheckBox(QStringLiteral("Out of State Committee"));
    out->setObjectName(QStringLiteral("OutOfState"));
    g->addWidget(out, 0, 0, 1, 2);
    // This field is written as Y or N, while CANDINCUMBANT on the Candidate page uses T and F.
    // Both bindings list Y and T together, so keep the two pairs apart when copying one.
    m_binder->BindCheck(out, QStringLiteral("OUTOFSTATE"), QStringLiteral("Y"), QStringLiteral("N"),
                        {QStringLiteral("Y"), QStringLiteral("T")});
    addEdit(g, 1, 0, QStringLiteral("Sponsor"), QStringLiteral("Sponsor"),
            QStringLiteral("SPONSOR"), Upper);
    // Laid out by hand because the sponsor has one address line, while addAddress always makes
    // two.
    addEdit(g, 2, 0, QStringLiteral("Address"), QStringLiteral("SponsorAddress1"),
            QStringLiteral("SPONSORADDRESS1"));
    addEdit(g, 3, 0, QStringLiteral("City"), QStringLiteral("SponsorCity"),
            QStringLiteral("SPONSORCITY"));
    addStateBox(g, 3, 2, QStringLiteral("St"), QStringLiteral("SponsorState"),
                QStringLiteral("SPONSORSTATE"));
    addEdit(g, 4, 0, QStringLiteral("Zip"), QStringLiteral("SponsorZip"),
            QStringLiteral("SPONSORZIP"), false, ZipMask);
    addEdit(g, 5, 0, QStringLiteral("Relationship"), QStringLiteral("SponsorRelationship"),
            QStringLiteral("SPONSORRELATIONSHIP"), Upper);
    // Gives FINANCIALINSTITUTION1 to FINANCIALINSTITUTION3 on rows 6 to 8.
    for (int i = 1; i <= 3; ++i)
        addEdit(g, 5 + i, 0, QStringLiteral("Financial Institution %1").arg(i),
                QStringLiteral("FinancialInstitution%1").arg(i),
                QStringLiteral("FINANCIALINSTITUTION%1").arg(i));
    auto *realloc = new QCheckBox(QStringLiteral("Reallocation of participating money"));
    realloc->setObjectName(QStringLiteral("ReallocationFlag"));
    realloc->setVisible(false);
    g->addWidget(realloc, 9, 0, 1, 2);
    // The empty row below the last control takes the spare height and keeps the fields together at
    // the top. The other pages that set a row stretch do it for the same reason.
    g->setRowStretch(10, 1);
}

// "Chairman" and "Treasurer": the same fields, p the prefix of the fields, P of the
// controls' names
void TCommitteeInfoForm::buildPersonPage(TPage page, const QString &pageName,
                                         const QString &caption, const QString &p, const QString &P,
                                         bool nameUpper)
{
    // With p "CH" and P "Ch", the name edit is called ChName and is bound to CHNAME.
    QGridLayout *g = newPage(page, pageName, caption);
    addEdit(g, 0, 0, QStringLiteral("Name"), P + QStringLiteral("Name"), p + QStringLiteral("NAME"),
            nameUpper);
    g->addWidget(new QLabel(QStringLiteral("(Last, First MI)")), 0, 2);
    // The state box is named by the field prefix, for example CHSTATE, and so is the email edit
    // below; look them up by that name and not as ChState or ChEmail.
    addAddress(g, 1, P, p, p + QStringLiteral("STATE"), false);
    addEdit(g, 5, 0, QStringLiteral("Phone"), P + QStringLiteral("Phone"),
            p + QStringLiteral("PHONE"), page == TPage::Chairman, PhoneMask, 13);
    addEdit(g, 5, 2, QStringLiteral("Fax"), P + QStringLiteral("FaxPhone"),
            p + QStringLiteral("FAXPHONE"), false, PhoneMask, 13);
    addEdit(g, 6, 0, QStringLiteral("Occupation"), P + QStringLiteral("Occupation"),
            p + QStringLiteral("OCCUPATION"));
    addEdit(g, 7, 0, QStringLiteral("Employer"), P + QStringLiteral("Employer"),
            p + QStringLiteral("EMPLOYER"), Upper);
    addEdit(g, 8, 0, QStringLiteral("Email"), p + QStringLiteral("EMAIL"),
            p + QStringLiteral("EMAIL"));
    g->setRowStretch(9, 1);
}

// The page is built for every committee, and applyTypeVisibility hides its tab when the type has
// no candidate. The office and county boxes are filled and bound later in fillLists, while the
// year has its fixed items and is bound here.
void TCommitteeInfoForm::buildCandidatePage()
{
    QGridLayout *g =
        newPage(TPage::Candidate, QStringLiteral("tsCandidate"), QStringLiteral("Candidate"));
    addEdit(g, 0, 0, QStringLiteral("Name"), QStringLiteral("CandName"),
            QStringLiteral("CANDNAME"));
    addAddress(g, 1, QStringLiteral("Cand"), QStringLiteral("CAND"), QStringLiteral("CANDSTATE"),
               false);
    // Shares row 4 with the zip: the address starts at row 1, so its zip sits in columns 0 and 1
    // of row 4 and leaves the other two free.
    addEdit(g, 4, 2, QStringLiteral("Party"), QStringLiteral("CandParty"),
            QStringLiteral("CANDPARTY"), Upper);
    auto *officeLabel = new QLabel(QStringLiteral("Office"));
    m_officeBox = new QComboBox;
    m_officeBox->setObjectName(QStringLiteral("OfficeCodeEdit"));
    limitRows(m_officeBox);
    officeLabel->setBuddy(m_officeBox);
    g->addWidget(officeLabel, 5, 0);
    g->addWidget(m_officeBox, 5, 1);
    auto *inc = new QCheckBox(QStringLiteral("Incumbant"));
    inc->setObjectName(QStringLiteral("CandIncumbant"));
    g->addWidget(inc, 5, 2, 1, 2);
    m_binder->BindCheck(inc, QStringLiteral("CANDINCUMBANT"), QStringLiteral("T"),
                        QStringLiteral("F"), {QStringLiteral("T"), QStringLiteral("Y")});
    auto *countyLabel = new QLabel(QStringLiteral("County"));
    m_countyBox = new QComboBox;
    m_countyBox->setObjectName(QStringLiteral("CandCounty"));
    limitRows(m_countyBox);
    countyLabel->setBuddy(m_countyBox);
    g->addWidget(countyLabel, 6, 0);
    g->addWidget(m_countyBox, 6, 1);
    auto *yearLabel = new QLabel(QStringLiteral("Year"));
    auto *year = new QComboBox;
    year->setObjectName(QStringLiteral("CandYearEdit"));
    // Years outside the short list can be typed in.
    year->setEditable(true);
    year->addItems({QStringLiteral("2010"), QStringLiteral("2012"), QStringLiteral("2014")});
    year->lineEdit()->setMaxLength(4);
    // Accepts none to four digits, so a part such as "201" passes while typing. The check for
    // exactly four is made in checkTypedNumbers.
    year->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,4}")), year));
    yearLabel->setBuddy(year);
    g->addWidget(yearLabel, 6, 2);
    g->addWidget(year, 6, 3);
    addEdit(g, 7, 0, QStringLiteral("Phone"), QStringLiteral("CandPhone"),
            QStringLiteral("CANDPHONE"), false, PhoneMask, 13);
    addEdit(g, 7, 2, QStringLiteral("Fax"), QStringLiteral("CandFaxPhone"),
            QStringLiteral("CANDFAXPHONE"), false, PhoneMask, 13);
    addEdit(g, 8, 0, QStringLiteral("Email"), QStringLiteral("CandEmail"),
            QStringLiteral("CANDEMAIL"));
    g->setRowStretch(9, 1);
    // These items have no data behind their text, unlike those of fillLists, which carry an id or
    // code: here the year is the text itself.
    m_binder->BindCombo(year, QStringLiteral("CANDYEAR"), true);
}

void TCommitteeInfoForm::buildDesigneePage()
{
    QGridLayout *g =
        newPage(TPage::Designee, QStringLiteral("tsDesignee"), QStringLiteral("Designee"));
    addEdit(g, 0, 0, QStringLiteral("Name"), QStringLiteral("DesigneeName"),
            QStringLiteral("DESIGNEENAME"), Upper);
    g->addWidget(new QLabel(QStringLiteral("(Last, First MI)")), 0, 2);
    addAddress(g, 1, QStringLiteral("Designee"), QStringLiteral("DESIGNEE"),
               QStringLiteral("DesigneeState"), Upper);
    addEdit(g, 5, 0, QStringLiteral("Phone"), QStringLiteral("DesigneePhone"),
            QStringLiteral("DESIGNEEPHONE"), false, PhoneMask, 13);
    addEdit(g, 5, 2, QStringLiteral("Fax"), QStringLiteral("DesigneeFaxPhone"),
            QStringLiteral("DESIGNEEFAXPHONE"), false, PhoneMask, 13);
    addEdit(g, 6, 0, QStringLiteral("Email"), QStringLiteral("DesigneeEmail"),
            QStringLiteral("DESIGNEEEMAIL"));
    g->setRowStretch(7, 1);
}

// Each box gets its items before it is bound, and the constructor loads the values only
// afterwards, so a stored value can find its item.
void TCommitteeInfoForm::fillLists()
{
    TPickLists lists(m_parts.store.tlvdb());
    auto fill = [this](QComboBox *box, const TPickList &items, const QString &field) {
        for (const TPickItem &item : items)
            box->addItem(item.text, item.value);
        m_binder->BindCombo(box, field);
    };
    // the seven state boxes
    const TPickList states = lists.States();
    // The states are read once and the same list goes into each box; the field to bind comes from
    // the property set by addStateBox.
    for (QComboBox *box : m_stateBoxes) {
        box->clear();
        fill(box, states, box->property("tlvField").toString());
    }
    // committee types, ordered by description, never type 12
    {
        TRecordSet *types = m_parts.committeeTypes;
        // The data set comes from outside the window, so it is opened only when it is not open
        // yet, and it is left open afterwards.
        if (!types->Active())
            types->Open();
        for (int r = 0; r < types->RecordCount(); ++r) {
            const int id = types->Value(r, QStringLiteral("COMMITTEETYPEID")).toInt();
            if (id == 12)
                continue;
            m_typeBox->addItem(
                types->Value(r, QStringLiteral("COMMITTEETYPEDESCRIPTION")).toString(), id);
        }
        m_binder->BindCombo(m_typeBox, QStringLiteral("COMMITTEETYPEID"));
    }
    fill(m_officeBox, lists.OfficesByName(), QStringLiteral("CANDOFFICEID"));
    fill(m_countyBox, lists.Counties(), QStringLiteral("CANDCOUNTYID"));
}

// Null for a page that has not been built yet; after buildPages all six are there.
QWidget *TCommitteeInfoForm::Page(TPage page) const
{
    return m_pageWidgets.value(page);
}

// Asks the tab and not the page widget, because a page that is not the current one is hidden even
// when its tab can be chosen.
bool TCommitteeInfoForm::PageVisible(TPage page) const
{
    return m_pages->isTabVisible(m_pages->indexOf(Page(page)));
}

// The one way from a field name to its control. FORAGAINST is answered here since the binder does
// not know it. The callers that pass on a field name from the editor test the result for null.
QWidget *TCommitteeInfoForm::FieldControl(const QString &field) const
{
    if (field.compare(QLatin1String("FORAGAINST"), Qt::CaseInsensitive) == 0)
        return ForAgainstEdit;
    return m_binder->WidgetFor(field);
}

// Two fields change more than their own control: the type switches the Candidate tab and the
// ballot measure box, and FORAGAINST sets the radio buttons. The names are compared without regard
// to case.
void TCommitteeInfoForm::srcOrgsDataChange(const QString &field)
{
    if (field.isEmpty())
        return;
    if (field.compare(QLatin1String("COMMITTEETYPEID"), Qt::CaseInsensitive) == 0)
        applyTypeVisibility(); // the editor has already filled FORAGAINST for type 3
    else if (field.compare(QLatin1String("FORAGAINST"), Qt::CaseInsensitive) == 0)
        showForAgainst();
}

// Hiding a tab does not remove it, so the tab positions stay the same and Next and Prev must skip
// hidden ones. Values already in the candidate fields are left in the row.
void TCommitteeInfoForm::applyTypeVisibility()
{
    const int type = m_editor.CommitteeType();
    m_pages->setTabVisible(m_pages->indexOf(Page(TPage::Candidate)),
                           TCommitteeEditor::ShowsCandidatePage(type));
    const bool ballot = TCommitteeEditor::IsBallotMeasure(type);
    ForAgainstEdit->setVisible(ballot);
    ForAgainstLabel->setVisible(ballot);
    pageChanged();
}

// "A" selects opposition, "F" or null selects support, and other text such as "X" counts as
// opposition. This only sets the buttons; a null stays null in the row until the editor or a click
// fills it.
void TCommitteeInfoForm::showForAgainst()
{
    const bool oppose = m_editor.Row().Text(QStringLiteral("FORAGAINST")) == QLatin1String("A");
    const bool support = m_editor.Row().Text(QStringLiteral("FORAGAINST")) == QLatin1String("F");
    if (oppose)
        m_oppose->setChecked(true);
    else if (support || m_editor.Row().IsNull(QStringLiteral("FORAGAINST")))
        m_support->setChecked(true);
    else
        m_oppose->setChecked(true);
}

// Tab 0 is the Committee page, which this class never hides, so from any later tab there is a page
// to go back to.
void TCommitteeInfoForm::pageChanged()
{
    if (btnPrev)
        btnPrev->setEnabled(m_pages->currentIndex() > 0);
}

// Goes to the nearest visible tab on the right. With the Candidate tab (4) hidden, Next on
// Treasurer (3) passes over 4 and lands on Designee (5).
void TCommitteeInfoForm::btnNextClick()
{
    if (m_pages->currentWidget() == Page(TPage::Designee)) {
        btnFinishClick();
        return;
    }
    for (int i = m_pages->currentIndex() + 1; i < m_pages->count(); ++i)
        if (m_pages->isTabVisible(i)) {
            m_pages->setCurrentIndex(i);
            break;
        }
    pageChanged();
}

// The mirror of Next: from Designee (5) with the Candidate tab hidden it goes to Treasurer (3). On
// the first tab the loop does not run and nothing moves.
void TCommitteeInfoForm::btnPrevClick()
{
    for (int i = m_pages->currentIndex() - 1; i >= 0; --i)
        if (m_pages->isTabVisible(i)) {
            m_pages->setCurrentIndex(i);
            break;
        }
    pageChanged();
}

// The page is raised first so that the control is visible when it gets the focus. When the field
// has no control, the change of page still stands.
void TCommitteeInfoForm::goToProblem(TPage page, const QString &field)
{
    m_pages->setCurrentWidget(Page(page));
    if (QWidget *w = FieldControl(field))
        w->setFocus();
}

void TCommitteeInfoForm::btnFinishClick()
{
    // Enter can trigger this while an edit still has the focus. Moving the focus ends the editing
    // there before the checks and the save look at the row.
    btnFinish->setFocus();
    // Looks at the text in the controls, while CheckFinish below looks at the row. It runs first
    // so that a half-typed number is reported as such.
    if (!checkTypedNumbers())
        return;
    if (const auto problem = m_editor.CheckFinish()) {
        ShowMessage(problem->message);
        goToProblem(problem->page, problem->field);
        return;
    }
    const TResult saved = m_editor.Save();
    if (saved.IsDone()) {
        // Only a changed committee brings up the notice about filing on paper. A new one, or one
        // saved with nothing changed, closes the window without it.
        if (saved.Written() == TResult::TWritten::Changed)
            ShowMessage(QStringLiteral(
                "Organization information has changed. Please print and file a Statement or "
                "Organization immediately. Changes to your organization information must be "
                "signed and filed on paper."));
        accept();
        return;
    }
    // The editor has said why; take the user to the field at fault.
    if (QWidget *w = FieldControl(m_editor.FailedField()))
        for (auto it = m_pageWidgets.cbegin(); it != m_pageWidgets.cend(); ++it)
            if (it.value()->isAncestorOf(w)) {
                // A failed save names just the field, not its page as CheckFinish does, so the
                // page is the one that contains the control. After a database failure there is no
                // field, and the window simply stays open where it is.
                goToProblem(it.key(), m_editor.FailedField());
                break;
            }
}

// The binder finds a half-filled mask and supplies the message. The year is a combo box without a
// mask, so it is tested separately, and only when no other field is at fault.
bool TCommitteeInfoForm::checkTypedNumbers()
{
    QString message;
    QWidget *field = m_binder->FirstPartialMask(&message);
    // a year typed but not whole is not a missing one
    auto *year = findChild<QComboBox *>(QStringLiteral("CandYearEdit"));
    // An empty year passes here, as does "2012", but "201" is stopped. The test is skipped while
    // the Candidate tab is hidden, because the user could not get to the field to correct it.
    if (!field && year && PageVisible(TPage::Candidate) && !year->currentText().isEmpty() &&
        year->currentText().size() != 4) {
        message = QStringLiteral("Candidate year must be four digits.");
        field = year;
    }
    if (!field)
        return true;
    ShowMessage(message);
    // Raises the page that holds the control before giving it the focus; a control sits on one
    // page, so at most one matches.
    for (auto it = m_pageWidgets.cbegin(); it != m_pageWidgets.cend(); ++it)
        if (it.value()->isAncestorOf(field))
            m_pages->setCurrentWidget(it.value());
    field->setFocus();
    return false;
}

void TCommitteeInfoForm::btnCancelClick()
{
    // Ends the editing in the current control first, as Finish does, before Modified is asked.
    btnCancel->setFocus();
    TEditRow &row = m_editor.Row();
    // The question appears only when something would be lost: an untouched new committee closes at
    // once. Any answer but Yes keeps the window and the changes.
    if ((row.Inserting() || row.Editing()) && row.Modified()) {
        if (MessageDlg(
                QStringLiteral("Are you sure you want to cancel changes to Organization Data ?"),
                TMsgKind::Confirmation, TMsgButton::Yes | TMsgButton::No) != TMsgResult::Yes)
            return;
    }
    m_editor.Cancel();
    reject();
}

// A dialog can be shown more than once, for example after being minimized. m_shown limits this
// setup to the first time, so the user is not thrown back to the first tab.
void TCommitteeInfoForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (m_shown)
        return;
    m_shown = true;
    m_pages->setCurrentIndex(0);
    pageChanged();
    // The results of FieldControl are used here without a test for null because buildCommitteePage
    // binds both FILERID and ADDRESS1 in either mode.
    if (m_editor.Row().Inserting()) {
        FieldControl(QStringLiteral("FILERID"))->setFocus();
    } else {
        // an existing committee's id changes only through Correct Filer ID
        FieldControl(QStringLiteral("FILERID"))->setEnabled(false);
        FieldControl(QStringLiteral("ADDRESS1"))->setFocus();
    }
}

// QDialog answers Escape with reject(), which would skip both the question and the cancelling of
// the row, so the plain key is sent to the Cancel button's handler. Escape with a modifier goes on
// to QDialog.
void TCommitteeInfoForm::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        btnCancelClick();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TCommitteeInfoForm::closeEvent(QCloseEvent *event)
{
    // The frame's close button: Cancel without the question; the typed changes
    // go with the window.
    if (isVisible() && result() != QDialog::Accepted)
        m_editor.Cancel();
    QDialog::closeEvent(event);
}

// The window is constructed inside the try because reading the committee data can throw there.
// *filerId is written only after a save and otherwise keeps what the caller had in it; it may be
// null when the id is not wanted.
bool TCommitteeInfoForm::NewCommittee(const TCommitteeParts &parts, QWidget *parent,
                                      QString *filerId)
{
    try {
        TCommitteeInfoForm form(parts, TMode::New, parent);
        if (form.exec() != QDialog::Accepted)
            return false;
        if (filerId)
            *filerId = form.Editor().FilerID();
        return true;
    } catch (const TDbError &e) {
        ShowDbFailure(e);
        return false;
    }
}

// False covers both a cancelled window and a failure that has been shown, such as no committee
// being open. True also comes when Finish found nothing to change.
bool TCommitteeInfoForm::EditCommittee(const TCommitteeParts &parts, QWidget *parent)
{
    try {
        TCommitteeInfoForm form(parts, TMode::Current, parent);
        return form.exec() == QDialog::Accepted;
    } catch (const TDbError &e) {
        ShowDbFailure(e);
        return false;
    }
}
