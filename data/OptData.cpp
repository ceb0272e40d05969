/*
 * Holds the user's options and moves them between memory and the settings file. Load reads each
 * key that exists and replaces values that no longer fit, such as a cycle the calendar lacks, an
 * old filing address or a printer that is gone; Save writes the members back as they stand. The
 * data module supplies today's cycle and period and the calendar lookup, and Load works without
 * one, with 0 as the fallback for both. The three balance and status bar setters also emit a
 * signal, so Load reaches listening windows through them.
 */
#include "OptData.h"
#include "Services.h"

#include "DataModule.h"
#include "DateUtil.h"
#include "IniFile.h"

#include <exception>

#ifndef TALLIVO_UPDATE_HOST
// Each address can be set by the build. It must be a string literal, because the methods below
// join it to a path at compile time.
#define TALLIVO_UPDATE_HOST "https://update.tallivo.example"
#endif
#ifndef TALLIVO_FILING_HOST
#define TALLIVO_FILING_HOST "https://filing.tallivo.example:8888"
#endif
#ifndef TALLIVO_MANUAL_HOST
#define TALLIVO_MANUAL_HOST "https://www.tallivo.example"
#endif
#ifndef TALLIVO_OLD_FILING_HOST
// Has no scheme, since Load looks for it as a piece of text inside the stored filing address.
#define TALLIVO_OLD_FILING_HOST "filing.kv-elections.example"
#endif

namespace {
const QString General = QStringLiteral("General");
}

bool TOptData::calendarHasCycle(int cycle) const
{
    // The lookup needs a connected data module and a positive cycle; without them no cycle counts
    // as held by the calendar.
    if (!m_dm || !m_dm->Connected() || cycle <= 0)
        return false;
    try {
        return !TlvDate::isZero(m_dm->GetCycleBeginDate(cycle));
    } catch (const std::exception &) {
        return false; // an unreadable calendar keeps nothing
    }
}

TOptData::TOptData(Tdm *owner) : m_dm(owner) {}

QString TOptData::UpdateIniURL()
{
    return QStringLiteral(TALLIVO_UPDATE_HOST "/software/tqupdatenorl.ini");
}

QString TOptData::DefaultFilingURL()
{
    return QStringLiteral(TALLIVO_FILING_HOST "/");
}

QString TOptData::ManualURL()
{
    return QStringLiteral(TALLIVO_MANUAL_HOST "/Manual.pdf");
}

QString TOptData::OldFilingHost()
{
    return QStringLiteral(TALLIVO_OLD_FILING_HOST);
}

QString TOptData::WithScheme(const QString &address)
{
    // Any scheme counts, not just the web ones, and an empty address stays empty instead of
    // becoming a bare scheme.
    if (address.isEmpty() || address.contains(QLatin1String("://")))
        return address;
    return QStringLiteral("http://") + address;
}

void TOptData::SetShowBalancesInAccounts(bool v)
{
    // The member is set before the signal, so a listener that reads it sees the new value. The
    // signal goes out even when the value did not change; the two setters below work the same way.
    ShowBalancesInAccounts = v;
    emit showBalancesInAccountsChanged(v);
}

void TOptData::SetShowBalancesInLedger(bool v)
{
    ShowBalancesInLedger = v;
    emit showBalancesInLedgerChanged(v);
}

void TOptData::SetShowStatusBar(bool v)
{
    ShowStatusBar = v;
    emit showStatusBarChanged(v);
}

