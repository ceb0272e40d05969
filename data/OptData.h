#pragma once
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>

class Tdm;
class TIniFile;

// The user's options, loaded from and saved to the "General" section of the
// settings file. Three setters act at once on open windows: they announce the
// change and the windows listen.
class TOptData : public QObject
{
    Q_OBJECT
public:
    explicit TOptData(Tdm *owner = nullptr);

    // Built-in addresses: settings of the installation.
    static QString UpdateIniURL();
    static QString DefaultFilingURL();
    static QString ManualURL();
    static QString OldFilingHost();

    void Load();
    void Save();

    QString GetLastOrg() const { return LastOrg.trimmed(); }

    void SetLastOrg(const QString &v) { LastOrg = v; }
    void SetShowSplash(bool v) { ShowSplash = v; }
    void SetRestoreWindows(bool v) { RestoreWindows = v; }
    void SetDisableOverlimitWarning(bool v) { DisableOverlimitWarning = v; }
    void SetDisableLimitViolationsCheck(bool v) { DisableLimitViolationsCheck = v; }
    void SetShowSpeedbar(bool v) { ShowSpeedbar = v; }
    void SetCurrentPeriod(int v) { CurrentPeriod = v; }
    void SetCurrentCycle(int v) { CurrentCycle = v; }
    void SetDisablePeriodCheck(bool v) { DisablePeriodCheck = v; }
    void SetShowBalancesInAccounts(bool v);
    void SetShowBalancesInLedger(bool v);
    void SetShowStatusBar(bool v);

    QString LastOrg;
    bool ShowSplash = true;
    bool RestoreWindows = true;
    bool DisableOverlimitWarning = false;
    bool DisableLimitViolationsCheck = false;
    bool ShowBalancesInAccounts = true;
    bool ShowBalancesInLedger = true;
    bool ShowStatusBar = true;
    bool ShowSpeedbar = false;
    int CurrentPeriod = 0;
    int CurrentCycle = 0;
    bool DisablePeriodCheck = false;
    int BackupCount = 0;
    QString ExportFile;
    QString BackupFile;
    QDateTime LastUpdateCheckDate; // invalid stands for 0
    QString FilingURL;
    QString ProxyServer, ProxyPort, ProxyUser, ProxyPassword;
    bool UsingProxy = false;
    bool Sounds = true;
    // The printer chosen for the program; empty when none is selected.
    QString Printer;

    // "http://" in front of an address without a scheme; "https://" addresses kept.
    static QString WithScheme(const QString &address);

signals:
    void showBalancesInAccountsChanged(bool show);
    void showBalancesInLedgerChanged(bool show);
    void showStatusBarChanged(bool show);

private:
    // PERIODS has periods of that cycle.
    bool calendarHasCycle(int cycle) const;

    Tdm *m_dm;
};

// TrueValue when Condition holds, else FalseValue.
inline QVariant IfThenVariant(bool condition, const QVariant &trueValue, const QVariant &falseValue)
{
    return condition ? trueValue : falseValue;
}
