/*
 * Looks up the listing printer in the services on each call.
 */
#include "PrintHooks.h"

#include "Services.h"

IListingPrinter *TlvPrintHooks::ListingPrinter()
{
    return TlvServices::Get().listings;
}