void TOptData::Load()
{
    TIniFile ini(Tdm::GetIniFileName());
    // Tells a missing key from a stored value. For most options a missing key leaves the member as
    // it was, so a second Load does not reset them.
    auto has = [&](const char *key) { return ini.ValueExists(General, QLatin1String(key)); };
    auto readBool = [&](const char *key, bool def) {
        return ini.ReadBool(General, QLatin1String(key), def);
    };

    // today's cycle and period, the fallback of the current ones
    int todayCycle = 0, todayPeriod = 0;
    // Fills both numbers through its reference parameters; without a data module they stay 0.
    if (m_dm)
        m_dm->GetPeriodForDate(QDateTime::currentDateTime(), todayCycle, todayPeriod);

    // the debug switch of the data module
    if (m_dm)
        m_dm->SetDebugMode(readBool("DebugMode", false));
    // the splash window, shown unless switched off
    ShowSplash = has("ShowSplash") ? readBool("ShowSplash", true) : true;
    // reopening the windows of the last session
    if (has("RestoreWindows"))
        RestoreWindows = readBool("RestoreWindows", true);
    // balances in the registers and the accounts list, shown unless switched off
    SetShowBalancesInLedger(true);
    // The value was first put back to true, so a missing key means shown. A stored false therefore
    // sends two signals, true and then false.
    if (has("ShowBalancesInLedger"))
        SetShowBalancesInLedger(readBool("ShowBalancesInLedger", true));
    SetShowBalancesInAccounts(true);
    if (has("ShowBalancesInAccounts"))
        SetShowBalancesInAccounts(readBool("ShowBalancesInAccounts", true));
    // the status bar
    if (has("ShowStatusBar"))
        SetShowStatusBar(readBool("ShowStatusBar", true));
    // the period and limit checks, on unless switched off
    if (has("DisablePeriodCheck"))
        DisablePeriodCheck = readBool("DisablePeriodCheck", false);
    if (has("DisableOverlimitWarning"))
        DisableOverlimitWarning = readBool("DisableOverlimitWarning", false);
    if (has("DisableLimitViolationsCheck"))
        DisableLimitViolationsCheck = readBool("DisableLimitViolationsCheck", false);
    // the current cycle: kept when it is one of 2010 to 2012 or one the calendar
    // holds (a later cycle the user chose); otherwise today's
    if (has("CurrentCycle"))
        CurrentCycle = ini.ReadInteger(General, QStringLiteral("CurrentCycle"), todayCycle);
    // The calendar is asked only for a cycle outside 2010 to 2012. A stored 2011 is kept at once;
    // a stored 2016 is kept if the calendar has a begin date for it and otherwise becomes today's
    // cycle. The initial 0 also ends as today's.
    if ((CurrentCycle > 2012 || CurrentCycle < 2010) && !calendarHasCycle(CurrentCycle))
        CurrentCycle = todayCycle;
    // the current period; none (0) means today's
    if (has("CurrentPeriod"))
        CurrentPeriod = ini.ReadInteger(General, QStringLiteral("CurrentPeriod"), todayPeriod);
    if (CurrentPeriod == 0)
        CurrentPeriod = todayPeriod;
    // the filing address: a blank one or one of the old host gives the default
    {
        QString s = has("FilingURL")
                        ? ini.ReadString(General, QStringLiteral("FilingURL"), QString())
                        : DefaultFilingURL();
        // The old host is found in any letter case and anywhere in the address.
        if (has("FilingURL") && (s.isEmpty() || s.contains(OldFilingHost(), Qt::CaseInsensitive)))
            s = DefaultFilingURL();
        // Trailing slashes go before the scheme is added, however many there are, so the default
        // address loses its slash here too.
        while (s.endsWith(QLatin1Char('/')))
            s.chop(1);
        FilingURL = WithScheme(s);
    }
    // the last export and backup files
    if (has("ExportFile"))
        ExportFile = ini.ReadString(General, QStringLiteral("ExportFile"), QString());
    if (has("BackupFile"))
        BackupFile = ini.ReadString(General, QStringLiteral("BackupFile"), QString());
    // how many backups are kept
    if (has("BackupCount"))
        BackupCount = ini.ReadInteger(General, QStringLiteral("BackupCount"), 0);
    // when updates were last looked for
    if (has("LastUpdateCheckDate")) {
        // A text that does not parse gives an invalid date, the member's form of "not checked
        // yet".
        const QDateTime dt = TlvDate::parseDateTime(
            ini.ReadString(General, QStringLiteral("LastUpdateCheckDate"), QString()));
        LastUpdateCheckDate = dt.isValid() ? dt : QDateTime();
    }
    // the report printer, kept only while it is installed
    if (has("Printer")) {
        const QString name = ini.ReadString(General, QStringLiteral("Printer"), QString());
        const QStringList installed = TlvServices::InstalledPrinters();
        // The name must match an installed printer exactly, letter case included; otherwise the
        // member keeps its earlier value.
        if (!name.isEmpty() && installed.contains(name, Qt::CaseSensitive))
            Printer = name;
    }
    // the committee open last
    if (has("LastOrg"))
        SetLastOrg(ini.ReadString(General, QStringLiteral("LastOrg"), QString()).trimmed());
    // sounds, on unless switched off
    if (has("Sounds"))
        Sounds = readBool("Sounds", true);
}

// Writes the members without checking them; Load does the checking. After a first save most keys
// exist, so Load then takes the stored values instead of the built-in ones.
void TOptData::Save()
{
    TIniFile ini(Tdm::GetIniFileName());
    ini.WriteInteger(General, QStringLiteral("BackupCount"), BackupCount);
    ini.WriteInteger(General, QStringLiteral("CurrentCycle"), CurrentCycle);
    ini.WriteInteger(General, QStringLiteral("CurrentPeriod"), CurrentPeriod);
    // A zero date is stored as a missing key, which Load skips.
    if (!TlvDate::isZero(LastUpdateCheckDate))
        ini.WriteDateTime(General, QStringLiteral("LastUpdateCheckDate"), LastUpdateCheckDate);
    else
        ini.DeleteKey(General, QStringLiteral("LastUpdateCheckDate"));
    ini.WriteString(General, QStringLiteral("LastOrg"), LastOrg.trimmed());
    ini.WriteBool(General, QStringLiteral("ShowSplash"), ShowSplash);
    ini.WriteBool(General, QStringLiteral("RestoreWindows"), RestoreWindows);
    ini.WriteBool(General, QStringLiteral("ShowBalancesInLedger"), ShowBalancesInLedger);
    ini.WriteBool(General, QStringLiteral("ShowBalancesInAccounts"), ShowBalancesInAccounts);
    ini.WriteBool(General, QStringLiteral("ShowStatusBar"), ShowStatusBar);
    ini.WriteBool(General, QStringLiteral("DisablePeriodCheck"), DisablePeriodCheck);
    ini.WriteBool(General, QStringLiteral("DisableOverlimitWarning"), DisableOverlimitWarning);
    ini.WriteBool(General, QStringLiteral("DisableLimitViolationsCheck"),
                  DisableLimitViolationsCheck);
    ini.WriteBool(General, QStringLiteral("Sounds"), Sounds);
    ini.WriteString(General, QStringLiteral("ExportFile"), ExportFile);
    ini.WriteString(General, QStringLiteral("BackupFile"), BackupFile);
    ini.WriteString(General, QStringLiteral("FilingURL"), FilingURL);
    // The key is removed when no printer is chosen or the system lists none, so no stale name
    // stays in the file.
    const QStringList installed = TlvServices::InstalledPrinters();
    if (installed.isEmpty() || Printer.isEmpty())
        ini.DeleteKey(General, QStringLiteral("Printer"));
    else
        ini.WriteString(General, QStringLiteral("Printer"), Printer);
}
