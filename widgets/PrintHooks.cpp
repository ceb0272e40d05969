#include "PrintHooks.h"

namespace {
TPrintListingHook &printListing()
{
    static TPrintListingHook hook;
    return hook;
}
} // namespace

namespace TlvPrintHooks {

void SetPrintListing(TPrintListingHook hook)
{
    printListing() = std::move(hook);
}

const TPrintListingHook &PrintListing()
{
    return printListing();
}

} // namespace TlvPrintHooks
