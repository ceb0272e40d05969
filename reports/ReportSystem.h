#pragma once
#include "Result.h"
#include <QDialog>
#include <QString>
#include <QStringList>

class QLineEdit;
class QPrinter;
class QPrintPreviewWidget;
class QPushButton;
class QRadioButton;
class QSpinBox;
class TReportDocument;

enum class TReportDestination { Preview, Printer, File };

// "Report Setup": where a report goes (preview preselected, printer or a PDF
// file), how many copies, and the printer's own setup.
class TReportSetupForm : public QDialog
{
    Q_OBJECT
public:
    explicit TReportSetupForm(QWidget *owner = nullptr);

    TReportDestination Destination() const;
    void SetDestination(TReportDestination destination);
    int Copies() const;
    QString FileName() const;

    QRadioButton *PreviewRadio = nullptr;
    QRadioButton *PrinterRadio = nullptr;
    QRadioButton *FileRadio = nullptr;
    QSpinBox *CopiesEdit = nullptr;
    QLineEdit *FileNameEdit = nullptr;
    QPushButton *BrowseButton = nullptr;
    QPushButton *PrinterSetupButton = nullptr;
    QPushButton *OkButton = nullptr;
    QPushButton *CancelButton = nullptr;

    void accept() override;

private:
    // The name the file choice gave, already agreed to replace when it exists.
    QString m_chosenName;
};

// "Report Preview": the pages at zoom 100, with print and save as PDF.
class TReportPreviewForm : public QDialog
{
    Q_OBJECT
public:
    TReportPreviewForm(const TReportDocument &document, const QString &printerName,
                       QWidget *owner = nullptr);
    ~TReportPreviewForm() override;

    QPrintPreviewWidget *Preview = nullptr;
    QPushButton *PrintButton = nullptr;
    QPushButton *SaveButton = nullptr;
    QPushButton *CloseButton = nullptr;

private:
    const TReportDocument &m_document;
    QString m_printerName;
    QPrinter *m_printer = nullptr;
};

// The report system: the setup dialog and the three outputs of one document.
namespace TRvSystem {

// The status window's and print job's texts.
inline const char *const TitleSetup = "Report Setup";
inline const char *const TitleStatus = "Report status";
inline const char *const TitlePreview = "Report Preview";
inline const char *const StatusFile = "Generating page %p";
inline const char *const StatusPrinter = "Printing page %p";
inline const char *const JobTitle = "TLV Report";

// "No Printers intalled.  Setup at least one printer in Windows and select a default."
QString NoPrintersText();
// The machine has a printer (the printers service).
bool PrinterInstalled();

// Shows the setup dialog and sends the document where the user chose; false
// after a cancel or a failure (shown).
bool Execute(const TReportDocument &document, const QString &printerName, QWidget *owner);
// Writes the document as a PDF through a temporary file renamed into place; an
// old file stays as it was after a failure. Failed with the reason (nothing shown).
TResult WritePdf(const TReportDocument &document, const QString &fileName,
                 QWidget *statusOwner = nullptr);
// The same, telling the user "Excection generating report. " + the reason on failure.
TResult RenderPdf(const TReportDocument &document, const QString &fileName,
                  QWidget *statusOwner = nullptr);
// Prints on the named printer (the default one when empty or not installed);
// false with the printer message when there is no printer.
bool Print(const TReportDocument &document, const QString &printerName, int copies,
           QWidget *statusOwner = nullptr);
// Shows the preview, placed over the owner's window.
void Preview(const TReportDocument &document, const QString &printerName, QWidget *owner);
// The printer a print goes to: the program's choice when installed, else the default.
QString ChoosePrinter(const QString &printerName);

// A file name for a PDF: ".pdf" added when the name has no extension.
QString WithPdfExtension(const QString &fileName);
// Asks whether an existing file of this name is to be replaced; true when there is
// none or the user says Yes.
bool MayReplace(const QString &fileName);
// The user's choice of a file to save a report in ("Save Report As", the PDF
// filter), starting at dir: ".pdf" is added to a name typed without an extension,
// and a file that name already holds is replaced only after the user's Yes (the
// dialog itself asks only about the name as typed). Empty when none is chosen.
QString ChoosePdfFileName(const QString &dir);

} // namespace TRvSystem
