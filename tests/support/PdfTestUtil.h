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
