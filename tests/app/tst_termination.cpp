// Ending the program from outside: a termination signal becomes a request to
// close, delivered on the event loop, that also ends any modal loop; a request the
// process does not follow in time is handed on; and the real program ends, leaving
// no process and no engine lock behind, when its display goes away or a signal
// comes while a message box is up.
#include "DataModule.h"
#include "Eventually.h"
#include "IniFile.h"
#include "TerminationSignals.h"
#include "TestDatabase.h"
#include "TestDisplay.h"

#include <QApplication>
#include <QFile>
#include <QMessageBox>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <csignal>
#include <thread>

namespace {
// Whether a visible window with exactly this title is on the display.
bool windowShown(const TTestDisplay &x, const QString &title)
{
    return !x.WindowId(QLatin1Char('^') + title + QLatin1Char('$')).isEmpty();
}

// How many windows of the program are visible on the display.
int programWindows(const TTestDisplay &x)
{
    QByteArray out;
    x.XdoTool({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--class"),
               QStringLiteral("^Tallivo$")},
              &out);
    return int(out.trimmed().split('\n').size());
}

// What a window manager sends when the window's close button is pressed: the
// WM_DELETE_WINDOW message of the WM_PROTOCOLS, sent to the window through Xlib.
const char *const CloseButtonScript = R"(
import ctypes, sys
x = ctypes.cdll.LoadLibrary("libX11.so.6")
x.XOpenDisplay.restype = ctypes.c_void_p
x.XOpenDisplay.argtypes = [ctypes.c_char_p]
x.XInternAtom.restype = ctypes.c_ulong
x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
class Message(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong),
                ("send_event", ctypes.c_int), ("display", ctypes.c_void_p),
                ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]
class Event(ctypes.Union):
    _fields_ = [("xclient", Message), ("pad", ctypes.c_long * 24)]
x.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                         ctypes.POINTER(Event)]
d = x.XOpenDisplay(None)
if not d:
    sys.exit(2)
w = int(sys.argv[1])
e = Event()
e.xclient.type = 33  # ClientMessage
e.xclient.window = w
e.xclient.message_type = x.XInternAtom(d, b"WM_PROTOCOLS", 0)
e.xclient.format = 32
e.xclient.data[0] = x.XInternAtom(d, b"WM_DELETE_WINDOW", 0)
x.XSendEvent(d, w, 0, 0, ctypes.byref(e))
x.XSync(ctypes.c_void_p(d), 0)
x.XCloseDisplay(ctypes.c_void_p(d))
)";

bool pressCloseButton(const QString &display, const QString &window)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display);
    p.setProcessEnvironment(env);
    p.start(QStringLiteral("python3"),
            {QStringLiteral("-c"), QString::fromLatin1(CloseButtonScript), window});
    return p.waitForFinished(30000) && p.exitCode() == 0;
}

// Whether the process holds SIGTERM back or catches it, as the program does from
// the first line of main on. Before that (the loader, the sanitizer's start) the
// signal ends it outright with nothing opened yet, however slow the machine.
bool takesSigterm(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return false;
    const quint64 bit = quint64(1) << (SIGTERM - 1);
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (!line.startsWith("SigBlk:") && !line.startsWith("SigCgt:"))
            continue;
        bool ok = false;
        const quint64 mask = line.mid(7).trimmed().toULongLong(&ok, 16);
        if (ok && (mask & bit))
            return true;
    }
    return false;
}
} // namespace

class TestTermination : public QObject
{
    Q_OBJECT
private:
    // The real program on a display of its own, over a database whose open
    // committee's filer id lacks its dash while the corrected one exists, so that
    // the start-up ends with a message box ("Attempt to correct format ...").
    static QString binary() { return qEnvironmentVariable("TALLIVO_TEST_BINARY_DIR") + "/Tallivo"; }
    // Why the real program cannot be run on a display of its own here; empty when it can.
    static QString cannotRun(const TTestDisplay &x)
    {
        if (!QFile::exists(binary()))
            return QStringLiteral("the Tallivo program is not built");
        return x.Problem();
    }
    void startProgram(TTestWorld &w, TTestDisplay &x, QProcess &program)
    {
        w.startDataModule();
        w.addCommittee("123-4567");
        w.addCommittee("1234567");
        w.stopDataModule();
        TIniFile ini(w.iniFile());
        ini.WriteString("General", "LastOrg", "1234567");
        ini.WriteBool("General", "ShowSplash", false);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("DISPLAY", x.Display());
        env.insert("QT_QPA_PLATFORM", "xcb");
        program.setProcessEnvironment(env);
        program.setProcessChannelMode(QProcess::ForwardedChannels);
        program.start(binary(), {});
        QVERIFY(program.waitForStarted());
        QVERIFY2(eventually([&] { return windowShown(x, "Tallivo"); }),
                 "the start-up message box did not appear");
    }

