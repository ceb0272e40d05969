#pragma once
#include <QDialog>

class QPushButton;
class TDBLedger;
class TRecordSet;
class TCalendar;

// "Period Selection": the filing calendar in a ledger; Select (or a double click)
// closes with OK and the chosen row is read from SelectedCycle/SelectedPeriod.
class TPeriodSelectionForm : public QDialog
{
    Q_OBJECT
public:
    explicit TPeriodSelectionForm(TCalendar &calendar, QWidget *parent = nullptr);

    int SelectedCycle() const;
    int SelectedPeriod() const;

    TDBLedger *DBLedger1 = nullptr;
    TRecordSet *cdsPeriod = nullptr;
    QPushButton *btnSelect = nullptr;
    QPushButton *btnCancel = nullptr;

private:
    void FormCreate(TCalendar &calendar);
};
