#pragma once
#include <QString>
#include <functional>

class QWidget;

// The listings the list and register windows print.
enum class TListingKind { NamesList, AccountsList, AccountRegister };

// Prints the listing a window shows. The windows sit below the reports, so the
// program installs the printing at start; with none installed a window's print
// command does nothing.
using TPrintListingHook =
    std::function<void(QWidget *window, TListingKind kind, const QString &title)>;

namespace TlvPrintHooks {
void SetPrintListing(TPrintListingHook hook);
const TPrintListingHook &PrintListing();
} // namespace TlvPrintHooks
