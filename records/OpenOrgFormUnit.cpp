#include "OpenOrgFormUnit.h"

#include "DataModule.h"
#include "DbError.h"
#include "RecordListView.h"
#include "RecordSet.h"
#include "UserInteraction.h"

#include <QDialogButtonBox>
#include <QPushButton>
#include <QVBoxLayout>
#include <memory>

TOpenOrgForm::TOpenOrgForm(Tdm &dm, QWidget *parent)
    : QDialog(parent), cdsOrg(new TRecordSet(this)), m_ledger(new TRecordListView(this))
{
    setObjectName(QStringLiteral("OpenOrgForm"));
    setWindowTitle(QStringLiteral("Committee Select"));
    resize(465, 276);
    cdsOrg->SetConnection(dm.tlvdb());
    cdsOrg->SetSQL(QStringLiteral("SELECT FILERID,NAME\nFROM ORGS"));
    cdsOrg->SetKeyFields({QStringLiteral("FILERID")});
    cdsOrg->SetSort({QStringLiteral("NAME")}, Qt::AscendingOrder); // Name_A
    m_ledger->setObjectName(QStringLiteral("Ledger"));
    m_ledger->SetRowHeight(15);
    TRecordListView::TCell id;
    id.field = QStringLiteral("FILERID");
    id.title = QStringLiteral("ID#");
    id.width = 90;
    id.fixedWidth = true;
    id.alignment = Qt::AlignHCenter;
    id.allowClickTitle = id.showSortIcon = true;
    TRecordListView::TCell name;
    name.field = QStringLiteral("NAME");
    name.title = QStringLiteral("Name");
    name.width = 100;
    name.background = QColor(208, 248, 208);
    name.allowClickTitle = name.showSortIcon = true;
    m_ledger->SetCells({id, name});
    m_ledger->SetRecordSet(cdsOrg);

    auto *lay = new QVBoxLayout(this);
    lay->addWidget(m_ledger);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    m_ok = buttons->button(QDialogButtonBox::Ok);
    lay->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_ledger, &TRecordListView::recordDoubleClicked, this, &QDialog::accept);
    connect(m_ledger, &TRecordListView::titleClicked, this, &TOpenOrgForm::LedgerClickTitle);

    // FormCreate
    cdsOrg->Open();
    const QString last = dm.OptData().GetLastOrg();
    if (!last.isEmpty())
        cdsOrg->Locate(QStringLiteral("FILERID"), last);
    m_ledger->SetSortState(QStringLiteral("FILERID"), 2);
}

TOpenOrgForm::~TOpenOrgForm()
{
    cdsOrg->Close();
}

QString TOpenOrgForm::GetSelectedFilerID() const
{
    return cdsOrg->AsString(QStringLiteral("FILERID"));
}

void TOpenOrgForm::LedgerClickTitle(const QString &field, int sortState)
{
    const QString remembered = GetSelectedFilerID();
    const Qt::SortOrder order = sortState == 2 ? Qt::AscendingOrder : Qt::DescendingOrder;
    if (field.compare(QLatin1String("FILERID"), Qt::CaseInsensitive) == 0)
        cdsOrg->SetSort({QStringLiteral("FILERID")}, order);
    else if (field.compare(QLatin1String("NAME"), Qt::CaseInsensitive) == 0)
        cdsOrg->SetSort({QStringLiteral("NAME")}, order);
    if (!remembered.isEmpty())
        cdsOrg->Locate(QStringLiteral("FILERID"), remembered);
}

bool TOpenOrgForm::Execute(QWidget *parent, QString *filerId)
{
    if (!dm)
        return false;
    std::unique_ptr<TOpenOrgForm> owned;
    try {
        owned = std::make_unique<TOpenOrgForm>(*dm, parent);
    } catch (const TDbError &e) {
        ShowMessage(e.message());
        return false;
    }
    TOpenOrgForm &form = *owned;
    if (form.exec() != QDialog::Accepted || form.GetSelectedFilerID().isEmpty())
        return false;
    if (filerId)
        *filerId = form.GetSelectedFilerID();
    return true;
}
