/*
 * Collects filter criteria and sort fields for the filtered contributor export and starts it. The
 * widgets hold the choices until Export is clicked; ApplyFilterSort then turns them into one
 * criteria value, which is checked before a file name is asked for and finally handed to the
 * writing routine. The change handlers make the sort lists fill from the first down, and
 * ApplyFilterSort stops at the first one left unset. A second dialog keeps the path of a merge
 * document in the ini file between uses.
 */
#include "FilterSortFormUnit.h"

#include "DataModule.h"
#include "Exports.h"
#include "IniFile.h"
#include "TextCheck.h"
#include "UserInteraction.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// An edit that turns its input into upper case.
QLineEdit *upperEdit(QWidget *parent, const char *name)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(QLatin1String(name));
    // textEdited fires for the user's input but not for setText, so the handler does not call
    // itself, and text set by code is not converted here.
    QObject::connect(edit, &QLineEdit::textEdited, edit, [edit](const QString &text) {
        const QString upper = TextCheck::UpperWin1252(text);
        if (upper != text) {
            // setText moves the cursor to the end; without restoring it, typing in the middle of a
            // word would jump there after each lower-case letter.
            const int cursor = edit->cursorPosition();
            edit->setText(upper);
            edit->setCursorPosition(cursor);
        }
    });
    return edit;
}

// Entry 0 is a prompt such as "<select field2>" and means no sorting by this list, so the real
// fields start at index 1. The change handlers rely on that index and SortFieldColumn on the
// leading "<".
QComboBox *sortList(QWidget *parent, const char *name, int number)
{
    auto *box = new QComboBox(parent);
    box->setObjectName(QLatin1String(name));
    box->addItem(QStringLiteral("<select field%1>").arg(number));
    box->addItems(TlvExportData::SortableFields());
    box->setCurrentIndex(0);
    return box;
}

} // namespace

