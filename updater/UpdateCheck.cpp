#include "UpdateCheck.h"

#include "LogFile.h"
#include "UserInteraction.h"
#include "WebUpdaterUnit.h"

#include <QCoreApplication>

#include <cstring>
#include <exception>

QString TUpdateCheck::UpdaterPath;

TUpdateCheck::TUpdateCheck(TLog log) : m_log(std::move(log)) {}

TUpdateCheck::~TUpdateCheck() = default;

bool RunProgram(const QString &path)
{
    // the system's own text for the error
    return StartProgram(path, [](int code) { return QString::fromLocal8Bit(std::strerror(code)); });
}

int TUpdateCheck::UpdatesAvailable()
{
    try {
        TWebUpdater updater;
        updater.LoadSettings(QCoreApplication::applicationFilePath());
        updater.OnStatus = m_log;
        return updater.CheckForUpdates();
    } catch (const std::exception &e) {
        m_log(QStringLiteral("Update check failed: ") + QString::fromLocal8Bit(e.what()));
        return -1;
    }
}

void TUpdateCheck::StartCheck(std::function<void(int result)> done)
{
    if (CheckRunning())
        return;
    int failed = 0;
    try {
        m_running = std::make_unique<TWebUpdater>();
        m_running->LoadSettings(QCoreApplication::applicationFilePath());
        m_running->OnStatus = m_log;
        m_running->StartCheck([this, done](int result) {
            try {
                if (done)
                    done(result);
            } catch (const std::exception &e) { // never into the event loop
                m_log(QStringLiteral("Update check failed: ") + QString::fromLocal8Bit(e.what()));
            }
        });
        return;
    } catch (const std::exception &e) {
        m_log(QStringLiteral("Update check failed: ") + QString::fromLocal8Bit(e.what()));
        failed = -1;
    }
    if (done)
        done(failed);
}

void TUpdateCheck::CancelCheck()
{
    if (m_running)
        m_running->CancelCheck();
}

bool TUpdateCheck::CheckRunning() const
{
    return m_running && m_running->CheckRunning();
}

bool TUpdateCheck::RunUpdater(const std::function<TResult()> &backup, QDateTime &lastCheckDate)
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
    lastCheckDate = QDateTime::currentDateTime();
    const QString updater =
        UpdaterPath.isEmpty() ? ProgramFolder() + QStringLiteral("TallivoUpdate") : UpdaterPath;
    return RunProgram(updater);
}
