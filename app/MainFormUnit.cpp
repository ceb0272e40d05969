/*
 * Runs the main window of an MDI program: it starts the data module, builds the menu bar from a
 * table, opens child windows by key and carries out the commands on the open committee. A menu
 * entry goes through RunMenuItem, which calls the handler named in its table row under a common
 * exception guard. Which committee is open is held in two places, the last ID in the options and
 * the current row of cdsOrg, and most commands rely on both agreeing. The open windows are listed
 * in the INI file before they are closed and reopened from there, both between runs and when the
 * committee changes. Closing saves that list first, then the options and the placement, and closes
 * the children last.
 */
#include "MainFormUnit.h"
#include "AppServices.h"

#include "NameEntryFormUnit.h"

#include "AccountsListFormUnit.h"
#include "BackupOffer.h"
#include "BackupUnit.h"
#include "CCECImportFormUnit.h"
#include "CampaignLimitsFormUnit.h"
#include "CheckupFormUnit.h"
#include "CommitteeCommands.h"
#include "CommitteeInfoFormUnit.h"
#include "DataModule.h"
#include "DbError.h"
#include "FilterSortFormUnit.h"
#include "FormPlacement.h"
#include "GetValueFormUnit.h"
#include "ImportDelimitedFormUnit.h"
#include "IniFile.h"
#include "Limits.h"
#include "MTypeTransactionFormUnit.h"
#include "MenuTable.h"
#include "NamesListFormUnit.h"
#include "OpenOrgFormUnit.h"
#include "OptionsFormUnit.h"
#include "PeriodReportRun.h"
#include "PeriodSelectionFormUnit.h"
#include "RegisterFormUnit.h"
#include "SettlementFormUnit.h"
#include "SplashFormUnit.h"
#include "StatusFormUnit.h"
#include "TLVReportPrinting.h"
#include "TallivoApplication.h"
#include "TypeCodes.h"
#include "UpdateCheck.h"
#include "UserInteraction.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QEventLoop>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QStatusBar>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <exception>

#ifndef TALLIVO_WEBSITE_URL
// A build may define its own address beforehand; it has to be a plain string literal, since
// WebSiteLinkClick wraps it in QStringLiteral.
#define TALLIVO_WEBSITE_URL "https://www.tallivo.example/"
#endif

// Set by the first TMainForm constructed and cleared by that same one; a further window leaves it
// alone.
TMainForm *MainForm = nullptr;

namespace {
const QString RestoreSection = QStringLiteral("Restore");
const char *const PropTag = "Tag";
const char *const PropHelpContext = "HelpContext";
// Fixed once in BuildMenus. The tag rules may grey out an available entry, but they do not enable
// one that is marked unavailable here.
const char *const PropAvailable = "Available";
const char *const PropChildKey = "restoreKey";
const char *const PropChildValue = "restoreValue";

// The kinds in the order in which a "Restore" line is matched against them.
const char *const RestoreOrder[] = {"TNamesListForm", "TAccountsListForm", "TRegisterForm"};

// How long the sizes of a maximised main window must rest before its windows are
// reopened, and how long a start waits at most for the window manager's size.
constexpr int RestoreSettleMs = 100;
constexpr int RestoreFallbackMs = 2000;

QList<TChildKind> builtInChildKinds()
{
    // The program's own child windows, as they come into the program.
    QList<TChildKind> kinds;
    TChildKind names;
    names.key = QStringLiteral("TNamesListForm");
    // With placesItself set, OpenChild neither restores a position nor installs the close filter
    // that saves one.
    names.placesItself = true;
    names.create = [](Tdm &dm, int) -> QWidget * {
        return new TNamesListForm({dm.Lookups(), dm.Notices()});
    };
    kinds << names;
    TChildKind registers;
    registers.key = QStringLiteral("TRegisterForm");
    // perValue allows one window per account: OpenChild reuses a register just when its account
    // matches too, and SaveOpenWindows writes the account as the value of the line.
    registers.perValue = true;
    registers.create = [](Tdm &dm, int accountId) -> QWidget * {
        return new TRegisterForm(EntryPartsOf(dm), dm.Notices(), accountId);
    };
    kinds << registers;
    TChildKind accounts;
    accounts.key = QStringLiteral("TAccountsListForm");
    accounts.placesItself = true;
    accounts.create = [](Tdm &dm, int) -> QWidget * {
        auto *form = new TAccountsListForm({dm.Lookups(), dm.Notices()});
        // The main window is looked up at the time of the call and not captured, so a call after
        // it has gone does nothing.
        form->OpenRegister = [](int accountId) {
            if (MainForm)
                MainForm->OpenRegister(accountId);
        };
        return form;
    };
    kinds << accounts;
    return kinds;
}

// The list is built at first use and then shared by all main windows of the process.
// RegisterChildKind, UnregisterChildKind and ResetChildKinds change it in place.
QList<TChildKind> &childKinds()
{
    static QList<TChildKind> kinds = builtInChildKinds();
    return kinds;
}

// Quotes a text for a message and doubles the quotes inside it: O'Neil becomes 'O''Neil'.
QString quotedStr(const QString &s)
{
    QString inner = s;
    inner.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + inner + QLatin1Char('\'');
}

// Runs f; what it throws goes to the application-wide error handler, so that no
// exception crosses the event loop.
template <class F> void guarded(F &&f)
{
    // Just what derives from std::exception is caught; a value of another type passes on to the
    // caller.
    try {
        f();
    } catch (const std::exception &e) {
        HandleAppException(e);
    }
}

// The reason an exception carries, in the words it was given.
QString exceptionText(const std::exception &e)
{
    if (const auto *db = dynamic_cast<const TDbError *>(&e))
        return db->message();
    return QString::fromUtf8(e.what());
}

// Finishes pending work, the freeing of closed windows included. A window that deletes itself on
// close goes by a deferred delete, which processEvents may leave to an outer loop, so that event
// type is asked for by name. It is asked for twice because the events handled in between can post
// further deletes. User input stays queued, so no command can start in the middle.
void processPending()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
} // namespace

// ---- construction ---------------------------------------------------------------------

TMainForm::TMainForm(QWidget *parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("MainForm"));
    if (!MainForm)
        MainForm = this;
    setWindowTitle(ApplicationTitle());
    resize(687, 565);

    m_mdi = new QMdiArea(this);
    m_mdi->setObjectName(QStringLiteral("MdiArea"));
    m_mdi->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_mdi->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setCentralWidget(m_mdi);
    connect(m_mdi, &QMdiArea::subWindowActivated, this, &TMainForm::SubWindowActivated);

    // Two panels: the current period (70 % of the width, at least its text's) and
    // an empty one that takes what is left.
    m_panel0 = new QLabel(this);
    m_panel0->setObjectName(QStringLiteral("StatusPanel0"));
    // Ignored takes the label's own size hint out of the layout, so the stretch factors 70 and 30
    // decide the widths. The minimum set in UpdatePeriodStatus then keeps the period readable.
    m_panel0->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_panel1 = new QLabel(this);
    m_panel1->setObjectName(QStringLiteral("StatusPanel1"));
    m_panel1->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    statusBar()->addWidget(m_panel0, 70);
    statusBar()->addWidget(m_panel1, 30);

    SplashTimer = new QTimer(this);
    SplashTimer->setObjectName(QStringLiteral("SplashTimer"));
    SplashTimer->setInterval(4000);
    SplashTimer->setSingleShot(true);
    connect(SplashTimer, &QTimer::timeout, this,
            [this] { guarded([this] { SplashTimerTimer(); }); });

    m_restoreTimer = new QTimer(this);
    m_restoreTimer->setSingleShot(true);
    connect(m_restoreTimer, &QTimer::timeout, this, &TMainForm::RestorePendingWindows);

    // The menus have to exist before FormCreate, which opens or closes the last committee and
    // enables or greys out their entries on the way.
    BuildMenus();
    FormCreate();
}

