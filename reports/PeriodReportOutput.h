#pragma once
#include "PeriodReport.h"

class QWidget;
class Tdm;

// Where "Report for Filing" hands the computed report: the printing is installed
// as the report output service at start (setup dialog, preview, printer, PDF).
// With none installed the computed report goes nowhere.
class IReportOutput
{
public:
    virtual ~IReportOutput() = default;
    virtual void OutputPeriodReport(Tdm &dm, QWidget *owner, const TPeriodReport &report) = 0;
};
