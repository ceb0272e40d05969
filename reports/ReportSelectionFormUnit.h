#pragma once
#include "PeriodReportRun.h"

#include <QDialog>
#include <functional>

class QLineEdit;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QWidget;
class TDBLedger;
class TRecordSet;
class TCalendar;
class TDateEdit;

// "Report Selection": a period of the filing calendar or the dates of a custom
// report; independent-expenditure filers (type 14) see that they file complete
// reports only. Run closes with OK; the choice is read with Choice().
class TReportSelectionForm : public QDialog
{
    Q_OBJECT
public:
    // today: the day the window takes as today. The period list is read here:
    // an error reading it throws to the caller (the window is not shown).
    TReportSelectionForm(TCalendar &calendar, int committeeTypeId, const QDate &today,
                         QWidget *parent = nullptr);

    TReportChoice Choice() const;
    bool FilingRequested = false;

    QStackedWidget *OrgTypePageControl = nullptr;
    QWidget *OtherOrgPage = nullptr;
    QWidget *CorpOrgPage = nullptr;
    QRadioButton *rbPreDefinedReport = nullptr;
    QRadioButton *rbCustomReport = nullptr;
    QStackedWidget *PageControl = nullptr;
    QWidget *PreDefinedPage = nullptr;
    QWidget *CustomPage = nullptr;
    TDBLedger *Ledger = nullptr;
    TRecordSet *cdsPeriod = nullptr;
    TDateEdit *CycleStart = nullptr;
    TDateEdit *FromDate = nullptr;
    TDateEdit *ToDate = nullptr;
    QLineEdit *edReportName = nullptr;
    QLineEdit *edFilingPeriod = nullptr;
    QPushButton *RunBtn = nullptr;
    QPushButton *FilingBtn = nullptr;
    QPushButton *CancelBtn = nullptr;

    void rbPreDefinedReportClick();
    void rbCustomReportClick();
    void RunBtnClick(QPushButton *button);
    void LedgerDblClick();

private:
    void FormCreate(int committeeTypeId, const QDate &today);
    TCalendar &m_calendar;
};
