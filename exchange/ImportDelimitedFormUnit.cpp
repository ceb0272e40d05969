/*
 * Runs a names import on the window's own thread and keeps the window responsive meanwhile.
 * ImportFile hands the importer a set of callbacks that store log lines, status and progress in
 * pending members; FlushView moves these to the widgets, and pump calls it and then lets events
 * run, so that a click on Cancel gets through. The click only sets a flag, which the importer
 * reads between records. While m_running is set the window refuses to close, since the importer
 * further up the stack still uses this object through its callbacks.
 */
#include "ImportDelimitedFormUnit.h"

#include "BackupOffer.h"
#include "NamesImporter.h"
#include "UserInteraction.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

TImportDelimitedForm::TImportDelimitedForm(TLookups &lookups, std::function<TResult()> backup,
                                           QWidget *owner)
    : QDialog(owner), m_lookups(lookups), m_backup(std::move(backup))
{
    setObjectName(QStringLiteral("ImportDelimitedForm"));
    setWindowTitle(QStringLiteral("Import Tab Delimited Names File"));

    auto *label = new QLabel(QStringLiteral("File to Import (see help file for specifications)"));
    FilenameEdit = new QLineEdit;
    FilenameEdit->setObjectName(QStringLiteral("FilenameEdit"));
    btnBrowse = new QPushButton(QStringLiteral("&Browse"));
    btnAction = new QPushButton(QStringLiteral("Import"));
    btnAction->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("Cancel"));
    btnCancel->setEnabled(false);
    btnClose = new QPushButton(QStringLiteral("&Close"));
    Progress = new QProgressBar;
    Progress->setRange(0, 100);
    Progress->setValue(0);
    Message = new QLabel;
    Message->setObjectName(QStringLiteral("Message"));
    LogBox = new QListWidget;
    LogBox->setObjectName(QStringLiteral("LogBox"));
    LogBox->setMinimumSize(520, 240);
    LogBox->setUniformItemSizes(true); // one line each: no per-item measuring

    auto *fileRow = new QHBoxLayout;
    fileRow->addWidget(FilenameEdit, 1);
    fileRow->addWidget(btnBrowse);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnAction);
    buttons->addWidget(btnCancel);
    buttons->addWidget(btnClose);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addLayout(fileRow);
    layout->addLayout(buttons);
    layout->addWidget(Progress);
    layout->addWidget(Message);
    layout->addWidget(LogBox, 1);

    connect(btnBrowse, &QPushButton::clicked, this, &TImportDelimitedForm::btnBrowseClick);
    connect(btnAction, &QPushButton::clicked, this, &TImportDelimitedForm::btnActionClick);
    connect(btnCancel, &QPushButton::clicked, this, &TImportDelimitedForm::btnCancelClick);
    // Close goes through reject, so the check for a running import covers it too.
    connect(btnClose, &QPushButton::clicked, this, &TImportDelimitedForm::reject);
}

void TImportDelimitedForm::btnBrowseClick()
{
    const QString name = UI().OpenFileName(QStringLiteral("Restore data file"), QDir::homePath(),
                                           QStringLiteral("All Files (*)"));
    // An empty name means nothing was chosen; the path already in the edit stays.
    if (!name.isEmpty())
        FilenameEdit->setText(name);
}

void TImportDelimitedForm::btnActionClick()
{
    const QString fileName = FilenameEdit->text();
    if (fileName.isEmpty() || !QFileInfo(fileName).isFile()) {
        ShowMessage(QStringLiteral("File doesn't exist."));
        return;
    }
    // A false result ends the click here, before the import file is opened.
    if (!TlvBackupOffer::OfferBackup(
            QStringLiteral("Before importing data we recomend that you backup your data.  Would "
                           "you like to backup your data now?"),
            m_backup))
        return;
    (void)ImportFile(fileName); // it reports what was imported, or why not
}

void TImportDelimitedForm::btnCancelClick()
{
    // Nothing stops at once: the importer finishes the record in hand and sees the flag before the
    // next one.
    CancelRequested = true;
}

void TImportDelimitedForm::AddLogLine(const QString &text)
{
    // Queued before pump is called, so a pump that is due shows this line too; otherwise it waits
    // for a later flush.
    m_pendingLog << text;
    pump(false);
}

void TImportDelimitedForm::FlushView()
{
    if (!m_pendingLog.isEmpty()) {
        LogBox->addItems(m_pendingLog);
        m_pendingLog.clear();
        // Making the last row current scrolls the list to the newest line.
        LogBox->setCurrentRow(LogBox->count() - 1);
    }
    if (m_messagePending) {
        Message->setText(m_pendingMessage);
        m_messagePending = false;
    }
    // -1 stands for nothing waiting, because 0 is a percentage that must be shown.
    if (m_pendingProgress >= 0) {
        Progress->setValue(m_pendingProgress);
        m_pendingProgress = -1;
    }
}

void TImportDelimitedForm::pump(bool force)
{
    constexpr qint64 Interval = 50; // ms
    // An invalid timer, as at the start of a run, lets the first call through. After that, a call
    // 20 ms after the last pump returns and leaves its text queued, while one at 50 ms goes on.
    if (!force && m_sincePump.isValid() && m_sincePump.elapsed() < Interval)
        return;
    FlushView();
    // the window is modal and refuses to close meanwhile: the Cancel button is
    // the one control the user can reach
    QCoreApplication::processEvents();
    // Started after the events have run, so the time spent in them does not count towards the
    // interval.
    m_sincePump.start();
}

TResult TImportDelimitedForm::ImportFile(const QString &fileName)
{
    TNamesImporter::TView view;
    view.clearLog = [this] {
        // Lines still queued belong to the earlier log and would otherwise turn up in the emptied
        // list.
        m_pendingLog.clear();
        LogBox->clear();
    };
    view.addLog = [this](const QString &text) { AddLogLine(text); };
    // Status and progress are only stored here; the importer's processEvents call or the next log
    // line brings them to the window.
    view.setMessage = [this](const QString &text) {
        m_pendingMessage = text;
        m_messagePending = true;
    };
    view.setProgress = [this](int percent) { m_pendingProgress = percent; };
    view.setRunning = [this](bool running) {
        FlushView();
        m_running = running;
        btnAction->setEnabled(!running);
        btnClose->setEnabled(!running);
        btnBrowse->setEnabled(!running);
        btnCancel->setEnabled(running);
        if (running) {
            // The flag stays set after a cancelled run and would end this one before its first
            // record.
            CancelRequested = false;
            m_sincePump.invalidate();
        }
    };
    view.cancelRequested = [this] { return CancelRequested; };
    view.processEvents = [this] { pump(false); };
    // the question shows the log as it stands
    view.ask = [this](const QString &question) {
        // Forced, because the throttle could hold back lines logged within the last 50 ms.
        pump(true);
        return AskQuestion(question, QuestionButton::All);
    };
    TNamesImporter importer(m_lookups, view);
    const TResult result = importer.ImportFile(fileName);
    FlushView();
    return result;
}

void TImportDelimitedForm::closeEvent(QCloseEvent *event)
{
    if (m_running)
        event->ignore();
    else
        QDialog::closeEvent(event);
}

void TImportDelimitedForm::reject()
{
    // Escape and the Close button arrive here without a close event, so the check in closeEvent
    // alone would not stop them.
    if (!m_running)
        QDialog::reject();
}
