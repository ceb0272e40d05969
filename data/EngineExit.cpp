#include "EngineExit.h"

#include "AppPaths.h"
#include "DataModule.h"

#include <QCoreApplication>
#include <QThread>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <exception>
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

void LoadEngine()
{
    try {
        TlvPaths::PrepareFirebirdLock(); // before the engine's first use, as always
    } catch (const std::exception &) {
        return; // the data module's start says why
    }
    ISC_STATUS_ARRAY status;
    isc_db_handle db = 0;
    // no file: the engine loads, refuses the name and is ready. Only the embedded
    // engine is asked: the name refused, the client would next try a server on this
    // machine, and wait for it as long as it takes the connection without answering.
    static const char providers[] = "Providers=Engine12";
    char dpb[sizeof providers + 2] = {isc_dpb_version1, isc_dpb_config, sizeof providers - 1};
    std::memcpy(dpb + 3, providers, sizeof providers - 1);
    if (isc_attach_database(status, 0, "", &db, short(sizeof dpb), dpb) == 0 && db)
        isc_detach_database(status, &db);
}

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
