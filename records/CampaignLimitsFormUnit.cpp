/*
 * Lists the campaign limits in a read-only ledger that uses two lines for each record. The
 * constructor adds text versions of the three money columns, opens the record set, builds the
 * cells from a table and then fits them to the loaded values. The order matters: the cells refer
 * to the calculated columns by name, and fitting needs the model attached.
 */
#include "CampaignLimitsFormUnit.h"

#include "DBLedger.h"
#include "Limits.h"
#include "Money.h"
#include "RecordSet.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

namespace {
const QColor Green(208, 248, 208);

struct TCell
{
    // Selects the ledger line, 0 or 1. It indexes both the row definitions and firstUsed, so a
    // third line would need another row definition and a larger array.
    int line;
    const char *field;
    const char *title;
    int width;
    bool fixed;
    TLedgerAlignment align;
    bool green;
};
// The two lines of a limit.
const TCell Cells[] = {
    {0, "DESCRIPTION", "Description", 100, false, TLedgerAlignment::Left, false},
    {0, "LOCALLIMIT_TEXT", "Local", 65, true, TLedgerAlignment::Right, false},
    {0, "LEGLIMIT_TEXT", "Legislative", 65, true, TLedgerAlignment::Right, false},
    {0, "STATEWIDELIMIT_TEXT", "Statewide", 65, true, TLedgerAlignment::Right, true},
    {1, "CYCLE", "Cycle", 60, true, TLedgerAlignment::Center, false},
    {1, "STATUTES", "Applying Statute", 100, false, TLedgerAlignment::Left, true},
};
} // namespace

TCampaignLimitsForm::TCampaignLimitsForm(TLimits &limits, QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("CampaignLimitsForm"));
    setWindowTitle(QStringLiteral("Campaign Limits"));
    cdsLimits = new TRecordSet(this);
    cdsLimits->SetConnection(limits.tlvdb());
    cdsLimits->SetSQL(TLimits::ListSql());
    // the money columns as "$,0.00"
    for (const char *field : {"LOCALLIMIT", "LEGLIMIT", "STATEWIDELIMIT"}) {
        const QString name = QLatin1String(field);
        // The callback captures name by value because the loop variable ends long before the rows
        // are shown. LOCALLIMIT yields LOCALLIMIT_TEXT, which the cell table must spell the same
        // way.
        cdsLimits->AddCalculatedField(name + QStringLiteral("_TEXT"),
                                      [name](const TRecordSet &set, int source) -> QVariant {
                                          const QVariant v = set.SourceValue(source, name);
                                          // A missing limit stays an empty cell instead of showing
                                          // as a zero amount, which would read as a real limit.
                                          if (v.isNull())
                                              return QVariant();
                                          return Money::fromDollars(v.toLongLong()).format();
                                      });
    }
    cdsLimits->Open();

    auto *layout = new QVBoxLayout(this);
    Ledger = new TDBLedger(this);
    Ledger->setObjectName(QStringLiteral("Ledger"));
    Ledger->SetRowHeight(13);
    TDBLedgerRowDefs &rows = Ledger->RowDefs();
    rows.Add();
    bool firstUsed[2] = {false, false};
    for (const TCell &c : Cells) {
        TDBLedgerCellDefs &cells = rows.Items(c.line)->CellDefs();
        // a line comes with one cell: the first of the line takes it
        TDBLedgerCellDefItem *cell =
            !firstUsed[c.line] && cells.Count() > 0 ? cells.Items(0) : cells.Add();
        // Marked per line, so only the first cell of a line reuses the existing one and later
        // cells are added after it.
        firstUsed[c.line] = true;
        cell->SetFieldName(QLatin1String(c.field));
        cell->SetDispName(QLatin1String(c.title));
        cell->SetWidth(c.width);
        cell->SetWidthType(c.fixed ? laFixed : laVariable);
        cell->SetAlignment(c.align);
        if (c.green)
            cell->SetColor(Green);
    }
    Ledger->SetModel(cdsLimits);
    // every description, amount and statute shows whole at the list's font
    Ledger->FitCellsToValues();
    Ledger->setMinimumWidth(Ledger->MinimumLedgerWidth());
    layout->addWidget(Ledger, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    OkButton = new QPushButton(QStringLiteral("Ok"), this);
    OkButton->setObjectName(QStringLiteral("OkButton"));
    OkButton->setDefault(true);
    buttons->addWidget(OkButton);
    layout->addLayout(buttons);
    connect(OkButton, &QPushButton::clicked, this, &QDialog::accept);
    // Opens at least 520 wide, and wider when the fitted ledger needs it. The minimum width set on
    // the ledger above feeds into this size hint.
    resize(std::max(520, minimumSizeHint().width()), 360);
}

TCampaignLimitsForm::~TCampaignLimitsForm()
{
    // The record set is a child of the dialog and is deleted later by the QObject destructor; it
    // is closed here first.
    cdsLimits->Close();
}
