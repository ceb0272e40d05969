/*
 * Holds the one set of installed service pointers and forwards calls to it. The Tdm routines below
 * look up their service at each call and hand it the data module's own parts, so a later Set takes
 * effect at the next call. A null pointer means the service is absent, which each caller has to
 * handle.
 */
#include "Services.h"

#include "DataModule.h"

namespace TlvServices {
namespace {
TServices &installed()
{
    static TServices services;
    return services;
}
} // namespace

const TServices &Get()
{
    return installed();
}

void Set(const TServices &services)
{
    // Replaces the whole set, so a field left null removes that service. Only pointers are copied:
    // the caller keeps ownership and must keep the objects alive while they are installed.
    installed() = services;
}

QStringList InstalledPrinters()
{
    const IPrinters *printers = installed().printers;
    return printers ? printers->InstalledPrinters() : QStringList();
}

QDateTime Now()
{
    const IClock *clock = installed().clock;
    return clock ? clock->Now() : QDateTime::currentDateTime();
}
} // namespace TlvServices

// ---- the data module's routines whose bodies are services ---------------------------------

void Tdm::ExportNames()
{
    if (IExchange *exchange = TlvServices::Get().exchange)
        exchange->ExportNames(*m_calendar);
}

void Tdm::ExportContributors()
{
    if (IExchange *exchange = TlvServices::Get().exchange)
        exchange->ExportContributors(*m_calendar);
}

void Tdm::Export5Contributions()
{
    if (IExchange *exchange = TlvServices::Get().exchange)
        exchange->Export5Contributions(*m_calendar);
}

void Tdm::Import5Contributions(const QString &fileName)
{
    if (IExchange *exchange = TlvServices::Get().exchange)
        exchange->Import5Contributions(*m_log, fileName);
}

TResult Tdm::BackupData()
{
    IBackups *backups = TlvServices::Get().backups;
    // Backup returns a result, so absence is logged and refused here, while RestoreData simply
    // does nothing.
    if (!backups) {
        WriteLog(QStringLiteral("Backup requested: not available."));
        return TResult::refused(QStringLiteral("Backup is not available."));
    }
    return backups->BackupData(BackupParts());
}

void Tdm::RestoreData()
{
    if (IBackups *backups = TlvServices::Get().backups)
        backups->RestoreData(BackupParts());
}

void Tdm::ShowCheckup(bool autoClose)
{
    if (ICheckup *checkup = TlvServices::Get().checkup)
        checkup->ShowCheckup(*m_limits, autoClose);
}
