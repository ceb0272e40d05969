#pragma once
#include <QDialog>

class TRecordSet;
class TDBLedger;
class TDBLedgerCellDefItem;
class TCommitteeStore;
class QPushButton;

// "Committee Select": every committee of the database by filer id and name.
class TOpenOrgForm : public QDialog
{
    Q_OBJECT
public:
    explicit TOpenOrgForm(TCommitteeStore &store, QWidget *parent = nullptr); // throws TDbError
    ~TOpenOrgForm() override;

    // Shows the window; true on OK with the chosen committee's filer id.
    static bool Execute(TCommitteeStore &store, QWidget *parent, QString *filerId);

    QString GetSelectedFilerID() const;
    TRecordSet *Orgs() const { return cdsOrg; }
    TDBLedger *Ledger() const { return m_ledger; }
    QPushButton *OKButton() const { return m_ok; }

    // A click on a title: the ledger has set the cell's new sort state (2 ascending).
    void LedgerClickTitle(TDBLedgerCellDefItem *cell);

private:
    TRecordSet *cdsOrg;
    TDBLedger *m_ledger;
    QPushButton *m_ok;
};
