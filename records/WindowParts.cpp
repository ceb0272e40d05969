/*
 * Bundles parts of the data module into small structs of references and pointers, which copy no
 * data.
 */
#include "WindowParts.h"

#include "DataModule.h"

TListParts ListPartsOf(Tdm &dm)
{
    return {dm.Lookups(), dm.Notices()};
}

TEntryParts EntryPartsOf(Tdm &dm)
{
    return {dm.Posting(), dm.Calendar(), dm.Lookups(), dm.Limits()};
}

TCommitteeParts CommitteePartsOf(Tdm &dm)
{
    return {dm.CommitteeStore(), dm.cdsComType()};
}
