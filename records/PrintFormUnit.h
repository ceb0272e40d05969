#pragma once
#include <QString>

class QPrinter;
class QTextDocument;

// The printed check-up log: US Letter, margins of half an inch, "Checkup Log"
// centred at the top of every page in 12 pt, the log's text, and "Page: " with
// the number centred at the foot in 10 pt; printed even when empty.
namespace TPrintForm {
// Prints the rich text on the printer as it is set up (no dialog).
void Print(const QString &html, QPrinter &printer);
// Prints on the printer in use (the program's choice, else the system default);
// false, after the message, when no printer is installed.
bool PrintOnPrinterInUse(const QString &html, const QString &printerName);
} // namespace TPrintForm
