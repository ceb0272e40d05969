#pragma once
#include "Result.h"
#include "RunningLock.h"
#include "Services.h"

#include <QDate>
#include <QMainWindow>
#include <QPointer>
#include <functional>
#include <memory>

class TUpdateCheck;
class TWindowServices;
class TStatusForm;

class QAction;
class QLabel;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QUrl;
class QTimer;
class TSplashForm;
class Tdm;
struct TMenuItemDef;

// A kind of child window of the main window, as the open-window list names it.
struct TChildKind
{
    // The class name, which is also the key in the settings' "Restore" section.
    QString key;
    // true: one window per value (the registers, one per account; the value is
    // saved); false: one window at most (the names list, the accounts list).
    bool perValue = false;
    // Makes the window's widget over the program's data module; it is put into an
    // MDI frame by the main window.
    std::function<QWidget *(Tdm &dm, int value)> create;
    // The window restores and saves its own placement; otherwise the main window
    // does it (section "Window_" + class name [+ "_" + value]).
    bool placesItself = false;
};

// The program's main window: an MDI frame with the menu of every command, a
// status bar with the current period, and the child windows of the open
// committee. It creates the data module first and frees it last.
class TMainForm : public QMainWindow, public ICommitteeSwitch
{
    Q_OBJECT
public:
    explicit TMainForm(QWidget *parent = nullptr);
    ~TMainForm() override;

    // The start-up failed in a way that ends the program (its message was shown).
    bool StartFailed() const { return m_startFailed; }
    // Set by the last start-up step; the close does not save while it is false.
    bool StartupComplete = false;

    static QString ApplicationTitle() { return QStringLiteral("Tallivo"); }

    // A start the database engine or another program keeps waiting says so in a
    // window of its own; the user who closes it ends the start.
    class TEngineWaitWindow : public IEngineWaitNotice
    {
    public:
        void EngineWaiting(bool waiting, const QString &words,
                           const std::function<void()> &endWait) override;
        // The window while it is shown, else null.
        TStatusForm *Window() const { return m_form.get(); }

    private:
        std::unique_ptr<TStatusForm> m_form;
    };

    // ---- the open committee -------------------------------------------------------
    // (the data module's restore closes and opens the committee through these too)
    bool OpenCommittee(const QString &filerId) override;
    void CloseCommittee() override;
    void CloseAllChildren();
    void EnableCommitteeMenus();
    void UpdateCaption();
    void UpdatePeriodStatus();
    void SaveOpenWindows();
    void RestoreOpenWindows();
    // Renames the open committee; true when its row was renamed.
    bool ChangeFilerid(const QString &newId);
    void FixFileridDash();
    // -1 the check failed, 0 no update, 1 updates available (and offered).
    int CheckForUpdates();
    // The start's check: run from the event loop, so that the window stays usable
    // meanwhile; closing the window ends it.
    void StartupUpdateCheck();
    // Deletes a committee chosen by the user (after the question), reports it and
    // reads the committee list again. Done when it was deleted; Failed (shown) when not.
    TResult DeleteCommittee(const QString &filerId);

    // ---- child windows --------------------------------------------------------------
    // Registers (or replaces) a kind of child window. The program's own kinds are
    // registered as their windows come into the program.
    static void RegisterChildKind(const TChildKind &kind);
    static void UnregisterChildKind(const QString &key);
    // Back to the program's own kinds.
    static void ResetChildKinds();
    static const TChildKind *FindChildKind(const QString &key);
    // Opens the child window of that kind (and value), or brings the one already
    // open to the front.
    QWidget *OpenChild(const QString &key, int value = 0);
    QWidget *OpenRegister(int accountId)
    {
        return OpenChild(QStringLiteral("TRegisterForm"), accountId);
    }
    QMdiArea *MdiArea() const { return m_mdi; }
    // The key a child window was opened under (its class name otherwise).
    static QString ChildKey(const QMdiSubWindow *sub);
    static int ChildValue(const QMdiSubWindow *sub);

    // ---- menus ------------------------------------------------------------------------
    QAction *MenuAction(const QString &objectName) const;
    // Every item's action with its depth, in menu order.
    const QList<QPair<QAction *, int>> &MenuItems() const { return m_items; }
    QString PeriodStatusText() const;

