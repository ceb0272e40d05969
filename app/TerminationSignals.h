#pragma once
#include <QObject>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

class QSocketNotifier;
class QTimer;

// Turns SIGTERM, SIGINT and SIGHUP into a normal close of the main window, so that
// a session ending or a kill from the shell saves the settings and closes the
// database as the window's own close does. (The database engine catches these
// signals for itself and would otherwise leave the program running.)
//
// A request also ends every modal loop that runs (message boxes, dialogs) and
// those that open while the program ends, so that nothing waits for an answer.
// When the process has still not ended some time after a request (its event loop
// does not run, or the close hangs), `overdue` is called on a thread of its own.
class TTerminationSignals : public QObject
{
    Q_OBJECT
public:
    explicit TTerminationSignals(QObject *parent = nullptr);
    ~TTerminationSignals() override;

    // Takes the signals again: the engine sets handlers of its own when it is
    // first used.
    void TakeSignals();

    // Catches the signals before anything else of the program exists (the
    // application object, the engine): a request that comes that early waits for the
    // object above and is then told as any other. Call at the very start of main.
    // `first` runs before, with the signals held back (one that comes meanwhile
    // waits for the handler): what sets handlers of its own for them and is to
    // leave them to the program afterwards (the engine, TlvEngine::LoadEngine).
    // The threads it starts never take these signals.
    static void CatchEarly(void (*first)() = nullptr);

    // How long a request may take before `overdue` is called.
    void SetGraceTime(std::chrono::milliseconds grace) { m_grace = grace; }
    // Called with the signal's number; it is expected to end the process.
    std::function<void(int sig)> overdue;

    // A request has come (it may have come before anything listened).
    bool Requested() const { return m_requested; }

    // Ends every modal dialog that is open (rejected, as when the user presses Escape).
    static void EndModalLoops();

signals:
    void terminationRequested();

private:
    void watch();

    QSocketNotifier *m_notifier = nullptr;
    QTimer *m_modalEnder = nullptr;
    std::chrono::milliseconds m_grace{15000};
    std::thread m_watchdog;
    std::mutex m_mutex;
    std::condition_variable m_stopped;
    bool m_stop = false;
    bool m_requested = false;
};
