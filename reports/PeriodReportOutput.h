#pragma once
#include "FilingHooks.h"
#include "PeriodReport.h"

class QWidget;
class TLookups;

// What the printing of a computed report works with: the lookups (the committee
// row, the options) and, for a report being filed, the filing window's parts.
struct TReportParts
{
    TLookups &lookups;
    TFilingParts filing;
};

// Where "Report for Filing" hands the computed report: the printing is installed
// as the report output service at start (setup dialog, preview, printer, PDF).
// With none installed the computed report goes nowhere.
class IReportOutput
{
public:
    virtual ~IReportOutput() = default;
    virtual void OutputPeriodReport(const TReportParts &parts, QWidget *owner,
                                    const TPeriodReport &report) = 0;
};
