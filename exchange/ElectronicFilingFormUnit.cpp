/*
 * Runs one electronic filing from a two-page window: a start page with a button, then a progress
 * page with a list of status lines. BuildAndSendFiling does the local work in a fixed order
 * (e-mail check, PDF, description, archive) and hands the archive to TransmitFiling, which asks
 * the server about the filer id and uploads only if that is accepted. The work runs in the
 * button's click handler, so the window repaints only when events are processed in between. The
 * request must be set before the button is pressed, as its user name and password serve both the
 * archive and the HTTP login. TFilingWindows wraps the window and the credentials dialog for
 * callers.
 */
#include "ElectronicFilingFormUnit.h"

#include "CommitteeStore.h"
#include "FilingCredentialsFormUnit.h"
#include "FilingPackage.h"
#include "HttpClient.h"
#include "LogFile.h"
#include "NameUtil.h"
#include "OptData.h"
#include "RecordSet.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyle>
#include <QVBoxLayout>
#include <stdexcept>

namespace {

const char TransmitErrorText[] =
    "There was an error during the process of transmitting your filing.";

// With no committee data set the answer is an empty text, so callers need no test of their own.
QString orgText(const TCommitteeStore &store, const char *field)
{
    return store.cdsOrg() ? store.cdsOrg()->FieldByName(QLatin1String(field)).toString()
                          : QString();
}

// The proxy of the options: each value only when it is not the marker "def".
QNetworkProxy proxyOf(const TOptData &opt)
{
    // An empty value counts as not given, just like the marker in any case ("DEF", "Def").
    const auto given = [](const QString &v) {
        return !v.isEmpty() && v.compare(QLatin1String("def"), Qt::CaseInsensitive) != 0;
    };
    // Without a server the result is an explicit "no proxy", and the port, user and password are
    // not looked at.
    if (!given(opt.ProxyServer))
        return QNetworkProxy(QNetworkProxy::NoProxy);
    bool ok = false;
    int port = opt.ProxyPort.trimmed().toInt(&ok);
    // Port 80 stands in for a port that is empty, "def" or not a number: "8080" gives 8080, "80a"
    // gives 80.
    if (!ok || !given(opt.ProxyPort))
        port = 80;
    QNetworkProxy proxy(QNetworkProxy::HttpProxy, opt.ProxyServer, quint16(port));
    if (given(opt.ProxyUser))
        proxy.setUser(opt.ProxyUser);
    if (given(opt.ProxyPassword))
        proxy.setPassword(opt.ProxyPassword);
    return proxy;
}

// What a failed request says: the server's refusal as its status line, else
// what went wrong on the way.
QString failureText(const THttpReply &reply)
{
    // A refusal with code 404 and text "Not Found" reads "HTTP/1.1 404 Not Found". Code 0 (no
    // status) and the 2xx codes fall through to the plain text, since a request can fail although
    // the server answered 200.
    if (reply.statusCode != 0 && (reply.statusCode < 200 || reply.statusCode >= 300))
        return QStringLiteral("HTTP/1.1 %1 %2").arg(reply.statusCode).arg(reply.statusText);
    return reply.statusText;
}

} // namespace

