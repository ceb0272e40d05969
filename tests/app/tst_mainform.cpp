// The main window as the user meets it: start-up, the open committee, the menu,
// the open-window list, placement, the close and the committee commands.
#include "CheckupFormUnit.h"
#include "CommitteeCommands.h"
#include "DataModule.h"
#include "FakeServices.h"
#include "FormPlacement.h"
#include "GetValueFormUnit.h"
#include "IniFile.h"
#include "MainFormUnit.h"
#include "ModalTestUtil.h"
#include "OpenOrgFormUnit.h"
#include "PeriodSelectionFormUnit.h"
#include "RecordSet.h"
#include "RunningLock.h"
#include "StatusFormUnit.h"
#include "TestDatabase.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QUrl>
#include <csignal>
#include <functional>

namespace {
// The smallest set of values a test needs to put a committee in the books. As an aggregate it can
// be written as {{"123-4567"}}, which leaves type and name at their defaults; the id has no
// default, so every list entry has to give one.
struct TOrg
{
    QString id;
    // The type number as stored in COMMITTEETYPEID. The test rows use 1 for a candidate, 11 for an
    // exploratory and 4 for a political action committee, and the type decides which commands are
    // enabled.
    int type = 1;
    // startup_lastOrg compares the whole caption, "Name: Friends of Test" included, so this
    // default and that row have to change together.
    QString name = QStringLiteral("Friends of Test");
};

// The section of the settings file that holds the options, such as LastOrg, CurrentCycle and
// BackupCount.
const QString General = QStringLiteral("General");
// The section that lists the windows open at the last close, one entry for each window: a register
// window on account 210 is stored as TRegisterForm0=210.
const QString Restore = QStringLiteral("Restore");

// A child window standing in for the program's list and register windows.
class TFakeChild : public QWidget
{
    Q_OBJECT
public:
    using QWidget::QWidget;
};

// Answers the Correct Filer ID dialogs in turn: a text is typed and OK pressed; a
// null text cancels.
TModalAnswer answerValueDialogs(const QStringList &texts)
{
    // The list is captured by value because the dialogs open only after this function has
    // returned. One answer is prepared for each text, so a caller can compare the count of the
    // returned object with the size of its list to see that no dialog was left out.
    return WhenModals<TGetValueForm>(int(texts.size()), [texts](TGetValueForm *form, int i) {
        // Null and empty are different answers here: QString() cancels the dialog, while "" falls
        // through, types nothing and accepts an empty field.
        if (texts.at(i).isNull()) {
            form->reject();
            return;
        }
        form->Edit1->clear();
        // Sent as key events, so whatever the field refuses at the keyboard is refused here too.
        // The row "letters are not taken" of correctFilerId depends on that.
        QTest::keyClicks(form->Edit1, texts.at(i));
        form->accept();
    });
}
} // namespace

// Every test row gets a world of its own from init(). A test fills the books with prepare(), adds
// further settings through ini(), and only then starts the main window with startForm(), because
// the start reads both. What the program did is then read back from three places: the database
// through g_dm, the settings file through ini(), and the messages recorded in world->ui, which
// also holds the prepared answers.
class tst_MainForm : public QObject
{
    Q_OBJECT

private:
    // Made in init() and dropped in cleanup(). The main window uses its database, settings file
    // and message recorder, so a test keeps the window in a local variable, which is gone before
    // the world is.
    std::unique_ptr<TTestWorld> world;

    // A fresh database holding the committees (and whatever `more` adds); LastOrg
    // in the settings file names `lastOrg`.
    void prepare(const QList<TOrg> &orgs, const QString &lastOrg,
                 const std::function<void(QSqlDatabase &)> &more = {})
    {
        // This module is open only while the books are being filled. The reference must not be
        // used after stopDataModule() below; later reads go through g_dm, which then belongs to
        // the window's start.
        Tdm &module = world->startDataModule();
        for (const TOrg &o : orgs)
            world->addCommittee(o.id, o.type, o.name);
        // Runs after the committees are in, so its statements can change their ORGS rows, as the
        // filing reminder test does. An empty function counts as false and is skipped.
        if (more)
            more(module.tlvdb());
        // The books have to be let go before the main window starts: a start on books that another
        // module holds looks again for a while and is then refused, as
        // startup_lookingAgainForAnotherProgram shows.
        world->stopDataModule();
        // The settings are written after the module has stopped, so anything it does on its way
        // out comes before them and cannot replace them.
        ini().WriteString(General, QStringLiteral("LastOrg"), lastOrg);
        // Off for all tests, so no splash window stands in front of the main window. A test that
        // wants it has to switch it on after prepare(), or this line undoes the setting.
        ini().WriteBool(General, QStringLiteral("ShowSplash"), false);
    }

    // Gives a new object on the settings file with each call, so a test does not keep one that was
    // opened before the program wrote the file.
    TIniFile ini() const { return TIniFile(world->iniFile()); }

    // Starts the program on what prepare() left behind and hands the window to the caller.
    // Destroying the window ends that run, which is how the restart tests get a second start on
    // the same books and settings. The saved child windows are not open yet; they come with
    // show().
    std::unique_ptr<TMainForm> startForm()
    {
        auto form = std::make_unique<TMainForm>();
        // QVERIFY cannot be used here, because it leaves with a plain return and this function
        // returns a value. qFatal ends the whole test program, with the recorded messages as the
        // reason. Tests that expect the start to fail therefore build a TMainForm themselves.
        if (form->StartFailed())
            qFatal("start-up failed: %s", qPrintable(world->ui.texts().join(QLatin1Char('|'))));
        return form;
    }

    // Reads through the connection of the global module, so it can be called only while a main
    // window or a started module has the books open, not between prepare() and startForm().
    static QVariant scalar(const QString &sql, const QVariantList &values = {})
    {
        return TestScalar(g_dm->tlvdb(), sql, values);
    }

    // Counts one committee's rows. The table is put into the text because SQL takes no placeholder
    // for a table name; the filer id is bound as a value.
    static int count(const QString &table, const QString &filerId)
    {
        // table names come from the tests' own constants
        return scalar(QStringLiteral("select count(*) from %1 where FILERID = ?").arg(table),
                      {filerId})
            .toInt();
    }

    // Describes the open child windows as "kind=number" texts, for example TNamesListForm=0 and
    // TRegisterForm=210. Hidden sub-windows do not count as open.
    static QStringList openChildren(const TMainForm &form)
    {
        QStringList out;
        const QList<QMdiSubWindow *> subs = form.MdiArea()->subWindowList();
        for (const QMdiSubWindow *sub : subs)
            if (!sub->isHidden())
                out << TMainForm::ChildKey(sub) + QLatin1Char('=') +
                           QString::number(TMainForm::ChildValue(sub));
        // Sorted as text, so a comparison does not depend on the order in which the windows were
        // opened or stacked. Tests about that order look at the saved list or at the Window menu
        // instead.
        out.sort();
        return out;
    }

    // Puts plain widgets in place of the names list and the register, so tests about opening,
    // listing and placing windows do not depend on what the real ones show. The accounts list is
    // not replaced and opens as the real window. The kinds are static and outlive a form, which is
    // why cleanup() resets them.
    static void registerFakeKinds()
    {
        TMainForm::RegisterChildKind(
            {QStringLiteral("TNamesListForm"), false, [](Tdm &, int) { return new TFakeChild; }});
        // The factory ignores the account number it is given. ChildValue() still reports it, so
        // the number is held by the main window's side and not by the child widget.
        TMainForm::RegisterChildKind(
            {QStringLiteral("TRegisterForm"), true, [](Tdm &, int) { return new TFakeChild; }});
    }

private slots:
    // Qt Test calls this before each test function and again for each data row, so rows cannot see
    // each other's books or settings.
    void init()
    {
        world = std::make_unique<TTestWorld>();
        world->createDatabase();
    }
    // Runs after each row, also when a check in it failed. What is static or global is put back
    // here, since it would otherwise reach the next test.
    void cleanup()
    {
        TMainForm::ResetChildKinds();
        // checkForUpdates installs a fake update service and leaves it in place; it is taken out
        // here.
        SetService(&TServices::updates, nullptr);
        world.reset();
    }

    // ---- start-up ------------------------------------------------------------------------

    void startup_lastOrg_data()
    {
        QTest::addColumn<QString>("lastOrg");
        QTest::addColumn<QString>("openOrg");
        QTest::addColumn<QString>("caption");
        // Tells whether the saved window list outlives the start. It belongs to the committee that
        // was open, so it is kept only when that committee opens again.
        QTest::addColumn<bool>("restoreKept");
        QTest::newRow("valid") << "123-4567"
                               << "123-4567"
                               << "Tallivo  Name: Friends of Test  Filerid: 123-4567" << true;
        // LastOrg names a committee that is no longer in the books. The start goes on as if none
        // had been open, without a message, and drops the saved windows.
        QTest::newRow("deleted committee") << "555-0000"
                                           << ""
                                           << "Tallivo" << false;
        QTest::newRow("none") << ""
                              << ""
                              << "Tallivo" << false;
        // the match is exact: another letter case is another committee
        QTest::newRow("other case") << "abc-0001"
                                    << ""
                                    << "Tallivo" << false;
    }
    // Runs a start with each kind of LastOrg value against books that hold 123-4567 and ABC-0001,
    // and checks the results that hang together: the open id, the caption, the enabled menus and
    // the saved window list.
    void startup_lastOrg()
    {
        QFETCH(QString, lastOrg);
        QFETCH(QString, openOrg);
        QFETCH(QString, caption);
        QFETCH(bool, restoreKept);
        prepare({{QStringLiteral("123-4567")}, {QStringLiteral("ABC-0001")}}, lastOrg);
        // One saved register window, written before the start, so that the check further down can
        // tell a list that was kept from one that was cleared.
        ini().WriteInteger(Restore, QStringLiteral("TRegisterForm0"), 210);

        auto form = startForm();
        QCOMPARE(g_dm->OptData().GetLastOrg(), openOrg);
        QCOMPARE(form->windowTitle(), caption);
        QVERIFY(form->StartupComplete);
        QCOMPARE(ini().ValueExists(Restore, QStringLiteral("TRegisterForm0")), restoreKept);
        // Lists and Committee Properties stand for the commands that need an open committee: they
        // are enabled exactly when one was opened.
        QCOMPARE(form->MenuAction(QStringLiteral("Lists1"))->isEnabled(), !openOrg.isEmpty());
        QCOMPARE(form->MenuAction(QStringLiteral("CommitteeProperties1"))->isEnabled(),
                 !openOrg.isEmpty());
        QVERIFY(world->ui.texts().isEmpty());
        // names typed in an entry that are not listed yet can be added from the start
        QVERIFY(g_dm->NameDialogs() != nullptr);
        // the program's running mark is held while the main window lives
        const QString lock = TRunningLock::LockFileName(world->dataFolder());
        QVERIFY(TRunningLock::IsHeld(lock));
        // The window is destroyed here and not at the end of the function, so the mark can be seen
        // to go with it. The lock's file name was taken before and needs no running program.
        form.reset();
        QVERIFY(!TRunningLock::IsHeld(lock));
    }

    // The window is built directly because startForm() would end the test program on a failed
    // start. Only the beginning of the message is compared, so the reason that follows it may
    // vary.
    void startup_missingDatabase_fails()
    {
        QFile::remove(world->databaseFile());
        TMainForm form;
        QVERIFY(form.StartFailed());
        QVERIFY(world->ui.lastText().startsWith(QStringLiteral("Error opening database ")));
    }

