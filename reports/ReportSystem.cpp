/*
 * Takes a finished report document to the screen, a printer or a PDF file. Execute() shows the
 * setup dialog and passes its answers to Preview(), Print() or RenderPdf(); the preview window can
 * call the latter two itself. The document is only borrowed by reference, so it must outlive the
 * call and the preview window. WritePdf() does the file work silently, and RenderPdf() adds the
 * message to the user. A file name is completed with its extension before the question about
 * replacing is asked, so that the question concerns the file really written.
 */
#include "ReportSystem.h"
#include "Services.h"

#include "OptData.h"
#include "ReportEngine.h"
#include "SaveFile.h"
#include "StatusFormUnit.h"
#include "UserInteraction.h"

#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPageSetupDialog>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <malloc.h>
#include <memory>

namespace {

// Puts the page number where the pattern has %p: "Printing page %p" with 3 gives "Printing page
// 3".
QString statusText(const char *pattern, int page)
{
    return QString::fromLatin1(pattern).replace(QLatin1String("%p"), QString::number(page));
}

// The status window of one output, or none without an owner window.
std::unique_ptr<TStatusForm> statusWindow(QWidget *owner)
{
    // The callers' page callbacks test for this null pointer, so a job without an owner runs with
    // no window at all.
    if (!owner)
        return nullptr;
    auto form = std::make_unique<TStatusForm>(owner);
    form->setWindowTitle(QLatin1String(TRvSystem::TitleStatus));
    // Shown without a loop of its own, so the call returns at once and the pages are painted while
    // the window is up.
    form->show();
    return form;
}

// Each page of a PDF or print job is compressed with buffers of a few hundred KiB
// that are freed after the page: with the C library's default thresholds the heap
// is handed back to the system and taken again for every page (a third of the
// time of a 600-page report). The heap keeps them once a job has begun.
void keepPageBuffers()
{
    // The initialiser of a local static runs once in the process; later jobs find the thresholds
    // already set.
    static const bool kept = [] {
        // Blocks below 32 MiB now come from the heap instead of a mapping of their own, and the
        // heap's top is given back only when more than 64 MiB of it is free. Both are needed: the
        // first alone would still let the heap shrink after a page.
        mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
        mallopt(M_TRIM_THRESHOLD, 64 * 1024 * 1024);
        return true;
    }();
    (void)kept;
}

void setUpPrinter(QPrinter &printer, const QString &printerName)
{
    const QString name = TRvSystem::ChoosePrinter(printerName);
    // With no name to set, the printer object keeps the one it was constructed with.
    if (!name.isEmpty())
        printer.setPrinterName(name);
    // Full-page mode puts the origin at the corner of the paper, not of the printable area. It is
    // set before the margins so that zero margins can stand even where the printer has a larger
    // minimum.
    printer.setFullPage(true);
    printer.setPageSize(QPageSize(QPageSize::Letter));
    printer.setPageOrientation(QPageLayout::Portrait);
    printer.setPageMargins(QMarginsF(0, 0, 0, 0));
    printer.setDocName(QLatin1String(TRvSystem::JobTitle));
}

} // namespace

// ---- setup dialog ------------------------------------------------------------------------

