/*
 * Prints rich text on Letter pages with a title above and a page number below. PrintOnPrinterInUse
 * picks the printer and passes it to Print, which lays the text out as one document cut into pages
 * of body height and draws one slice of it per sheet.
 */
#include "PrintFormUnit.h"
#include "Services.h"

#include "OptData.h"
#include "UserInteraction.h"

#include <QAbstractTextDocumentLayout>
#include <QFont>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QTextDocument>
#include <stdexcept>

namespace {
const QString Title = QStringLiteral("Checkup Log");

QFont font(double points, bool bold)
{
    QFont f(QStringLiteral("Arial"));
    f.setPointSizeF(points);
    f.setBold(bold);
    return f;
}
} // namespace

namespace TPrintForm {

void Print(const QString &html, QPrinter &printer)
{
    printer.setPageSize(QPageSize(QPageSize::Letter));
    printer.setPageOrientation(QPageLayout::Portrait);
    printer.setPageMargins(QMarginsF(0.5, 0.5, 0.5, 0.5), QPageLayout::Inch);
    printer.setDocName(Title);
    QPainter p;
    // Page size, margins and document name are set above because they have to be in place before
    // painting begins.
    if (!p.begin(&printer))
        throw std::runtime_error("The printer could not be started.");
    const double dpi = printer.resolution();
    const double width = printer.width();
    const double height = printer.height();
    const double headerHeight = 0.4 * dpi;
    const double footerHeight = 0.4 * dpi;
    const double bodyHeight = height - headerHeight - footerHeight;

    QTextDocument doc;
    // Makes the layout measure fonts at the printer's resolution, so line breaks and page breaks
    // match what is drawn.
    doc.documentLayout()->setPaintDevice(&printer);
    doc.setDefaultFont(font(10, false));
    doc.setHtml(html);
    doc.setPageSize(QSizeF(width, bodyHeight));
    const int pages = std::max(1, doc.pageCount());
    for (int i = 0; i < pages; ++i) {
        if (i > 0)
            printer.newPage();
        p.setFont(font(12, true));
        p.drawText(QRectF(0, 0, width, headerHeight), Qt::AlignHCenter | Qt::AlignTop, Title);
        p.setFont(font(10, false));
        p.drawText(QRectF(0, height - footerHeight, width, footerHeight),
                   Qt::AlignHCenter | Qt::AlignBottom, QStringLiteral("Page: %1").arg(i + 1));
        p.save();
        p.translate(0, headerHeight - i * bodyHeight);
        doc.drawContents(&p, QRectF(0, i * bodyHeight, width, bodyHeight));
        p.restore();
    }
    p.end();
}

// An exception from Print passes through to the caller; false means only that no printer was
// found.
bool PrintOnPrinterInUse(const QString &html, const QString &printerName)
{
    const IPrinters *installed = TlvServices::Get().printers;
    const QStringList printers =
        installed ? installed->InstalledPrinters() : QPrinterInfo::availablePrinterNames();
    if (printers.isEmpty()) {
        ShowMessage(QStringLiteral("No Printers intalled.  Setup at least one printer in Windows "
                                   "and select a default."));
        return false;
    }
    QPrinter printer(QPrinter::HighResolution);
    // An empty or no longer installed name leaves the QPrinter on the system default.
    if (!printerName.isEmpty() && printers.contains(printerName))
        printer.setPrinterName(printerName);
    Print(html, printer);
    return true;
}

} // namespace TPrintForm