    // ---- commands ---------------------------------------------------------------------
    void NewOrganizationMenuClick();
    void OpenOrganizationMenuClick();
    void DeleteOrganization1Click();
    void CommitteeProperties1Click();
    void ChangeFilerid1Click();
    void ClearAllTransactions1Click();
    void ClearAllNamesTransactions1Click();
    void ClearTriggers1Click();
    void ConvertExploratoryMenuItemClick();
    void OpenClosedPeriod1Click();
    void Terminate1Click();
    void Exit1Click();
    void Accounts1Click();
    void Names1Click();
    // exports and imports
    void ExportNames1Click();
    void ExportContributors1Click();
    void ExportFiltered1Click();
    void Export5Contributions1Click();
    void ImportNames1Click();
    void Import5Contributions1Click();
    void StatementofOrganization1Click();
    void Cascade1Click();
    void Tile1Click();
    void ArrangeIcons1Click();
    void CloseAll1Click();
    void WebSiteLinkClick();
    void CheckforUpdate1Click();
    void OnlineHandbook1Click();
    // The settlement commands of the Transactions menu.
    void SetPreviousSurplus1Click();
    void PayPreviousDebts1Click();
    void IndividualRefund1Click();
    void CommitteeRefund1Click();
    void ParticipatingRefund1Click();
    void QualifyingRefund1Click();
    void PayBill1Click();
    void ReceiveCredit1Click();
    void InKindExpenditure1Click();
    void RepayCandidateLoan1Click();
    void AccrueCandidateInterest1Click();
    void RepayOtherLoan1Click();
    void AccrueOtherInterest1Click();
    void ReceiveLoanRepayment1Click();
    void Backup1Click();
    void Restore1Click();
    void TriggerandLimitCheck1Click();
    // The typed transaction items: the typed window for the item's type, new entries.
    void TypedTransactionClick();
    void ReportforFiling1Click();

    // The day the report commands take as today; the clock when none is set.
    void SetToday(std::function<QDate()> today) { m_today = std::move(today); }
    void About1Click();
    void Preferences1Click();
    void CampaignLimits1Click();
    // Takes the splash window away; then the filing reminder of the open committee.
    void SplashTimerTimer();
    QTimer *SplashTimer = nullptr; // 4 s after a start with the splash window

    // The backup of the data; the close reminder and the clear commands offer it.
    // Done when a backup file was written; the routine has told the user otherwise.
    TResult BackupData();

    // ---- updates --------------------------------------------------------------------------
    // The update check and the hand-over: the updates service when one is installed
    // (a test's), else the window's own.
    IUpdates &Updates();
    // The start's update check (the window's own, run beside the window) still runs.
    bool UpdateCheckRunning() const;
    // Offers a backup and starts the updater; a started updater closes this window.
    void HandOverToUpdater();

signals:
    // The main window has closed (once): the program ends, whatever other window
    // is still up.
    void closed();

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    // Child windows remember their placement when they close.
    bool eventFilter(QObject *watched, QEvent *event) override;

private slots:
    // The start-up step queued at the end of the construction; runs once the event
    // loop runs: the filer-id dash fix, then the update check.
    void StartupMessage();

private:
    std::function<QDate()> m_today;
    void FormCreate();
    // Takes the splash window off the screen at once and frees it as soon as no
    // modal loop runs.
    void DisposeSplash();
    // The open windows of the last run, reopened once a maximised window has its size.
    void RestorePendingWindows();
    void CancelPendingRestore();
    // Offers the updater when the check found updates.
    void OfferUpdates(int checkResult);
    bool FormCloseQuery();
    void FormClose();
    void BuildMenus();
    void RunMenuItem(const TMenuItemDef &def);
    void EnableMenuItemsByTag(QAction *item);
    bool IsAvailable(const QAction *item) const;
    void SubWindowActivated(QMdiSubWindow *sub);
    void FillWindowList();
    // Opens an http or https address in the user's browser; false when it was not opened.
    bool OpenUrl(const QString &address);
    bool ChildrenOpen() const;
    int OrgRowOf(const QString &filerId) const;
    int CurrentCommitteeType() const;
    void ClearCommitteeData(bool withNames);

    TEngineWaitWindow m_engineWait;

    std::unique_ptr<Tdm> m_dm;
    std::unique_ptr<TWindowServices> m_services; // the backup and check-up

    // The window's own update check and hand-over.
    class TOwnUpdates : public IUpdates
    {
    public:
        explicit TOwnUpdates(TMainForm &form) : m_form(form) {}
        int UpdatesAvailable() override;
        void RunUpdater() override;

    private:
        TMainForm &m_form;
    };
    TOwnUpdates m_ownUpdates{*this};
    std::unique_ptr<TUpdateCheck> m_updateCheck;
    int m_menuTransType = -1; // the type of the typed transaction item being run
    TRunningLock m_runningLock;
    QMdiArea *m_mdi = nullptr;
    QLabel *m_panel0 = nullptr;
    QLabel *m_panel1 = nullptr;
    QMenu *m_windowsMenu = nullptr;
    QAction *m_listsMenuAction = nullptr;
    QList<QPair<QAction *, int>> m_items;
    QList<QAction *> m_topLevel;
    QList<QPointer<QAction>> m_mergedMenus;
    QList<QAction *> m_windowListActions;
    QPointer<TSplashForm> m_splash;
    bool m_startFailed = false;
    bool m_shown = false;
    // The start's reopening of the windows waits for the window manager's size.
    bool m_restorePending = false;
    QSize m_sizeAtShow;
    QTimer *m_restoreTimer = nullptr;
    bool m_closed = false;
};

// The main window of the program (null before it exists and after it is freed).
extern TMainForm *MainForm;