    // Books whose revision cannot be read (a set-up stopped half-way) end the start
    // with a message naming them: no main window goes on over them.
    void startup_booksWithoutRevision_fails_data()
    {
        // Each row gives the statement that spoils the books and a piece of the reason that the
        // message must then contain.
        QTest::addColumn<QString>("breaking");
        QTest::addColumn<QString>("reason");
        QTest::newRow("no GLOBALCONTROL") << "drop table GLOBALCONTROL"
                                          << "Table unknown";
        QTest::newRow("GLOBALCONTROL without its row") << "delete from GLOBALCONTROL"
                                                       << "GLOBALCONTROL holds no row.";
    }
    // Spoils a finished database file before any module has opened it, then expects the start to
    // fail with a single message, no connection and StartupComplete still false.
    void startup_booksWithoutRevision_fails()
    {
        QFETCH(QString, breaking);
        QFETCH(QString, reason);
        world->execOnFile({breaking});
        TMainForm form;
        QVERIFY(form.StartFailed());
        // Either outcome will do: no global module at all, or one without a connection. The null
        // test has to come first.
        QVERIFY(!g_dm || !g_dm->Connected());
        const QStringList shown = world->ui.texts();
        QCOMPARE(shown.size(), 1);
        // The message has a set order: the database file, a line break, the text about the
        // unreadable revision, and after that the particular reason, which the next check looks
        // for anywhere in the message.
        QVERIFY2(shown.first().startsWith("Error opening database " + world->databaseFile() + "\n" +
                                          Tdm::UnreadableRevisionText()),
                 qPrintable(shown.first()));
        QVERIFY2(shown.first().contains(reason), qPrintable(shown.first()));
        QVERIFY(!form.StartupComplete);
    }

    // The window of a start kept waiting: on books on a server it names the server
    // waited for; on a file of this machine it says another program may have the
    // file open; while a start looks again for another program, it says so. The
    // user may close it, which ends the wait.
    void startup_engineWaitWindow_data()
    {
        // The first column comes from the program's own functions and the second is written out in
        // full, so a changed wording shows up here and not only in front of the user.
        QTest::addColumn<QString>("given");
        QTest::addColumn<QString>("words");
        QTest::newRow("server") << Tdm::EngineWaitText("office/3050")
                                << "Tallivo is waiting for the database server office/3050; it "
                                   "starts as soon as the server answers.";
        // An empty server name means books on this machine. The text then speaks of another
        // program instead of naming a server.
        QTest::newRow("file of this machine")
            << Tdm::EngineWaitText(QString())
            << "Waiting for the database engine. Another program may have the database "
               "open; Tallivo starts as soon as it is free.";
        QTest::newRow("another program")
            << Tdm::OtherProgramWaitText()
            << "Another Tallivo has these books open. Tallivo looks again for up to 10 seconds "
               "and starts if they are let go.";
    }
    // Drives the wait window by hand, without a database: EngineWaiting(true, ...) must open it
    // with the given text, and EngineWaiting(false, ...) must take it away again.
    void startup_engineWaitWindow()
    {
        QFETCH(QString, given);
        QFETCH(QString, words);
        TMainForm::TEngineWaitWindow wait;
        int ended = 0;
        // The callback is the way a user's close reaches the waiting start. Here it only counts
        // its calls.
        wait.EngineWaiting(true, given, [&ended] { ++ended; });
        QVERIFY(wait.Window());
        QVERIFY(wait.Window()->isVisible());
        QCOMPARE(wait.Window()->MessageLabel->text(), words);
        QVERIFY(wait.Window()->windowFlags() & Qt::WindowCloseButtonHint);
        wait.EngineWaiting(false, given, {});
        QVERIFY(!wait.Window());
        // Taking the window away because the wait is over must not look like the user ending it.
        // If it did, a start that had just got its answer would be broken off.
        QCOMPARE(ended, 0);
    }

    // A start on a server that takes the connection and does not answer: its wait
    // window, closed by the user, ends the start at once, nothing opened and nothing
    // said but the log's line, while the attachment it tried stays with the engine.
    void startup_silentServerWaitClosed_data()
    {
        // Escape and the window's close button are two ways to the same end, and both have to stop
        // the wait.
        QTest::addColumn<bool>("escape");
        QTest::newRow("Escape") << true;
        QTest::newRow("closed") << false;
    }
    // Uses a database server process of its own, so that it can be halted without disturbing
    // others. The system still accepts connections for a halted process, but nothing answers them,
    // and so DataModuleCreate() is kept waiting.
    void startup_silentServerWaitClosed()
    {
        QFETCH(bool, escape);
        TTestServerProcess server;
        QString why;
        // Without a database server that can be started here the test is skipped, not failed.
        if (!server.Start(&why))
            QSKIP(qPrintable(why));
        TTestWorld w(server.server());
        w.createDatabase();
        const pid_t pid = pid_t(server.ProcessId());
        // Has to hold before the signals below: kill() with 0 signals the test's own process
        // group, and with -1 every process the user may signal.
        QVERIFY(pid > 0);
        TMainForm::TEngineWaitWindow wait;
        Tdm start;
        // Given to the module before DataModuleCreate(), since the wait happens inside that call.
        start.SetEngineWaitWindow(&wait);
        bool shown = false;
        QElapsedTimer sinceClose;
        // the window comes after three seconds of waiting
        QTimer::singleShot(4000, [&] {
            // This runs while DataModuleCreate() is still waiting below, one second after the
            // window is due. If no window has come, `shown` stays false and the check after the
            // call reports it.
            TStatusForm *form = wait.Window();
            if (!form)
                return;
            // The result is only noted here. The checks come after the server has been let run
            // again, so a failed one cannot leave it halted.
            shown = form->isVisible() &&
                    form->MessageLabel->text() == Tdm::EngineWaitText(server.server().server);
            // Started just before the close, so the time measured is that from the user's act to
            // the return of the start, without the four seconds before it.
            sinceClose.start();
            if (escape)
                QTest::keyClick(form, Qt::Key_Escape);
            else
                form->close();
        });
        ::kill(pid, SIGSTOP);
        const Tdm::TStartResult result = start.DataModuleCreate();
        // Read as soon as the start returns and before the server goes on, so the server's answer
        // cannot be what ended the wait. The value is -1 if the window was never closed, and the
        // check below refuses that.
        const qint64 afterClose = sinceClose.isValid() ? sinceClose.elapsed() : -1;
        ::kill(pid, SIGCONT);
        QVERIFY2(shown, "the wait window did not show the wait");
        QCOMPARE(result, Tdm::TStartResult::Fatal);
        QVERIFY2(afterClose >= 0 && afterClose < 1000, qPrintable(QString::number(afterClose)));
        QVERIFY(!wait.Window());
        QVERIFY(!start.Connected());
        QCOMPARE(w.ui.texts(), QStringList());
        const QString log = w.logText();
        // The log has two entries to find: that the user ended the wait, and that the database was
        // not opened. The screen shows neither, as the empty list of messages above proves.
        QVERIFY2(log.contains("The user ended the wait for the database engine after"),
                 qPrintable(log));
        QVERIFY2(log.contains("Error opening database " + w.databaseFile()), qPrintable(log));
    }

    // A start on books on a server that another program has open: while it looks
    // again, its wait window says so, and it goes when the look ends, whether the
    // other program let the books go (the start goes on) or not (refused).
    void startup_lookingAgainForAnotherProgram_data()
    {
        QTest::addColumn<bool>("otherGoes");
        QTest::newRow("the other program ends") << true;
        QTest::newRow("the other program stays") << false;
    }
    // Two modules meet over the same books: the one started by the world `w` plays the other
    // program, and `start` is the program under test. Halfway through the look, the first one
    // either goes or stays.
    void startup_lookingAgainForAnotherProgram()
    {
        QFETCH(bool, otherGoes);
        TTestServer books = TTestServer::FromEnvironment();
        TTestServerProcess server;
        // A server named by the environment is used when there is one; otherwise the test starts
        // its own. The process object is declared outside this block because it has to live as
        // long as the test uses the server.
        if (!books.IsSet()) {
            QString why;
            if (!server.Start(&why))
                QSKIP(qPrintable(why));
            books = server.server();
        }
        TTestWorld w(books);
        w.startDataModule(); // the other program: its module holds the books
        TMainForm::TEngineWaitWindow wait;
        Tdm start;
        start.SetEngineWaitWindow(&wait);
        QString said;
        // Fires inside DataModuleCreate(), early in a look of up to ten seconds. The text is
        // copied first, because the window goes once the books are let go and the start goes on.
        QTimer::singleShot(1500, [&] {
            if (wait.Window() && wait.Window()->isVisible())
                said = wait.Window()->MessageLabel->text();
            if (otherGoes)
                w.stopDataModule();
        });
        QElapsedTimer took;
        took.start();
        const Tdm::TStartResult result = start.DataModuleCreate();
        // Whole seconds, rounded down, to compare with Tdm::OtherProgramWait: a start that took
        // 2.9 seconds counts as 2.
        const qint64 seconds = took.elapsed() / 1000;
        QCOMPARE(said, Tdm::OtherProgramWaitText());
        QVERIFY(!wait.Window());
        if (otherGoes) {
            QCOMPARE(result, Tdm::TStartResult::Ok);
            // Less than the full wait shows that the start went on when the books became free, and
            // did not sit out its time first.
            QVERIFY2(seconds < Tdm::OtherProgramWait, qPrintable(QString::number(seconds)));
            QCOMPARE(w.ui.texts(), QStringList());
        } else {
            // The books stayed in use for the whole look, so the start is refused with one message
            // that names the database and the reason.
            QCOMPARE(result, Tdm::TStartResult::Fatal);
            QCOMPARE(w.ui.texts(), QStringList{"Error opening database " + w.databaseFile() +
                                               "\nTallivo is already running with this database."});
        }
    }

    void startup_periodStatus_data()
    {
        // Cycle and period are what the settings file holds; the text is the status panel's whole
        // content, with the filing period starting the day after the current one ends.
        QTest::addColumn<int>("cycle");
        QTest::addColumn<int>("period");
        QTest::addColumn<QString>("text");
        QTest::newRow("2012 June") << 2012 << 2
                                   << "Current Period:  Jan 1, 2012 through May 31, 2012    "
                                      "Filing Period:  Jun 1, 2012 through Jul 2, 2012";
        QTest::newRow("2012 January") << 2012 << 1
                                      << "Current Period:  Nov 23, 2010 through Dec 31, 2011    "
                                         "Filing Period:  Jan 1, 2012 through Jan 31, 2012";
        // A period that is not in the books gives an empty panel and neither an error nor a
        // half-filled text.
        QTest::newRow("no such period") << 2012 << 99 << "";
    }
    void startup_periodStatus()
    {
        QFETCH(int, cycle);
        QFETCH(int, period);
        QFETCH(QString, text);
        prepare({{QStringLiteral("123-4567")}}, QStringLiteral("123-4567"));
        // Written between prepare() and the start, because the options are read from the file when
        // the program starts.
        ini().WriteInteger(General, QStringLiteral("CurrentCycle"), cycle);
        ini().WriteInteger(General, QStringLiteral("CurrentPeriod"), period);
        auto form = startForm();
        QCOMPARE(form->PeriodStatusText(), text);
        // The same holds for a cycle of 0, whichever period goes with it.
        QCOMPARE(TlvCommittee::PeriodStatusText(g_dm->tlvdb(), 0, period), QString());
        // at the window's default size the panel shows its whole text at the font in use,
        // and a wide window gives it 70 %
        form->show();
        // The widths checked below are settled only once the window is on the screen and laid out.
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        auto *panel = form->findChild<QLabel *>(QStringLiteral("StatusPanel0"));
        QVERIFY(panel);
        QTRY_VERIFY2(panel->contentsRect().width() >= panel->fontMetrics().horizontalAdvance(text),
                     qPrintable(QString::number(panel->width())));
        form->resize(1600, 600);
        // In a window 1600 wide with a status bar of the same width, the panel should come to
        // about 1600 * 70 / 100 = 1120. The 30 pixels either way leave room for margins and
        // spacing.
        QTRY_VERIFY(std::abs(panel->width() - form->statusBar()->width() * 70 / 100) < 30);
    }