// FormCreate starts the timer together with the splash window, so the reminder follows the splash.
// It reads the current row of cdsOrg, which OpenCommittee has set by then.
void TMainForm::SplashTimerTimer()
{
    SplashTimer->stop();
    if (m_splash) {
        DisposeSplash();
        // Lets the area under the splash be repainted before ShowMessage may open its dialog.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
    // the filing reminder, for the open committee only
    if (!m_dm || m_dm->OptData().GetLastOrg().isEmpty())
        return;
    TRecordSet *org = m_dm->cdsOrg();
    const QVariant date = org->FieldByName(QStringLiteral("GENREPORTDATE"));
    if (org->FieldByName(QStringLiteral("GENREPORTFLAG")).toString() == QLatin1String("Y") &&
        !date.isNull())
        ShowMessage(QStringLiteral("Remember you're required to file on the next available filing "
                                   "date: ") +
                    date.toDateTime().toString(QStringLiteral("MM/dd/yyyy")));
}

// Hides the splash at once but may free it later. The loop level is 0 before the event loop runs,
// 1 in the main loop and 2 or more inside a dialog; in the last case the call repeats itself every
// 250 ms until the level has dropped.
void TMainForm::DisposeSplash()
{
    if (!m_splash)
        return;
    m_splash->hide();
    // The timer and a close may come while a dialog's modal loop runs (a message
    // at the start): the window is freed once control is back in the main loop,
    // never under a loop that may still use it.
    if (QThread::currentThread()->loopLevel() <= 1)
        delete m_splash;
    else
        QTimer::singleShot(250, this, &TMainForm::DisposeSplash);
}

void TMainForm::About1Click()
{
    // The splash form doubles as the About box: here its message is hidden and its OK button
    // shown, and exec makes it modal.
    TSplashForm about(m_dm->OptData().UsingProxy, this);
    about.msg->hide();
    about.OkButton->show();
    about.exec();
}

void TMainForm::CampaignLimits1Click()
{
    TCampaignLimitsForm form(m_dm->Limits(), this);
    form.exec();
}

void TMainForm::Preferences1Click()
{
    TOptionForm form(m_dm->OptData(), this);
    form.exec();
}

TMainForm::~TMainForm()
{
    // The child windows go first: they may use the data module while they go.
    if (m_mdi) {
        // The list is a copy, so a window that leaves m_mdi while it is being deleted does not
        // disturb the loop.
        const QList<QMdiSubWindow *> subs = m_mdi->subWindowList();
        for (QMdiSubWindow *sub : subs)
            delete sub;
    }
    delete m_splash;
    // The update check goes before the data module, since its log callback writes through m_dm.
    m_updateCheck.reset();
    m_dm.reset();
    if (MainForm == this)
        MainForm = nullptr;
}

// Shows the waiting window when waiting is true and destroys it when it is false. A repeated call
// with true replaces the window by a new one with the new words.
void TMainForm::TEngineWaitWindow::EngineWaiting(bool waiting, const QString &words,
                                                 const std::function<void()> &endWait)
{
    if (!waiting) {
        m_form.reset();
        return;
    }
    m_form = std::make_unique<TStatusForm>();
    m_form->setWindowTitle(QStringLiteral("Tallivo"));
    m_form->MessageLabel->setWordWrap(true);
    m_form->SetMessage(words);
    // A range from 0 to 0 makes the Qt bar a busy indicator without a percentage; the label for it
    // is hidden to match.
    m_form->ProgressBar->setRange(0, 0);
    m_form->PercentLabel->hide();
    // closed by the user (its close box, Alt+F4, Escape), the start ends at once
    m_form->AllowClose();
    // The form is also the context of the connection, so the callback is disconnected when the
    // form goes.
    if (endWait)
        QObject::connect(m_form.get(), &QDialog::rejected, m_form.get(), endWait);
    // The size is fixed after the words are set, because the hint depends on them.
    m_form->setFixedSize(m_form->sizeHint());
    m_form->show();
}

// Brings the program up in steps that build on each other: data module, connection, services,
// options, lists, last committee. A failure that rules out going on sets m_startFailed, which
// makes showEvent skip the reopening and closeEvent skip the saving. A failure while loading the
// options or opening the lists just returns; StartupComplete then stays unset, and FormClose saves
// neither options nor placement.
void TMainForm::FormCreate()
{
    // The data module first; its fatal failures end the program here.
    m_dm = std::make_unique<Tdm>();
    // Set before DataModuleCreate runs, so that code called from there already finds the module.
    g_dm = m_dm.get();
    m_updateCheck = std::make_unique<TUpdateCheck>([this](const QString &line) {
        if (m_dm)
            m_dm->WriteLog(line);
    });
    // a start the database engine keeps waiting says so until the engine answers
    m_dm->SetEngineWaitWindow(&m_engineWait);
    try {
        if (m_dm->DataModuleCreate() == Tdm::TStartResult::Fatal) {
            m_startFailed = true;
            return;
        }
    } catch (const TDbError &e) {
        // a failed revision upgrade: the program goes on (the engine's words in the log)
        ShowDbFailure(e, QStringLiteral("App Exception: "));
    } catch (const std::exception &e) {
        HandleAppException(QString::fromUtf8(e.what()));
    }
    // An exception above does not end the start by itself; a data module left without a connection
    // does.
    if (!m_dm->Connected()) {
        m_startFailed = true;
        return;
    }
    connect(&m_dm->OptData(), &TOptData::showStatusBarChanged, statusBar(), &QWidget::setVisible);
    // the windows the data module opens when an entry names someone not yet listed
    TNameWindows::Install(m_dm->Lookups());
    // the backup file, the restore and the limit check-up
    m_services = std::make_unique<TWindowServices>();
    m_dm->SetCommitteeWindow(this);

    // The mark that the program runs, held as long as the main window lives.
    if (!m_runningLock.Acquire(TRunningLock::LockFileName(Tdm::GetDataFolder())))
        m_dm->WriteLog(QStringLiteral("TLVKV is held by another process."));

    TOptData &opt = m_dm->OptData();
    try {
        opt.Load();
        // The cycle and period shown come from the options, so this has to follow Load.
        UpdatePeriodStatus();
        if (opt.ShowSplash) {
            m_splash = new TSplashForm(opt.UsingProxy);
            m_splash->setAttribute(Qt::WA_DeleteOnClose);
            // the program ends with its main window, whether the splash is up or not
            m_splash->setAttribute(Qt::WA_QuitOnClose, false);
            m_splash->OkButton->hide();
            m_splash->show();
            // The event loop is not running yet, so the window is painted directly instead of
            // waiting for a paint event.
            m_splash->repaint();
            SplashTimer->start();
        }
        TlvPlacement::LoadWindowPlacement(this);
        statusBar()->setVisible(opt.ShowStatusBar);
        // committee type 12 is never offered
        m_dm->cdsComType()->SetFilter([](const TRecordSet &set, int source) {
            return set.SourceValue(source, QStringLiteral("COMMITTEETYPEID")).toInt() !=
                   TCommitteeType::Unknown;
        });
        m_dm->cdsComType()->Open();
        // OpenCommittee looks up its row in cdsOrg, and OrgRowOf finds nothing while that set is
        // closed.
        m_dm->cdsOrg()->Open();
    } catch (const TDbError &e) {
        ShowDbFailure(e, QStringLiteral("App Exception: "));
        return;
    } catch (const std::exception &e) {
        HandleAppException(QString::fromUtf8(e.what()));
        return;
    }

    // The last committee; an error here ends the program.
    try {
        // An ID that is no longer in the table is treated like no ID: OpenCommittee returns false,
        // and CloseCommittee greys out the committee entries and clears the stored ID.
        const QString last = opt.GetLastOrg();
        if (last.isEmpty() || !OpenCommittee(last))
            CloseCommittee();
    } catch (const TDbError &e) {
        ShowDbFailure(e);
        m_startFailed = true;
        return;
    } catch (const std::exception &e) {
        ShowMessage(QString::fromUtf8(e.what()));
        m_startFailed = true;
        return;
    }

    // Clean-campaign funding is not offered.
    for (const char *name : {"CECParticipatingFundingMI", "CECQualifyingContributionsMI"})
        if (QAction *a = MenuAction(QLatin1String(name)))
            a->setVisible(false);
    // The rest of the start-up runs once the event loop does.
    m_dm->WriteLog(QStringLiteral("Posting CheckforUpdates message."));
    // A queued call is delivered from the event loop, so it runs after this constructor has
    // returned.
    QMetaObject::invokeMethod(this, &TMainForm::StartupMessage, Qt::QueuedConnection);
    StartupComplete = true;
}

// Reopens the saved windows at the first show. m_shown keeps later show events, such as those
// after hiding the window, from doing it again.
void TMainForm::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    if (m_shown || m_startFailed || !m_dm)
        return;
    m_shown = true;
    // lay the frame out now, so that reopened windows fit the work area it really has
    if (layout())
        layout()->activate();
    if (!m_dm->OptData().RestoreWindows || m_dm->OptData().GetLastOrg().isEmpty())
        return;
    // A maximised window gets its size from the window manager only after it is on
    // the screen: the windows are reopened once that size has come (or a while has
    // passed without it), never squeezed into the frame it had before.
    if (windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)) {
        m_restorePending = true;
        // The size at this moment is kept for comparison: resizeEvent takes the first size that
        // differs from it as the window manager's. If none comes, the timer fires after 2000 ms.
        m_sizeAtShow = size();
        m_restoreTimer->start(RestoreFallbackMs);
        return;
    }
    guarded([this] { RestoreOpenWindows(); });
}