    // Nothing of the program is left: the process is gone and the database opens.
    static void verifyNothingLeft(QProcess &program)
    {
        QVERIFY2(program.waitForFinished(60000), "the program is still running");
        Tdm dm;
        QCOMPARE(dm.DataModuleCreate(), Tdm::TStartResult::Ok);
    }

    // The main window's title with the committee open.
    static QString mainWindowPattern() { return QStringLiteral("^Tallivo  Name: "); }

private slots:
    void signalsBecomeCloseRequests_data()
    {
        QTest::addColumn<int>("sig");
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGINT") << int(SIGINT);
        QTest::newRow("SIGHUP") << int(SIGHUP);
    }
    void signalsBecomeCloseRequests()
    {
        QFETCH(int, sig);
        TTerminationSignals termination;
        QSignalSpy spy(&termination, &TTerminationSignals::terminationRequested);
        std::raise(sig); // the process goes on: the handler only queues the request
        QTRY_COMPARE(spy.size(), 1);
        QVERIFY(termination.Requested());
    }

    void requestEndsTheModalLoops()
    {
        TTerminationSignals termination;
        QSignalSpy spy(&termination, &TTerminationSignals::terminationRequested);
        QMessageBox outer(QMessageBox::Question, "Tallivo", "Outer?",
                          QMessageBox::Yes | QMessageBox::No);
        QMessageBox inner(QMessageBox::Information, "Tallivo", "Inner", QMessageBox::Ok);
        bool innerEnded = false;
        // a box opens over another, the request comes while both are up, and a box
        // that opens afterwards is ended as well
        QTimer::singleShot(0, &outer, [&] {
            QTimer::singleShot(0, &inner, [] { std::raise(SIGTERM); });
            inner.exec();
            innerEnded = true;
            QMessageBox late(QMessageBox::Question, "Tallivo", "Late?",
                             QMessageBox::Yes | QMessageBox::No);
            late.exec();
        });
        outer.exec();
        QVERIFY(innerEnded);
        QCOMPARE(spy.size(), 1);
    }

    void requestNotFollowedIsHandedOn()
    {
        std::atomic<int> overdueSignal{0};
        TTerminationSignals termination;
        termination.SetGraceTime(std::chrono::milliseconds(200));
        termination.overdue = [&](int sig) { overdueSignal = sig; };
        // no event loop runs here, as in a start-up that hangs
        std::raise(SIGTERM);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (overdueSignal == 0 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        QCOMPARE(overdueSignal.load(), int(SIGTERM));
    }

    void programEndsWithItsDisplay()
    {
        TTestDisplay x(false);
        if (const QString reason = cannotRun(x); !reason.isEmpty())
            QSKIP(qPrintable(reason));
        TTestWorld w;
        QProcess program;
        startProgram(w, x, program);
        if (QTest::currentTestFailed())
            return;
        x.Kill();
        verifyNothingLeft(program);
    }

    void programEndsOnSigtermUnderAMessageBox()
    {
        TTestDisplay x(false);
        if (const QString reason = cannotRun(x); !reason.isEmpty())
            QSKIP(qPrintable(reason));
        TTestWorld w;
        QProcess program;
        startProgram(w, x, program);
        if (QTest::currentTestFailed())
            return;
        ::kill(pid_t(program.processId()), SIGTERM);
        verifyNothingLeft(program);
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);
        // it ended through its own close: the close counter was saved
        QCOMPARE(TIniFile(w.iniFile()).ReadInteger("General", "BackupCount", 0), 1);
    }

