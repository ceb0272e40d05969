#include "EngineExit.h"

#include "AppPaths.h"
#include "DataModule.h"

#include <QCoreApplication>
#include <QThread>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <firebird/Interface.h>
#include <ibase.h>
#include <link.h>
#include <unistd.h>

namespace {
std::atomic<bool> g_guarded{false};
std::atomic<bool> g_registered{false};

void atExit()
{
    if (g_guarded.exchange(false))
        TlvEngine::ExitNow(1);
}

// Whether the client library has loaded the embedded engine.
bool engineLoaded()
{
    return dl_iterate_phdr(
               [](dl_phdr_info *info, size_t, void *) -> int {
                   const char *name =
                       info->dlpi_name ? std::strrchr(info->dlpi_name, '/') : nullptr;
                   return name && std::strcmp(name + 1, "libEngine12.so") == 0;
               },
               nullptr) != 0;
}

// The engine ends an attachment it shut down (one deleted from MON$ATTACHMENTS by
// another attachment, a shutdown of the database) in a thread of its own. Ended by
// fb_shutdown() while that thread is still at work, the engine may be let go of
// last by that very thread, which then ends the engine without waiting for itself
// and goes on in a library unloaded, or torn down at exit, under it. Asked to shut
// down while this holds it, the engine waits for that work and for its threads.
void shutDownEngine()
{
    if (!engineLoaded())
        return;
    Firebird::IMaster *master = Firebird::fb_get_master_interface();
    Firebird::IStatus *st = master->getStatus();
    Firebird::CheckStatusWrapper status(st);
    Firebird::IPluginManager *plugins = master->getPluginManager();
    Firebird::IPluginSet *set =
        plugins->getPlugins(&status, Firebird::IPluginManager::TYPE_PROVIDER, "Engine12", nullptr);
    if (set) {
        if (auto *engine = static_cast<Firebird::IProvider *>(set->getPlugin(&status))) {
            engine->shutdown(&status, 5000, fb_shutrsn_exit_called);
            plugins->releasePlugin(engine);
        }
        set->release();
    }
    st->dispose();
}

std::atomic<bool> g_detachAtEnd{false};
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
    shutDownEngine();
    fb_shutdown(5000, fb_shutrsn_exit_called);
}

void DetachAtEnd()
{
    if (g_detachAtEnd.exchange(true))
        return;
    if (QCoreApplication::instance()) {
        // run by the application's destructor, before anything of the process ends
        qAddPostRoutine(&DetachAll);
        return;
    }
    // no application: at exit, before the engine's own clean-up, which is
    // registered when the engine is loaded (now)
    LoadEngine();
    std::atexit(&DetachAll);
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