    // Chooses a period through the real dialog and follows it into the options and the status
    // text, then opens the dialog again and cancels.
    void setCurrentPeriod_command()
    {
        prepare({{QStringLiteral("123-4567")}}, QStringLiteral("123-4567"));
        auto form = startForm();
        form->show();
        QAction *command = form->MenuAction(QStringLiteral("OpenClosedPeriod1"));
        QVERIFY(command->isEnabled());
        // The answer has to be prepared before the command is triggered: trigger() does not return
        // until the dialog has closed, so nothing after it could reach the dialog.
        const auto chosen = WhenModal<TPeriodSelectionForm>([](TPeriodSelectionForm *chooser) {
            QVERIFY(chooser->cdsPeriod->Locate(
                {QStringLiteral("CYCLE"), QStringLiteral("PERIODID")}, {2012, 2}));
            chooser->accept();
        });
        command->trigger();
        QCOMPARE(g_dm->OptData().CurrentCycle, 2012);
        QCOMPARE(g_dm->OptData().CurrentPeriod, 2);
        QCOMPARE(form->PeriodStatusText(),
                 QStringLiteral("Current Period:  Jan 1, 2012 through May 31, 2012    "
                                "Filing Period:  Jun 1, 2012 through Jul 2, 2012"));
        // Cancel leaves the period as it is
        const auto cancelled = WhenModal<TPeriodSelectionForm>(
            [](TPeriodSelectionForm *chooser) { chooser->reject(); });
        command->trigger();
        QCOMPARE(g_dm->OptData().CurrentPeriod, 2);
    }

    // ---- the menu --------------------------------------------------------------------------

    void menu_noCommittee_disablesTaggedItems()
    {
        // An empty LastOrg starts the program with books that hold a committee but with none open,
        // the state in which every tagged item has to be out of reach.
        prepare({{QStringLiteral("123-4567")}}, QString());
        auto form = startForm();
        int tagged = 0;
        const auto &items = form->MenuItems();
        // MenuItems() lists actions in menu order, each with its depth, where 0 is the menu bar.
        // An item's parent is not given and has to be found from the order.
        for (int i = 0; i < items.size(); ++i) {
            QAction *a = items.at(i).first;
            if (a->property("Tag").toInt() == 0)
                continue;
            ++tagged;
            // Items on the bar or directly in a menu must be disabled themselves. Deeper ones may
            // stay enabled if something above them is disabled.
            if (items.at(i).second <= 1) {
                QVERIFY2(!a->isEnabled(), qPrintable(a->objectName()));
                continue;
            }
            // deeper items are reachable only through a disabled parent
            bool parentDisabled = false;
            // Walks back through the list to the ancestors: the nearest earlier item with a
            // smaller depth is the parent, and the search goes on from its depth. With depths 0,
            // 1, 2, 2 and the last item as the start, the 2 before it is passed over, the 1 is the
            // parent and the 0 the grandparent.
            for (int j = i - 1, d = items.at(i).second; j >= 0; --j)
                if (items.at(j).second < d) {
                    d = items.at(j).second;
                    parentDisabled = parentDisabled || !items.at(j).first->isEnabled();
                }
            QVERIFY2(parentDisabled || !a->isEnabled(), qPrintable(a->objectName()));
        }
        // Keeps the loop from passing on nothing: if the tags were lost, every item would be
        // skipped above and no check would run.
        QVERIFY(tagged >= 8);
    }

    // Pins down the parts of the menu that users and the help rely on: the order of the top menus,
    // a shortcut, a help number, and which items are hidden or enabled with a candidate committee
    // open.
    void menu_structure()
    {
        prepare({{QStringLiteral("123-4567")}}, QStringLiteral("123-4567"));
        auto form = startForm();
        QStringList top;
        for (const auto &item : form->MenuItems())
            if (item.second == 0)
                top << item.first->text();
        QCOMPARE(top, QStringList({"&File", "&Lists", "&Transactions", "&Reports", "&Window",
                                   "&Online", "&Help"}));
        QAction *exit = form->MenuAction(QStringLiteral("Exit1"));
        QCOMPARE(exit->shortcut(), QKeySequence(Qt::ALT | Qt::Key_F4));
        // The doubled ampersand is shown as a single one. A lone one would underline a letter
        // instead.
        QCOMPARE(form->MenuAction(QStringLiteral("ClearAllNamesTransactions1"))->text(),
                 QStringLiteral("Clear All Names && Transactions"));
        QCOMPARE(form->MenuAction(QStringLiteral("Names1"))->property("HelpContext").toInt(), 2020);
        // hidden in the menu, or hidden by the start-up
        for (const char *name : {"ClearTriggers1", "Terminate1", "NamesReport1", "Contents1",
                                 "CECParticipatingFundingMI", "CECQualifyingContributionsMI"})
            QVERIFY2(!form->MenuAction(QLatin1String(name))->isVisible(), name);
        // the typed transaction items open the typed window, the settlement items
        // their dialogs; backup, restore, the check-up, about, preferences and the
        // update check have their windows
        for (const char *name :
             {"IndividualReceive1", "SmallContributions1", "RecordExpenditure1", "PayBill1",
              "IndividualRefund1", "Backup1", "Restore1", "TriggerandLimitCheck1", "About1",
              "Preferences1", "CheckforUpdate1"})
            QVERIFY2(form->MenuAction(QLatin1String(name))->isEnabled(), name);
        // the names list and the accounts list are in the program
        QVERIFY(form->MenuAction(QStringLiteral("Names1"))->isEnabled());
        QVERIFY(form->MenuAction(QStringLiteral("Accounts1"))->isEnabled());
    }

    void menu_tagsFollowCommitteeType_data()
    {
        // The exploratory type is the only one of the three for which the convert command is
        // enabled.
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("convertEnabled");
        QTest::newRow("candidate") << 1 << false;
        QTest::newRow("exploratory") << 11 << true;
        QTest::newRow("political action") << 4 << false;
    }
    // Starts with a committee of each type. Committee Actions and Transactions must be enabled for
    // all of them, so the type alone accounts for the difference in the convert item.
    void menu_tagsFollowCommitteeType()
    {
        QFETCH(int, type);
        QFETCH(bool, convertEnabled);
        prepare({{QStringLiteral("123-4567"), type}}, QStringLiteral("123-4567"));
        auto form = startForm();
        QCOMPARE(form->MenuAction(QStringLiteral("ConvertExploratoryMenuItem"))->isEnabled(),
                 convertEnabled);
        QVERIFY(form->MenuAction(QStringLiteral("CommitteeActions1"))->isEnabled());
        QVERIFY(form->MenuAction(QStringLiteral("Transactions1"))->isEnabled());
    }

    // Runs the command twice on one exploratory committee, first refused and then confirmed, so
    // the No is seen to leave type 11 in the table before the Yes makes it 1.
    void convertExploratory()
    {
        prepare({{QStringLiteral("123-4567"), 11}}, QStringLiteral("123-4567"));
        auto form = startForm();
        QAction *convert = form->MenuAction(QStringLiteral("ConvertExploratoryMenuItem"));
        // Answers are set before the command because the question is asked while trigger() runs.
        world->ui.answers = {TMsgResult::No};
        convert->trigger();
        QCOMPARE(scalar("select COMMITTEETYPEID from ORGS where FILERID = '123-4567'").toInt(), 11);
        world->ui.answers = {TMsgResult::Yes};
        convert->trigger();
        QCOMPARE(scalar("select COMMITTEETYPEID from ORGS where FILERID = '123-4567'").toInt(), 1);
        // The module's own list of committees is checked apart from the table: the menu and the
        // caption go on working with it, so it has to show the new type as well.
        QCOMPARE(g_dm->cdsOrg()->AsInteger(QStringLiteral("COMMITTEETYPEID")), 1);
        QVERIFY(!convert->isEnabled());
        QVERIFY(world->ui.lastText().startsWith(QStringLiteral("Committee has been converted.  ")));
    }

    void menuHandlerError_reachesApplicationHandler()
    {
        prepare({{QStringLiteral("123-4567")}}, QStringLiteral("123-4567"));
        auto form = startForm();
        // Dropping the stored procedure makes the command fail in the database, after the question
        // has been answered with Yes.
        TestExec(g_dm->tlvdb(), QStringLiteral("drop procedure CLEARTRIGGERS"));
        world->ui.answers = {TMsgResult::Yes};
        // This item is one of those menu_structure finds hidden; trigger() runs its handler all
        // the same.
        form->MenuAction(QStringLiteral("ClearTriggers1"))->trigger();
        // The handler does not deal with the error itself. It must end up as a message from the
        // application's handler and not end the program.
        QVERIFY2(world->ui.lastText().startsWith(QStringLiteral("App Exception: ")),
                 qPrintable(world->ui.lastText()));
    }

    // ---- open windows and placement across a restart -------------------------------------

    void restore_roundTrip()
    {
        registerFakeKinds();
        prepare({{QStringLiteral("123-4567")}}, QStringLiteral("123-4567"));
        {
            auto form = startForm();
            form->show();
            QVERIFY(form->MenuAction(QStringLiteral("Names1"))->isEnabled());
            form->MenuAction(QStringLiteral("Names1"))->trigger();
            form->OpenRegister(210);
            form->OpenRegister(100);
            form->OpenRegister(210); // already open: brought to the front
            QCOMPARE(openChildren(*form),
                     QStringList({"TNamesListForm=0", "TRegisterForm=100", "TRegisterForm=210"}));
            // Closing is what saves the list. The form is then destroyed at the end of the block,
            // which frees the books for the second start.
            form->close();
        }
        // the active window first, then the others
        const auto saved = ini().ReadSectionValues(Restore);
        QCOMPARE(saved.size(), 3);
        // Register 210 was opened first and then asked for again after 100. It is the active
        // window at the close and so takes the first place in the list.
        QCOMPARE(saved.at(0).first, QStringLiteral("TRegisterForm0"));
        QCOMPARE(saved.at(0).second, QStringLiteral("210"));
        {
            auto form = startForm();
            // The start alone opens nothing. The saved windows come back when the main window is
            // shown.
            QVERIFY(openChildren(*form).isEmpty());
            form->show();
            QCOMPARE(openChildren(*form),
                     QStringList({"TNamesListForm=0", "TRegisterForm=100", "TRegisterForm=210"}));
        }
    }

