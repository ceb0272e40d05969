#pragma once
#include <QList>
#include <QString>

// Reading a PDF the program wrote, with poppler's tools.
struct TPdfWord
{
    QString text;
    double left = 0, top = 0;     // inches from the page's top left corner
    double right = 0, bottom = 0; // the far corner of the word's box
};

// The number of pages (pdfinfo); -1 when the file is no PDF.
int PdfPageCount(const QString &file);
// A field of pdfinfo ("Title", "Page size").
QString PdfInfo(const QString &file, const QString &field);
// The text of one page (1-based; 0 for all), in reading order with the layout kept.
QString PdfText(const QString &file, int page = 0);
// The text of one page in the order it was drawn (pdftotext -raw): texts that
// overlap stay apart.
QString PdfRawText(const QString &file, int page = 0);
// The words of one page with their positions (pdftotext -bbox).
QList<TPdfWord> PdfWords(const QString &file, int page);
// The first word equal to text at or after a position, searched in reading order;
// a word with left < 0 when none.
TPdfWord FindPdfWord(const QList<TPdfWord> &words, const QString &text, int occurrence = 0);
// Every two words of the file whose boxes overlap (by more than a hair), as
// "page N: 'one' [box] over 'other' [box]"; empty when none do. Over every page
// when page is 0.
QStringList PdfOverlappingWords(const QString &file, int page = 0);

// Printing through a real printer queue: the CUPS queue "TallivoPDF" with the
// cups-pdf back end (tools/install-deps.sh --tests sets it up). cups-pdf writes
// every job of a user under one name in the user's PDF folder, so a test finds its
// printout by a text only it printed, never by a file name; tests that print share
// the CTest resource lock "cups_queue" (tests/CMakeLists.txt), so no two print at
// once.
extern const QString TestPrintQueue;
// Why the queue cannot print here (no CUPS, no cups-pdf, the scheduler does not
// answer, or a probe page comes out blank or not at all); empty when it prints. The
// probe runs once a test program. A test skips with this reason.
QString TestPrintQueueProblem();
// A text no other print job holds: prefix and a random number.
QString UniquePrintMarker(const QString &prefix);
// The PDF the queue wrote whose text holds marker; empty when none within the wait.
QString WaitForPrintedPdf(const QString &marker, int timeoutMs = 60000);
