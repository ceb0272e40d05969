#pragma once
#include <QDialog>

class QPushButton;
class TDBLedger;
class TRecordSet;
class TLimits;

// The contribution limits of every cycle, read only: two lines per limit.
class TCampaignLimitsForm : public QDialog
{
    Q_OBJECT
public:
    explicit TCampaignLimitsForm(TLimits &limits, QWidget *owner = nullptr);
    ~TCampaignLimitsForm() override;

    TDBLedger *Ledger = nullptr;
    TRecordSet *cdsLimits = nullptr;
    QPushButton *OkButton = nullptr;
};