TReportSetupForm::TReportSetupForm(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("ReportSetupForm"));
    setWindowTitle(QLatin1String(TRvSystem::TitleSetup));
    auto *lay = new QVBoxLayout(this);
    auto *dest = new QGroupBox(QStringLiteral("Report Destination"));
    auto *dl = new QVBoxLayout(dest);
    PreviewRadio = new QRadioButton(QStringLiteral("Pre&view"));
    PrinterRadio = new QRadioButton(QStringLiteral("&Printer"));
    FileRadio = new QRadioButton(QStringLiteral("&File (Adobe Acrobat PDF)"));
    PreviewRadio->setChecked(true);
    dl->addWidget(PreviewRadio);
    dl->addWidget(PrinterRadio);
    dl->addWidget(FileRadio);
    auto *fileRow = new QHBoxLayout;
    FileNameEdit = new QLineEdit;
    FileNameEdit->setObjectName(QStringLiteral("FileNameEdit"));
    BrowseButton = new QPushButton(QStringLiteral("..."));
    fileRow->addWidget(FileNameEdit, 1);
    fileRow->addWidget(BrowseButton);
    dl->addLayout(fileRow);
    lay->addWidget(dest);
    auto *copiesRow = new QHBoxLayout;
    auto *copiesLabel = new QLabel(QStringLiteral("&Copies"));
    copiesRow->addWidget(copiesLabel);
    CopiesEdit = new QSpinBox;
    copiesLabel->setBuddy(CopiesEdit);
    // The range keeps Copies() between 1 and 999, whatever is typed.
    CopiesEdit->setRange(1, 999);
    CopiesEdit->setValue(1);
    copiesRow->addWidget(CopiesEdit);
    copiesRow->addStretch();
    PrinterSetupButton = new QPushButton(QStringLiteral("Printer &Setup..."));
    copiesRow->addWidget(PrinterSetupButton);
    lay->addLayout(copiesRow);
    auto *buttons = new QDialogButtonBox;
    OkButton = buttons->addButton(QDialogButtonBox::Ok);
    CancelButton = buttons->addButton(QDialogButtonBox::Cancel);
    lay->addWidget(buttons);
    OkButton->setDefault(true);

    // Sets the fields from the radio buttons' present state: the file name and its button belong
    // to the file choice, the copies to the others.
    const auto sync = [this] {
        const bool file = FileRadio->isChecked();
        FileNameEdit->setEnabled(file);
        BrowseButton->setEnabled(file);
        CopiesEdit->setEnabled(!file);
    };
    // A change of choice signals twice, for the button going off and for the one coming on. That
    // does no harm, since sync reads the state afresh each time.
    connect(PreviewRadio, &QRadioButton::toggled, this, sync);
    connect(PrinterRadio, &QRadioButton::toggled, this, sync);
    connect(FileRadio, &QRadioButton::toggled, this, sync);
    // Preview was checked before the signals were connected, so the first state has to be set by
    // hand.
    sync();
    connect(BrowseButton, &QPushButton::clicked, this, [this] {
        const QString name = TRvSystem::ChoosePdfFileName(FileNameEdit->text());
        if (name.isEmpty())
            return;
        // Remembered as agreed, so that accept() does not ask about the same file a second time.
        m_chosenName = name;
        FileNameEdit->setText(name);
    });
    connect(PrinterSetupButton, &QPushButton::clicked, this, [this] {
        if (!TRvSystem::PrinterInstalled()) {
            ShowMessage(TRvSystem::NoPrintersText());
            return;
        }
        QPrinter printer;
        setUpPrinter(printer, QString());
        QPageSetupDialog dlg(&printer, this);
        dlg.exec();
    });
    // accept is virtual: the click reaches the override below, which can keep the dialog open.
    connect(OkButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

TReportDestination TReportSetupForm::Destination() const
{
    if (PrinterRadio->isChecked())
        return TReportDestination::Printer;
    if (FileRadio->isChecked())
        return TReportDestination::File;
    // Preview is also the answer when neither of the other buttons is checked.
    return TReportDestination::Preview;
}

void TReportSetupForm::SetDestination(TReportDestination destination)
{
    (destination == TReportDestination::Printer ? PrinterRadio
     : destination == TReportDestination::File  ? FileRadio
                                                : PreviewRadio)
        ->setChecked(true);
}

int TReportSetupForm::Copies() const
{
    return CopiesEdit->value();
}

QString TReportSetupForm::FileName() const
{
    return FileNameEdit->text().trimmed();
}

// Closes the dialog for a file only once there is a name the user agrees to. Each early return
// leaves it open with the entries as they were; preview and printer pass straight through.
void TReportSetupForm::accept()
{
    if (Destination() == TReportDestination::File) {
        if (FileName().isEmpty()) {
            const QString name = TRvSystem::ChoosePdfFileName(QString());
            if (name.isEmpty())
                return;
            m_chosenName = name;
            FileNameEdit->setText(name);
        } else {
            // a name typed here is a PDF's too, and replaces a file only when agreed
            const QString name = TRvSystem::WithPdfExtension(FileName());
            // A name picked with the browse button equals m_chosenName and passes without a
            // question. If "june" is typed instead, it becomes "june.pdf", differs from the
            // remembered name and is asked about when that file exists.
            if (name != m_chosenName && !TRvSystem::MayReplace(name))
                return;
            m_chosenName = name;
            FileNameEdit->setText(name);
        }
    }
    QDialog::accept();
}

// ---- preview -----------------------------------------------------------------------------

TReportPreviewForm::TReportPreviewForm(const TReportDocument &document, const QString &printerName,
                                       QWidget *owner)
    : QDialog(owner), m_document(document), m_printerName(printerName)
{
    // The window keeps a reference to the document but its own copy of the printer name.
    setObjectName(QStringLiteral("ReportPreviewForm"));
    setWindowTitle(QLatin1String(TRvSystem::TitlePreview));
    resize(1000, 600);
    // the preview paints on a printer object of its own; it needs no printer
    m_printer = new QPrinter(QPrinter::HighResolution);
    m_printer->setOutputFormat(QPrinter::PdfFormat);
    m_printer->setFullPage(true);
    m_printer->setPageSize(QPageSize(QPageSize::Letter));
    m_printer->setPageMargins(QMarginsF(0, 0, 0, 0));
    auto *lay = new QVBoxLayout(this);
    auto *bar = new QHBoxLayout;
    PrintButton = new QPushButton(QStringLiteral("&Print"));
    SaveButton = new QPushButton(QStringLiteral("&Save as PDF"));
    auto *zoomIn = new QPushButton(QStringLiteral("Zoom &In"));
    auto *zoomOut = new QPushButton(QStringLiteral("Zoom &Out"));
    CloseButton = new QPushButton(QStringLiteral("&Close"));
    bar->addWidget(PrintButton);
    bar->addWidget(SaveButton);
    bar->addWidget(zoomIn);
    bar->addWidget(zoomOut);
    bar->addStretch();
    bar->addWidget(CloseButton);
    lay->addLayout(bar);
    Preview = new QPrintPreviewWidget(m_printer, this);
    lay->addWidget(Preview, 1);
    // Runs whenever the widget needs its pages anew, and paints the whole document each time.
    connect(Preview, &QPrintPreviewWidget::paintRequested, this, [this](QPrinter *printer) {
        QPainter painter(printer);
        TReportDocument::SetUpPainter(painter, *printer);
        for (int i = 0; i < m_document.PageCount(); ++i) {
            // The printer starts on a page of its own, so a new one is begun only between pages:
            // three pages take two calls, and a call before the first would leave a blank sheet.
            if (i > 0)
                printer->newPage();
            m_document.PaintPage(painter, i);
        }
    });
    // In custom mode the factor stays as set when the window is resized; the fitting modes would
    // work it out again.
    Preview->setZoomMode(QPrintPreviewWidget::CustomZoom);
    Preview->setZoomFactor(1.0);
    // The lambda drops the signal's checked flag, which a direct connection would pass on as the
    // zoom factor.
    connect(zoomIn, &QPushButton::clicked, Preview, [this] { Preview->zoomIn(); });
    connect(zoomOut, &QPushButton::clicked, Preview, [this] { Preview->zoomOut(); });
    connect(CloseButton, &QPushButton::clicked, this, &QDialog::reject);
    // The preview has no copies field, so it prints one copy. The window itself is passed as
    // owner, which places the status window over it.
    connect(PrintButton, &QPushButton::clicked, this,
            [this] { TRvSystem::Print(m_document, m_printerName, 1, this); });
    connect(SaveButton, &QPushButton::clicked, this, [this] {
        const QString name = TRvSystem::ChoosePdfFileName(QString());
        if (!name.isEmpty())
            (void)TRvSystem::RenderPdf(m_document, name, this); // a failure was shown
    });
}

TReportPreviewForm::~TReportPreviewForm()
{
    delete Preview; // before the printer it paints on
    Preview = nullptr;
    // The printer is no QObject and has no parent to delete it, so it is freed here.
    delete m_printer;
}

// ---- outputs -----------------------------------------------------------------------------

namespace TRvSystem {

QString NoPrintersText()
{
    return QStringLiteral(
        "No Printers intalled.  Setup at least one printer in Windows and select a default.");
}

QString WithPdfExtension(const QString &fileName)
{
    // "june" and "june." both become "june.pdf", while "june.txt" keeps its own extension. An
    // empty name stays empty, so a cancelled choice is still seen as one.
    if (fileName.isEmpty() || !QFileInfo(fileName).suffix().isEmpty())
        return fileName;
    return fileName +
           (fileName.endsWith(QLatin1Char('.')) ? QStringLiteral("pdf") : QStringLiteral(".pdf"));
}

bool MayReplace(const QString &fileName)
{
    const QFileInfo info(fileName);
    if (!info.exists())
        return true;
    // Only a Yes counts as agreement; any other way of leaving the question keeps the file.
    return MessageDlg(info.fileName() +
                          QStringLiteral(" already exists.\rDo you want to replace it?"),
                      TMsgKind::Confirmation, TMsgButton::Yes | TMsgButton::No,
                      QStringLiteral("Save Report As")) == TMsgResult::Yes;
}

QString ChoosePdfFileName(const QString &dir)
{
    const QString typed = UI().SaveFileName(QStringLiteral("Save Report As"), dir,
                                            QStringLiteral("Adobe Acrobat (PDF) (*.pdf)"));
    const QString name = WithPdfExtension(typed);
    // the dialog has asked about the name as typed, not about the one made of it
    if (name != typed && !MayReplace(name))
        return QString();
    return name;
}

bool PrinterInstalled()
{
    return !TlvServices::InstalledPrinters().isEmpty();
}

QString ChoosePrinter(const QString &printerName)
{
    const QStringList installed = TlvServices::InstalledPrinters();
    // The wanted printer is taken only when its name is installed exactly as written. Otherwise
    // the system default comes next, then the first installed printer, and an empty name when
    // there is none.
    if (!printerName.isEmpty() && installed.contains(printerName))
        return printerName;
    const QString def = QPrinterInfo::defaultPrinterName();
    if (!def.isEmpty())
        return def;
    return installed.isEmpty() ? QString() : installed.first();
}

TResult WritePdf(const TReportDocument &document, const QString &fileName, QWidget *statusOwner)
{
    TSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        return TResult::failed(file.errorString());
    bool painted = false;
    keepPageBuffers();
    {
        // The inner block ends the writer and closes the status window before the file is
        // committed or cancelled, so no writer is left on the device by then.
        QPdfWriter writer(&file.device());
        writer.setPageSize(QPageSize(QPageSize::Letter));
        writer.setPageOrientation(QPageLayout::Portrait);
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        // At 1200 dots per inch a Letter page without margins measures 10200 by 13200 units.
        writer.setResolution(1200);
        writer.setTitle(QLatin1String(JobTitle));
        writer.setCreator(QStringLiteral("Tallivo"));
        std::unique_ptr<TStatusForm> status = statusWindow(statusOwner);
        painted = document.Paint(writer, [&status](int page) {
            if (status)
                status->SetMessage(statusText(StatusFile, page));
            return true;
        });
    }
    if (!painted) {
        // a write the file refused ("Broken pipe", "No space left on device") says why
        QString why = QStringLiteral("the pages could not be written to ") + fileName;
        // Read before cancelWriting(), so that it is still the reason of the failed write.
        // "Unknown error" is Qt's text when no error was set, and is left out because it explains
        // nothing.
        const QString reason = file.errorString();
        if (!reason.isEmpty() && reason != QLatin1String("Unknown error"))
            why += QStringLiteral(": ") + reason;
        file.cancelWriting();
        return TResult::failed(why);
    }
    // Painting every page is not enough: the commit can fail too, and success is reported only
    // after it.
    if (!file.commit())
        return TResult::failed(file.errorString());
    return TResult::done();
}

TResult RenderPdf(const TReportDocument &document, const QString &fileName, QWidget *statusOwner)
{
    const TResult written = WritePdf(document, fileName, statusOwner);
    if (written.IsDone())
        return written;
    const QString text = QStringLiteral("Excection generating report. ") + written.Reason();
    ShowMessage(text);
    // The result carries the full text already shown, so a caller has no need to show it again.
    return TResult::failed(text);
}

bool Print(const TReportDocument &document, const QString &printerName, int copies,
           QWidget *statusOwner)
{
    // Checked before the printer object is made, so that a machine without printers gets the
    // message and no status window.
    if (!PrinterInstalled()) {
        ShowMessage(NoPrintersText());
        return false;
    }
    keepPageBuffers();
    QPrinter printer(QPrinter::HighResolution);
    setUpPrinter(printer, printerName);
    // Zero or a negative count still prints one copy.
    printer.setCopyCount(std::max(1, copies));
    // Lives until the function returns, so it is still open while a failure message is shown.
    std::unique_ptr<TStatusForm> status = statusWindow(statusOwner);
    const bool ok = document.Paint(printer, [&status](int page) {
        if (status)
            status->SetMessage(statusText(StatusPrinter, page));
        return true;
    });
    if (!ok)
        ShowMessage(QStringLiteral("Excection generating report. ") +
                    QStringLiteral("the printer did not take the pages"));
    return ok;
}

void Preview(const TReportDocument &document, const QString &printerName, QWidget *owner)
{
    TReportPreviewForm form(document, printerName, owner);
    // placed over the main window, as large as it
    if (QWidget *main = owner ? owner->window() : nullptr)
        form.setGeometry(main->geometry());
    // Blocks until the window is closed, which keeps the borrowed document valid for as long as
    // the preview paints it.
    form.exec();
}

bool Execute(const TReportDocument &document, const QString &printerName, QWidget *owner)
{
    TReportSetupForm setup(owner);
    if (setup.exec() != QDialog::Accepted)
        return false;
    switch (setup.Destination()) {
    case TReportDestination::Preview:
        Preview(document, printerName, owner);
        // A preview counts as success once shown, whatever became of a print or save started from
        // it.
        return true;
    case TReportDestination::Printer:
        return Print(document, printerName, setup.Copies(), owner);
    case TReportDestination::File:
        // accept() has already completed this name and settled the question of replacing, so it is
        // used as it stands.
        return RenderPdf(document, setup.FileName(), owner).IsDone();
    }
    return false;
}

} // namespace TRvSystem