    // Follows the menu bar as the active child changes: a child that has an Edit menu lends it to
    // the main window, between File and Lists, for as long as it is active.
    void editMenu_followsActiveChild()
    {
        TMainForm::RegisterChildKind({QStringLiteral("TNamesListForm"), false, [](Tdm &, int) {
                                          auto *w = new TFakeChild;
                                          auto *edit = new QMenu(QStringLiteral("&Edit"), w);
                                          edit->addAction(QStringLiteral("&New"));
                                          return w;
                                      }});
        TMainForm::RegisterChildKind(
            {QStringLiteral("TRegisterForm"), true, [](Tdm &, int) { return new TFakeChild; }});
        prepare({{QStringLiteral("123-4567")}}, QStringLiteral("123-4567"));
        auto form = startForm();
        form->show();
        // Gives the first three visible titles, enough to see whether Edit has come in behind
        // File. Hidden ones are left out, so a menu that is only hidden counts as gone.
        auto topMenus = [&] {
            QStringList out;
            for (QAction *a : form->menuBar()->actions())
                if (a->isVisible())
                    out << a->text();
            return out.mid(0, 3);
        };
        QWidget *names = form->OpenChild(QStringLiteral("TNamesListForm"));
        QCOMPARE(topMenus(), QStringList({"&File", "&Edit", "&Lists"}));
        form->OpenRegister(100);
        QCOMPARE(topMenus(), QStringList({"&File", "&Lists", "&Transactions"}));
        // OpenChild() returns the inner widget, while the work area knows its frame, the
        // sub-window that is the widget's parent.
        form->MdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow *>(names->parentWidget()));
        QCOMPARE(topMenus(), QStringList({"&File", "&Edit", "&Lists"}));
        form->CloseAllChildren();
        QCOMPARE(topMenus(), QStringList({"&File", "&Lists", "&Transactions"}));
    }

    // A child window's own buttons take their underlined letters while it is the
    // active one, also where a menu of the main window has the same letter (the
    // "&Edit" menu the names list and the register bring in, "&Online").
    void childButtons_takeTheirLetters_data()
    {
        // Each row names a child window, the number it is opened with, the letter pressed with
        // Alt, and the button that must take it.
        QTest::addColumn<QString>("child");
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("button");
        QTest::newRow("names list: edit") << "TNamesListForm" << 0 << int(Qt::Key_E) << "&Edit";
        QTest::newRow("accounts list: open")
            << "TAccountsListForm" << 0 << int(Qt::Key_O) << "&Open";
        QTest::newRow("accounts list: print")
            << "TAccountsListForm" << 0 << int(Qt::Key_P) << "&Print";
        QTest::newRow("register: edit") << "TRegisterForm" << 100 << int(Qt::Key_E) << "&Edit";
    }
    // The fake kinds are not registered here, since the test is about the buttons of the real
    // windows. The key is sent to the list inside the child, as it would be for a user working in
    // it.
    void childButtons_takeTheirLetters()
    {
        QFETCH(QString, child);
        QFETCH(int, value);
        QFETCH(int, key);
        QFETCH(QString, button);
        prepare({{QStringLiteral("123-4567")}}, QStringLiteral("123-4567"));
        auto form = startForm();
        form->show();
        form->activateWindow();
        // Keyboard focus needs an active window. Without this wait the focus check below could run
        // too early.
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        QWidget *w = form->OpenChild(child, value);
        QVERIFY(w);
        auto *ledger = w->findChild<QAbstractScrollArea *>();
        QVERIFY(ledger);
        ledger->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), ledger);
        QPushButton *pressed = nullptr;
        for (QPushButton *b : w->findChildren<QPushButton *>())
            if (b->text() == button)
                pressed = b;
        QVERIFY(pressed);
        // what the button does is not this test's business
        pressed->disconnect(SIGNAL(clicked(bool)));
        // Set up after the disconnect above, which removes every connection to clicked(), the
        // spy's own included.
        QSignalSpy clicks(pressed, &QPushButton::clicked);
        QTest::keyClick(ledger, Qt::Key(key), Qt::AltModifier);
        QTRY_COMPARE(clicks.count(), 1);
        QCOMPARE(QApplication::activePopupWidget(), nullptr); // no menu opened
        // with no child window active the letter is the menu bar's again
        if (key == Qt::Key_O) {
            // Only O is tried here, the letter that a button of the accounts list shares with the
            // Online menu. With the children closed, the same key has to open that menu.
            form->CloseAllChildren();
            form->menuBar()->setFocus();
            QTest::keyClick(form.get(), Qt::Key_O, Qt::AltModifier);
            QTRY_VERIFY(qobject_cast<QMenu *>(QApplication::activePopupWidget()));
            QCOMPARE(qobject_cast<QMenu *>(QApplication::activePopupWidget())->title(),
                     QStringLiteral("&Online"));
            // An open popup menu takes the input, so it is closed before the row ends.
            QApplication::activePopupWidget()->close();
        }
    }

    // The items that had no underlined letter have one, and no visible item of
    // their menu shares it.
    void menu_accessLetters_data()
    {
        // Both columns hold object names: the item itself, and the entry whose submenu contains
        // it.
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("menu");
        QTest::newRow("committee loan") << "CommitteeLoan1"
                                        << "Loans1";
        QTest::newRow("trigger and limit check") << "TriggerandLimitCheck1"
                                                 << "CommitteeActions1";
    }
    void menu_accessLetters()
    {
        QFETCH(QString, item);
        QFETCH(QString, menu);
        prepare({{QStringLiteral("123-4567")}}, QStringLiteral("123-4567"));
        auto form = startForm();
        // The letter after the single ampersand, given as a key sequence with Alt. A text without
        // one gives an empty sequence, which the next check refuses.
        const QKeySequence letter = QKeySequence::mnemonic(form->MenuAction(item)->text());
        QVERIFY2(!letter.isEmpty(), qPrintable(form->MenuAction(item)->text()));
        QMenu *parent = form->MenuAction(menu)->menu();
        QVERIFY(parent);
        QVERIFY(parent->actions().contains(form->MenuAction(item)));
        // Hidden entries are passed over, since a user cannot confuse a letter with one that is
        // not shown.
        for (QAction *a : parent->actions())
            if (a != form->MenuAction(item) && a->isVisible())
                QVERIFY2(QKeySequence::mnemonic(a->text()) != letter, qPrintable(a->text()));
    }

    void windowMenu_listsOpenWindows()
    {
        registerFakeKinds();
        prepare({{QStringLiteral("123-4567")}}, QStringLiteral("123-4567"));
        auto form = startForm();
        form->show();
        form->OpenRegister(100)->setWindowTitle(QStringLiteral("Bank"));
        form->OpenRegister(210)->setWindowTitle(QStringLiteral("Individual"));
        QMenu *menu = form->MenuAction(QStringLiteral("WindowsMenu"))->menu();
        // The list of windows is brought up to date when the menu is about to show. The signal is
        // sent by hand, so the menu need not be opened. A checked entry, the active window, gets a
        // star in the result.
        auto listed = [menu] {
            emit menu->aboutToShow();
            QStringList out;
            for (QAction *a : menu->actions())
                if (!a->isSeparator())
                    out << a->text() + (a->isChecked() ? QStringLiteral("*") : QString());
            return out;
        };
        QCOMPARE(listed(), QStringList({"&Cascade", "&Tile", "Arrange &Icons", "Close &All",
                                        "&1 Bank", "&2 Individual*"}));
        // After Close All the next listing must have only the fixed commands, so entries of closed
        // windows are removed and not just unchecked.
        form->MenuAction(QStringLiteral("CloseAll1"))->trigger();
        QCOMPARE(listed(), QStringList({"&Cascade", "&Tile", "Arrange &Icons", "Close &All"}));
    }

    void restore_lines_data()
    {
        // The lines are written to the Restore section as they stand, including ones the program
        // itself would not write.
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<bool>("restoreWindows");
        QTest::addColumn<QStringList>("opened");
        // The second key has a letter in front of the same kind name. However it is read, only one
        // names list may be open in the end.
        QTest::newRow("names list twice") << QStringList({"TNamesListForm=0", "xTNamesListForm=0"})
                                          << true << QStringList({"TNamesListForm=0"});
        // A value that is not a number does not cost the user the window: the register opens on
        // account 100 instead.
        QTest::newRow("register not a number")
            << QStringList({"TRegisterForm0=abc"}) << true << QStringList({"TRegisterForm=100"});
        // A kind the program does not know is passed over, and the line after it is still used.
        // The accounts list in this row is the real window.
        QTest::newRow("unknown and missing kinds")
            << QStringList({"TAccountsListForm=0", "TSomethingForm=0", "TRegisterForm3=420"})
            << true << QStringList({"TAccountsListForm=0", "TRegisterForm=420"});
        QTest::newRow("restore switched off")
            << QStringList({"TNamesListForm=0"}) << false << QStringList();
    }
    // Writes the saved lines, starts, and compares the windows that are open once the main window
    // is shown.
    void restore_lines()
    {
        QFETCH(QStringList, lines);
        QFETCH(bool, restoreWindows);
        QFETCH(QStringList, opened);
        registerFakeKinds();
        prepare({{QStringLiteral("123-4567")}}, QStringLiteral("123-4567"));
        // Splits at the first equals sign: "TRegisterForm3=420" gives the key TRegisterForm3 and
        // the value 420.
        for (const QString &line : lines)
            ini().WriteString(Restore, line.section(QLatin1Char('='), 0, 0),
                              line.section(QLatin1Char('='), 1));
        ini().WriteBool(General, QStringLiteral("RestoreWindows"), restoreWindows);
        auto form = startForm();
        form->show();
        QCOMPARE(openChildren(*form), opened);
    }

    // Takes the window through three runs on one settings file, closed in normal, maximised and
    // minimised state in turn. Each run checks what the one before it saved, so the blocks depend
    // on their order.
    void placement_mainWindow_roundTrip()
    {
        prepare({{QStringLiteral("123-4567")}}, QStringLiteral("123-4567"));
        const QRect bounds(40, 50, 700, 520);
        {
            auto form = startForm();
            form->show();
            form->setGeometry(bounds);
            form->close();
        }
        // The default is the opposite of the expected value, so an entry that was never written
        // fails the check. The later checks on Maximized do the same with false.
        QCOMPARE(ini().ReadBool(QStringLiteral("Window"), QStringLiteral("Maximized"), true),
                 false);
        QCOMPARE(ini().ReadInteger(QStringLiteral("Window"), QStringLiteral("Width"), 0), 700);
        {
            auto form = startForm();
            // The place is already set before the window is shown, so it does not jump on the
            // screen.
            QCOMPARE(form->geometry(), bounds);
            form->show();
            form->showMaximized();
            form->close();
        }
        QCOMPARE(ini().ReadBool(QStringLiteral("Window"), QStringLiteral("Maximized"), false),
                 true);
        // A maximised window leaves no position behind: the Left stored by the first run must be
        // gone.
        QVERIFY(!ini().ValueExists(QStringLiteral("Window"), QStringLiteral("Left")));
        {
            auto form = startForm();
            QVERIFY(form->windowState() & Qt::WindowMaximized);
            form->show();
            form->showMinimized();
            form->close();
        }
        // minimised at exit: the section keeps what it had
        QCOMPARE(ini().ReadBool(QStringLiteral("Window"), QStringLiteral("Maximized"), false),
                 true);
    }

    // Checks the size a register window gets when nothing is saved, then that its place is
    // remembered for its own account and no other.
    void placement_childWindows_remembered()
    {
        registerFakeKinds();
        prepare({{QStringLiteral("123-4567")}}, QStringLiteral("123-4567"));
        auto form = startForm();
        form->show();
        auto frame = [](QWidget *w) { return qobject_cast<QMdiSubWindow *>(w->parentWidget()); };
        const QSize area = form->MdiArea()->viewport()->size();
        // The default place: the top left corner, and 30 pixels less than the work area each way.
        // An area of 1000 by 600 gives 970 by 570.
        const QRect fitted(0, 0, area.width() - 30, area.height() - 30);
        QMdiSubWindow *sub = frame(form->OpenRegister(100));
        QCOMPARE(sub->geometry(), fitted);
        sub->setGeometry(5, 6, 200, 150);
        sub->close();
        // A closed sub-window is deleted only when its deferred delete event is handled. That is
        // forced here, so the old window is gone before the same account is opened again.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(
            ini().ReadInteger(QStringLiteral("Window_TFakeChild_100"), QStringLiteral("Width"), 0),
            200);
        QCOMPARE(frame(form->OpenRegister(100))->geometry(), QRect(5, 6, 200, 150));
        // another account has a placement of its own
        QCOMPARE(frame(form->OpenRegister(210))->geometry(), fitted);
    }

    // A child window closed while maximised (or minimised) in the frame comes back
    // with its normal place and size, not with the whole work area (or an icon's).
    void placement_childClosedMaximised_keepsNormalPlace_data()
    {
        QTest::addColumn<bool>("maximised");
        QTest::newRow("maximised") << true;
        QTest::newRow("minimised") << false;
    }
    // Saves a register window's place while it is maximised or minimised. What must be stored is
    // the geometry it had before that change of state.
    void placement_childClosedMaximised_keepsNormalPlace()
    {
        QFETCH(bool, maximised);
        registerFakeKinds();
        prepare({{QStringLiteral("123-4567")}}, QStringLiteral("123-4567"));
        auto form = startForm();
        form->show();
        auto frame = [](QWidget *w) { return qobject_cast<QMdiSubWindow *>(w->parentWidget()); };
        const QRect normal(5, 6, 200, 150);
        QMdiSubWindow *sub = frame(form->OpenRegister(100));
        sub->setGeometry(normal);
        if (maximised)
            sub->showMaximized();
        else
            sub->showMinimized();
        // Makes sure the state really changed the geometry. Otherwise the checks below would pass
        // without testing anything.
        QVERIFY(sub->geometry() != normal);
        sub->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        const QString section = QStringLiteral("Window_TFakeChild_100");
        // The entries are read one by one with -1 as the default, a value the expected rectangle
        // does not contain, so an absent entry cannot pass.
        QCOMPARE(QRect(ini().ReadInteger(section, QStringLiteral("Left"), -1),
                       ini().ReadInteger(section, QStringLiteral("Top"), -1),
                       ini().ReadInteger(section, QStringLiteral("Width"), -1),
                       ini().ReadInteger(section, QStringLiteral("Height"), -1)),
                 normal);
        QCOMPARE(frame(form->OpenRegister(100))->geometry(), normal);
    }

    void placement_bringInside_data()
    {
        QTest::addColumn<QList<int>>("saved"); // left, top, width, height as stored
        QTest::addColumn<QMargins>("frame");
        QTest::addColumn<QRect>("expected");
        const QMargins none;
        QTest::newRow("inside stays")
            << QList<int>{40, 50, 700, 520} << none << QRect(40, 50, 700, 520);
        // The size fits, so only the place moves: the right edge is brought to 1280, which puts
        // the left at 1280 - 600 = 680. The top of 100 was inside already and stays.
        QTest::newRow("monitor gone at the right")
            << QList<int>{2200, 100, 600, 400} << none << QRect(1280 - 600, 100, 600, 400);
        // Negative positions come back to the nearest edge, here 0 for both left and top.
        QTest::newRow("monitor gone at the left")
            << QList<int>{-1900, -50, 600, 400} << none << QRect(0, 0, 600, 400);
        // The size is cut to the area before the window is placed, and that leaves 0, 0 as the
        // only position.
        QTest::newRow("larger than the area")
            << QList<int>{10, 10, 5000, 3000} << none << QRect(0, 0, 1280, 900);
        // Left plus width is about 4.29 thousand million here, more than an int can hold. The
        // result still has to be the whole area.
        QTest::newRow("absurd numbers")
            << QList<int>{2147483000, -2147483000, 2147483000, 2147483000} << none
            << QRect(0, 0, 1280, 900);
        // A width of 0 and a height of -5 are no sizes at all. The window's own 320 by 240 is
        // used, at the saved place.
        QTest::newRow("no size keeps the window's own")
            << QList<int>{100, 100, 0, -5} << none << QRect(100, 100, 320, 240);
        // The geometry is that of the inside of the window, so the frame comes off the area: 1280
        // - 4 - 4 = 1272 wide, 900 - 24 - 4 = 872 high, starting at 4, 24, so the title bar stays
        // visible.
        QTest::newRow("the frame stays on the screen")
            << QList<int>{0, 0, 1280, 900} << QMargins(4, 24, 4, 4) << QRect(4, 24, 1272, 872);
    }
    void placement_bringInside()
    {
        QFETCH(QList<int>, saved);
        QFETCH(QMargins, frame);
        QFETCH(QRect, expected);
        // the saved numbers travel as four ints (a QRect cannot hold the absurd ones)
        QCOMPARE(TlvPlacement::BringInside(saved[0], saved[1], saved[2], saved[3], QSize(320, 240),
                                           QRect(0, 0, 1280, 900), frame),
                 expected);
    }

    // Given a saved place and the areas of the screens, the area to use is the one that holds the
    // larger part of the window.
    void placement_areaFor_data()
    {
        QTest::addColumn<QList<int>>("saved");
        QTest::addColumn<QRect>("expected");
        const QRect primary(0, 0, 1280, 900), second(1280, 0, 1920, 1080);
        QTest::newRow("on the primary") << QList<int>{10, 10, 300, 200} << primary;
        QTest::newRow("on the second") << QList<int>{1500, 10, 300, 200} << second;
        // The window reaches from 1200 to 1500. 80 pixels lie on the primary screen and 220 on the
        // second, so the second gets it.
        QTest::newRow("mostly on the second") << QList<int>{1200, 10, 300, 200} << second;
        // A place that touches no screen goes to the first area in the list.
        QTest::newRow("on none") << QList<int>{5000, 5000, 300, 200} << primary;
        QTest::newRow("absurd") << QList<int>{2147483000, 2147483000, 2147483000, 5} << primary;
    }
    void placement_areaFor()
    {
        QFETCH(QList<int>, saved);
        QFETCH(QRect, expected);
        // The order matters, since the first area is the one taken when no other fits.
        const QList<QRect> areas{QRect(0, 0, 1280, 900), QRect(1280, 0, 1920, 1080)};
        QCOMPARE(TlvPlacement::AreaFor(saved[0], saved[1], saved[2], saved[3], areas), expected);
    }

    // The whole way from absurd saved numbers to a window the user can see, for the main window
    // and for a child. The saved sizes are reasonable and have to be kept; only the places are
    // corrected.
    void placement_savedOffScreen_opensVisible()
    {
        registerFakeKinds();
        prepare({{QStringLiteral("123-4567")}}, QStringLiteral("123-4567"));
        // a main window last seen on a second monitor, a register window far outside
        const QString window = QStringLiteral("Window");
        ini().WriteInteger(window, QStringLiteral("Left"), 3000);
        ini().WriteInteger(window, QStringLiteral("Top"), 2000);
        ini().WriteInteger(window, QStringLiteral("Width"), 600);
        ini().WriteInteger(window, QStringLiteral("Height"), 400);
        const QString child = QStringLiteral("Window_TFakeChild_100");
        ini().WriteInteger(child, QStringLiteral("Left"), 99999);
        ini().WriteInteger(child, QStringLiteral("Top"), -99999);
        ini().WriteInteger(child, QStringLiteral("Width"), 150);
        ini().WriteInteger(child, QStringLiteral("Height"), 100);
        auto form = startForm();
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        QVERIFY(screen.contains(form->geometry()));
        QCOMPARE(form->geometry().size(), QSize(600, 400));
        form->show();
        auto *sub = qobject_cast<QMdiSubWindow *>(form->OpenRegister(100)->parentWidget());
        // A sub-window's geometry counts from the corner of the work area, so the rectangle it
        // must fit in starts at 0, 0 and not at a screen position.
        const QRect work(QPoint(0, 0), form->MdiArea()->viewport()->size());
        QVERIFY(work.contains(sub->geometry()));
        QCOMPARE(sub->geometry().size(), QSize(150, 100));
    }

    // Calls the placement functions directly on a plain widget, without a main window. prepare()
    // is used only for its settings.
    void placement_childForm()
    {
        prepare({}, QString());
        TFakeChild child;
        // The section is named after the widget's class with the number behind it; a number of 0
        // is left out. Windows of one class and number therefore share one saved place.
        QCOMPARE(TlvPlacement::FormSection(&child, 100), QStringLiteral("Window_TFakeChild_100"));
        QCOMPARE(TlvPlacement::FormSection(&child, 0), QStringLiteral("Window_TFakeChild"));
        child.setGeometry(10, 20, 300, 200);
        // With nothing saved the function reports false and leaves the widget where it was.
        QVERIFY(!TlvPlacement::RestoreFormPlacement(&child, 100));
        QCOMPARE(child.geometry(), QRect(10, 20, 300, 200));
        // A single entry is enough: the width becomes 444, while left, top and height stay as the
        // widget had them.
        ini().WriteInteger(QStringLiteral("Window_TFakeChild_100"), QStringLiteral("Width"), 444);
        QVERIFY(TlvPlacement::RestoreFormPlacement(&child, 100));
        QCOMPARE(child.geometry(), QRect(10, 20, 444, 200));
        child.setGeometry(1, 2, 3, 4);
        TlvPlacement::SaveFormPlacement(&child, 0);
        TFakeChild other;
        // A second widget of the same class finds the place saved by the first, since the section
        // depends on the class and not on the object.
        QVERIFY(TlvPlacement::RestoreFormPlacement(&other, 0));
        QCOMPARE(other.geometry(), QRect(1, 2, 3, 4));
    }

    // ---- closing ---------------------------------------------------------------------------

    void close_backupReminder_data()
    {
        // Each row gives the stored count of closes since the last reminder, how the program
        // closes, the answer, and what is expected of both the question and the count.
        QTest::addColumn<int>("countBefore");
        QTest::addColumn<bool>("closingForUpdate");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("asked");
        QTest::addColumn<int>("countAfter");
        // The count goes from 10 to 11 without a question; starting from 11, the next close asks.
        // Once asked, the count returns to 0 whatever the answer was.
        QTest::newRow("10: counted") << 10 << false << int(TMsgResult::Yes) << false << 11;
        QTest::newRow("11: asked, no") << 11 << false << int(TMsgResult::No) << true << 0;
        QTest::newRow("11: asked, yes") << 11 << false << int(TMsgResult::Yes) << true << 0;
        // A close for an update never asks, even at 40, and still adds one. The reminder is put
        // off, not lost.
        QTest::newRow("for an update: counted")
            << 40 << true << int(TMsgResult::Yes) << false << 41;
    }
    // The count is read from the file after the window is gone, so the test sees what the next
    // start would see.
    void close_backupReminder()
    {
        QFETCH(int, countBefore);
        QFETCH(bool, closingForUpdate);
        QFETCH(int, answer);
        QFETCH(bool, asked);
        QFETCH(int, countAfter);
        prepare({{QStringLiteral("123-4567")}}, QStringLiteral("123-4567"));
        ini().WriteInteger(General, QStringLiteral("BackupCount"), countBefore);
        {
            auto form = startForm();
            // Set on the running module after the start, the way an update would do it just before
            // closing the program.
            g_dm->SetClosingForUpdate(closingForUpdate);
            world->ui.answers = {TMsgResult(answer)};
            form->close();
        }
        const QString question = QStringLiteral("We recommend that you periodically backup your "
                                                "data.  Would you like to backup your data now?");
        QCOMPARE(world->ui.texts().contains(question), asked);
        // the reminder's backup, made or not, never stops the close
        QVERIFY(!world->ui.texts().contains(QStringLiteral("Continue without a backup?")));
        QCOMPARE(ini().ReadInteger(General, QStringLiteral("BackupCount"), -1), countAfter);
        QCOMPARE(ini().ReadString(General, QStringLiteral("LastOrg"), QString()),
                 QStringLiteral("123-4567"));
    }

    void close_quietCheckup_data()
    {
        // One row reports a violation for a candidate committee and one for an exploratory
        // committee. Each of the others changes one condition and must then report nothing.
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("switchedOff");
        QTest::addColumn<bool>("forUpdate");
        QTest::addColumn<bool>("changedSinceStart");
        QTest::addColumn<bool>("reported");
        QTest::newRow("candidate, over the limit") << 1 << false << false << true << true;
        QTest::newRow("exploratory") << 11 << false << false << true << true;
        QTest::newRow("not a candidate committee") << 4 << false << false << true << false;
        QTest::newRow("switched off") << 1 << true << false << true << false;
        QTest::newRow("closing for an update") << 1 << false << true << true << false;
        QTest::newRow("nothing changed") << 1 << false << false << false << false;
    }
    // Closes with a contribution over the limit in the books and watches the check-up window:
    // whether it reported the violation, and whether it stayed open for the user to read.
    void close_quietCheckup()
    {
        QFETCH(int, type);
        QFETCH(bool, switchedOff);
        QFETCH(bool, forUpdate);
        QFETCH(bool, changedSinceStart);
        QFETCH(bool, reported);
        const QString filer = QStringLiteral("123-4567");
        // $3,000 from one person in the 2014 cycle: over the $2,500 limit
        auto addGift = [filer](QSqlDatabase &db, const QDateTime &stamp) {
            // All three limits of the cycle are set to the same 2500, so the result does not
            // depend on which of them applies to the committee. 3000 less 2500 gives the $500.00
            // looked for in the log.
            TestExec(db, QStringLiteral("update LIMITS set LOCALLIMIT = 2500, STATEWIDELIMIT = "
                                        "2500, LEGLIMIT = 2500 where CYCLE = 2014 and "
                                        "CONTRIBUTIONTYPE = 1"));
            AddTestName(db, {.filerId = filer,
                             .name = QStringLiteral("GIVER"),
                             .user4 = QStringLiteral("IND"),
                             .modified = stamp});
            AddTestTransaction(db, {.filerId = filer,
                                    .amount = Money::fromDollars(3000),
                                    .date = QDateTime(QDate(2013, 1, 1), QTime(0, 0)),
                                    .modified = stamp});
        };
        prepare({{filer, type}}, filer, [&](QSqlDatabase &db) {
            // For the row where nothing changed, the gift is already in the books and stamped a
            // day back, so it is older than the start.
            if (!changedSinceStart)
                addGift(db, QDateTime::currentDateTime().addDays(-1));
        });
        ini().WriteBool(General, QStringLiteral("DisableLimitViolationsCheck"), switchedOff);
        {
            auto form = startForm();
            g_dm->OptData().CurrentCycle = 2014;
            // Stamped two seconds ahead, so the change counts as later than the start even though
            // both happen within the same moment.
            if (changedSinceStart)
                addGift(g_dm->tlvdb(), QDateTime::currentDateTime().addSecs(2));
            g_dm->SetClosingForUpdate(forUpdate);
            // the check-up window comes when the data changed and the close is not
            // for an update; it stays open only for what it reports
            QString log;
            // Tells a window that stayed open with its report from one that came and closed by
            // itself. The log alone could not show the difference.
            bool stayed = false;
            auto checkup = WhenModal<TCheckupForm>([&](TCheckupForm *c) {
                // The text is taken as the dialog finishes, while the memo still exists; the check
                // comes after the dialog is gone.
                connect(c, &QDialog::finished, c, [&log, c] { log = c->Memo1->toPlainText(); });
                // The timer is a child of the dialog, so it ends with it if the window closes by
                // itself before the button is ever ready.
                auto *poll = new QTimer(c);
                connect(poll, &QTimer::timeout, c, [&stayed, c, poll] {
                    // The Close button is enabled only when the check has ended. Until then, or if
                    // the window is already hidden, this round does nothing.
                    if (!c->CloseButton->isEnabled() || !c->isVisible())
                        return;
                    poll->stop();
                    stayed = true;
                    c->CloseButton->click();
                });
                poll->start(20);
            });
            // In these cases no check-up window is to come, so the prepared answer is withdrawn
            // before the close.
            if (forUpdate || !changedSinceStart)
                checkup.disarm();
            form->close();
            QCOMPARE(log.contains(
                         QStringLiteral("Individual Contribution Limit Violation: GIVER $500.00")),
                     reported);
            QCOMPARE(stayed, reported);
        }
    }

    void splash_thenTheFilingReminder_data()
    {
        // The reminder needs both an open committee and its report flag. Each of the two rows
        // without a reminder lacks one of them.
        QTest::addColumn<QString>("lastOrg");
        QTest::addColumn<QString>("flag");
        QTest::addColumn<bool>("reminded");
        QTest::newRow("to file") << "123-4567"
                                 << "Y" << true;
        QTest::newRow("nothing to file") << "123-4567"
                                         << "N" << false;
        QTest::newRow("no committee open") << ""
                                           << "Y" << false;
    }
    // The splash window comes first and the reminder follows when it goes, so the test ends the
    // splash by hand and then looks at the messages.
    void splash_thenTheFilingReminder()
    {
        QFETCH(QString, lastOrg);
        QFETCH(QString, flag);
        QFETCH(bool, reminded);
        const QString filer = QStringLiteral("123-4567");
        prepare({{filer}}, lastOrg, [&](QSqlDatabase &db) {
            TestExec(db,
                     QStringLiteral("update ORGS set GENREPORTFLAG = ?, GENREPORTDATE = "
                                    "'2014-11-04'"),
                     {flag});
        });
        // prepare() has just switched the splash off, so it is switched on again here, before the
        // start.
        ini().WriteBool(General, QStringLiteral("ShowSplash"), true);
        auto form = startForm();
        bool shown = false;
        // The splash is searched for by object name among all top-level windows.
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->objectName() == QLatin1String("SplashForm") && w->isVisible())
                shown = true;
        QVERIFY(shown);
        QVERIFY(form->SplashTimer->isActive());
        // Calls the timer's handler directly instead of waiting for the time to run out.
        form->SplashTimerTimer();
        // Hidden windows are in this list as well, so the splash has to be deleted and not only
        // hidden.
        for (QWidget *w : QApplication::topLevelWidgets())
            QVERIFY(w->objectName() != QLatin1String("SplashForm"));
        const QString reminder = QStringLiteral(
            "Remember you're required to file on the next available filing date: 11/04/2014");
        QCOMPARE(world->ui.texts().contains(reminder), reminded);
    }

    void backupMenu_startsTheReminderAgain_data()
    {
        QTest::addColumn<bool>("written");
        QTest::newRow("cancelled") << false;
        QTest::newRow("written") << true;
    }
    // Choosing Backup from the menu sets the count of closes back to 0, also when the user then
    // cancels the file dialog. The file is checked too, to show which of the two happened.
    void backupMenu_startsTheReminderAgain()
    {
        QFETCH(bool, written);
        prepare({{QStringLiteral("123-4567")}}, QStringLiteral("123-4567"));
        ini().WriteInteger(General, QStringLiteral("BackupCount"), 7);
        QTemporaryDir dir;
        auto form = startForm();
        // The next file name the fake file dialog gives back; a null one stands for Cancel.
        world->ui.fileNames << (written ? dir.path() + QStringLiteral("/books.tqb") : QString());
        form->MenuAction(QStringLiteral("Backup1"))->trigger();
        QCOMPARE(QFile::exists(dir.path() + QStringLiteral("/books.tqb")), written);
        // The count must be 0 in the running program and in the file. With the file alone, the
        // close would write the old count back.
        QCOMPARE(g_dm->OptData().BackupCount, 0);
        QCOMPARE(ini().ReadInteger(General, QStringLiteral("BackupCount"), -1), 0);
    }

    // Makes a backup, empties the books, refuses the restore once and then allows it. The steps
    // build on each other: the zero counts in the middle prove that the rows found at the end came
    // from the backup file.
    void backupClearRestore_reopensTheCommittee()
    {
        const QString filer = QStringLiteral("123-4567");
        prepare({{filer}}, filer, [filer](QSqlDatabase &db) {
            AddTestName(db, {.filerId = filer});
            AddTestTransaction(db, {.filerId = filer, .transId = 1});
            AddTestTransaction(db, {.filerId = filer, .transId = 2});
        });
        QTemporaryDir dir;
        const QString file = dir.path() + QStringLiteral("/books.tqb");
        auto form = startForm();
        world->ui.fileNames << file;
        form->MenuAction(QStringLiteral("Backup1"))->trigger();
        // clear the books: sure, no backup
        world->ui.answers = {TMsgResult::Yes, TMsgResult::No};
        form->MenuAction(QStringLiteral("ClearAllNamesTransactions1"))->trigger();
        QCOMPARE(count(QStringLiteral("TRANSACT"), filer), 0);
        // No to the question restores nothing
        world->ui.answers = {TMsgResult::No};
        form->MenuAction(QStringLiteral("Restore1"))->trigger();
        QCOMPARE(count(QStringLiteral("TRANSACT"), filer), 0);
        // Forgets the messages of the earlier steps, so the comparison below covers this restore
        // alone: one question and nothing else, no error among them.
        world->ui.clear();
        world->ui.answers = {TMsgResult::Yes};
        world->ui.fileNames << file;
        form->MenuAction(QStringLiteral("Restore1"))->trigger();
        QCOMPARE(world->ui.texts(),
                 QStringList{QStringLiteral("Restoring data will delete all data from your current "
                                            "database. Are you sure you want to continue?")});
        QCOMPARE(count(QStringLiteral("NAMELIST"), filer), 1);
        QCOMPARE(count(QStringLiteral("TRANSACT"), filer), 2);
        // The restore replaces the whole database, yet the same committee must be open afterwards,
        // with its caption and its menus.
        QCOMPARE(g_dm->OptData().GetLastOrg(), filer);
        QVERIFY(form->windowTitle().contains(filer));
        QVERIFY(form->MenuAction(QStringLiteral("Names1"))->isEnabled());
    }

    void close_startupNotComplete_savesNothing()
    {
        // an error in a start-up step leaves StartupComplete false: the close then
        // skips the reminder and saves neither the options nor the placement
        prepare({{QStringLiteral("123-4567")}}, QStringLiteral("123-4567"));
        ini().WriteInteger(General, QStringLiteral("BackupCount"), 5);
        {
            auto form = startForm();
            QVERIFY(form->StartupComplete);
            // Set by hand after a good start, to stand for a start that broke off in one of its
            // steps.
            form->StartupComplete = false;
            form->close();
        }
        // A complete start would have counted this close and stored 6.
        QCOMPARE(ini().ReadInteger(General, QStringLiteral("BackupCount"), -1), 5);
        QVERIFY(!ini().SectionExists(QStringLiteral("Window")));
    }

    // ---- filer ids -------------------------------------------------------------------------

    void dashFix_data()
    {
        // An id of seven characters without a dash gets one after the third when its committee is
        // opened at the start. The rows cover that case, a clash with an existing id, and two ids
        // that must be left alone.
        QTest::addColumn<QString>("lastOrg");
        QTest::addColumn<bool>("correctedExists");
        QTest::addColumn<QString>("openAfter");
        QTest::addColumn<QString>("message");
        QTest::newRow("seven digits") << "1234567" << false << "123-4567"
                                      << "";
        // The corrected id belongs to another committee, so nothing is changed: the old id stays
        // open and the user gets the message.
        QTest::newRow("corrected id exists")
            << "1234567" << true << "1234567"
            << "Attempt to correct format of Filerid '1234567' to include dash in 4th postion "
               "but that id already exists: '123-4567'";
        QTest::newRow("has a dash") << "12-34567" << false << "12-34567"
                                    << "";
        QTest::newRow("three characters") << "123" << false << "123"
                                          << "";
    }
    // Starts with a committee under each id and checks that its rows, the caption and the saved
    // window all follow the id that is open afterwards.
    void dashFix()
    {
        QFETCH(QString, lastOrg);
        QFETCH(bool, correctedExists);
        QFETCH(QString, openAfter);
        QFETCH(QString, message);
        QList<TOrg> orgs{{lastOrg}};
        if (correctedExists)
            orgs.append({QStringLiteral("123-4567"), 1, QStringLiteral("Other")});
        // The names and transactions are stored under the id as it was, so finding them under
        // `openAfter` proves that they moved with it.
        prepare(orgs, lastOrg, [&](QSqlDatabase &db) {
            AddTestName(db, {.filerId = lastOrg});
            AddTestTransaction(db, {.filerId = lastOrg, .transId = 1});
            AddTestTransaction(db, {.filerId = lastOrg, .transId = 2});
        });
        registerFakeKinds();
        ini().WriteInteger(Restore, QStringLiteral("TNamesListForm"), 0);
        auto form = startForm();
        form->show();
        // The correction is made in a step queued by the start, so control has to go back to the
        // event loop before the result can be checked.
        QTest::qWait(0); // the queued start-up step
        QCoreApplication::processEvents();
        QCOMPARE(g_dm->OptData().GetLastOrg(), openAfter);
        QVERIFY(form->windowTitle().endsWith(QStringLiteral("Filerid: ") + openAfter));
        // With no messages the joined text is empty, so one comparison covers both the silent rows
        // and the one with a message.
        QCOMPARE(world->ui.texts().join(QLatin1Char('|')), message);
        // the names and transactions went with the committee
        QCOMPARE(count(QStringLiteral("ORGS"), openAfter), 1);
        QCOMPARE(count(QStringLiteral("NAMELIST"), openAfter), 1);
        QCOMPARE(count(QStringLiteral("TRANSACT"), openAfter), 2);
        // and its windows came back
        QCOMPARE(openChildren(*form), QStringList({"TNamesListForm=0"}));
    }

    // A row lists what is typed into one dialog after another. Each refused text gives a message
    // and a new dialog, so every list ends with either a valid id or a cancel.
    void correctFilerId_data()
    {
        QTest::addColumn<QStringList>("typed");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<QString>("openAfter");
        // Only digits are typed. The field supplies the dash, and the id becomes 555-1234.
        QTest::newRow("valid") << QStringList({"5551234"}) << QStringList() << "555-1234";
        QTest::newRow("empty, then cancel")
            << QStringList({"", QString()}) << QStringList({"Filerid is required."}) << "123-4567";
        QTest::newRow("partly filled, then valid")
            << QStringList({"55512", "5551234"})
            << QStringList({"Filerid must be three digits, a dash and four digits."}) << "555-1234";
        // The field takes none of the letters and stays empty, so the message is the one for an
        // empty id, not the one for a partly filled id.
        QTest::newRow("letters are not taken")
            << QStringList({"abc-defg", QString()}) << QStringList({"Filerid is required."})
            << "123-4567";
        QTest::newRow("another committee's id")
            << QStringList({"9990000", QString()})
            << QStringList({"FilerID '999-0000' already exists."}) << "123-4567";
        // The committee's own id is refused like any other that exists, since the check asks only
        // whether the id is in the books.
        QTest::newRow("its own id")
            << QStringList({"1234567", QString()})
            << QStringList({"FilerID '123-4567' already exists."}) << "123-4567";
        QTest::newRow("cancel") << QStringList({QString()}) << QStringList() << "123-4567";
    }
    // Runs the command with the prepared texts, then checks that the committee, its name row and
    // the module's current record all agree on the same id.
    void correctFilerId()
    {
        QFETCH(QStringList, typed);
        QFETCH(QStringList, messages);
        QFETCH(QString, openAfter);
        prepare(
            {{QStringLiteral("123-4567")}, {QStringLiteral("999-0000"), 1, QStringLiteral("B")}},
            QStringLiteral("123-4567"),
            [](QSqlDatabase &db) { AddTestName(db, {.filerId = QStringLiteral("123-4567")}); });
        auto form = startForm();
        const auto answers = answerValueDialogs(typed);
        form->MenuAction(QStringLiteral("ChangeFilerid1"))->trigger();
        // As many dialogs as texts: the command neither stopped early nor asked once more than it
        // should.
        QCOMPARE(answers.count(), int(typed.size()));
        QCOMPARE(world->ui.texts(), messages);
        QCOMPARE(g_dm->OptData().GetLastOrg(), openAfter);
        QCOMPARE(count(QStringLiteral("ORGS"), openAfter), 1);
        QCOMPARE(count(QStringLiteral("NAMELIST"), openAfter), 1);
        QCOMPARE(g_dm->cdsOrg()->AsString(QStringLiteral("FILERID")), openAfter);
    }

    void correctFilerId_failure_rollsBack()
    {
        // names left behind under the new id clash with the committee's own names
        prepare({{QStringLiteral("123-4567")}}, QStringLiteral("123-4567"), [](QSqlDatabase &db) {
            // This name and the one below take the same default values and differ only in their
            // filer id, so moving this one to 555-1234 runs into the other.
            AddTestName(db, {.filerId = QStringLiteral("123-4567")});
            AddTestTransaction(db, {.filerId = QStringLiteral("123-4567"), .transId = 1});
            AddTestName(db, {.filerId = QStringLiteral("555-1234")});
        });
        auto form = startForm();
        // No committee has the id 555-1234, so the check for an existing id lets it pass, and it
        // is the change itself that fails in the database. The null text then cancels the second
        // dialog.
        const auto answers = answerValueDialogs({QStringLiteral("5551234"), QString()});
        form->MenuAction(QStringLiteral("ChangeFilerid1"))->trigger();
        QCOMPARE(answers.count(), 2); // refused, then asked again
        QCOMPARE(world->ui.texts(), QStringList({"Error changing number"}));
        QCOMPARE(g_dm->OptData().GetLastOrg(), QStringLiteral("123-4567"));
        // The counts show that the whole change was undone: the committee, its name and its
        // transaction are under the old id, and neither a committee nor a transaction is left
        // under the new one.
        QCOMPARE(count(QStringLiteral("ORGS"), QStringLiteral("123-4567")), 1);
        QCOMPARE(count(QStringLiteral("ORGS"), QStringLiteral("555-1234")), 0);
        QCOMPARE(count(QStringLiteral("NAMELIST"), QStringLiteral("123-4567")), 1);
        QCOMPARE(count(QStringLiteral("TRANSACT"), QStringLiteral("123-4567")), 1);
        QCOMPARE(count(QStringLiteral("TRANSACT"), QStringLiteral("555-1234")), 0);
    }

    // Names under 777-0000 exist but no committee does. The rename must report 0 changed and leave
    // those names where they are, so rows without an owner are not moved.
    void renameFilerId_onlyWhenOneCommitteeRow()
    {
        prepare({{QStringLiteral("123-4567")}}, QString(), [](QSqlDatabase &db) {
            AddTestName(db, {.filerId = QStringLiteral("777-0000")}); // names of no committee
        });
        auto form = startForm();
        QCOMPARE(TlvCommittee::RenameFilerID(g_dm->tlvdb(), QStringLiteral("777-0000"),
                                             QStringLiteral("777-0001")),
                 0);
        QCOMPARE(count(QStringLiteral("NAMELIST"), QStringLiteral("777-0000")), 1);
        QCOMPARE(count(QStringLiteral("NAMELIST"), QStringLiteral("777-0001")), 0);
    }

    // ---- committee commands ----------------------------------------------------------------

    void deleteCommittee_data()
    {
        // Deleting a committee that is not open leaves the open one alone; deleting the open one
        // leaves the program with none.
        QTest::addColumn<QString>("deleted");
        QTest::addColumn<QString>("openAfter");
        QTest::newRow("another committee") << "999-0000"
                                           << "123-4567";
        QTest::newRow("the open committee") << "123-4567"
                                            << "";
    }
    // Calls the delete directly, without the chooser and the question that deleteCommittee_command
    // covers, and checks the tables, the module's list and the window.
    void deleteCommittee()
    {
        QFETCH(QString, deleted);
        QFETCH(QString, openAfter);
        prepare({{QStringLiteral("123-4567"), 1, QStringLiteral("Open One")},
                 {QStringLiteral("999-0000"), 1, QStringLiteral("Other One")}},
                QStringLiteral("123-4567"), [](QSqlDatabase &db) {
                    // Both committees get a name and a transaction, so a delete that took too much
                    // or too little would show in the counts.
                    for (const char *id : {"123-4567", "999-0000"}) {
                        AddTestName(db, {.filerId = QLatin1String(id)});
                        AddTestTransaction(db, {.filerId = QLatin1String(id), .transId = 1});
                    }
                });
        auto form = startForm();
        const QString name = deleted == QLatin1String("999-0000") ? QStringLiteral("Other One")
                                                                  : QStringLiteral("Open One");
        QVERIFY(form->DeleteCommittee(deleted).IsDone());
        QCOMPARE(world->ui.lastText(),
                 QStringLiteral("Deleted organization\r\n") + name + " ('" + deleted + "').");
        for (const char *table : {"ORGS", "NAMELIST", "TRANSACT"})
            QCOMPARE(count(QLatin1String(table), deleted), 0);
        // the list no longer offers it
        QCOMPARE(g_dm->cdsOrg()->RecordCount(), 1);
        QCOMPARE(g_dm->OptData().GetLastOrg(), openAfter);
        // With the open committee gone the window goes back to the state of a start without one:
        // the bare caption and disabled lists.
        if (openAfter.isEmpty()) {
            QCOMPARE(form->windowTitle(), QStringLiteral("Tallivo"));
            QVERIFY(!form->MenuAction(QStringLiteral("Lists1"))->isEnabled());
        } else {
            QCOMPARE(form->windowTitle(),
                     QStringLiteral("Tallivo  Name: Open One  Filerid: 123-4567"));
            QCOMPARE(count(QStringLiteral("TRANSACT"), openAfter), 1);
        }
    }

    // With no committees in the books there is nothing to choose from. Open offers to create one,
    // while Delete only says that there are none.
    void openCommittee_noCommittees_offersNew()
    {
        prepare({}, QString());
        auto form = startForm();
        world->ui.answers = {TMsgResult::No};
        form->MenuAction(QStringLiteral("OpenOrganizationMenu"))->trigger();
        QCOMPARE(world->ui.texts(),
                 QStringList({"No organizations exist.\nDo you want to create one ?"}));
        QCOMPARE(g_dm->OptData().GetLastOrg(), QString());
        world->ui.clear();
        form->MenuAction(QStringLiteral("DeleteOrganization1"))->trigger();
        QCOMPARE(world->ui.texts(), QStringList({"No organizations exist."}));
    }

    // Uses the real names list and goes through the New command twice: Cancel keeps the windows,
    // and going on closes them even though the new committee is then given up.
    void newCommittee_withWindowsOpen_asksFirst()
    {
        prepare({{QStringLiteral("123-4567")}}, QStringLiteral("123-4567"));
        auto form = startForm();
        form->show();
        form->MenuAction(QStringLiteral("Names1"))->trigger();
        // one names list at most: the command again brings it to the front
        QWidget *names = form->MdiArea()->activeSubWindow()->widget();
        // Minimised first, so that bringing the window to the front also has to restore it. The
        // same widget must come back, not a second list.
        form->MdiArea()->activeSubWindow()->showMinimized();
        form->MenuAction(QStringLiteral("Names1"))->trigger();
        QCOMPARE(openChildren(*form), QStringList({"TNamesListForm=0"}));
        QCOMPARE(form->MdiArea()->activeSubWindow()->widget(), names);
        QVERIFY(!form->MdiArea()->activeSubWindow()->isMinimized());
        // the names list brings its own Edit menu along
        QStringList top;
        for (QAction *a : form->menuBar()->actions())
            top << a->text();
        QCOMPARE(top.mid(0, 3), QStringList({"&File", "&Edit", "&Lists"}));
        world->ui.answers = {TMsgResult::Cancel};
        form->MenuAction(QStringLiteral("NewOrganizationMenu"))->trigger();
        QCOMPARE(world->ui.texts(), QStringList({"Changing organizations will close all windows.\n"
                                                 "Do you want to continue ?"}));
        QCOMPARE(openChildren(*form), QStringList({"TNamesListForm=0"}));
        // going on closes them before the properties window opens
        const auto answer = WhenModal<QDialog>([](QDialog *dialog) { dialog->reject(); });
        // Ok goes past the question, and the answer prepared above then rejects the properties
        // dialog.
        world->ui.answers = {TMsgResult::Ok};
        form->MenuAction(QStringLiteral("NewOrganizationMenu"))->trigger();
        QCOMPARE(openChildren(*form), QStringList());
        // No new committee was made, so the open one and the module's current record must both be
        // 123-4567 again.
        QCOMPARE(g_dm->OptData().GetLastOrg(), QStringLiteral("123-4567"));
        QCOMPARE(g_dm->cdsOrg()->AsString(QStringLiteral("FILERID")), QStringLiteral("123-4567"));
    }

    // The windows are closed before the chooser appears. After a choice they open again for the
    // new committee; after a cancel they stay closed.
    void openCommittee_chooser_data()
    {
        QTest::addColumn<bool>("choose");
        QTest::addColumn<QString>("openAfter");
        QTest::addColumn<QStringList>("windowsAfter");
        QTest::newRow("another committee")
            << true << "999-0000" << QStringList({"TNamesListForm=0", "TRegisterForm=100"});
        QTest::newRow("cancel") << false << "123-4567" << QStringList();
    }
    // Changes from one committee to another with two windows open and follows the caption, the
    // windows and the saved list.
    void openCommittee_chooser()
    {
        QFETCH(bool, choose);
        QFETCH(QString, openAfter);
        QFETCH(QStringList, windowsAfter);
        registerFakeKinds();
        prepare({{QStringLiteral("123-4567"), 1, QStringLiteral("Open One")},
                 {QStringLiteral("999-0000"), 4, QStringLiteral("Other One")}},
                QStringLiteral("123-4567"));
        auto form = startForm();
        form->show();
        form->MenuAction(QStringLiteral("Names1"))->trigger();
        form->OpenRegister(100);
        QCOMPARE(openChildren(*form).size(), 2);
        const auto answer = WhenModal<TOpenOrgForm>([choose](TOpenOrgForm *chooser) {
            if (!choose) {
                chooser->reject();
                return;
            }
            // Moves the chooser to the row that accept() will then take.
            QVERIFY(chooser->Orgs()->Locate(QStringLiteral("FILERID"), QStringLiteral("999-0000")));
            chooser->accept();
        });
        form->MenuAction(QStringLiteral("OpenOrganizationMenu"))->trigger();
        QCOMPARE(g_dm->OptData().GetLastOrg(), openAfter);
        QVERIFY(form->windowTitle().endsWith(QStringLiteral("Filerid: ") + openAfter));
        QCOMPARE(openChildren(*form), windowsAfter);
        // the list saved before the choice still names the windows
        QCOMPARE(ini().ReadSection(Restore).size(), 2);
    }

    void deleteCommittee_command_data()
    {
        QTest::addColumn<int>("sure");
        QTest::addColumn<int>("committeesAfter");
        QTest::newRow("yes") << int(TMsgResult::Yes) << 1;
        QTest::newRow("no") << int(TMsgResult::No) << 2;
    }
    // Goes through the menu: the same chooser as for opening picks the committee, and then the
    // user is asked. Only a Yes deletes, and the open committee stays open either way.
    void deleteCommittee_command()
    {
        QFETCH(int, sure);
        QFETCH(int, committeesAfter);
        prepare({{QStringLiteral("123-4567")}, {QStringLiteral("999-0000")}},
                QStringLiteral("123-4567"));
        auto form = startForm();
        const auto answer = WhenModal<TOpenOrgForm>([](TOpenOrgForm *chooser) {
            chooser->Orgs()->Locate(QStringLiteral("FILERID"), QStringLiteral("999-0000"));
            chooser->accept();
        });
        world->ui.answers = {TMsgResult(sure)};
        form->MenuAction(QStringLiteral("DeleteOrganization1"))->trigger();
        QCOMPARE(world->ui.texts().first(),
                 QStringLiteral("Are you SURE you want to delete this committee.  THIS IS "
                                "UNRECOVERABLE !!"));
        // Table and module list are counted separately, so a list that was not read again after
        // the delete would show.
        QCOMPARE(scalar(QStringLiteral("select count(*) from ORGS")).toInt(), committeesAfter);
        QCOMPARE(g_dm->cdsOrg()->RecordCount(), committeesAfter);
        QCOMPARE(g_dm->OptData().GetLastOrg(), QStringLiteral("123-4567"));
    }

    void clearCommitteeData_data()
    {
        QTest::addColumn<QString>("command");
        // the answers in order: sure?, backup now?, [the backup's message, continue without?]
        QTest::addColumn<QStringList>("answers");
        QTest::addColumn<int>("names");
        QTest::addColumn<int>("transactions");
        QTest::addColumn<bool>("continueAsked");
        // Sure, and no backup wanted: the shortest way through the questions to a clear.
        const QStringList noBackup{"Yes", "No"};
        QTest::newRow("transactions") << "ClearAllTransactions1" << noBackup << 1 << 0 << false;
        QTest::newRow("names and transactions")
            << "ClearAllNamesTransactions1" << noBackup << 0 << 0 << false;
        QTest::newRow("not sure") << "ClearAllNamesTransactions1" << QStringList{"No"} << 1 << 1
                                  << false;
        // the backup asked for cannot be made: No to going on without it stops
        QTest::newRow("no backup made, stop")
            << "ClearAllTransactions1" << QStringList{"Yes", "Yes", "Ok", "No"} << 1 << 1 << true;
        QTest::newRow("no backup made, names kept too")
            << "ClearAllNamesTransactions1" << QStringList{"Yes", "Yes", "Ok", "No"} << 1 << 1
            << true;
        QTest::newRow("no backup made, go on")
            << "ClearAllNamesTransactions1" << QStringList{"Yes", "Yes", "Ok", "Yes"} << 0 << 0
            << true;
    }
    // Clears the data of the open committee under each run of answers and checks both committees'
    // rows, so it shows what is cleared and also what must be kept.
    void clearCommitteeData()
    {
        QFETCH(QString, command);
        QFETCH(QStringList, answers);
        QFETCH(int, names);
        QFETCH(int, transactions);
        QFETCH(bool, continueAsked);
        prepare({{QStringLiteral("123-4567")}, {QStringLiteral("999-0000")}},
                QStringLiteral("123-4567"), [](QSqlDatabase &db) {
                    for (const char *id : {"123-4567", "999-0000"}) {
                        AddTestName(db, {.filerId = QLatin1String(id)});
                        AddTestTransaction(db, {.filerId = QLatin1String(id), .transId = 1});
                    }
                });
        auto form = startForm();
        int refreshed = 0;
        // Counts the requests to read the open windows again, which they need once their rows are
        // gone.
        connect(g_dm, &Tdm::openWindowsRefreshRequested, this, [&] { ++refreshed; });
        world->ui.answers.clear();
        // The data rows hold the answers as words. Anything other than Yes and No becomes Ok, the
        // reply to a plain message.
        for (const QString &a : answers)
            world->ui.answers << (a == QLatin1String("Yes")  ? TMsgResult::Yes
                                  : a == QLatin1String("No") ? TMsgResult::No
                                                             : TMsgResult::Ok);
        // a backup asked for goes to a folder that does not exist: it cannot be made
        world->ui.fileNames << QStringLiteral("/nonexistent-folder/books.tqb");
        form->MenuAction(command)->trigger();
        QCOMPARE(world->ui.texts().contains(QStringLiteral("Continue without a backup?")),
                 continueAsked);
        QCOMPARE(count(QStringLiteral("NAMELIST"), QStringLiteral("123-4567")), names);
        QCOMPARE(count(QStringLiteral("TRANSACT"), QStringLiteral("123-4567")), transactions);
        // One request when the data was cleared and none when the command stopped. The
        // transactions are gone in every row that clears, so their count tells the two apart.
        QCOMPARE(refreshed, transactions == 0 ? 1 : 0);
        // other committees are untouched
        QCOMPARE(count(QStringLiteral("NAMELIST"), QStringLiteral("999-0000")), 1);
        QCOMPARE(count(QStringLiteral("TRANSACT"), QStringLiteral("999-0000")), 1);
    }

    void onlineCommands_openTheirAddress_data()
    {
        // Each command is tried with an opener that succeeds and one that fails; only the web site
        // tells the user about a failure.
        QTest::addColumn<QString>("command");
        QTest::addColumn<bool>("opens");
        QTest::addColumn<QStringList>("messages");
        const QString noApplication =
            QStringLiteral("There is no application associated with the given filename extension.");
        // the handbook's result is ignored; the web site says when nothing opened it
        QTest::newRow("handbook opened") << "handbook" << true << QStringList();
        QTest::newRow("handbook not opened") << "handbook" << false << QStringList();
        QTest::newRow("web site opened") << "website" << true << QStringList();
        QTest::newRow("web site not opened") << "website" << false << QStringList{noApplication};
    }
    void onlineCommands_openTheirAddress()
    {
        QFETCH(QString, command);
        QFETCH(bool, opens);
        QFETCH(QStringList, messages);
        prepare({}, QString());
        // Takes the place of the desktop's opener, so no browser starts. It is declared before the
        // scope that installs it and before the window, and so it outlives both.
        TFakeUrlOpener desktop;
        desktop.opens = opens;
        TServicesScope services;
        services.set(&TServices::urls, &desktop);
        // A reference, so it shows the addresses as they are added by the calls below.
        const QList<QUrl> &asked = desktop.asked;
        auto form = startForm();
        world->ui.clear();
        if (command == QLatin1String("handbook"))
            form->OnlineHandbook1Click();
        else
            form->WebSiteLinkClick();
        // Asked once, also when the opener reports a failure: there is no second try.
        QCOMPARE(asked.size(), 1);
        if (command == QLatin1String("handbook"))
            QCOMPARE(asked.first().toString(), TOptData::ManualURL());
        QCOMPARE(world->ui.texts(), messages);
    }

    // The window gives its backup and check-up while it lives, in the slots no one
    // else has filled, and takes out only its own when it goes: a service installed
    // first (here a test's backup) serves the window, with the window's module, and
    // stays installed after it.
    void servicesGivenByTheWindow()
    {
        // Notes which committee switch it was called with and makes no backup, so the test can see
        // that the window passes on its own module.
        struct TRecordingBackups : IBackups
        {
            QList<ICommitteeSwitch *> backedUp;
            TResult BackupData(const TBackupParts &parts) override
            {
                backedUp << &parts.committees;
                return TResult::done();
            }
            void RestoreData(const TBackupParts &) override {}
        };
        prepare({{QStringLiteral("123-4567")}}, QStringLiteral("123-4567"));
        // Has to hold first: with a service already installed, the window would leave that slot
        // alone and the checks below would prove nothing.
        QVERIFY(!TlvServices::Get().backups);
        QVERIFY(!TlvServices::Get().checkup);
        {
            auto form = startForm();
            QVERIFY(TlvServices::Get().backups);
            QVERIFY(TlvServices::Get().checkup);
        }
        QVERIFY(!TlvServices::Get().backups);
        QVERIFY(!TlvServices::Get().checkup);

        // Declared before the scope, so the service is taken out of its slot before the object
        // goes.
        TRecordingBackups backups;
        TServicesScope services;
        services.set(&TServices::backups, &backups);
        {
            auto form = startForm();
            // The slot was filled already and must be left as it was. The empty check-up slot is
            // still filled by the window.
            QCOMPARE(TlvServices::Get().backups, &backups);
            QVERIFY(TlvServices::Get().checkup);
            QVERIFY(form->BackupData().IsDone());
            // Called once, with the global module as the committee switch.
            QCOMPARE(backups.backedUp, QList<ICommitteeSwitch *>{g_dm});
        }
        QCOMPARE(TlvServices::Get().backups, &backups);
        QVERIFY(!TlvServices::Get().checkup);
    }

    void checkForUpdates_data()
    {
        // The number is what the update service reports: below 0 for a failed check, 0 for nothing
        // new and 1 for an update. A failed check says nothing to the user.
        QTest::addColumn<int>("result");
        QTest::addColumn<QStringList>("messages");
        QTest::newRow("failed") << -1 << QStringList();
        QTest::newRow("up to date") << 0 << QStringList({"Your software is up to date..."});
        QTest::newRow("updates")
            << 1
            << QStringList({"There are updates available for the software.\rWould you like to "
                            "update the software now?"});
    }
    void checkForUpdates()
    {
        QFETCH(int, result);
        QFETCH(QStringList, messages);
        prepare({{QStringLiteral("123-4567")}}, QStringLiteral("123-4567"));
        auto form = startForm();
        // Static, because the service stays installed until cleanup() takes it out, after this
        // function has returned. A local object would be gone by then. The next line gives it the
        // result for the current row.
        static TFakeUpdates updates;
        updates = TFakeUpdates(result);
        SetService(&TServices::updates, &updates);
        // Answers the offer in the third row, so no update is begun. The other two rows ask
        // nothing.
        world->ui.answers = {TMsgResult::No};
        form->CheckforUpdate1Click();
        QCOMPARE(world->ui.texts(), messages);
    }
};

// Supplies main() with an application object and runs the slots above. The moc file has to be
// included below because classes with Q_OBJECT are defined in this source file; the class name it
// gives TFakeChild is also the one found in the placement sections.
QTEST_MAIN(tst_MainForm)
#include "tst_mainform.moc"