// Each new size restarts the timer, so a run of them leads to one reopening. Sizes that arrive at
// 0, 40 and 90 ms put it at 190 ms.
void TMainForm::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    // the maximised size has come: the windows are reopened once the sizes settle
    if (m_restorePending && size() != m_sizeAtShow)
        m_restoreTimer->start(RestoreSettleMs);
}

void TMainForm::RestorePendingWindows()
{
    // A timer event that arrives after CancelPendingRestore finds the flag cleared and does
    // nothing.
    if (!m_restorePending)
        return;
    m_restorePending = false;
    if (!m_dm || m_closed)
        return;
    if (layout())
        layout()->activate();
    guarded([this] {
        // The option and the committee are read again, since time has passed since showEvent
        // looked at them.
        if (m_dm->OptData().RestoreWindows && !m_dm->OptData().GetLastOrg().isEmpty())
            RestoreOpenWindows();
    });
}

// Called before child windows are closed in bulk and at the start of every reopening, so that a
// timer still running cannot open the saved windows a second time or bring back closed ones.
void TMainForm::CancelPendingRestore()
{
    m_restorePending = false;
    m_restoreTimer->stop();
}

// Runs from the queue, by which time the window may already have been closed. Both steps share one
// guard: if the first throws, the update check is left out for this start.
void TMainForm::StartupMessage()
{
    if (!m_dm || m_closed)
        return;
    guarded([this] {
        FixFileridDash();
        StartupUpdateCheck();
    });
}

// ---- menus ----------------------------------------------------------------------------

void TMainForm::BuildMenus()
{
    // The table is flat, in the order the entries appear, and depth alone gives the nesting. One
    // pass builds the menus and records each entry in m_items with its depth.
    const std::span<const TMenuItemDef> table = MainMenuTable();
    QList<QMenu *> stack; // stack[d] holds the items of depth d + 1
    for (size_t i = 0; i < table.size(); ++i) {
        const TMenuItemDef &def = table[i];
        // A captioned entry becomes a submenu when the next row lies deeper. With depths 0, 1, 1,
        // 2, 1 the first and third rows become menus and the other three commands.
        const bool submenu = def.caption && i + 1 < table.size() && table[i + 1].depth > def.depth;
        // Drops the menus of branches that are finished. Going back from depth 2 to depth 1 leaves
        // one menu on the stack, and stack[0] is the parent of the new entry.
        while (stack.size() > def.depth)
            stack.removeLast();
        QMenu *parentMenu = def.depth > 0 ? stack.value(def.depth - 1) : nullptr;
        QAction *a = nullptr;
        if (!def.caption) {
            // A separator is added straight to the parent menu, so its row needs a depth of at
            // least 1.
            a = parentMenu->addSeparator();
        } else if (submenu) {
            QMenu *m = parentMenu ? parentMenu->addMenu(QString::fromUtf8(def.caption))
                                  : menuBar()->addMenu(QString::fromUtf8(def.caption));
            // The suffix keeps the menu's object name apart from that of its action, which gets
            // the plain name further down.
            if (def.name)
                m->setObjectName(QLatin1String(def.name) + QLatin1String("Menu"));
            a = m->menuAction();
            stack.append(m);
        } else {
            QMenu *target = parentMenu;
            a = target ? target->addAction(QString::fromUtf8(def.caption))
                       : menuBar()->addAction(QString::fromUtf8(def.caption));
            const TMenuItemDef *p = &def;
            // The slot keeps the address of the table row, so the storage behind MainMenuTable has
            // to outlive the window.
            connect(a, &QAction::triggered, this, [this, p] { RunMenuItem(*p); });
        }
        if (def.name)
            a->setObjectName(QLatin1String(def.name));
        a->setProperty(PropTag, def.tag);
        a->setProperty(PropHelpContext, def.helpContext);
        if (!def.visible)
            a->setVisible(false);
        if (def.shortcut)
            a->setShortcut(QKeySequence(QString::fromLatin1(def.shortcut)));
        if (def.hint)
            a->setStatusTip(QString::fromUtf8(def.hint));
        // A command needs a handler and, if it names a child kind, that kind in the list. This is
        // decided once, so a kind has to be registered before the window is built for its entry to
        // be enabled.
        const bool available =
            !def.caption || submenu ||
            (def.handler && (!def.childKind || FindChildKind(QLatin1String(def.childKind))));
        a->setProperty(PropAvailable, available);
        if (!available)
            a->setEnabled(false);
        // m_items serves lookups by name and the greying out in CloseCommittee, which needs the
        // depth; m_topLevel is where EnableCommitteeMenus starts its descent.
        m_items.append({a, def.depth});
        if (def.depth == 0)
            m_topLevel.append(a);
        if (def.name && qstrcmp(def.name, "WindowsMenu") == 0)
            m_windowsMenu = a->menu();
        if (def.name && qstrcmp(def.name, "Lists1") == 0)
            m_listsMenuAction = a;
    }
    // The list of open windows is rebuilt each time the menu is about to show, so it needs no
    // updating when windows open or close.
    if (m_windowsMenu)
        connect(m_windowsMenu, &QMenu::aboutToShow, this, &TMainForm::FillWindowList);
}

// Handlers take no arguments, so the row's transaction type is left in m_menuTransType before the
// call for TypedTransactionClick to read. An exception from a handler ends in the guard, which is
// why many handlers have no try of their own.
void TMainForm::RunMenuItem(const TMenuItemDef &def)
{
    if (!def.handler)
        return;
    m_menuTransType = def.transType;
    guarded([this, &def] { (this->*def.handler)(); });
}

// Searches the entries in table order and returns the first with that name, or nullptr; callers
// have to test for it.
QAction *TMainForm::MenuAction(const QString &objectName) const
{
    for (const auto &item : m_items)
        if (item.first->objectName() == objectName)
            return item.first;
    return nullptr;
}

bool TMainForm::IsAvailable(const QAction *item) const
{
    return item->property(PropAvailable).toBool();
}

// Reads the current row of cdsOrg, so that row has to be the open committee's before the menus are
// set.
int TMainForm::CurrentCommitteeType() const
{
    return m_dm->cdsOrg()->AsInteger(QStringLiteral("COMMITTEETYPEID"));
}

