/*
 * Carries a signal out of its handler to two readers, over two socket pairs that last as long as
 * the process. The event loop's side closes the modal windows, repeats that on a timer and emits
 * terminationRequested; the other side wakes a watchdog thread, which calls overdue when the grace
 * time runs out first. Because the pairs may be made before the object, a byte written early stays
 * in its socket until the constructor's notifier and thread read it.
 */
#include "TerminationSignals.h"

#include <QApplication>
#include <QDialog>
#include <QSocketNotifier>
#include <QTimer>
#include <QWidget>
#include <csignal>
#include <pthread.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {
// The handler tells the event loop (g_loop) and the watchdog (g_watch); a zero
// byte on g_watch stops the watchdog.
int g_loop[2] = {-1, -1};
int g_watch[2] = {-1, -1};
const int Signals[] = {SIGTERM, SIGINT, SIGHUP};

void onSignal(int sig)
{
    // The byte is the signal's number, 15 for SIGTERM, and write is among the few calls allowed in
    // a handler.
    const char c = char(sig);
    [[maybe_unused]] ssize_t n = ::write(g_loop[1], &c, 1);
    n = ::write(g_watch[1], &c, 1);
}

bool makePair(int fds[2])
{
    // A pair that exists is kept, so the constructor does not lose a request queued since
    // CatchEarly.
    return fds[0] >= 0 || ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) == 0;
}

void catchSignals()
{
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int sig : Signals)
        ::sigaction(sig, &action, nullptr);
}
} // namespace

void TTerminationSignals::CatchEarly(void (*first)())
{
    sigset_t held;
    sigemptyset(&held);
    for (int sig : Signals)
        sigaddset(&held, sig);
    ::pthread_sigmask(SIG_BLOCK, &held, nullptr);
    if (first)
        first();
    if (makePair(g_loop) && makePair(g_watch))
        catchSignals();
    // taken from here on, even when the program was started with them held back
    ::pthread_sigmask(SIG_UNBLOCK, &held, nullptr);
}

TTerminationSignals::TTerminationSignals(QObject *parent) : QObject(parent)
{
    if (!makePair(g_loop) || !makePair(g_watch))
        return;
    m_modalEnder = new QTimer(this);
    m_modalEnder->setInterval(100);
    connect(m_modalEnder, &QTimer::timeout, this, &TTerminationSignals::EndModalLoops);
    m_notifier = new QSocketNotifier(g_loop[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, [this] {
        char c;
        [[maybe_unused]] const ssize_t n = ::read(g_loop[0], &c, 1);
        // nothing may wait for an answer now, neither what is open nor what opens
        EndModalLoops();
        m_modalEnder->start();
        m_requested = true;
        emit terminationRequested();
    });
    m_watchdog = std::thread([this] { watch(); });
    TakeSignals();
}

TTerminationSignals::~TTerminationSignals()
{
    struct sigaction action = {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    for (int sig : Signals)
        ::sigaction(sig, &action, nullptr);
    // The thread may be blocked in read or waiting out the grace time, so it needs both the byte
    // and the notification; m_stop is set first, under the mutex, so that neither wake-up finds it
    // still false.
    if (m_watchdog.joinable()) {
        {
            std::lock_guard lock(m_mutex);
            m_stop = true;
        }
        m_stopped.notify_all();
        const char stop = 0;
        [[maybe_unused]] const ssize_t n = ::write(g_watch[1], &stop, 1);
        m_watchdog.join();
    }
}

void TTerminationSignals::TakeSignals()
{
    if (m_notifier)
        catchSignals();
}

void TTerminationSignals::watch()
{
    for (;;) {
        char c = 0;
        const ssize_t n = ::read(g_watch[0], &c, 1);
        std::unique_lock lock(m_mutex);
        if (m_stop)
            return;
        if (n != 1 || c == 0)
            continue;
        // a request: the process has this long to end by itself
        if (m_stopped.wait_for(lock, m_grace, [this] { return m_stop; }))
            return;
        // The lock is released for the call, so that the destructor can still set m_stop while
        // overdue runs.
        lock.unlock();
        if (overdue)
            overdue(int(c));
    }
}

void TTerminationSignals::EndModalLoops()
{
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        return;
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget *w : windows) {
        if (!w->isVisible() || !w->isModal())
            continue;
        if (auto *dialog = qobject_cast<QDialog *>(w))
            dialog->reject();
        else
            w->close();
    }
}
