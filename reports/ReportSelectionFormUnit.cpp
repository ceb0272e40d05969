/*
 * Builds the report selection dialog and returns what was selected as a TReportChoice. The
 * constructor creates the period record set and the widgets, then calls FormCreate, which shows
 * the page for the committee type and, where periods apply, opens the list and sets its starting
 * row. The radio buttons switch between that list and the custom fields. RunBtnClick checks custom
 * entries before it accepts, while a double click in the list accepts at once. The current row of
 * cdsPeriod is shared state: the custom page takes its dates from it, and Choice reads the period
 * from it.
 */
#include "ReportSelectionFormUnit.h"
#include "Calendar.h"

#include "DBLedger.h"
#include "DateEdit.h"
#include "DateUtil.h"
#include "OptData.h"
#include "RecordSet.h"
#include "ReportSelection.h"
#include "TypeCodes.h"
#include "UserInteraction.h"

#include <QFormLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// The program's date box, typed text kept as typed, with its calendar.
TDateEdit *dateEdit(const char *name)
{
    // Created without a parent; the page whose layout it joins becomes its parent and deletes it.
    auto *edit = new TDateEdit;
    edit->setObjectName(QString::fromLatin1(name));
    edit->SetCalendarPopup(true);
    edit->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed); // a date's width, not the row's
    return edit;
}

QLabel *wrappedText(const QString &text)
{
    auto *label = new QLabel(text);
    label->setWordWrap(true);
    return label;
}

} // namespace

