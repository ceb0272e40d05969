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

TImportDelimitedForm::TImportDelimitedForm(Tdm &dm, std::function<TResult()> backup, QWidget *owner)
    : QDialog(owner), m_dm(dm), m_backup(std::move(backup))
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
    connect(btnClose, &QPushButton::clicked, this, &TImportDelimitedForm::reject);
}

void TImportDelimitedForm::btnBrowseClick()
{
    const QString name = UI().OpenFileName(QStringLiteral("Restore data file"), QDir::homePath(),
                                           QStringLiteral("All Files (*)"));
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
    if (!TlvBackupOffer::OfferBackup(
            QStringLiteral("Before importing data we recomend that you backup your data.  Would "
                           "you like to backup your data now?"),
            m_backup))
        return;
    ImportFile(fileName);
}

void TImportDelimitedForm::btnCancelClick()
{
    CancelRequested = true;
}

void TImportDelimitedForm::AddLogLine(const QString &text)
{
    LogBox->addItem(text);
    LogBox->setCurrentRow(LogBox->count() - 1);
    QCoreApplication::processEvents();
}

TResult TImportDelimitedForm::ImportFile(const QString &fileName)
{
    TNamesImporter::TView view;
    view.clearLog = [this] { LogBox->clear(); };
    view.addLog = [this](const QString &text) { AddLogLine(text); };
    view.setMessage = [this](const QString &text) { Message->setText(text); };
    view.setProgress = [this](int percent) { Progress->setValue(percent); };
    view.setRunning = [this](bool running) {
        m_running = running;
        btnAction->setEnabled(!running);
        btnClose->setEnabled(!running);
        btnBrowse->setEnabled(!running);
        btnCancel->setEnabled(running);
        if (running)
            CancelRequested = false;
    };
    view.cancelRequested = [this] { return CancelRequested; };
    TNamesImporter importer(m_dm, view);
    return importer.ImportFile(fileName);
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
    if (!m_running)
        QDialog::reject();
}
