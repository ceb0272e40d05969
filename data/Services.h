#pragma once
#include "Result.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>

class QUrl;

class TCalendar;
class TCommitteeStore;
class TLimits;
class TLogFile;

// The services the lower libraries reach in the libraries above them (or in the
// machine): each is an interface declared in the lowest library that calls it,
// implemented above, and installed once by the program at start. Tests install
// fakes the same way. A service not installed leaves its caller with the plain
// behaviour each caller names (nothing done, a backup refused, the real clock).

// The printers of the machine.
class IPrinters
{
public:
    virtual ~IPrinters() = default;
    virtual QStringList InstalledPrinters() const = 0;
};

// The time stamped on backup files and on printed reports.
class IClock
{
public:
    virtual ~IClock() = default;
    virtual QDateTime Now() const = 0;
};

// The exports and the $5 import of the data module (bodies in the exchange library).
class IExchange
{
public:
    virtual ~IExchange() = default;
    virtual void ExportNames(const TCalendar &calendar) = 0;
    virtual void ExportContributors(const TCalendar &calendar) = 0;
    virtual void Export5Contributions(const TCalendar &calendar) = 0;
    virtual void Import5Contributions(TLogFile &log, const QString &fileName) = 0;
};

// Told when a start is kept waiting (true), by the database engine or by another
// program that has the books open, and when that wait is over (false), so a window
// can say so: words is what it waits for, as the start says it. While the wait
// lasts, endWait ends it at once (the user closed the window): the start then ends
// with nothing opened. It is not called after the wait is over.
class IEngineWaitNotice
{
public:
    virtual ~IEngineWaitNotice() = default;
    virtual void EngineWaiting(bool waiting, const QString &words,
                               const std::function<void()> &endWait) = 0;
};

// Closes the open committee and opens one by its filer id: the restore closes it
// before the books are emptied and afterwards opens the committee that was open
// (the restore failed) or the only committee of the restored books. The data
// module is the one the restore is given: it hands both calls to the main window
// when one is set (Tdm::SetCommitteeWindow); without one it only changes LastOrg
// and, on opening, cdsOrg's current row.
class ICommitteeSwitch
{
public:
    virtual ~ICommitteeSwitch() = default;
    // LastOrg becomes empty. The main window first keeps the list of its open
    // windows and closes them, and turns off the menus that need a committee.
    virtual void CloseCommittee() = 0;
    // Makes the committee of cdsOrg with this filer id the current row and
    // LastOrg (the main window also turns its menus on and names it in the
    // caption); false, with nothing changed, for an empty id or one cdsOrg does
    // not hold.
    virtual bool OpenCommittee(const QString &filerId) = 0;
};

// What the backup and the restore work with: the committee rows (the connection,
// the options, the log, the committee data set) and the committee switch.
struct TBackupParts
{
    TCommitteeStore &store;
    ICommitteeSwitch &committees;
};

// The interactive backup and restore (the file and its windows).
class IBackups
{
public:
    virtual ~IBackups() = default;
    // Done (written), Failed (reported) or Refused (cancelled).
    virtual TResult BackupData(const TBackupParts &parts) = 0;
    virtual void RestoreData(const TBackupParts &parts) = 0;
};

// The limit check-up window; autoClose: it closes by itself unless it finds a
// violation.
class ICheckup
{
public:
    virtual ~ICheckup() = default;
    virtual void ShowCheckup(TLimits &limits, bool autoClose) = 0;
};

// The update check and the hand-over to the updater; the main window's own when
// none is installed.
class IUpdates
{
public:
    virtual ~IUpdates() = default;
    // 1 updates are available, 0 none, -1 the check failed.
    virtual int UpdatesAvailable() = 0;
    // Offers a backup and starts the updater; a started updater closes the program.
    virtual void RunUpdater() = 0;
};

// Hands an address to the desktop.
class IUrlOpener
{
public:
    virtual ~IUrlOpener() = default;
    virtual bool OpenUrl(const QUrl &url) = 0;
};

class IListingPrinter; // PrintHooks.h (widgets)
class IFiling;         // FilingHooks.h (widgets)
class IReportOutput;   // PeriodReportOutput.h (reports)

struct TServices
{
    IPrinters *printers = nullptr;
    IClock *clock = nullptr;
    IExchange *exchange = nullptr;
    IBackups *backups = nullptr;
    ICheckup *checkup = nullptr;
    IListingPrinter *listings = nullptr;
    IFiling *filing = nullptr;
    IReportOutput *reportOutput = nullptr;
    IUpdates *updates = nullptr;
    IUrlOpener *urls = nullptr;
};

namespace TlvServices {
// The services installed; every pointer null until the program (or a test) sets it.
const TServices &Get();
void Set(const TServices &services);

// The machine's printers; none when no lookup is installed.
QStringList InstalledPrinters();
// The installed clock's time; the real clock when none is installed.
QDateTime Now();
} // namespace TlvServices