// Sets the entries below item by their tag: 1 is enabled for any open committee, 2 for an
// exploratory one, 3 for types that are not candidate committees. Other tags leave the state as it
// is. The descent also goes through disabled submenus, so their entries are right once the submenu
// is enabled.
void TMainForm::EnableMenuItemsByTag(QAction *item)
{
    QMenu *menu = item->menu();
    if (!menu)
        return;
    const int type = CurrentCommitteeType();
    const QList<QAction *> children = menu->actions();
    for (QAction *child : children) {
        if (child->isSeparator())
            continue;
        const bool available = IsAvailable(child);
        switch (child->property(PropTag).toInt()) {
        case 1:
            child->setEnabled(available);
            break;
        case 2:
            child->setEnabled(available && type == TCommitteeType::Exploratory);
            break;
        case 3:
            child->setEnabled(available && !Tdm::IsCandidateCommitteeType(type));
            break;
        default:
            break;
        }
        EnableMenuItemsByTag(child);
    }
}

// A top-level entry is itself enabled just for tag 1, but the entries below it are visited
// whatever its tag.
void TMainForm::EnableCommitteeMenus()
{
    for (QAction *top : std::as_const(m_topLevel)) {
        if (top->property(PropTag).toInt() == 1)
            top->setEnabled(IsAvailable(top));
        EnableMenuItemsByTag(top);
    }
}

void TMainForm::SubWindowActivated(QMdiSubWindow *sub)
{
    // Qt has no menu merging: a child window's own menus (direct child QMenus with
    // a title) stand between "&File" and "&Lists" while it is the active one.
    for (const QPointer<QAction> &a : std::as_const(m_mergedMenus))
        if (a)
            menuBar()->removeAction(a);
    // The removed actions belong to the child's menus and may have died with the window; the
    // QPointer entries in the list are null in that case and were skipped above.
    m_mergedMenus.clear();
    // With no active window, as after the last one has closed, the bar is left without child
    // menus.
    if (!sub || !sub->widget())
        return;
    const QList<QMenu *> menus =
        sub->widget()->findChildren<QMenu *>(QString(), Qt::FindDirectChildrenOnly);
    for (QMenu *m : menus) {
        if (m->title().isEmpty() || m->property("noMerge").toBool())
            continue;
        // Each menu goes directly in front of the Lists entry, so several of them keep the order
        // in which they were found.
        menuBar()->insertAction(m_listsMenuAction, m->menuAction());
        m_mergedMenus.append(m->menuAction());
    }
}

// Removes what the last call added, separator included, and adds one entry per sub-window. With no
// windows the menu keeps just its fixed entries.
void TMainForm::FillWindowList()
{
    for (QAction *a : std::as_const(m_windowListActions)) {
        m_windowsMenu->removeAction(a);
        delete a;
    }
    m_windowListActions.clear();
    const QList<QMdiSubWindow *> subs = m_mdi->subWindowList();
    if (subs.isEmpty())
        return;
    m_windowListActions.append(m_windowsMenu->addSeparator());
    int n = 0;
    for (QMdiSubWindow *sub : subs) {
        // The ampersand before the number makes it the access key: the first window reads "&1" and
        // then its title.
        QAction *a =
            m_windowsMenu->addAction(QStringLiteral("&%1 %2").arg(++n).arg(sub->windowTitle()));
        a->setCheckable(true);
        a->setChecked(sub == m_mdi->activeSubWindow());
        // The window may be gone by the time its entry is chosen; the QPointer is then null and
        // nothing happens.
        QPointer<QMdiSubWindow> target(sub);
        connect(a, &QAction::triggered, this, [this, target] {
            if (target)
                m_mdi->setActiveSubWindow(target);
        });
        m_windowListActions.append(a);
    }
}

// ---- the open committee ---------------------------------------------------------------

int TMainForm::OrgRowOf(const QString &filerId) const
{
    TRecordSet *orgs = m_dm->cdsOrg();
    // A closed set gives the same -1 as an unknown ID, so callers have a single value to test.
    if (!orgs->Active())
        return -1;
    // exact, case-sensitive
    for (int r = 0; r < orgs->RecordCount(); ++r)
        if (orgs->Value(r, QStringLiteral("FILERID")).toString() == filerId)
            return r;
    return -1;
}

// Makes the committee with this ID the open one and reports whether it was found; an empty or
// unknown ID changes nothing. It does not close the windows of the committee before, which is up
// to the caller.
bool TMainForm::OpenCommittee(const QString &filerId)
{
    if (filerId.isEmpty())
        return false;
    const int row = OrgRowOf(filerId);
    if (row < 0)
        return false;
    // The row is set first, since EnableCommitteeMenus reads the type from it. The caption comes
    // last: it takes the name from the row and the ID from the options.
    m_dm->cdsOrg()->SetCurrentRow(row);
    EnableCommitteeMenus();
    m_dm->OptData().SetLastOrg(filerId);
    UpdateCaption();
    return true;
}

// The window list is saved before the windows are closed, as afterwards there would be nothing
// left to list. Clearing the ID is what marks that no committee is open.
void TMainForm::CloseCommittee()
{
    SaveOpenWindows();
    CloseAllChildren();
    // Greys out tagged entries at depths 0 and 1. Deeper ones keep their state until
    // EnableCommitteeMenus sets them again at the next opening; entries with tag 0 stay usable.
    for (const auto &item : std::as_const(m_items))
        if (item.second <= 1 && item.first->property(PropTag).toInt() > 0)
            item.first->setEnabled(false);
    m_dm->OptData().SetLastOrg(QString());
    UpdateCaption();
}

bool TMainForm::ChildrenOpen() const
{
    const QList<QMdiSubWindow *> subs = m_mdi->subWindowList();
    for (const QMdiSubWindow *sub : subs)
        if (!sub->isHidden())
            return true;
    return false;
}

// Closing sends each window its close event, which is where eventFilter saves its place. The
// pending deletes are then run, so that callers can change the current committee without old
// windows still waiting to be freed.
void TMainForm::CloseAllChildren()
{
    CancelPendingRestore();
    m_mdi->closeAllSubWindows();
    processPending();
}

// The name comes from the current row of cdsOrg and the ID from the options. Code that moves the
// row therefore has to set it back before calling this, or the two would belong to different
// committees.
void TMainForm::UpdateCaption()
{
    const QString last = m_dm ? m_dm->OptData().GetLastOrg() : QString();
    if (last.isEmpty()) {
        setWindowTitle(ApplicationTitle());
        return;
    }
    setWindowTitle(ApplicationTitle() + QStringLiteral("  Name: ") +
                   m_dm->cdsOrg()->AsString(QStringLiteral("NAME")) +
                   QStringLiteral("  Filerid: ") + last);
}

// The panel does not follow the options by itself: code that changes the current cycle or period
// calls this afterwards, as OpenClosedPeriod1Click does.
void TMainForm::UpdatePeriodStatus()
{
    const TOptData &opt = m_dm->OptData();
    const QString text =
        TlvCommittee::PeriodStatusText(m_dm->tlvdb(), opt.CurrentCycle, opt.CurrentPeriod);
    m_panel0->setText(text);
    // 70 % of the width, and never less than its text needs at the font in use
    const QMargins m = m_panel0->contentsMargins();
    // A text 200 pixels wide gives a minimum of 204 when all margins are 0.
    m_panel0->setMinimumWidth(m_panel0->fontMetrics().horizontalAdvance(text) + m.left() +
                              m.right() + 2 * m_panel0->margin() + 4);
}

QString TMainForm::PeriodStatusText() const
{
    return m_panel0->text();
}

// ---- child windows --------------------------------------------------------------------

void TMainForm::RegisterChildKind(const TChildKind &kind)
{
    // A key stands in the list once: registering it again replaces the entry in its place, and a
    // new key goes to the end.
    QList<TChildKind> &kinds = childKinds();
    for (TChildKind &k : kinds)
        if (k.key == kind.key) {
            k = kind;
            return;
        }
    kinds.append(kind);
}

void TMainForm::UnregisterChildKind(const QString &key)
{
    QList<TChildKind> &kinds = childKinds();
    for (int i = 0; i < kinds.size(); ++i)
        if (kinds.at(i).key == key) {
            kinds.removeAt(i);
            return;
        }
}

void TMainForm::ResetChildKinds()
{
    childKinds() = builtInChildKinds();
}

// The pointer leads into the shared list, so it must not be kept across a call that registers,
// removes or resets kinds.
const TChildKind *TMainForm::FindChildKind(const QString &key)
{
    for (const TChildKind &k : childKinds())
        if (k.key == key)
            return &k;
    return nullptr;
}

