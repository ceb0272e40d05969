/*
 * Gathers from the data module the parts a period report run needs.
 */
#include "PeriodReportRun.h"

#include "DataModule.h"

TlvPeriodReport::TReportRunParts TlvPeriodReport::ReportRunPartsOf(Tdm &dm)
{
    return {dm.Calendar(),
            dm.Limits(),
            {dm.Lookups(), {dm.CommitteeStore(), dm.GetTempFolder(), dm.DebugMode()}}};
}
