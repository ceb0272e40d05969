#pragma once
#include <QDate>
#include <QString>
#include <functional>

class QWidget;
class TCommitteeStore;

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

// What the filing window works with: the committee rows (the committee's address,
// the stamp of an accepted filing, the connection's log and options), the folder
// its package is written to, and whether the exchange is logged in detail.
struct TFilingParts
{
    TCommitteeStore &store;
    QString tempFolder;
    bool debugMode = false;
};

// Writes the report being filed to a PDF file; true when the file was written.
using TRenderPdf = std::function<bool(const QString &fileName)>;

// The filing windows. The report run sits below them, so the program installs
// them as the filing service at start; with none installed the run stops where
// it would ask for them.
class IFiling
{
public:
    virtual ~IFiling() = default;
    // Asks for the filing user name and password; false when the user cancels.
    virtual bool AskCredentials(QWidget *owner, QString &userName, QString &password) = 0;
    // Shows the filing window for one report, modally; the window calls renderPdf
    // for the report's PDF.
    virtual void FileReport(const TFilingParts &parts, QWidget *owner,
                            const TFilingRequest &request, const TRenderPdf &renderPdf) = 0;
};