// Windows from OpenChild carry their key as a property. For any other sub-window the class name of
// its content stands in, or its own class name if it has no content.
QString TMainForm::ChildKey(const QMdiSubWindow *sub)
{
    const QVariant key = sub->property(PropChildKey);
    if (key.isValid())
        return key.toString();
    return sub->widget() ? QString::fromLatin1(sub->widget()->metaObject()->className())
                         : QString::fromLatin1(sub->metaObject()->className());
}

// A window without the property gives 0, as an invalid QVariant converts to that.
int TMainForm::ChildValue(const QMdiSubWindow *sub)
{
    return sub->property(PropChildValue).toInt();
}

// Brings an open window of this kind to the front or creates one, and returns its content. The
// result is nullptr for an unknown key, a kind without a factory, a database error, which is
// reported here, or a factory that made nothing. Exceptions of other types go on to the caller.
QWidget *TMainForm::OpenChild(const QString &key, int value)
{
    const TChildKind *kind = FindChildKind(key);
    if (!kind || !kind->create)
        return nullptr;
    const QList<QMdiSubWindow *> subs = m_mdi->subWindowList();
    for (QMdiSubWindow *sub : subs) {
        // A closed window can remain in the list, hidden, until its deferred delete runs; it must
        // not be taken for an open one.
        if (sub->isHidden() || ChildKey(sub) != key)
            continue;
        // With registers open for accounts 100 and 101, a request for 101 passes over the first;
        // for kinds without values any open window of the kind will do.
        if (kind->perValue && ChildValue(sub) != value)
            continue;
        if (sub->isMinimized())
            sub->showNormal();
        m_mdi->setActiveSubWindow(sub);
        sub->raise();
        return sub->widget();
    }
    QWidget *w = nullptr;
    try {
        // The content is created before its frame, so a failure leaves no empty sub-window behind.
        w = kind->create(*m_dm, value);
    } catch (const TDbError &e) {
        ShowDbFailure(e); // the window could not read its rows
        return nullptr;
    }
    if (!w)
        return nullptr;
    auto *sub = new QMdiSubWindow;
    sub->setAttribute(Qt::WA_DeleteOnClose);
    // The sub-window takes ownership of the content, so freeing the frame on close frees both.
    sub->setWidget(w);
    // The key and value identify the window from here on: the search above, the close filter and
    // SaveOpenWindows all read them.
    sub->setProperty(PropChildKey, key);
    sub->setProperty(PropChildValue, value);
    m_mdi->addSubWindow(sub);
    // Each window comes back where it was last closed; the first time it fills
    // the frame but for a margin.
    if (!kind->placesItself) {
        // Each value of a perValue kind has a placement of its own, other kinds use number 0.
        // eventFilter saves under the same number, and the two have to agree for a place to be
        // found again.
        const int number = kind->perValue ? value : 0;
        if (!TlvPlacement::RestoreFormPlacement(w, number))
            TlvPlacement::FitIntoClientArea(w);
        // Windows that place themselves do not get the filter, so their closing is not recorded
        // here.
        sub->installEventFilter(this);
    }
    sub->show();
    m_mdi->setActiveSubWindow(sub);
    return w;
}