TElectronicFilingForm::TElectronicFilingForm(const TFilingParts &parts, TRenderPdf renderPdf,
                                             QWidget *owner)
    : QDialog(owner), m_parts(parts), m_renderPdf(std::move(renderPdf))
{
    setObjectName(QStringLiteral("ElectronicFilingForm"));
    setWindowTitle(QStringLiteral("Electronic Filing"));
    const QPixmap picture = style()->standardIcon(QStyle::SP_DriveNetIcon).pixmap(48, 48);

    Pages = new QStackedWidget(this);
    auto *start = new QWidget(Pages);
    auto *startPicture = new QLabel(start);
    startPicture->setPixmap(picture);
    auto *startText = new QLabel(
        QStringLiteral("We're ready to file electronically.  Press continue to start filing "
                       "process.  Ensure that you have internect access."),
        start);
    startText->setWordWrap(true);
    SendFilingBtn = new QPushButton(QStringLiteral("Send Filing >>"), start);
    SendFilingBtn->setDefault(true);
    auto *startRow = new QHBoxLayout;
    startRow->addWidget(startPicture);
    startRow->addWidget(startText, 1);
    auto *startLayout = new QVBoxLayout(start);
    startLayout->addLayout(startRow);
    startLayout->addStretch(1);
    startLayout->addWidget(SendFilingBtn, 0, Qt::AlignRight);

    auto *progress = new QWidget(Pages);
    auto *progressPicture = new QLabel(progress);
    progressPicture->setPixmap(picture);
    StatusListBox = new QListWidget(progress);
    StatusListBox->setObjectName(QStringLiteral("StatusListBox"));
    StatusListBox->setFrameShape(QFrame::NoFrame);
    StatusListBox->setSelectionMode(QAbstractItemView::NoSelection);
    StatusListBox->setMinimumSize(460, 200);
    ProgressBar = new QProgressBar(progress);
    ProgressBar->setRange(0, 100);
    ProgressBar->setValue(0);
    DoneBtn = new QPushButton(QStringLiteral("Done"), progress);
    // Stays hidden until showDone, which BuildAndSendFiling calls before each of its returns and
    // at its end.
    DoneBtn->setVisible(false);
    auto *progressRow = new QHBoxLayout;
    progressRow->addWidget(progressPicture, 0, Qt::AlignTop);
    progressRow->addWidget(StatusListBox, 1);
    auto *progressLayout = new QVBoxLayout(progress);
    progressLayout->addLayout(progressRow, 1);
    progressLayout->addWidget(ProgressBar);
    progressLayout->addWidget(DoneBtn, 0, Qt::AlignRight);

    // The order fixes the page numbers: start is 0 and shows first, progress is 1, the index
    // BuildAndSendFiling switches to.
    Pages->addWidget(start);
    Pages->addWidget(progress);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(Pages);

    connect(SendFilingBtn, &QPushButton::clicked, this, &TElectronicFilingForm::SendFilingBtnClick);
    // Done accepts the dialog whether the filing went through or not, so the dialog's result says
    // nothing about the outcome; Receipt is set only for an accepted filing.
    connect(DoneBtn, &QPushButton::clicked, this, &QDialog::accept);
}

// Only stores the values; they are read when the filing is built and sent, so this must come
// before the button is pressed.
void TElectronicFilingForm::SetFilingParams(bool customReport, const QString &reportName, int cycle,
                                            int period, const QDate &startDate,
                                            const QDate &endDate, const QString &userName,
                                            const QString &password)
{
    m_request.CustomReport = customReport;
    m_request.ReportName = reportName;
    m_request.Cycle = cycle;
    m_request.Period = period;
    m_request.StartDate = startDate;
    m_request.EndDate = endDate;
    m_request.FilingUser = userName;
    m_request.FilingPassword = password;
}

void TElectronicFilingForm::SetFilingParams(const TFilingRequest &request)
{
    // Replaces the whole request, including anything set through the other overload.
    m_request = request;
}

// Both values are copied into the HTTP client that TransmitFiling creates, so a change made while
// it runs has no effect on that transfer.
void TElectronicFilingForm::SetTimeouts(int connectMs, int readMs)
{
    m_connectMs = connectMs;
    m_readMs = readMs;
}

// The deadline and the reply limit reach the client the same way as the time-outs, and hold for
// the verify request and the upload alike.
void TElectronicFilingForm::SetLimits(int deadlineMs, qint64 replyBytes)
{
    m_deadlineMs = deadlineMs;
    m_replyLimit = replyBytes;
}

QStringList TElectronicFilingForm::StatusLines() const
{
    QStringList lines;
    for (int i = 0; i < StatusListBox->count(); ++i)
        lines << StatusListBox->item(i)->text();
    return lines;
}

