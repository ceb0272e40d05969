#pragma once
#include <QString>
#include <functional>

class QWidget;
class TRecordSet;

// The listings the list and register windows print.
enum class TListingKind { NamesList, AccountsList, AccountRegister };

// Prints the listing a window shows: rows are the window's own rows (filtered,
// in the order shown, with their calculated columns), title its caption. The
// windows sit below the reports, so the program installs the printing at start;
// with none installed a window's print command does nothing. The hook says
// whether the listing was produced (false after a failure it has shown, or a
// cancel).
using TPrintListingHook =
    std::function<bool(QWidget *window, TListingKind kind, const QString &title, TRecordSet *rows)>;

namespace TlvPrintHooks {
void SetPrintListing(TPrintListingHook hook);
const TPrintListingHook &PrintListing();
} // namespace TlvPrintHooks