TReportSelectionForm::TReportSelectionForm(TCalendar &calendar, int committeeTypeId,
                                           const QDate &today, QWidget *parent)
    : QDialog(parent), m_calendar(calendar)
{
    setObjectName(QStringLiteral("ReportSelectionForm"));
    setWindowTitle(QStringLiteral("Report Selection"));

    // Only prepared here. FormCreate opens it, and not for the corporation page, so code that
    // reads it later must allow for a closed set. The calculated text fields are added before it
    // opens, and the ledger's columns refer to them by name.
    cdsPeriod = new TRecordSet(this);
    cdsPeriod->SetConnection(calendar.tlvdb());
    cdsPeriod->SetSQL(TCalendar::PeriodListSql(false));
    TRecordSet::AddDateText(*cdsPeriod, QStringLiteral("BEGINFILINGDATETEXT"),
                            QStringLiteral("BEGINFILINGDATE"));
    // cdsPeriodENDFILINGDATEGetText: the last day of the filing window.
    cdsPeriod->AddCalculatedField(QStringLiteral("ENDFILINGDATETEXT"),
                                  [](const TRecordSet &s, int source) {
                                      // Reads the row being calculated through the source index,
                                      // not the set's current row.
                                      return QVariant(TlvReportSelection::FilingThroughText(
                                          s.SourceValue(source, QStringLiteral("ENDFILINGDATE"))));
                                  });
    TRecordSet::AddDateText(*cdsPeriod, QStringLiteral("BEGINDATETEXT"),
                            QStringLiteral("BEGINDATE"));
    TRecordSet::AddDateText(*cdsPeriod, QStringLiteral("ENDDATETEXT"), QStringLiteral("ENDDATE"));

    // The pages of the committees that choose a period.
    OtherOrgPage = new QWidget;
    OtherOrgPage->setObjectName(QStringLiteral("OtherOrgPage"));
    rbPreDefinedReport = new QRadioButton(QStringLiteral("&Pre-Defined Report"));
    rbPreDefinedReport->setObjectName(QStringLiteral("rbPreDefinedReport"));
    rbPreDefinedReport->setChecked(true);
    rbCustomReport = new QRadioButton(QStringLiteral("C&ustom Report"));
    rbCustomReport->setObjectName(QStringLiteral("rbCustomReport"));
    // clicked comes from the user's click and not from setChecked, so checking the first button
    // above runs no handler. It also comes when the button is already checked: clicking "Custom
    // Report" again fills in the row's dates anew.
    connect(rbPreDefinedReport, &QRadioButton::clicked, this,
            &TReportSelectionForm::rbPreDefinedReportClick);
    connect(rbCustomReport, &QRadioButton::clicked, this,
            &TReportSelectionForm::rbCustomReportClick);

    PreDefinedPage = new QWidget;
    PreDefinedPage->setObjectName(QStringLiteral("PreDefinedPage"));
    Ledger = new TDBLedger;
    Ledger->setObjectName(QStringLiteral("Ledger"));
    Ledger->setToolTip(QStringLiteral("Double click on period to select."));
    Ledger->SetRowHeight(15);
    // The names must match fields of cdsPeriod. Date columns show the calculated texts, while the
    // sort in FormCreate uses the stored dates.
    SetLedgerCells(*Ledger, {{"BEGINFILINGDATETEXT", "First Filing Dt", 80, true},
                             {"ENDFILINGDATETEXT", "Filing Through", 80, true},
                             {"CYCLE", "Cycle", 40, true},
                             {"PERIODNAME", "Period Name", 100, false},
                             {"BEGINDATETEXT", "Begin Date", 80, true},
                             {"ENDDATETEXT", "End Through", 80, true}});
    connect(Ledger, &TDBLedger::doubleClicked, this, &TReportSelectionForm::LedgerDblClick);
    auto *preLay = new QVBoxLayout(PreDefinedPage);
    preLay->setContentsMargins(0, 0, 0, 0);
    preLay->addWidget(Ledger);

    CustomPage = new QWidget;
    CustomPage->setObjectName(QStringLiteral("CustomPage"));
    CycleStart = dateEdit("CycleStart");
    FromDate = dateEdit("FromDate");
    ToDate = dateEdit("ToDate");
    // The name has a default, but the filing period below starts empty and must be filled in
    // before a custom report passes its checks.
    edReportName = new QLineEdit(QStringLiteral("Custom Report"));
    edReportName->setObjectName(QStringLiteral("edReportName"));
    edFilingPeriod = new QLineEdit;
    edFilingPeriod->setObjectName(QStringLiteral("edFilingPeriod"));
    auto *customLay = new QVBoxLayout(CustomPage);
    customLay->addWidget(
        wrappedText(QStringLiteral("First day of cycle indicates the date that values should "
                                   "start accumulating.  See help.")));
    auto *customForm = new QFormLayout;
    customForm->addRow(QStringLiteral("First Day of &Cycle"), CycleStart);
    customForm->addRow(QStringLiteral("&First Day of Period"), FromDate);
    customForm->addRow(QStringLiteral("&Last Day of Period"), ToDate);
    customForm->addRow(QStringLiteral("Report &Name"), edReportName);
    customForm->addRow(QStringLiteral("&Filing Period Description or Dates (if any)"),
                       edFilingPeriod);
    customLay->addLayout(customForm);
    customLay->addStretch(1);
    // Set once the layout has put the fields on CustomPage, because setTabOrder needs both widgets
    // in the same window.
    setTabOrder(CycleStart, FromDate);
    setTabOrder(FromDate, ToDate);
    setTabOrder(ToDate, edReportName);
    setTabOrder(edReportName, edFilingPeriod);

    // Pages are later chosen by widget pointer, not by index, so the order of adding them decides
    // only which one shows first.
    PageControl = new QStackedWidget;
    PageControl->setObjectName(QStringLiteral("PageControl"));
    PageControl->addWidget(PreDefinedPage);
    PageControl->addWidget(CustomPage);

    auto *otherLay = new QVBoxLayout(OtherOrgPage);
    otherLay->setContentsMargins(0, 0, 0, 0);
    otherLay->addWidget(
        wrappedText(QStringLiteral("Select Period for report from list or select beginning and "
                                   "ending dates for custom report.")));
    auto *radios = new QHBoxLayout;
    radios->addWidget(rbPreDefinedReport);
    radios->addWidget(rbCustomReport);
    radios->addStretch(1);
    otherLay->addLayout(radios);
    otherLay->addWidget(PageControl, 1);

    CorpOrgPage = new QWidget;
    CorpOrgPage->setObjectName(QStringLiteral("CorpOrgPage"));
    auto *corpLay = new QVBoxLayout(CorpOrgPage);
    corpLay->addWidget(wrappedText(
        QStringLiteral("Corporation organizations only file complete reports.  No report select "
                       "is availble for this type of commitee")));
    corpLay->addStretch(1);

    OrgTypePageControl = new QStackedWidget;
    OrgTypePageControl->setObjectName(QStringLiteral("OrgTypePageControl"));
    OrgTypePageControl->addWidget(OtherOrgPage);
    OrgTypePageControl->addWidget(CorpOrgPage);

    RunBtn = new QPushButton(QStringLiteral("&Run"));
    RunBtn->setObjectName(QStringLiteral("RunBtn"));
    // Enter in one of the text fields presses this button, so it leads to the same checks as a
    // click.
    RunBtn->setDefault(true);
    FilingBtn = new QPushButton(QStringLiteral("&File Electronically"));
    FilingBtn->setObjectName(QStringLiteral("FilingBtn"));
    CancelBtn = new QPushButton(QStringLiteral("Cancel"));
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    // Both buttons share one handler and pass themselves, which is how it tells a filing request
    // from a plain run.
    connect(RunBtn, &QPushButton::clicked, this, [this] { RunBtnClick(RunBtn); });
    connect(FilingBtn, &QPushButton::clicked, this, [this] { RunBtnClick(FilingBtn); });
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);

    auto *lay = new QVBoxLayout(this);
    lay->addWidget(OrgTypePageControl, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(RunBtn);
    buttons->addWidget(FilingBtn);
    buttons->addWidget(CancelBtn);
    lay->addLayout(buttons);

    // Must come after all widgets exist, since it fills them, and before the fitting below, which
    // needs the rows loaded.
    FormCreate(committeeTypeId, today);
    // every period name and date shows whole at the list's font
    Ledger->FitCellsToValues();
    // Taken after the fit, so the columns at their new widths set the ledger's minimum, which in
    // turn feeds the dialog's size hint below.
    Ledger->setMinimumWidth(Ledger->MinimumLedgerWidth());
    // 720 wide unless the contents need more: a minimum hint of 800 gives 800.
    resize(std::max(720, minimumSizeHint().width()), 420);
    // Centers the dialog on the area free of taskbars. With 1920 by 1040 available and a size of
    // 720 by 420, the top left corner goes to 600, 310. Without a screen the position is left
    // alone.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void TReportSelectionForm::FormCreate(int committeeTypeId, const QDate &today)
{
    // This type chooses no period: the record set stays closed and the date boxes are not filled.
    if (committeeTypeId == TCommitteeType::IndependentExpenditure) {
        OrgTypePageControl->setCurrentWidget(CorpOrgPage);
    } else {
        OrgTypePageControl->setCurrentWidget(OtherOrgPage);
        PageControl->setCurrentWidget(PreDefinedPage);
        int cycle = 0, period = 0;
        m_calendar.GetPeriodForDate(TlvDate::startOf(today), cycle, period);
        cdsPeriod->Open();
        // Sorted before StartRow is called, because the row before today's has to be the one that
        // precedes it in filing order. The begin date orders periods whose filing starts on the
        // same day.
        cdsPeriod->SetSort({QStringLiteral("BEGINFILINGDATE"), QStringLiteral("BEGINDATE")});
        Ledger->SetModel(cdsPeriod);
        cdsPeriod->SetCurrentRow(TlvReportSelection::StartRow(*cdsPeriod, cycle, period));
        // Starting values only; choosing the custom report replaces them with the dates of the
        // current row, if there is one.
        CycleStart->SetDate(today);
        FromDate->SetDate(today);
        ToDate->SetDate(today);
    }
    // Filing goes through its own command; the button stays hidden.
    FilingBtn->setVisible(false);
}

void TReportSelectionForm::rbPreDefinedReportClick()
{
    PageControl->setCurrentWidget(PreDefinedPage);
}

void TReportSelectionForm::rbCustomReportClick()
{
    // With no current row the boxes keep their dates and the page still opens, so a custom report
    // can be entered without any period.
    if (cdsPeriod->CurrentRow() >= 0) {
        // A temporary choice, used just to read the row; what the dialog returns is built afresh
        // in Choice.
        TReportChoice row;
        TlvReportSelection::ReadPeriodRow(*cdsPeriod, row);
        const TlvReportSelection::TCustomDates dates =
            TlvReportSelection::CustomDates(m_calendar, row.Cycle, row.BeginDate, row.EndDate);
        CycleStart->SetDate(dates.CycleStart);
        FromDate->SetDate(dates.FromDate);
        ToDate->SetDate(dates.ToDate);
    }
    PageControl->setCurrentWidget(CustomPage);
}

void TReportSelectionForm::RunBtnClick(QPushButton *button)
{
    // Set before the checks, so it reflects the last button pressed even when the dialog stays
    // open.
    FilingRequested = button == FilingBtn;
    // Only a custom report has entries to check; a listed period and the corporation page go
    // straight to accept. Each early return below keeps the dialog open for correction.
    if (OrgTypePageControl->currentWidget() == OtherOrgPage && rbCustomReport->isChecked()) {
        // each box holds a date: a text that is none stays as typed, and is said
        for (TDateEdit *box : {CycleStart, FromDate, ToDate})
            if (!box->CheckDate())
                return;
        // Runs after CheckDate has passed for all three boxes, so the comparisons work on real
        // dates and not on half-typed text.
        const auto failure = TlvReportSelection::CheckCustomReport(
            edFilingPeriod->text(), CycleStart->Date(), FromDate->Date(), ToDate->Date());
        if (failure) {
            ShowMessage(failure->Message);
            // Both date failures lead to FromDate, the one date that takes part in both
            // comparisons.
            if (failure->Focus == TlvReportSelection::TCustomField::FilingPeriod)
                edFilingPeriod->setFocus();
            else
                FromDate->setFocus();
            return;
        }
    }
    accept();
}

void TReportSelectionForm::LedgerDblClick()
{
    // Skips RunBtnClick: the ledger is on the pre-defined page, where no custom entries need
    // checking.
    accept();
}

TReportChoice TReportSelectionForm::Choice() const
{
    TReportChoice choice;
    // Tells which half of the result applies, since the period's fields and the custom fields are
    // both filled in where available.
    choice.Custom = rbCustomReport->isChecked();
    choice.FilingRequested = FilingRequested;
    // Active is asked first because the set was never opened for the corporation page; the period
    // fields then keep their defaults.
    if (cdsPeriod->Active() && cdsPeriod->CurrentRow() >= 0)
        TlvReportSelection::ReadPeriodRow(*cdsPeriod, choice);
    choice.ReportName = edReportName->text();
    choice.FilingPeriodText = edFilingPeriod->text();
    choice.CycleStart = CycleStart->Date();
    choice.FromDate = FromDate->Date();
    choice.ToDate = ToDate->Date();
    return choice;
}
