#include "PeriodSelectionFormUnit.h"

#include "DBLedger.h"
#include "DataModule.h"
#include "DateUtil.h"
#include "RecordSet.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace {
// The dates of a period shown as dates, without the time of day.
void addDateText(TRecordSet *set, const QString &name, const QString &field)
{
    set->AddCalculatedField(name, [field](const TRecordSet &s, int source) {
        const QVariant v = s.SourceValue(source, field);
        return v.isNull() ? QVariant() : QVariant(TlvDate::formatDate(v.toDate()));
    });
}
} // namespace

TPeriodSelectionForm::TPeriodSelectionForm(Tdm &dm, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("PeriodSelectionForm"));
    setWindowTitle(QStringLiteral("Period Selection"));

    cdsPeriod = new TRecordSet(this);
    cdsPeriod->SetConnection(dm.tlvdb());
    cdsPeriod->SetSQL(QStringLiteral("SELECT * FROM PERIODS\nORDER BY CYCLE, PERIODID"));
    addDateText(cdsPeriod, QStringLiteral("BEGINDATETEXT"), QStringLiteral("BEGINDATE"));
    addDateText(cdsPeriod, QStringLiteral("ENDDATETEXT"), QStringLiteral("ENDDATE"));

    DBLedger1 = new TDBLedger;
    DBLedger1->setObjectName(QStringLiteral("DBLedger1"));
    DBLedger1->setToolTip(QStringLiteral("Double click on period to select."));
    DBLedger1->SetRowHeight(15);
    TDBLedgerCellDefs &cells = DBLedger1->RowDefs().Items(0)->CellDefs();
    struct TCell
    {
        const char *field;
        const char *title;
        int width;
        bool fixed;
    };
    const TCell defs[] = {{"CYCLE", "Cycle", 40, true},
                          {"PERIODID", "Period", 40, true},
                          {"PERIODNAME", "Period Name", 100, false},
                          {"BEGINDATETEXT", "Begin Date", 80, true},
                          {"ENDDATETEXT", "End Date", 80, true}};
    for (const TCell &d : defs) {
        TDBLedgerCellDefItem *cell = cells.Count() == 1 && cells.Items(0)->FieldName().isEmpty()
                                         ? cells.Items(0)
                                         : cells.Add();
        cell->SetFieldName(QString::fromLatin1(d.field));
        cell->SetDispName(QString::fromLatin1(d.title));
        cell->SetWidthType(d.fixed ? laFixed : laVariable);
        cell->SetWidth(d.width);
    }
    connect(DBLedger1, &TDBLedger::doubleClicked, this, &QDialog::accept);

    btnSelect = new QPushButton(QStringLiteral("Select"));
    btnSelect->setObjectName(QStringLiteral("btnSelect"));
    btnSelect->setDefault(true);
    connect(btnSelect, &QPushButton::clicked, this, &QDialog::accept);
    btnCancel = new QPushButton(QStringLiteral("Cancel"));
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    auto *lay = new QVBoxLayout(this);
    lay->addWidget(DBLedger1, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnSelect);
    buttons->addWidget(btnCancel);
    lay->addLayout(buttons);
    resize(520, 360);
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    FormCreate(dm);
}

void TPeriodSelectionForm::FormCreate(Tdm &dm)
{
    // Stand on the current period of the options, else on the latest period. An
    // error reading the list goes to the caller: the window is not shown.
    cdsPeriod->Open();
    DBLedger1->SetModel(cdsPeriod);
    const TOptData &opt = dm.OptData();
    bool found = false;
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
    return cdsPeriod->AsInteger(QStringLiteral("CYCLE"));
}

int TPeriodSelectionForm::SelectedPeriod() const
{
    return cdsPeriod->AsInteger(QStringLiteral("PERIODID"));
}