    // A close in the first seconds, while the splash window is up, by a signal,
    // the window's close button or File > Exit: the program ends at once through
    // its own close (not by the watchdog's forced end), saves its session, and
    // starts again.
    void closeDuringTheSplash_data()
    {
        QTest::addColumn<QString>("way");
        QTest::addColumn<int>("afterMs");
        for (const char *way : {"SIGTERM", "close button", "File > Exit"})
            for (int ms : {200, 1000, 2000})
                QTest::addRow("%s at %d ms", way, ms) << QString::fromLatin1(way) << ms;
    }
    void closeDuringTheSplash()
    {
        QFETCH(QString, way);
        QFETCH(int, afterMs);
        TTestDisplay x(false);
        if (const QString reason = cannotRun(x); !reason.isEmpty())
            QSKIP(qPrintable(reason));
        if (way == QLatin1String("close button") &&
            QStandardPaths::findExecutable(QStringLiteral("python3")).isEmpty())
            QSKIP("python3 is needed to send the close button's message");
        TTestWorld w;
        w.startDataModule();
        w.addCommittee("123-4567");
        w.stopDataModule();
        TIniFile(w.iniFile()).WriteString("General", "LastOrg", "123-4567");
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("DISPLAY", x.Display());
        env.insert("QT_QPA_PLATFORM", "xcb");

        QProcess program;
        program.setProcessEnvironment(env);
        program.setProcessChannelMode(QProcess::ForwardedChannels);
        program.start(binary(), {});
        QVERIFY(program.waitForStarted());
        // the time counts from the program's first line, not from its loading
        QVERIFY2(eventually([&] { return takesSigterm(program.processId()); }),
                 "the program never reached its first line");
        QTest::qWait(afterMs);
        if (way == QLatin1String("SIGTERM")) {
            ::kill(pid_t(program.processId()), SIGTERM);
        } else {
            // the main window may come later than the time asked for on a busy machine
            QString window;
            QVERIFY2(
                eventually([&] { return !(window = x.WindowId(mainWindowPattern())).isEmpty(); }),
                "the main window did not appear");
            // the splash (a window without a title of its own) beside the main window
            QVERIFY2(programWindows(x) >= 2, "the splash window is not up");
            if (way == QLatin1String("close button")) {
                QVERIFY(pressCloseButton(x.Display(), window));
            } else {
                // the File menu by its key, then its Exit item by its letter (again
                // when the menu had not opened yet when the letter came)
                QVERIFY(x.XdoTool({"windowfocus", "--sync", window}));
                const auto mainWindowUp = [&] {
                    return !x.WindowId(mainWindowPattern()).isEmpty();
                };
                for (int i = 0; i < 10 && mainWindowUp(); ++i) {
                    QVERIFY(x.XdoTool({"key", "Escape", "alt+f"}));
                    QTest::qWait(500);
                    QVERIFY(x.XdoTool({"key", "x"}));
                    eventually([&] { return !mainWindowUp(); }, 3);
                }
            }
        }
        // Its own close ends it with 0 at once; the watchdog would end it only after
        // its grace time, with 128 + the signal.
        QVERIFY2(program.state() == QProcess::NotRunning || program.waitForFinished(60000),
                 "the program is still running");
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);
        QCOMPARE(TIniFile(w.iniFile()).ReadInteger("General", "BackupCount", 0), 1);
        QCOMPARE(TIniFile(w.iniFile()).ReadString("General", "LastOrg", ""),
                 QStringLiteral("123-4567"));

        // the next start opens the books and ends as well
        QProcess again;
        again.setProcessEnvironment(env);
        again.setProcessChannelMode(QProcess::ForwardedChannels);
        again.start(binary(), {});
        QVERIFY(again.waitForStarted());
        QVERIFY2(eventually([&] { return !x.WindowId(mainWindowPattern()).isEmpty(); }),
                 "the second start did not open its main window");
        ::kill(pid_t(again.processId()), SIGTERM);
        QVERIFY2(again.waitForFinished(60000), "the second start is still running");
        QCOMPARE(again.exitCode(), 0);
        QCOMPARE(TIniFile(w.iniFile()).ReadInteger("General", "BackupCount", 0), 2);
    }
};

QTEST_MAIN(TestTermination)
#include "tst_termination.moc"
