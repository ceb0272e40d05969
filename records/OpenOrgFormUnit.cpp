/*
 * Lets the user pick one committee in a dialog and hands back its filer id. Execute is the way in:
 * it builds the form, which opens the record set and goes to the committee the options remember,
 * then runs the dialog and reads the current record. The ledger shows that same record set, so its
 * current row is the choice, and a click on a title re-sorts the set while keeping that row.
 */
#include "OpenOrgFormUnit.h"

#include "CommitteeStore.h"
#include "DBLedger.h"
#include "DbError.h"
#include "OptData.h"
#include "OrgRepository.h"
#include "RecordSet.h"
#include "UserInteraction.h"

#include <QDialogButtonBox>
#include <QPushButton>
#include <QVBoxLayout>
#include <memory>

// The record set and the ledger are children of the dialog, which deletes them. The set gets its
// connection, statement, key and sort before it is opened at the end.
TOpenOrgForm::TOpenOrgForm(TCommitteeStore &store, QWidget *parent)
    : QDialog(parent), cdsOrg(new TRecordSet(this)), m_ledger(new TDBLedger(this))
{
    setObjectName(QStringLiteral("OpenOrgForm"));
    setWindowTitle(QStringLiteral("Committee Select"));
    resize(465, 276);
    cdsOrg->SetConnection(store.tlvdb());
    cdsOrg->SetSQL(TOrgRepository::ChooserSql());
    cdsOrg->SetKeyFields({QStringLiteral("FILERID")});
    cdsOrg->SetSort({QStringLiteral("NAME")}, Qt::AscendingOrder); // Name_A
    m_ledger->setObjectName(QStringLiteral("Ledger"));
    m_ledger->SetRowHeight(15);
    TDBLedgerCellDefs &cells = m_ledger->RowDefs().Items(0)->CellDefs();
    TDBLedgerCellDefItem *id = cells.Items(0);
    id->SetFieldName(QStringLiteral("FILERID"));
    id->SetDispName(QStringLiteral("ID#"));
    id->SetWidthType(laFixed);
    id->SetWidth(90);
    id->SetAlignment(TLedgerAlignment::Center);
    id->SetAllowClickTitle(true);
    id->SetShowSortIcon(true);
    TDBLedgerCellDefItem *name = cells.Add();
    name->SetFieldName(QStringLiteral("NAME"));
    name->SetDispName(QStringLiteral("Name"));
    name->SetWidth(100);
    name->SetAllowClickTitle(true);
    name->SetShowSortIcon(true);
    m_ledger->RowDefs().Items(0)->SetColor(QColor(208, 248, 208));
    m_ledger->SetModel(cdsOrg);

    auto *lay = new QVBoxLayout(this);
    lay->addWidget(m_ledger);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    m_ok = buttons->button(QDialogButtonBox::Ok);
    lay->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_ledger, &TDBLedger::doubleClicked, this, &QDialog::accept);
    connect(m_ledger, &TDBLedger::clickTitle, this, &TOpenOrgForm::LedgerClickTitle);

    // FormCreate
    cdsOrg->Open();
    // An empty id means no committee is remembered, and the current record then stays where Open
    // left it. Locating has to wait until the rows are there.
    const QString last = store.OptData().GetLastOrg();
    if (!last.isEmpty())
        cdsOrg->Locate(QStringLiteral("FILERID"), last);
    if (TDBLedgerCellDefItem *cell = m_ledger->FindCellDef(QStringLiteral("FILERID")))
        cell->SetSortState(2);
}

TOpenOrgForm::~TOpenOrgForm()
{
    // The record set is a child object, so it still exists here; Qt deletes the children after
    // this body has run.
    cdsOrg->Close();
}

QString TOpenOrgForm::GetSelectedFilerID() const
{
    return cdsOrg->AsString(QStringLiteral("FILERID"));
}

void TOpenOrgForm::LedgerClickTitle(TDBLedgerCellDefItem *cell)
{
    const QString field = cell->FieldName();
    const int sortState = cell->SortState();
    // Read before the sort changes, so that the same committee can be located again in the new
    // order.
    const QString remembered = GetSelectedFilerID();
    // Only state 2 sorts ascending. A field other than the two below leaves the sort as it is.
    const Qt::SortOrder order = sortState == 2 ? Qt::AscendingOrder : Qt::DescendingOrder;
    if (field.compare(QLatin1String("FILERID"), Qt::CaseInsensitive) == 0)
        cdsOrg->SetSort({QStringLiteral("FILERID")}, order);
    else if (field.compare(QLatin1String("NAME"), Qt::CaseInsensitive) == 0)
        cdsOrg->SetSort({QStringLiteral("NAME")}, order);
    if (!remembered.isEmpty())
        cdsOrg->Locate(QStringLiteral("FILERID"), remembered);
}

// Returns false on a database error (after showing it), on Cancel and on an OK with an empty filer
// id, and leaves *filerId untouched in these cases. The caller may pass null for filerId.
bool TOpenOrgForm::Execute(TCommitteeStore &store, QWidget *parent, QString *filerId)
{
    std::unique_ptr<TOpenOrgForm> owned;
    try {
        owned = std::make_unique<TOpenOrgForm>(store, parent);
    } catch (const TDbError &e) {
        ShowDbFailure(e);
        return false;
    }
    TOpenOrgForm &form = *owned;
    if (form.exec() != QDialog::Accepted || form.GetSelectedFilerID().isEmpty())
        return false;
    if (filerId)
        *filerId = form.GetSelectedFilerID();
    return true;
}
