#include "EngineExit.h"

#include "DataModule.h"

#include <QCoreApplication>
#include <QThread>

#include <atomic>
#include <cstdlib>
#include <ibase.h>
#include <unistd.h>

namespace {
std::atomic<bool> g_guarded{false};
std::atomic<bool> g_registered{false};

void atExit()
{
    if (g_guarded.exchange(false))
        TlvEngine::ExitNow(1);
}
} // namespace

namespace TlvEngine {

void DetachAll()
{
    // the connection is the main thread's; from another thread the engine alone
    // detaches it
    const QCoreApplication *app = QCoreApplication::instance();
    if (g_dm && (!app || QThread::currentThread() == app->thread()))
        g_dm->DataModuleDestroy();
    // what is still attached is detached by the engine itself; its threads end
    fb_shutdown(5000, fb_shutrsn_exit_called);
}

void ExitNow(int code)
{
    DetachAll();
    ::_exit(code);
}

void GuardExit()
{
    // registered after the engine was loaded, so it runs before the engine's own
    // clean-up at exit
    if (!g_registered.exchange(true))
        std::atexit(atExit);
    g_guarded = true;
}

void EndGuard()
{
    g_guarded = false;
}

} // namespace TlvEngine