// A line of the list; what a server sent has its control characters written
// out, as the log writes them.
void TElectronicFilingForm::AddStatusLine(const QString &text)
{
    StatusListBox->addItem(TLogFile::OneLine(text));
    StatusListBox->scrollToBottom();
    // The filing blocks the event loop, so without this call the new line would not be painted
    // until the end. Leaving out user input keeps a click from reaching the window in the middle
    // of a run.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TElectronicFilingForm::showProgress(qint64 count)
{
    // With WorkMax 2000 and count 500 the bar shows 25. A total of zero or less, as when the size
    // is not known, leaves the bar alone and avoids a division by zero; a count beyond the total
    // is held at 100.
    if (WorkMax > 0)
        ProgressBar->setValue(int(qMin<qint64>(100, count * 100 / WorkMax)));
}

void TElectronicFilingForm::showDone()
{
    DoneBtn->setVisible(true);
    // Makes Enter close the window now that the run is over.
    DoneBtn->setDefault(true);
    DoneBtn->setFocus();
}

void TElectronicFilingForm::SendFilingBtnClick()
{
    BuildAndSendFiling();
}

void TElectronicFilingForm::BuildAndSendFiling()
{
    // The progress page replaces the start page: one filing per window.
    Pages->setCurrentIndex(1);
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    const QString filerId = m_parts.store.OptData().GetLastOrg();
    // The absolute path with its slash lets the three package names simply be appended.
    const QString folder = QDir(m_parts.tempFolder).absolutePath() + QLatin1Char('/');

    // The committee's e-mail address must be valid before anything is written.
    const QString email = orgText(m_parts.store, "EMAIL");
    // Each early way out follows the same pattern: a status line that tells the user why, then
    // showDone so that the window can be closed.
    if (!IsValidEmail(email)) {
        AddStatusLine(QStringLiteral("You must specify a valid email address in the Committee "
                                     "Properties before proceeding with electronic filing."));
        showDone();
        return;
    }
    // The report as a PDF file in the temporary folder.
    PdfFileName = folder + TlvFiling::PackageFileName(filerId, QDateTime::currentDateTime(),
                                                      QStringLiteral(".PDF"));
    // A missing render function is treated like a failed rendering. The test comes first because
    // an unset one must not be called.
    if (!m_renderPdf || !m_renderPdf(PdfFileName)) {
        AddStatusLine(QStringLiteral("The report could not be written to a PDF file."));
        showDone();
        return;
    }
    // The archive's name; the filing is built from here on.
    AddStatusLine(QStringLiteral("Generating electronic filing."));
    ZipFileName = folder + TlvFiling::PackageFileName(filerId, QDateTime::currentDateTime(),
                                                      QStringLiteral(".ZIP"));
    // Stays false when anything in the block throws or the server refuses, so the report flag is
    // cleared only after a confirmed acceptance.
    bool accepted = false;
    try {
        // The description (INI) beside the PDF, then both packed into the archive,
        // encrypted with the MD5 of the filing user and password.
        AddStatusLine(QStringLiteral("Compressing filing."));
        // The order of this list is the order in which the files are handed to the packer: the PDF
        // first, then the description.
        QStringList files{PdfFileName};
        IniFileName = folder + TlvFiling::PackageFileName(filerId, QDateTime::currentDateTime(),
                                                          QStringLiteral(".INI"));
        TlvFiling::TDescription d;
        d.committeeName = orgText(m_parts.store, "NAME");
        d.filerId = orgText(m_parts.store, "FILERID");
        d.email = email;
        d.customReport = m_request.CustomReport;
        d.reportName = m_request.ReportName;
        d.cycle = m_request.Cycle;
        d.period = m_request.Period;
        d.startDate = m_request.StartDate;
        d.endDate = m_request.EndDate;
        // The failed result is turned into an exception so that the handler below logs its reason
        // while the user sees the general error line.
        if (const TResult written = TlvFiling::WriteDescription(IniFileName, d); !written.IsDone())
            throw std::runtime_error(written.Reason().toStdString());
        files << IniFileName;
        const QString password =
            TlvFiling::MD5HexDigest(m_request.FilingUser + m_request.FilingPassword);
        const TResultOf<int> packed = TlvFiling::PackFiles(ZipFileName, files, password);
        // A call that reports success but packed no file is a failure too, since an empty archive
        // must not be sent.
        if (!packed.IsDone() || packed.Value() <= 0) {
            m_parts.store.WriteLog(QStringLiteral("Filing archive not written: ") +
                                   packed.Reason());
            AddStatusLine(QLatin1String(TransmitErrorText));
            showDone();
            return;
        }
        // Verify the filer id, then send the archive.
        accepted = TransmitFiling(ZipFileName);
    } catch (const std::exception &e) {
        m_parts.store.WriteLog(QStringLiteral("Filing package failed: ") +
                               QString::fromUtf8(e.what()));
        AddStatusLine(QLatin1String(TransmitErrorText));
    }
    // An accepted filing clears the committee's report flag.
    // (A failure to clear it is shown by the store; the filing itself stands.)
    if (accepted)
        (void)m_parts.store.SaveOrgRow({{QStringLiteral("FILERID"), filerId},
                                        {QStringLiteral("GENREPORTFLAG"), QStringLiteral("N")}},
                                       false);
    // Reached after success, refusal and a caught exception alike, so the user can leave the
    // window in each case.
    showDone();
}

// Returns true only when the server accepted the upload. StepOK tells something else: whether the
// requests themselves worked. A server that answers but refuses the filer id or the filing leaves
// StepOK true while the result is false; a failed request or an unreadable archive sets it to
// false.
bool TElectronicFilingForm::TransmitFiling(const QString &zipFileName)
{
    StepOK = false;
    QString base = m_parts.store.OptData().FilingURL;
    // The paths added below start with a slash, so "base", "base/" and "base//" must all lead to
    // "base/VerifyFilerid".
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    const QString filerId = m_parts.store.OptData().GetLastOrg();
    // Encoding keeps the id one single parameter: "A 1&B" becomes "A%201%26B", where a bare "&"
    // would start another one.
    const QString encodedId = QString::fromLatin1(QUrl::toPercentEncoding(filerId));
    const QString verifyAddress = base + QStringLiteral("/VerifyFilerid?Filerid=") + encodedId;
    const bool debug = m_parts.debugMode;

    m_parts.store.WriteLog(QStringLiteral("Validating Organization FilerID"));
    AddStatusLine(QStringLiteral("Validating Organization Filerid"));

    // One client serves both requests, so proxy, limits and login are the same for each. Its
    // callbacks capture this window and run while Execute is working.
    THttpClient http;
    http.options.proxy = proxyOf(m_parts.store.OptData());
    http.options.connectTimeoutMs = m_connectMs;
    http.options.idleTimeoutMs = m_readMs;
    http.options.deadlineMs = m_deadlineMs;
    http.options.maxReplyBytes = m_replyLimit;
    http.options.userName = m_request.FilingUser;
    http.options.password = m_request.FilingPassword;
    // WorkMax is the total that showProgress divides by. The client's own figure replaces it here,
    // and the upload sets it to the archive's size beforehand.
    http.OnWorkBegin = [this](qint64 max) { WorkMax = max; };
    http.OnWork = [this](qint64 count) { showProgress(count); };
    http.OnUpload = [this](qint64 sent, qint64) { showProgress(sent); };
    if (debug)
        http.OnStatus = [this](const QString &status) {
            AddStatusLine(QStringLiteral("Connection: ") + status);
        };

    const auto run = [&http](const QByteArray &method, const QString &address,
                             const QByteArray &body, QByteArray &replyBody) {
        THttpRequest request;
        request.method = method;
        request.url = QUrl(address, QUrl::StrictMode);
        // An address that does not parse strictly or has another scheme is not passed to the
        // client. The caller gets a reply object in this case as well, so it handles one kind of
        // result.
        if (!request.url.isValid() || (request.url.scheme() != QLatin1String("http") &&
                                       request.url.scheme() != QLatin1String("https"))) {
            THttpReply bad;
            bad.statusText = QStringLiteral("Invalid address.");
            return bad;
        }
        // Only a POST carries the body and its content type; the body argument of a GET is
        // ignored.
        if (method == "POST") {
            request.headers.append(
                qMakePair(QByteArray("Content-Type"), QByteArray("application/octet-stream")));
            request.body = body;
        }
        // The buffer writes straight into the caller's byte array, which therefore holds the reply
        // once run returns.
        QBuffer buffer(&replyBody);
        buffer.open(QIODevice::WriteOnly);
        return http.Execute(request, &buffer);
    };

    // verify
    QByteArray verifyBody;
    const THttpReply verify = run("GET", verifyAddress, QByteArray(), verifyBody);
    QStringList lines;
    // Two tests follow each other: ok says that the request worked, ReplyAccepted below says that
    // the server agreed. Only when both hold is the archive opened.
    if (verify.ok) {
        lines = TlvFiling::SplitReply(verifyBody);
        StepOK = true;
    } else {
        AddStatusLine(failureText(verify));
        StepOK = false;
        m_parts.store.WriteLog(QStringLiteral("Exception Verifying FilerID"));
        AddStatusLine(QStringLiteral("Error contacting filing web site: ") + verifyAddress);
        AddStatusLine(QStringLiteral("Please verify your connection to the internet."));
        m_parts.store.WriteLog(QStringLiteral("Error contacting filing web site: ") +
                               verifyAddress);
        return false;
    }
    if (debug)
        for (const QString &line : lines)
            AddStatusLine(line);
    if (!TlvFiling::ReplyAccepted(lines)) {
        const QString text = QStringLiteral("Error during account validation: ") +
                             TlvFiling::ReplyValue(lines, QStringLiteral("status"));
        AddStatusLine(text);
        m_parts.store.WriteLog(text);
        return false;
    }

    // upload
    AddStatusLine(QStringLiteral("FilerID validated"));
    QString uploadAddress = base + QStringLiteral("/PutFile?Filerid=") + encodedId;
    if (debug)
        uploadAddress += QStringLiteral("&DebugMode=T");
    m_parts.store.WriteLog(QStringLiteral("Transmitting Filing"));
    AddStatusLine(QStringLiteral("Transmitting Filing"));

    QFile archive(zipFileName);
    bool opened = archive.open(QIODevice::ReadOnly);
    QByteArray content;
    if (opened) {
        // The size serves twice, as the total of the progress bar and as the measure of a complete
        // read.
        WorkMax = archive.size();
        content = archive.readAll();
        // readAll has no error result of its own, so a broken read shows only as a shorter
        // content: 4096 bytes out of 5000 must not be uploaded as a filing.
        if (content.size() != WorkMax) {
            opened = false;
            AddStatusLine(archive.errorString());
        }
    } else {
        AddStatusLine(archive.errorString());
    }
    if (!opened) {
        StepOK = false;
        m_parts.store.WriteLog(QStringLiteral("Exception Creating Filing Stream"));
    }
    bool result = false;
    // Separates "no reply came" from "the server said no". After a refusal posted is true and
    // result false, so the hint about the internet connection below is left out.
    bool posted = false;
    if (opened) {
        QByteArray uploadBody;
        const THttpReply upload = run("POST", uploadAddress, content, uploadBody);
        if (upload.ok) {
            posted = true;
            lines = TlvFiling::SplitReply(uploadBody);
            if (debug)
                for (const QString &line : lines)
                    AddStatusLine(line);
            if (!TlvFiling::ReplyAccepted(lines)) {
                // the server's lines say why (in debug mode a second time)
                for (const QString &line : lines)
                    AddStatusLine(line);
                AddStatusLine(QStringLiteral("Error during file transmission or processing"));
                m_parts.store.WriteLog(
                    QStringLiteral("Error during file transmission or processing"));
            } else {
                // The receipt is taken from the reply's lines and kept in the field, so it can
                // still be read after the window has closed.
                Receipt = TlvFiling::ReplyValue(lines, QStringLiteral("Receipt"));
                AddStatusLine(QStringLiteral("Your filing was accepted with receipt: ") + Receipt);
                m_parts.store.WriteLog(QStringLiteral("Filing was accepted with receipt ") +
                                       Receipt);
                result = true;
            }
        } else {
            AddStatusLine(failureText(upload));
            StepOK = false;
            m_parts.store.WriteLog(QStringLiteral("Exception Posting Filing"));
        }
    }
    if (!posted) {
        AddStatusLine(QStringLiteral("Error during filing transmission: ") + uploadAddress);
        AddStatusLine(QStringLiteral("Please verify your connection to the internet."));
        m_parts.store.WriteLog(QStringLiteral("Error during filing transmission: ") +
                               uploadAddress);
    }
    archive.close();
    return result;
}

// On cancel both output texts keep the values the caller passed in; they are written only after
// the dialog was accepted.
bool TFilingWindows::AskCredentials(QWidget *owner, QString &userName, QString &password)
{
    TFilingCredentialsForm form(owner);
    if (form.exec() != QDialog::Accepted)
        return false;
    userName = form.UserNameEdit->text();
    password = form.PasswordEdit->text();
    return true;
}

void TFilingWindows::FileReport(const TFilingParts &parts, QWidget *owner,
                                const TFilingRequest &request, const TRenderPdf &renderPdf)
{
    // The form lives on the stack and exec blocks, so the call returns only when the user has
    // closed the window. The outcome is not passed back.
    TElectronicFilingForm form(parts, renderPdf, owner);
    form.SetFilingParams(request);
    form.exec();
}
