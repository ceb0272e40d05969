#pragma once
#include "PeriodReport.h"

#include <functional>

class QWidget;

// Where "Report for Filing" hands the computed report: the printing installs
// itself here at start (setup dialog, preview, printer, PDF). With none
// installed the computed report goes nowhere.
using TPeriodReportOutputHook = std::function<void(QWidget *owner, const TPeriodReport &report)>;

namespace TlvReportHooks {
void SetPeriodReportOutput(TPeriodReportOutputHook hook);
const TPeriodReportOutputHook &PeriodReportOutput();
} // namespace TlvReportHooks