// Saves the place of a closing child window while its content still exists. The event is then
// passed on to the base class, and an error while saving is handled in the guard, so neither keeps
// the window from closing.
bool TMainForm::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Close) {
        auto *sub = qobject_cast<QMdiSubWindow *>(watched);
        if (sub && sub->widget() && m_dm) {
            const TChildKind *kind = FindChildKind(ChildKey(sub));
            guarded([&] {
                TlvPlacement::SaveFormPlacement(sub->widget(),
                                                kind && kind->perValue ? ChildValue(sub) : 0);
            });
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void TMainForm::SaveOpenWindows()
{
    if (m_restorePending)
        return; // none reopened yet: the list stays as it was
    TIniFile ini(Tdm::GetIniFileName());
    // The whole section is erased first, or windows closed since the last save would come back.
    ini.EraseSection(RestoreSection);
    // the active window first
    QList<QMdiSubWindow *> subs = m_mdi->subWindowList(QMdiArea::StackingOrder);
    // Qt gives the stacking order from the bottom up; reversed, the topmost window comes first.
    std::reverse(subs.begin(), subs.end());
    if (QMdiSubWindow *active = m_mdi->activeSubWindow()) {
        subs.removeOne(active);
        subs.prepend(active);
    }
    // The running number keeps the keys of perValue windows apart: registers for accounts 100 and
    // 103 become TRegisterForm0=100 and TRegisterForm1=103. Without it the second would overwrite
    // the first. Other kinds write their key alone with the value 0.
    int n = 0;
    for (const QMdiSubWindow *sub : std::as_const(subs)) {
        if (sub->isHidden())
            continue;
        const QString key = ChildKey(sub);
        const TChildKind *kind = FindChildKind(key);
        if (kind && kind->perValue)
            ini.WriteInteger(RestoreSection, key + QString::number(n++), ChildValue(sub));
        else
            ini.WriteInteger(RestoreSection, key, 0);
    }
}

// Opens a window for each saved line it recognises. The names in RestoreOrder are tried first,
// then the remaining registered kinds in list order. Since OpenChild reuses open windows, running
// this while some are already open does not double them.
void TMainForm::RestoreOpenWindows()
{
    CancelPendingRestore();
    const TIniFile ini(Tdm::GetIniFileName());
    const QList<QPair<QString, QString>> lines = ini.ReadSectionValues(RestoreSection);
    QStringList order;
    for (const char *k : RestoreOrder)
        order << QLatin1String(k);
    for (const TChildKind &k : childKinds())
        if (!order.contains(k.key))
            order << k.key;
    for (const auto &line : lines) {
        const QString text = line.first + QLatin1Char('=') + line.second;
        for (const QString &key : std::as_const(order)) {
            // The key just has to occur in the line, which lets the running number pass:
            // TRegisterForm0=100 contains TRegisterForm, and its value 100 is the account. The
            // first key in order that fits decides.
            if (!text.contains(key))
                continue;
            const TChildKind *kind = FindChildKind(key);
            // The fixed names stay in the order even when their kind has been unregistered, so a
            // match may still find no kind.
            if (!kind)
                break; // a window that is not part of the program
            int value = 0;
            if (kind->perValue) {
                bool ok = false;
                // For a perValue kind the value has to be a whole number; an empty or unreadable
                // one falls back to 100.
                value = line.second.trimmed().toInt(&ok);
                if (!ok)
                    value = 100; // the bank account
            }
            // Paints each window as soon as it is open, before the next one is created. A window
            // that could not be opened does not stop the others.
            if (QWidget *w = OpenChild(key, value))
                w->repaint();
            break;
        }
    }
}

// ---- filer id -------------------------------------------------------------------------

bool TMainForm::ChangeFilerid(const QString &newId)
{
    // The result says whether the ID was changed in the database, even if a later step failed.
    // ChangeFilerid1Click relies on that: it asks for another ID just when nothing was renamed.
    const QString oldId = m_dm->OptData().GetLastOrg();
    bool renamed = false;
    try {
        // The committee's names and transactions follow its row, all or nothing.
        if (TlvCommittee::RenameFilerID(m_dm->tlvdb(), oldId, newId) != 1) {
            ShowMessage(QStringLiteral("Error changing number"));
            return false;
        }
        renamed = true;
        // The rows are read again before the committee is reopened, because OpenCommittee looks
        // for the new ID among them.
        m_dm->cdsOrg()->Refresh();
        // Closing saves the window list and closes the windows opened under the old ID; after the
        // switch the same windows are opened again under the new one.
        CloseCommittee();
        OpenCommittee(newId);
        RestoreOpenWindows();
    } catch (const std::exception &e) {
        m_dm->WriteLog(QStringLiteral("Error changing number: ") + exceptionText(e));
        ShowMessage(QStringLiteral("Error changing number"));
    }
    return renamed;
}

// Puts a dash after the third character of the open committee's ID, so 1234567 becomes 123-4567.
// IDs that already contain a dash, or have three characters or fewer, are left alone.
void TMainForm::FixFileridDash()
{
    const QString oldId = m_dm->OptData().GetLastOrg();
    if (oldId.isEmpty() || oldId.contains(QLatin1Char('-')) || oldId.length() <= 3)
        return;
    const QString newId = oldId.left(3) + QLatin1Char('-') + oldId.mid(3);
    // The new ID has to be free, since it would otherwise name two committees; in that case the
    // old one stays and the user is told.
    if (m_dm->FilerIDExists(newId)) {
        ShowMessage(QStringLiteral("Attempt to correct format of Filerid ") + quotedStr(oldId) +
                    QStringLiteral(" to include dash in 4th postion but that id already exists: ") +
                    quotedStr(newId));
        return;
    }
    ChangeFilerid(newId);
}

void TMainForm::ChangeFilerid1Click()
{
    TGetValueForm form(this);
    form.setWindowTitle(QStringLiteral("Correct Filer ID"));
    form.Label1->setText(QStringLiteral("Enter new Filer ID"));
    // The mask takes three digits, a dash and four digits, 8 characters in all; the underscore
    // marks a place still to be filled.
    form.Edit1->setInputMask(QStringLiteral("999-9999;_"));
    form.Edit1->setMaxLength(8);
    // Asks until an ID has been accepted and renamed or the user cancels. The form is the same in
    // every round, so the text typed last is still there to be corrected.
    for (;;) {
        if (form.exec() != QDialog::Accepted)
            return;
        const QString id = form.Edit1->text().trimmed();
        const QString problem = TCommitteeEditor::FilerIDProblem(m_dm->CommitteeStore(), id);
        if (!problem.isEmpty()) {
            ShowMessage(problem);
            continue;
        }
        if (ChangeFilerid(id))
            return;
    }
}

// ---- updates ----------------------------------------------------------------------------

IUpdates &TMainForm::Updates()
{
    // Looked up at every call, so a service installed or removed while the window lives takes
    // effect at once.
    IUpdates *installed = TlvServices::Get().updates;
    return installed ? *installed : m_ownUpdates;
}

int TMainForm::TOwnUpdates::UpdatesAvailable()
{
    // Without a check object the answer is -1, which callers treat neither as an update (1) nor as
    // up to date (0), so nothing is shown.
    return m_form.m_updateCheck ? m_form.m_updateCheck->UpdatesAvailable() : -1;
}

void TMainForm::TOwnUpdates::RunUpdater()
{
    m_form.HandOverToUpdater();
}

bool TMainForm::UpdateCheckRunning() const
{
    return m_updateCheck && m_updateCheck->CheckRunning();
}

// Checks, makes the offer if there is one, and hands the result back so that the menu command can
// report the case of no updates.
int TMainForm::CheckForUpdates()
{
    const int r = Updates().UpdatesAvailable();
    OfferUpdates(r);
    return r;
}

void TMainForm::OfferUpdates(int checkResult)
{
    if (checkResult == 1 &&
        MessageDlg(QStringLiteral("There are updates available for the software.\r"
                                  "Would you like to update the software now?"),
                   TMsgKind::Information, TMsgButton::Yes | TMsgButton::No) == TMsgResult::Yes)
        Updates().RunUpdater();
}

void TMainForm::StartupUpdateCheck()
{
    // an updates service put in place of the window's own (by a test) runs as it is
    if (TlvServices::Get().updates || !m_updateCheck) {
        CheckForUpdates();
        return;
    }
    // The answer can come after the window has been closed or destroyed. The QPointer covers the
    // second case and m_closed the first; either way the offer is dropped.
    QPointer<TMainForm> self(this);
    m_updateCheck->StartCheck([self](int result) {
        if (self && !self->m_closed)
            guarded([&self, result] { self->OfferUpdates(result); });
    });
}

// The updater receives the backup as a function to call and the date of the last check. If it
// reports false, the program simply stays open.
void TMainForm::HandOverToUpdater()
{
    if (!m_dm || !TUpdateCheck::RunUpdater([this] { return BackupData(); },
                                           m_dm->OptData().LastUpdateCheckDate))
        return;
    // The flag has to be set before close: FormCloseQuery then leaves out the check-up and
    // FormClose the backup question.
    m_dm->SetClosingForUpdate(true);
    close();
}

void TMainForm::CheckforUpdate1Click()
{
    // A result of 1 has already led to the offer, and others are passed over in silence.
    if (CheckForUpdates() == 0)
        ShowMessage(QStringLiteral("Your software is up to date..."));
}

// ---- closing ----------------------------------------------------------------------------

void TMainForm::closeEvent(QCloseEvent *event)
{
    if (m_updateCheck) // the start's update check, if it still runs, ends with the window
        m_updateCheck->CancelCheck();
    // Remembered before m_closed is set, so that closed is emitted once even if close events come
    // again.
    const bool first = !m_closed;
    if (!m_closed && m_dm && !m_startFailed) {
        // Set before the closing steps, since these can open dialogs and a second close during
        // them must not start the steps again.
        m_closed = true;
        // The window list is saved in the first step, while the children are open; the second
        // closes them. Each has its own guard, so an error in one does not prevent the other, and
        // the event is accepted in any case.
        guarded([this] { FormCloseQuery(); });
        guarded([this] { FormClose(); });
    }
    m_closed = true;
    // A close in the first seconds finds the splash window still up: it goes with
    // the main window, and so does the filing reminder that would follow it.
    SplashTimer->stop();
    DisposeSplash();
    event->accept();
    if (first)
        emit closed();
}

bool TMainForm::FormCloseQuery()
{
    SaveOpenWindows();
    // The check-up is run just when data has changed in this session and the program is not
    // closing for an update.
    if (!m_dm->ClosingForUpdate() && m_dm->DataChangedSinceStart())
        m_dm->ShowCheckup(true);
    return true;
}

void TMainForm::FormClose()
{
    // A start that broke off has no complete settings to save, so options, counter and placement
    // stay as they were.
    if (!StartupComplete)
        return;
    TOptData &opt = m_dm->OptData();
    // The backup reminder comes at the twelfth close after the last one.
    if (m_dm->ClosingForUpdate() || opt.BackupCount <= 10) {
        // Starting from 0, eleven closes come through here and leave 11. The twelfth finds 11,
        // asks and starts again at 0 whatever the answer. A close for an update counts but does
        // not ask.
        ++opt.BackupCount;
    } else {
        if (MessageDlg(QStringLiteral("We recommend that you periodically backup your data.  "
                                      "Would you like to backup your data now?"),
                       TMsgKind::Information, TMsgButton::Yes | TMsgButton::No) == TMsgResult::Yes)
            (void)BackupData(); // the program closes whatever came of it
        opt.BackupCount = 0;
    }
    // Saved after the counter has its new value, so that the next run continues from it.
    opt.Save();
    TlvPlacement::SaveWindowPlacement(this);
    CloseAllChildren();
}

TResult TMainForm::BackupData()
{
    return m_dm->BackupData();
}

void TMainForm::Backup1Click()
{
    // the reminder starts counting again, whatever came of the backup
    const auto zeroCount = [this] {
        // The count is reset in the options, which FormClose counts with, and in the INI file as
        // well, so the reset holds even if the program ends without saving its options.
        m_dm->OptData().BackupCount = 0;
        TIniFile(Tdm::GetIniFileName())
            .WriteInteger(QStringLiteral("General"), QStringLiteral("BackupCount"), 0);
    };
    try {
        (void)m_dm->BackupData(); // it has told the user; the count restarts either way
    } catch (...) {
        zeroCount();
        // Rethrown so that the guard in RunMenuItem reports the error.
        throw;
    }
    zeroCount();
}

void TMainForm::Restore1Click()
{
    if (MessageDlg(QStringLiteral("Restoring data will delete all data from your current database. "
                                  "Are you sure you want to continue?"),
                   TMsgKind::Confirmation, TMsgButton::Yes | TMsgButton::No) != TMsgResult::Yes)
        return;
    m_dm->RestoreData();
}

void TMainForm::TriggerandLimitCheck1Click()
{
    m_dm->ShowCheckup(false);
}

// ---- committee commands -----------------------------------------------------------------

TResult TMainForm::DeleteCommittee(const QString &filerId)
{
    // The name is read now for the message at the end, when the row will be gone.
    const int row = OrgRowOf(filerId);
    const QString name =
        row >= 0 ? m_dm->cdsOrg()->Value(row, QStringLiteral("NAME")).toString() : QString();
    // An open committee is closed before its rows are deleted, so that no window goes on working
    // with them.
    if (filerId == m_dm->OptData().GetLastOrg()) {
        CloseCommittee();
        UpdateCaption();
    }
    TResult result = TResult::Failed;
    try {
        TlvCommittee::RunProcedure(m_dm->tlvdb(), TlvCommittee::TProcedure::DeleteFilerID, filerId);
        result = TResult::done();
    } catch (const std::exception &e) {
        m_dm->WriteLog(QStringLiteral("Error deleting filerid: ") + exceptionText(e));
        ShowMessage(QStringLiteral("Error deleting filerid."));
        result = TResult::failed(QStringLiteral("Error deleting filerid."));
    }
    if (result.IsDone())
        ShowMessage(QStringLiteral("Deleted organization\r\n") + name + QStringLiteral(" (") +
                    quotedStr(filerId) + QStringLiteral(")."));
    // The deleted committee leaves the list at once; the open one stays current.
    m_dm->cdsOrg()->Refresh();
    // After the refresh another row may be the current one. It is set back to the open committee,
    // because the caption and the menu rules read that row.
    const QString open = m_dm->OptData().GetLastOrg();
    if (!open.isEmpty()) {
        const int openRow = OrgRowOf(open);
        if (openRow >= 0)
            m_dm->cdsOrg()->SetCurrentRow(openRow);
    }
    UpdateCaption();
    return result;
}

// Deletes the open committee's transactions, and its names too when withNames is set. Two
// questions come first, the confirmation and the backup offer; a false from either ends the
// command with nothing deleted. Database errors go to the guard in RunMenuItem.
void TMainForm::ClearCommitteeData(bool withNames)
{
    if (MessageDlg(QStringLiteral("This will delete all transactions from the current committee.\r"
                                  "Are you sure?"),
                   TMsgKind::Confirmation, TMsgButton::Yes | TMsgButton::No) != TMsgResult::Yes)
        return;
    if (!TlvBackupOffer::OfferBackup(
            QStringLiteral("We recommend that you backup your data prior to this operation.\r"
                           "Would you like to backup your data now?"),
            [this] { return BackupData(); }))
        return;
    TlvCommittee::RunProcedure(m_dm->tlvdb(),
                               withNames ? TlvCommittee::TProcedure::DeleteFromFilerid
                                         : TlvCommittee::TProcedure::DeleteTransFromFilerid,
                               m_dm->OptData().GetLastOrg());
    // Windows still open show rows that no longer exist, so they are made to read again.
    m_dm->RefreshOpenWindows();
}

void TMainForm::ClearAllTransactions1Click()
{
    ClearCommitteeData(false);
}

void TMainForm::ClearAllNamesTransactions1Click()
{
    ClearCommitteeData(true);
}

void TMainForm::ClearTriggers1Click()
{
    if (MessageDlg(QStringLiteral("This will clear the triggers from the current committee.\r"
                                  "Are you sure?"),
                   TMsgKind::Confirmation, TMsgButton::Yes | TMsgButton::No) != TMsgResult::Yes)
        return;
    TlvCommittee::RunProcedure(m_dm->tlvdb(), TlvCommittee::TProcedure::ClearTriggers,
                               m_dm->OptData().GetLastOrg());
}

void TMainForm::OpenClosedPeriod1Click()
{
    TPeriodSelectionForm form(m_dm->Calendar(), this);
    if (form.exec() != QDialog::Accepted)
        return;
    // Lets the windows repaint where the dialog stood before the period is switched.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    m_dm->OptData().SetCurrentCycle(form.SelectedCycle());
    m_dm->OptData().SetCurrentPeriod(form.SelectedPeriod());
    UpdatePeriodStatus();
}

// m_today, when set, supplies the day handed to the report in place of the system date.
void TMainForm::ReportforFiling1Click()
{
    // Updates first: after an accepted update the report is run again later.
    if (!CheckUpdatesBeforeReport([this] { return Updates().UpdatesAvailable(); },
                                  [this] { Updates().RunUpdater(); }))
        return;
    // The computed report goes to the output the printing installs.
    // (It tells the user what came of the report; the menu has no next step.)
    (void)TlvPeriodReport::RunPeriodReport(TlvPeriodReport::ReportRunPartsOf(*m_dm), this,
                                           m_today ? m_today() : QDate::currentDate());
}

void TMainForm::ConvertExploratoryMenuItemClick()
{
    if (MessageDlg(QStringLiteral("Are you sure?"), TMsgKind::Confirmation,
                   TMsgButton::Yes | TMsgButton::No) != TMsgResult::Yes)
        return;
    try {
        TlvCommittee::ConvertExploratory(m_dm->tlvdb(), m_dm->OptData().GetLastOrg());
        // The refreshed row carries the new type, by which EnableCommitteeMenus then greys out the
        // entries meant for exploratory committees.
        m_dm->cdsOrg()->Refresh();
    } catch (const TDbError &e) {
        ShowDbFailure(e, QStringLiteral("Error updating org table\r\n"));
        // After a failure the menus stay as they were, matching the unchanged type, and the
        // closing message is not shown.
        return;
    }
    EnableCommitteeMenus();
    ShowMessage(QStringLiteral("Committee has been converted.  Please print and file a new "
                               "Statement of Organization with the Secretary of State's office"));
}

void TMainForm::NewOrganizationMenuClick()
{
    // The question is asked just when a visible child window would be lost.
    if (ChildrenOpen() &&
        MessageDlg(QStringLiteral("Changing organizations will close all windows.\n"
                                  "Do you want to continue ?"),
                   TMsgKind::Confirmation, TMsgButton::Ok | TMsgButton::Cancel) != TMsgResult::Ok)
        return;
    CloseAllChildren();
    QString filerId;
    if (TCommitteeInfoForm::NewCommittee(CommitteePartsOf(*m_dm), this, &filerId)) {
        OpenCommittee(filerId);
        RestoreOpenWindows();
        return;
    }
    // back to the open committee's row
    const int row = OrgRowOf(m_dm->OptData().GetLastOrg());
    if (row >= 0)
        m_dm->cdsOrg()->SetCurrentRow(row);
}

void TMainForm::OpenOrganizationMenuClick()
{
    if (m_dm->cdsOrg()->IsEmpty()) {
        if (MessageDlg(QStringLiteral("No organizations exist.\nDo you want to create one ?"),
                       TMsgKind::Information, TMsgButton::Yes | TMsgButton::No) == TMsgResult::Yes)
            NewOrganizationMenuClick();
        return;
    }
    // Saving has to precede closing. The same set of windows is then opened again for the chosen
    // committee, each reading its rows anew.
    SaveOpenWindows();
    CloseAllChildren();
    QString filerId;
    if (!TOpenOrgForm::Execute(m_dm->CommitteeStore(), this, &filerId))
        return; // the open committee stays, without its windows
    OpenCommittee(filerId);
    RestoreOpenWindows();
}

void TMainForm::DeleteOrganization1Click()
{
    if (m_dm->cdsOrg()->IsEmpty()) {
        MessageDlg(QStringLiteral("No organizations exist."), TMsgKind::Information,
                   TMsgButton::Ok);
        return;
    }
    if (ChildrenOpen() &&
        MessageDlg(QStringLiteral("Changing organizations will close all windows and close "
                                  "committee. Do you want to continue ?"),
                   TMsgKind::Confirmation, TMsgButton::Ok | TMsgButton::Cancel) != TMsgResult::Ok)
        return;
    SaveOpenWindows();
    CloseAllChildren();
    QString filerId;
    // The warning appears once a committee has been chosen; cancelling the choice skips it. Either
    // refusal leaves the data alone, but the windows remain closed.
    if (TOpenOrgForm::Execute(m_dm->CommitteeStore(), this, &filerId) &&
        MessageDlg(QStringLiteral("Are you SURE you want to delete this committee.  THIS IS "
                                  "UNRECOVERABLE !!"),
                   TMsgKind::Confirmation, TMsgButton::Yes | TMsgButton::No) == TMsgResult::Yes)
        (void)DeleteCommittee(filerId); // it has told the user either way; the list follows
    UpdateCaption();
}

void TMainForm::CommitteeProperties1Click()
{
    TCommitteeInfoForm::EditCommittee(CommitteePartsOf(*m_dm), this);
    // the type may have changed
    EnableCommitteeMenus();
    UpdateCaption();
}

void TMainForm::Terminate1Click()
{
    ShowMessage(QStringLiteral("Not yet implemented"));
}

void TMainForm::Exit1Click()
{
    close();
}

// ---- lists and windows ------------------------------------------------------------------

void TMainForm::Accounts1Click()
{
    OpenChild(QStringLiteral("TAccountsListForm"));
}

void TMainForm::StatementofOrganization1Click()
{
    guarded([this] {
        TTLVReportPrinting report(m_dm->Lookups(), this);
        report.PrintStatementOfOrganization();
    });
}

void TMainForm::Names1Click()
{
    OpenChild(QStringLiteral("TNamesListForm"));
}

void TMainForm::TypedTransactionClick()
{
    TTransactionRequest request;
    request.Mode = TransModeNew;
    // One handler serves all entries that enter a transaction of a fixed type; RunMenuItem has
    // stored the type of the chosen row just before. It is narrowed to 8 bits here, so the table's
    // types have to fit into 0 to 255.
    request.TransType = quint8(m_menuTransType);
    TMTypeTransactionForm::Execute(EntryPartsOf(*m_dm), this, request);
}

// ---- exports and imports ------------------------------------------------------------------

void TMainForm::ExportNames1Click()
{
    m_dm->ExportNames();
}

void TMainForm::ExportContributors1Click()
{
    m_dm->ExportContributors();
}

void TMainForm::ExportFiltered1Click()
{
    TFilterSortForm form(m_dm->Calendar(), this);
    form.exec();
}

void TMainForm::Export5Contributions1Click()
{
    m_dm->Export5Contributions();
}

void TMainForm::ImportNames1Click()
{
    // The form gets the backup as a function, so it can run one without knowing the main window.
    TImportDelimitedForm form(
        m_dm->Lookups(), [this] { return BackupData(); }, this);
    form.ImportKind = 0;
    form.exec();
}

void TMainForm::Import5Contributions1Click()
{
    TCCECImportForm form(this);
    // The file name is read after exec has returned; the form is a local object and still holds
    // it.
    if (form.exec() == QDialog::Accepted)
        m_dm->Import5Contributions(form.GetImportFileName());
}

void TMainForm::Cascade1Click()
{
    m_mdi->cascadeSubWindows();
}

void TMainForm::Tile1Click()
{
    m_mdi->tileSubWindows();
}

void TMainForm::ArrangeIcons1Click()
{
    // Minimised child windows in a row along the bottom of the frame.
    int x = 0;
    // Positions are relative to the viewport. With a height of 500 and an icon 30 high the icon
    // goes to y = 470, and each next one starts where the last one ends.
    const int bottom = m_mdi->viewport()->height();
    const QList<QMdiSubWindow *> subs = m_mdi->subWindowList();
    for (QMdiSubWindow *sub : subs) {
        if (!sub->isMinimized() || sub->isHidden())
            continue;
        sub->move(x, bottom - sub->height());
        x += sub->width();
    }
}

void TMainForm::CloseAll1Click()
{
    CloseAllChildren();
}

// ---- online -----------------------------------------------------------------------------

bool TMainForm::OpenUrl(const QString &address)
{
    const QUrl url(TOptData::WithScheme(address));
    // Just http and https addresses are opened; the rest are logged and answered with false. An
    // installed opener is asked before the desktop.
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
        m_dm->WriteLog(QStringLiteral("Address not opened: ") + address);
        return false;
    }
    if (IUrlOpener *opener = TlvServices::Get().urls)
        return opener->OpenUrl(url);
    return QDesktopServices::openUrl(url);
}

void TMainForm::WebSiteLinkClick()
{
    if (!OpenUrl(QStringLiteral(TALLIVO_WEBSITE_URL)))
        ShowMessage(QStringLiteral("There is no application associated with the given filename "
                                   "extension."));
}

void TMainForm::OnlineHandbook1Click()
{
    // the manual's address is opened as it is; whether that worked is not reported
    OpenUrl(TOptData::ManualURL());
}

// ---- settlements ------------------------------------------------------------------------

void TMainForm::SetPreviousSurplus1Click()
{
    // The settlement handlers from here on differ in the string alone, which tells Run the command
    // chosen; it has to match a name Run knows. Posting and calendar come fresh from the data
    // module at each call, and exceptions end in the guard of RunMenuItem.
    TlvSettlementCommands::Run({m_dm->Posting(), m_dm->Calendar()}, this,
                               QStringLiteral("SetPreviousSurplus1"));
}

void TMainForm::PayPreviousDebts1Click()
{
    TlvSettlementCommands::Run({m_dm->Posting(), m_dm->Calendar()}, this,
                               QStringLiteral("PayPreviousDebts1"));
}

void TMainForm::IndividualRefund1Click()
{
    TlvSettlementCommands::Run({m_dm->Posting(), m_dm->Calendar()}, this,
                               QStringLiteral("IndividualRefund1"));
}

void TMainForm::CommitteeRefund1Click()
{
    TlvSettlementCommands::Run({m_dm->Posting(), m_dm->Calendar()}, this,
                               QStringLiteral("CommitteeRefund1"));
}

void TMainForm::ParticipatingRefund1Click()
{
    TlvSettlementCommands::Run({m_dm->Posting(), m_dm->Calendar()}, this,
                               QStringLiteral("ParticipatingRefund1"));
}

void TMainForm::QualifyingRefund1Click()
{
    TlvSettlementCommands::Run({m_dm->Posting(), m_dm->Calendar()}, this,
                               QStringLiteral("QualifyingRefund1"));
}

void TMainForm::PayBill1Click()
{
    TlvSettlementCommands::Run({m_dm->Posting(), m_dm->Calendar()}, this,
                               QStringLiteral("PayBill1"));
}

void TMainForm::ReceiveCredit1Click()
{
    TlvSettlementCommands::Run({m_dm->Posting(), m_dm->Calendar()}, this,
                               QStringLiteral("ReceiveCredit1"));
}

void TMainForm::InKindExpenditure1Click()
{
    TlvSettlementCommands::Run({m_dm->Posting(), m_dm->Calendar()}, this,
                               QStringLiteral("InKindExpenditure1"));
}

void TMainForm::RepayCandidateLoan1Click()
{
    TlvSettlementCommands::Run({m_dm->Posting(), m_dm->Calendar()}, this,
                               QStringLiteral("RepayCandidateLoan1"));
}

void TMainForm::AccrueCandidateInterest1Click()
{
    TlvSettlementCommands::Run({m_dm->Posting(), m_dm->Calendar()}, this,
                               QStringLiteral("AccrueCandidateInterest1"));
}

void TMainForm::RepayOtherLoan1Click()
{
    TlvSettlementCommands::Run({m_dm->Posting(), m_dm->Calendar()}, this,
                               QStringLiteral("RepayOtherLoan1"));
}

void TMainForm::AccrueOtherInterest1Click()
{
    TlvSettlementCommands::Run({m_dm->Posting(), m_dm->Calendar()}, this,
                               QStringLiteral("AccrueOtherInterest1"));
}

void TMainForm::ReceiveLoanRepayment1Click()
{
    TlvSettlementCommands::Run({m_dm->Posting(), m_dm->Calendar()}, this,
                               QStringLiteral("ReceiveLoanRepayment1"));
}
