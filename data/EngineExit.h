#pragma once

// Ending the process without leaving the embedded database engine behind. The
// engine runs threads of its own and holds the user's engine lock; a process that
// ends through exit() from inside a library (Qt does so when its display goes
// away) or is ended by force must detach it first, or a half-ended process can
// keep that lock and freeze every later start.
namespace TlvEngine {

// Loads the embedded engine, which sets handlers of its own for SIGTERM, SIGINT
// and SIGHUP the first time it is used (and never again in the process): a
// program that catches these signals itself calls this before it takes them, so
// that opening the database later leaves them with the program. Quick (an open of
// no file at all); does nothing when the engine's lock folder is refused.
void LoadEngine();

// Closes the data module's connection (when there is one and this is the thread
// that owns it) and stops the engine:
// every attachment detached, its threads ended. Safe to call more than once. The
// process uses no database afterwards; a process that used the embedded engine
// calls this before it ends, never leaving the engine to the clean-up at exit.
void DetachAll();

// DetachAll() when the process ends through the end of main: when the
// application object goes (or, without one, at exit). Once per process.
void DetachAtEnd();

// Detaches the engine and ends the process at once with the code.
[[noreturn]] void ExitNow(int code);

// From now on an exit() that does not come through the end of main detaches the
// engine and ends the process at once (exit code 1). Call once the database is open.
void GuardExit();
// The program's own end: exit() runs as usual from here.
void EndGuard();

} // namespace TlvEngine
