#pragma once
#include <QDate>
#include <QString>
#include <functional>

class QWidget;

// What the report run hands the filing window: the report chosen and the
// credentials typed for it.
struct TFilingRequest
{
    bool CustomReport = false;
    QString ReportName;
    int Cycle = 0;
    int Period = 0;
    QDate StartDate;
    QDate EndDate;
    QString FilingUser;
    QString FilingPassword;
};

// Writes the report being filed to a PDF file; true when the file was written.
using TRenderPdf = std::function<bool(const QString &fileName)>;

// The report run sits below the filing windows, so the program installs them at
// start. With none installed the run stops where it would ask for them.
namespace TlvFilingHooks {
// Asks for the filing user name and password; false when the user cancels.
using TCredentialsHook = std::function<bool(QWidget *owner, QString &userName, QString &password)>;
// Shows the filing window for one report, modally; the window calls renderPdf
// for the report's PDF.
using TFileReportHook =
    std::function<void(QWidget *owner, const TFilingRequest &request, const TRenderPdf &renderPdf)>;

void SetCredentials(TCredentialsHook hook);
const TCredentialsHook &Credentials();
void SetFileReport(TFileReportHook hook);
const TFileReportHook &FileReport();
} // namespace TlvFilingHooks
