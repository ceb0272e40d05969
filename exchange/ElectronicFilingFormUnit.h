#pragma once
#include "FilingHooks.h"

#include <QDialog>
#include <QString>

class QLabel;
class QListWidget;
class QProgressBar;
class QPushButton;
class QStackedWidget;

// "Electronic Filing": renders the report to a PDF, packs it with its
// description into a password-protected archive in the temporary folder,
// verifies the committee's filer id with the filing server and uploads the
// archive. An accepted filing clears the committee's pending-filing flag.
class TElectronicFilingForm : public QDialog
{
    Q_OBJECT
public:
    TElectronicFilingForm(const TFilingParts &parts, TRenderPdf renderPdf,
                          QWidget *owner = nullptr);

    void SetFilingParams(bool customReport, const QString &reportName, int cycle, int period,
                         const QDate &startDate, const QDate &endDate, const QString &userName,
                         const QString &password);
    void SetFilingParams(const TFilingRequest &request);
    // The connect and read time-outs of the exchange (5 s and 60 s unless set).
    void SetTimeouts(int connectMs, int readMs);
    // How long each request may take in all, and the largest reply taken.
    static constexpr int kDeadlineMs = 5 * 60 * 1000;
    static constexpr qint64 kReplyLimit = 8 * 1024;
    void SetLimits(int deadlineMs, qint64 replyBytes);

    void SendFilingBtnClick(); // BuildAndSendFiling
    void BuildAndSendFiling();
    bool TransmitFiling(const QString &zipFileName);
    void AddStatusLine(const QString &text);

    QStringList StatusLines() const;

    bool StepOK = false;
    qint64 WorkMax = 0;
    QString Receipt;
    // The package files of the last run (all three are left in the temporary folder).
    QString PdfFileName, IniFileName, ZipFileName;

    QStackedWidget *Pages = nullptr;
    QPushButton *SendFilingBtn = nullptr;
    QListWidget *StatusListBox = nullptr;
    QProgressBar *ProgressBar = nullptr;
    QPushButton *DoneBtn = nullptr;

private:
    void showProgress(qint64 count);
    void showDone();

    TFilingParts m_parts;
    TRenderPdf m_renderPdf;
    TFilingRequest m_request;
    int m_connectMs = 5000;
    int m_readMs = 60000;
    int m_deadlineMs = kDeadlineMs;
    qint64 m_replyLimit = kReplyLimit;
};

// The credentials dialog and the filing window, as the program installs them
// (the filing service of the report run).
class TFilingWindows : public IFiling
{
public:
    bool AskCredentials(QWidget *owner, QString &userName, QString &password) override;
    void FileReport(const TFilingParts &parts, QWidget *owner, const TFilingRequest &request,
                    const TRenderPdf &renderPdf) override;
};
