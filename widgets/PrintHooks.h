#pragma once
#include <QString>

class QWidget;
class TLookups;
class TRecordSet;

// The listings the list and register windows print.
enum class TListingKind { NamesList, AccountsList, AccountRegister };

// Prints the listing a window shows: rows are the window's own rows (filtered,
// in the order shown, with their calculated columns), title its caption. The
// windows sit below the reports, so the program installs the printing as the
// listings service at start; with none installed a window's print command does
// nothing. Says whether the listing was produced (false after a failure it has
// shown, or a cancel).
class IListingPrinter
{
public:
    virtual ~IListingPrinter() = default;
    virtual bool PrintListing(TLookups &lookups, QWidget *window, TListingKind kind,
                              const QString &title, TRecordSet *rows) = 0;
};

namespace TlvPrintHooks {
// The listing printer installed; null when there is none.
IListingPrinter *ListingPrinter();
} // namespace TlvPrintHooks