TFilterSortForm::TFilterSortForm(const TCalendar &calendar, QWidget *owner)
    : QDialog(owner), m_calendar(calendar)
{
    setObjectName(QStringLiteral("FilterSortForm"));
    setWindowTitle(QStringLiteral("Filter/Sort"));

    auto *intro = new QLabel(
        QStringLiteral(
            "Restrict list of Individual Contributors to those matching these criteria."),
        this);
    auto *help = new QLabel(
        QStringLiteral("Enter values in the fields you are interested in.  You may use % for a "
                       "wildcard filter.  For example:  in CITY enter PHO% to filter to all "
                       "contributors with PHO starting the city name.\n\nThe resulting file is a "
                       "list of contributors with their summed contributions, subject to the "
                       "criteria you specify here."),
        this);
    help->setWordWrap(true);

    auto *contributor = new QGroupBox(QStringLiteral("Contributor Filter"), this);
    auto *cf = new QFormLayout(contributor);
    CityEdit = upperEdit(contributor, "CityEdit");
    StateEdit = upperEdit(contributor, "StateEdit");
    ZipEdit = upperEdit(contributor, "ZipEdit");
    AffiliationEdit = upperEdit(contributor, "AffiliationEdit");
    OccupationEdit = upperEdit(contributor, "OccupationEdit");
    EmployerEdit = upperEdit(contributor, "EmployerEdit");
    cf->addRow(QStringLiteral("City"), CityEdit);
    cf->addRow(QStringLiteral("State"), StateEdit);
    cf->addRow(QStringLiteral("Zip"), ZipEdit);
    cf->addRow(QStringLiteral("Affiliation"), AffiliationEdit);
    cf->addRow(QStringLiteral("Occupation"), OccupationEdit);
    cf->addRow(QStringLiteral("Employer"), EmployerEdit);

    auto *range = new QGroupBox(QStringLiteral("Contribution Range"), this);
    auto *rf = new QFormLayout(range);
    MinimumEdit = upperEdit(range, "MinimumEdit");
    MaximumEdit = upperEdit(range, "MaximumEdit");
    EventEdit = upperEdit(range, "EventEdit");
    rf->addRow(QStringLiteral("Minimum"), MinimumEdit);
    rf->addRow(QStringLiteral("Maximum"), MaximumEdit);
    rf->addRow(QStringLiteral("Event"), EventEdit);

    // Builds one group of two optional dates. The pointers come in by reference so that the same
    // code can fill the form's members for both the contribution dates and the entered dates.
    const auto dateGroup = [this](const QString &title, QCheckBox *&start, QDateEdit *&startDate,
                                  QCheckBox *&end, QDateEdit *&endDate) {
        auto *group = new QGroupBox(title, this);
        auto *grid = new QGridLayout(group);
        start = new QCheckBox(QStringLiteral("Start Date"), group);
        end = new QCheckBox(QStringLiteral("End Date"), group);
        startDate = new QDateEdit(QDate::currentDate(), group);
        endDate = new QDateEdit(QDate::currentDate(), group);
        for (QDateEdit *d : {startDate, endDate}) {
            d->setDisplayFormat(QStringLiteral("MM/dd/yyyy"));
            d->setCalendarPopup(true);
            // Matches the unticked boxes: toggled fires only on a change, so the edits have to be
            // hidden by hand at the start.
            d->setVisible(false);
        }
        connect(start, &QCheckBox::toggled, startDate, &QWidget::setVisible);
        connect(end, &QCheckBox::toggled, endDate, &QWidget::setVisible);
        grid->addWidget(start, 0, 0);
        grid->addWidget(startDate, 0, 1);
        grid->addWidget(end, 1, 0);
        grid->addWidget(endDate, 1, 1);
        return group;
    };
    auto *dates =
        dateGroup(QStringLiteral("Contribution Date Range Filter"), cbStart, dtStart, cbEnd, dtEnd);
    auto *entered = dateGroup(QStringLiteral("Transaction Entered Date Filter"), cbEnteredStart,
                              dtEnteredStart, cbEnteredEnd, dtEnteredEnd);

    auto *sort = new QGroupBox(QStringLiteral("Sort Fields"), this);
    auto *sf = new QFormLayout(sort);
    cbSortField1 = sortList(sort, "cbSortField1", 1);
    cbSortField2 = sortList(sort, "cbSortField2", 2);
    cbSortField3 = sortList(sort, "cbSortField3", 3);
    // Field 2 opens once field 1 is chosen, and field 3 once field 2 is. Field 3 needs no handler,
    // as no other list depends on it.
    cbSortField2->setEnabled(false);
    cbSortField3->setEnabled(false);
    sf->addRow(QStringLiteral("Field 1"), cbSortField1);
    sf->addRow(QStringLiteral("Field 2"), cbSortField2);
    sf->addRow(QStringLiteral("Field 3"), cbSortField3);
    connect(cbSortField1, &QComboBox::currentIndexChanged, this,
            &TFilterSortForm::cbSortField1Change);
    connect(cbSortField2, &QComboBox::currentIndexChanged, this,
            &TFilterSortForm::cbSortField2Change);

    ExportBtn = new QPushButton(QStringLiteral("Export"), this);
    CloseBtn = new QPushButton(QStringLiteral("Close"), this);
    WordMergeBtn = new QPushButton(QStringLiteral("Word Merge"), this);
    WordMergeBtn->setVisible(false);
    connect(ExportBtn, &QPushButton::clicked, this, &TFilterSortForm::ExportFiltered);
    connect(CloseBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(WordMergeBtn, &QPushButton::clicked, this, &TFilterSortForm::WordMergeBtnClick);

    auto *left = new QVBoxLayout;
    left->addWidget(contributor);
    left->addWidget(range);
    auto *right = new QVBoxLayout;
    right->addWidget(dates);
    right->addWidget(entered);
    right->addWidget(sort);
    auto *columns = new QHBoxLayout;
    columns->addLayout(left);
    columns->addLayout(right);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(WordMergeBtn);
    buttons->addStretch(1);
    buttons->addWidget(ExportBtn);
    buttons->addWidget(CloseBtn);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(intro);
    layout->addWidget(help);
    layout->addLayout(columns);
    layout->addLayout(buttons);
}

// Turns a list's text into a column name, with the prompt becoming empty: "CITY" stays "CITY",
// "<select field1>" gives "".
QString TFilterSortForm::SortFieldColumn(const QString &text)
{
    return text.startsWith(QLatin1Char('<')) ? QString() : text;
}

// Any new choice in field 1 clears the fields below it. With CITY, STATE, ZIP chosen, changing
// CITY resets field 2, whose own handler then resets and disables field 3; field 2 stays open for
// a new choice.
void TFilterSortForm::cbSortField1Change()
{
    if (cbSortField1->currentIndex() == 0) {
        cbSortField2->setCurrentIndex(0);
        cbSortField3->setCurrentIndex(0);
        cbSortField2->setEnabled(false);
        cbSortField3->setEnabled(false);
    } else {
        cbSortField2->setCurrentIndex(0);
        cbSortField2->setEnabled(true);
    }
}

// Unlike a change of field 1, moving field 2 from one column to another keeps the choice in field
// 3; only going back to the prompt clears it.
void TFilterSortForm::cbSortField2Change()
{
    if (cbSortField2->currentIndex() == 0) {
        cbSortField3->setCurrentIndex(0);
        cbSortField3->setEnabled(false);
    } else {
        cbSortField3->setEnabled(true);
    }
}

// Reads the widgets without changing them or judging the values; ExportFiltered has the result
// checked before using it.
TlvExportData::TFilterCriteria TFilterSortForm::ApplyFilterSort() const
{
    TlvExportData::TFilterCriteria c;
    const auto text = [](const QLineEdit *e) {
        // Composing comes first because Windows-1252 has no combining accents: e followed by a
        // combining acute becomes the single é, which can then be raised to É.
        return TextCheck::UpperWin1252(e->text().normalized(QString::NormalizationForm_C));
    };
    c.city = text(CityEdit);
    c.state = text(StateEdit);
    c.zip = text(ZipEdit);
    c.affiliation = text(AffiliationEdit);
    c.occupation = text(OccupationEdit);
    c.employer = text(EmployerEdit);
    // The amounts are passed on as typed, without the normalizing the other texts get, and are not
    // converted to numbers here.
    c.minimum = MinimumEdit->text();
    c.maximum = MaximumEdit->text();
    c.event = text(EventEdit);
    // A date counts only while its box is ticked. The hidden edit still holds a date, today's at
    // first, so reading it unconditionally would narrow the export unnoticed.
    if (cbStart->isChecked())
        c.dateFrom = dtStart->date();
    if (cbEnd->isChecked())
        c.dateTo = dtEnd->date();
    if (cbEnteredStart->isChecked())
        c.enteredFrom = dtEnteredStart->date();
    if (cbEnteredEnd->isChecked())
        c.enteredTo = dtEnteredEnd->date();
    const QString f1 = SortFieldColumn(cbSortField1->currentText());
    const QString f2 = SortFieldColumn(cbSortField2->currentText());
    const QString f3 = SortFieldColumn(cbSortField3->currentText());
    // The nesting keeps the sort order free of gaps: CITY, prompt, prompt gives just CITY, and a
    // later field is taken only when those before it are set.
    if (!f1.isEmpty()) {
        c.sortFields << f1;
        if (!f2.isEmpty()) {
            c.sortFields << f2;
            if (!f3.isEmpty())
                c.sortFields << f3;
        }
    }
    return c;
}

// The criteria are read once at the start, so the values that were checked are the ones exported.
// A refusal, a cancelled save dialog or a "no" to the question ends the routine before anything is
// written.
void TFilterSortForm::ExportFiltered()
{
    const TlvExportData::TFilterCriteria criteria = ApplyFilterSort();
    // criteria that cannot be used are told before a file is chosen
    if (const QString refusal = TlvExportData::CheckFilterCriteria(criteria); !refusal.isEmpty()) {
        MessageDlg(refusal, TMsgKind::Error, TMsgButton::Ok);
        return;
    }
    QString fileName =
        UI().SaveFileName(QStringLiteral("Export data"), m_lastFile, TlvExports::TextFileFilter());
    if (fileName.isEmpty())
        return;
    // The suffix is added before the question, so that the user is asked about the file that will
    // really be written: "list" becomes "list.txt", while "list.2024" already has a suffix and
    // stays.
    if (QFileInfo(fileName).suffix().isEmpty())
        fileName += QStringLiteral(".txt");
    if (!TlvExports::ConfirmSaveName(fileName))
        return;
    // Remembered once the name is confirmed and before the writing, so the next save dialog
    // proposes it even if this export fails.
    m_lastFile = fileName;
    (void)TlvExports::WriteFilteredExport(m_calendar, fileName, criteria); // it tells the user
}

// The dialog's result is not needed: it stores the path itself when it closes.
void TFilterSortForm::WordMergeBtnClick()
{
    TfrmMerge merge(this);
    merge.exec();
}

// Starts with the path saved by the last use, or an empty one when the ini file has no MergeDoc
// entry.
TfrmMerge::TfrmMerge(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("frmMerge"));
    setWindowTitle(QStringLiteral("Merge"));
    auto *text = new QLabel(
        QStringLiteral("Make a merge document with merge fields in your word processor.  The "
                       "available fields are: NAME, LASTNAME, FIRSTNAME, MIDDLENAME, SUFFIX, "
                       "ADDRESS1, ADDRESS2, CITY, STATE, ZIP, PHONE, FAX, EMAIL, AFFILIATION, and "
                       "CONTRIBUTION."),
        this);
    text->setWordWrap(true);
    DocPath = new QLineEdit(this);
    DocPath->setObjectName(QStringLiteral("DocPath"));
    DocPath->setText(
        TIniFile(Tdm::GetIniFileName())
            .ReadString(QStringLiteral("General"), QStringLiteral("MergeDoc"), QString()));
    auto *browse = new QPushButton(QStringLiteral("&Browse"), this);
    connect(browse, &QPushButton::clicked, this, &TfrmMerge::btnBrowseClick);
    auto *buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto *row = new QHBoxLayout;
    row->addWidget(DocPath, 1);
    row->addWidget(browse);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(text);
    layout->addLayout(row);
    layout->addWidget(buttons);
}

void TfrmMerge::btnBrowseClick()
{
    const QString name = UI().OpenFileName(QStringLiteral("Merge"), DocPath->text(),
                                           QStringLiteral("Word Files (*.doc)"));
    // An empty name means that nothing was picked, so the path already entered is kept.
    if (!name.isEmpty())
        DocPath->setText(name);
}

// Accept and reject both end in done, so the path is saved on OK, Cancel and Escape alike. The
// base call must stay, as it is what closes the dialog and sets its result.
void TfrmMerge::done(int result)
{
    TIniFile(Tdm::GetIniFileName())
        .WriteString(QStringLiteral("General"), QStringLiteral("MergeDoc"), DocPath->text());
    QDialog::done(result);
}
