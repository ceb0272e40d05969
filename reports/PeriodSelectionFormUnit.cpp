/*
 * Lets the user pick one filing period from a ledger of the calendar. The constructor prepares the
 * query and its date text columns, builds the widgets, then calls FormCreate to open the list and
 * place the cursor; only after that can the columns be fitted to their values. The record set's
 * current row is the selection: the ledger shows it, and SelectedCycle and SelectedPeriod read it.
 */
#include "PeriodSelectionFormUnit.h"
#include "Calendar.h"

#include "DBLedger.h"
#include "OptData.h"
#include "RecordSet.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>
#include <algorithm>

TPeriodSelectionForm::TPeriodSelectionForm(TCalendar &calendar, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("PeriodSelectionForm"));
    setWindowTitle(QStringLiteral("Period Selection"));

    cdsPeriod = new TRecordSet(this);
    cdsPeriod->SetConnection(calendar.tlvdb());
    cdsPeriod->SetSQL(TCalendar::PeriodListSql(true));
    // The ledger shows these text columns in place of the raw dates, so they are set up before the
    // set is opened.
    TRecordSet::AddDateText(*cdsPeriod, QStringLiteral("BEGINDATETEXT"),
                            QStringLiteral("BEGINDATE"));
    TRecordSet::AddDateText(*cdsPeriod, QStringLiteral("ENDDATETEXT"), QStringLiteral("ENDDATE"));

    DBLedger1 = new TDBLedger;
    DBLedger1->setObjectName(QStringLiteral("DBLedger1"));
    DBLedger1->setToolTip(QStringLiteral("Double click on period to select."));
    DBLedger1->SetRowHeight(15);
    SetLedgerCells(*DBLedger1, {{"CYCLE", "Cycle", 40, true},
                                {"PERIODID", "Period", 40, true},
                                {"PERIODNAME", "Period Name", 100, false},
                                {"BEGINDATETEXT", "Begin Date", 80, true},
                                {"ENDDATETEXT", "End Date", 80, true}});
    // A double click accepts just as Select does; neither copies the row.
    connect(DBLedger1, &TDBLedger::doubleClicked, this, &QDialog::accept);

    btnSelect = new QPushButton(QStringLiteral("Select"));
    btnSelect->setObjectName(QStringLiteral("btnSelect"));
    btnSelect->setDefault(true);
    connect(btnSelect, &QPushButton::clicked, this, &QDialog::accept);
    btnCancel = new QPushButton(QStringLiteral("Cancel"));
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    // Adding the ledger and buttons to the dialog's layout makes the dialog their parent, which
    // deletes them.
    auto *lay = new QVBoxLayout(this);
    lay->addWidget(DBLedger1, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnSelect);
    buttons->addWidget(btnCancel);
    lay->addLayout(buttons);

    // Loads the rows first, because the fitting below measures their values.
    FormCreate(calendar);
    // every period name and date shows whole at the list's font
    DBLedger1->FitCellsToValues();
    DBLedger1->setMinimumWidth(DBLedger1->MinimumLedgerWidth());
    // The width is at least 520 and grows when the fitted ledger needs more, so this follows the
    // minimum width set above.
    resize(std::max(520, minimumSizeHint().width()), 360);
    // Subtracting the dialog's own centre puts its middle on the screen's middle: 520 by 360 on a
    // free area of 1920 by 1080 from 0,0 lands at 700,360.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void TPeriodSelectionForm::FormCreate(TCalendar &calendar)
{
    // Stand on the current period of the options, else on the latest period. An
    // error reading the list goes to the caller: the window is not shown.
    cdsPeriod->Open();
    DBLedger1->SetModel(cdsPeriod);
    const TOptData &opt = calendar.OptData();
    bool found = false;
    // A failing search counts as not found, so the window still opens, standing on the last row.
    try {
        found = cdsPeriod->Locate({QStringLiteral("CYCLE"), QStringLiteral("PERIODID")},
                                  {opt.CurrentCycle, opt.CurrentPeriod});
    } catch (const std::exception &) {
        found = false;
    }
    if (!found)
        cdsPeriod->Last();
}

int TPeriodSelectionForm::SelectedCycle() const
{
    // Reads the current row, so the caller asks while the form still exists.
    return cdsPeriod->AsInteger(QStringLiteral("CYCLE"));
}

int TPeriodSelectionForm::SelectedPeriod() const
{
    return cdsPeriod->AsInteger(QStringLiteral("PERIODID"));
}
