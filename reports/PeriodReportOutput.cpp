/*
 * Keeps the one program-wide output hook in a function-local static, built on first use;
 * installing another replaces it.
 */
#include "PeriodReportOutput.h"

namespace {
TPeriodReportOutputHook &periodReportOutput()
{
    static TPeriodReportOutputHook hook;
    return hook;
}
} // namespace

namespace TlvReportHooks {

void SetPeriodReportOutput(TPeriodReportOutputHook hook)
{
    periodReportOutput() = std::move(hook);
}

const TPeriodReportOutputHook &PeriodReportOutput()
{
    return periodReportOutput();
}

} // namespace TlvReportHooks
