#include "DataModule.h"
#include "LogFile.h"
#include "UserInteraction.h"
#include "WebUpdaterUnit.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>

#include <cerrno>
#include <cstring>
#include <exception>
#include <unistd.h>

QString Tdm::UpdaterPath;

bool RunProgram(const QString &path)
{
    int code = 0;
    if (::access(QFile::encodeName(path).constData(), X_OK) != 0)
        code = errno;
    else if (!QProcess::startDetached(path, {}))
        code = errno ? errno : ENOEXEC;
    if (code == 0)
        return true;
    MessageDlg(QStringLiteral("Could not run ") + path + QStringLiteral(" : \n\n") +
                   QString::fromLocal8Bit(std::strerror(code)),
               TMsgKind::Error, TMsgButton::Ok, QStringLiteral("Error"));
    return false;
}

int Tdm::UpdatesAvailable()
{
    try {
        TWebUpdater updater;
        updater.LoadSettings(QCoreApplication::applicationFilePath());
        updater.OnStatus = [this](const QString &msg) { WriteLog(msg); };
        return updater.CheckForUpdates();
    } catch (const std::exception &e) {
        WriteLog(QStringLiteral("Update check failed: ") + QString::fromLocal8Bit(e.what()));
        return -1;
    }
}

void Tdm::StartUpdateCheck(std::function<void(int result)> done)
{
    if (UpdateCheckRunning())
        return;
    int failed = 0;
    try {
        m_updateCheck = std::make_unique<TWebUpdater>();
        m_updateCheck->LoadSettings(QCoreApplication::applicationFilePath());
        m_updateCheck->OnStatus = [this](const QString &msg) { WriteLog(msg); };
        m_updateCheck->StartCheck([this, done](int result) {
            try {
                if (done)
                    done(result);
            } catch (const std::exception &e) { // never into the event loop
                WriteLog(QStringLiteral("Update check failed: ") +
                         QString::fromLocal8Bit(e.what()));
            }
        });
        return;
    } catch (const std::exception &e) {
        WriteLog(QStringLiteral("Update check failed: ") + QString::fromLocal8Bit(e.what()));
        failed = -1;
    }
    if (done)
        done(failed);
}

void Tdm::CancelUpdateCheck()
{
    if (m_updateCheck)
        m_updateCheck->CancelCheck();
}

bool Tdm::UpdateCheckRunning() const
{
    return m_updateCheck && m_updateCheck->CheckRunning();
}

bool Tdm::RunUpdater(const std::function<TResult()> &backup)
{
    if (MessageDlg(QStringLiteral("We recomend that you backup your data prior to this "
                                  "operation.\nWould you like to backup your data now?"),
                   TMsgKind::Information, TMsgButton::Yes | TMsgButton::No) == TMsgResult::Yes) {
        const TResult made = backup ? backup() : TResult::refused();
        if (!made.IsDone() &&
            MessageDlg(QStringLiteral("Continue without a backup?"), TMsgKind::Confirmation,
                       TMsgButton::Yes | TMsgButton::No) != TMsgResult::Yes)
            return false;
    }
    OptData().LastUpdateCheckDate = QDateTime::currentDateTime();
    const QString updater =
        UpdaterPath.isEmpty() ? ProgramFolder() + QStringLiteral("TallivoUpdate") : UpdaterPath;
    return RunProgram(updater);
}
