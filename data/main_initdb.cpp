// TallivoInitDb: creates the database as the installation does, at the place the
// settings name (or the one given), with the baseline schema and reference rows.
#include "AppPaths.h"
#include "DataModule.h"
#include "DatabaseSetup.h"
#include "IniFile.h"
#include "PrivateSettings.h"
#include "RunningLock.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>
#include <csignal>
#include <exception>
#include <mutex>
#include <optional>
#include <pthread.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {
// The local database this run made: removed when the tool is stopped half-way, and
// only while the path is still that very file (its device and inode, taken once the
// engine had made it), never a file another process put there.
struct TMadeFile
{
    QByteArray path;
    dev_t device = 0;
    ino_t inode = 0;
};
std::mutex g_making;
std::optional<TMadeFile> g_madeFile;

// Ctrl+C and SIGTERM end the tool at once, whatever the engine waits for (the
// client library would hold them while it waits for a server): both are taken by
// a thread of their own, the file this run made is removed, and the tool ends by
// the signal, as it would have without the engine.
void endAtOnceOnSignals()
{
    sigset_t stops;
    sigemptyset(&stops);
    sigaddset(&stops, SIGINT);
    sigaddset(&stops, SIGTERM);
    // blocked before any other thread starts, so that every thread inherits it
    pthread_sigmask(SIG_BLOCK, &stops, nullptr);
    std::thread([stops] {
        int signal = 0;
        if (sigwait(&stops, &signal) != 0)
            return;
        std::lock_guard<std::mutex> lock(g_making);
        struct stat now = {};
        if (g_madeFile && ::lstat(g_madeFile->path.constData(), &now) == 0 &&
            now.st_dev == g_madeFile->device && now.st_ino == g_madeFile->inode)
            ::unlink(g_madeFile->path.constData());
        struct sigaction usual = {};
        usual.sa_handler = SIG_DFL;
        sigaction(signal, &usual, nullptr);
        sigset_t one;
        sigemptyset(&one);
        sigaddset(&one, signal);
        pthread_sigmask(SIG_UNBLOCK, &one, nullptr);
        ::raise(signal);
        ::_exit(128 + signal);
    }).detach();
}

// Marks the local file the engine has just made at path, as it is now.
void markMadeFile(const QByteArray &path)
{
    struct stat made = {};
    if (::lstat(path.constData(), &made) != 0)
        return;
    std::lock_guard<std::mutex> lock(g_making);
    g_madeFile = TMadeFile{path, made.st_dev, made.st_ino};
}

// The file is whole, or left to the next run: no longer removed on a signal.
void forgetMadeFile()
{
    std::lock_guard<std::mutex> lock(g_making);
    g_madeFile.reset();
}
} // namespace

int main(int argc, char **argv)
{
    endAtOnceOnSignals();
    QCoreApplication app(argc, argv);
    QTextStream err(stderr);
    QTextStream out(stdout);
    const QStringList args = app.arguments().mid(1);
    if (args.contains(QLatin1String("-h")) || args.contains(QLatin1String("--help"))) {
        out << "Usage: TallivoInitDb [database-file]\n"
               "Creates a new Tallivo database (default: the one the settings name,\n"
               "normally tlvdb.gdb in the data folder). Whole books are left alone; books\n"
               "an earlier run left unfinished are made again.\n";
        return 0;
    }
    try {
        TlvPaths::PrepareFirebirdLock();
    } catch (const std::exception &e) {
        err << e.what() << "\n";
        return 1;
    }
    TlvPaths::PrepareTimeZone();
    // the settings hold the database password: the owner's alone
    if (const QString made = MakePasswordSettingsPrivate(Tdm::GetIniFileName()); !made.isEmpty())
        out << made << Qt::endl; // said before a wait the tool may be stopped in
    TIniFile ini(Tdm::GetIniFileName());
    const QString db = QStringLiteral("db");
    QString path =
        args.isEmpty()
            ? Tdm::DatabaseFileName(ini.ReadString(db, QStringLiteral("path"), QString()),
                                    ini.ValueExists(db, QStringLiteral("path")))
            : args.first();
    const bool local = !TDatabaseSetup::IsServerDatabaseName(path);
    if (local)
        path = QFileInfo(path).absoluteFilePath();
    const QString user = ini.ReadString(db, QStringLiteral("username"), QStringLiteral("sysdba"));
    const QString password = ini.ValueExists(db, QStringLiteral("password"))
                                 ? ini.ReadString(db, QStringLiteral("password"), QString())
                                 : TDatabaseSetup::DefaultDatabasePassword();
    // books that answer are left as they are when whole; books an earlier run left
    // unfinished (no revision, nothing but what the set-up writes) are made again;
    // any other books without a revision are said and left
    bool makeAgain = false;
    if (local && args.isEmpty() &&
        TRunningLock::IsHeld(TRunningLock::LockFileName(Tdm::GetDataFolder()))) {
        // a program runs on these books, which it goes on with only when they are
        // whole; its engine holds the file, and a start says Tallivo is running
        out << "The database already exists: " << path << "\n";
        return 0;
    }
    if (!local || QFileInfo::exists(path)) {
        // asked as the program's start asks it, with its time-out for a server
        const TDatabaseSetup::TAttachProbe probe =
            TDatabaseSetup::ProbeAttach(path, user, password);
        if (probe.silent) {
            err << Tdm::ServerSilentText(TDatabaseSetup::ServerOfDatabaseName(path)) << "\n";
            return 1;
        }
        if (probe.answered) {
            const TDatabaseSetup::TBooksFound found =
                TDatabaseSetup::InspectBooks(path, user, password);
            if (found.state == TDatabaseSetup::TBooksState::Whole) {
                out << "The database already exists: " << path << "\n";
                return 0;
            }
            if (found.state == TDatabaseSetup::TBooksState::NotWhole) {
                err << "The database " << path << " is not whole (" << found.what
                    << "): it is left as it is.\n";
                return 1;
            }
            out << "The database " << path << " was left unfinished (" << found.what
                << "): it is made again." << Qt::endl;
            makeAgain = true;
        } else if (local || !probe.absent) {
            // a server makes books only where it says there are none
            err << "Cannot open the database " << path << ": " << probe.engineText << "\n";
            return 1;
        }
    }
    if (makeAgain) {
        if (const TResult dropped = TDatabaseSetup::DropDatabase(path, user, password);
            !dropped.IsDone()) {
            err << "Cannot make the database again " << path << ": " << dropped.Reason() << "\n";
            return 1;
        }
    }
    if (local) {
        Tdm::ForceDataFolder();
        // the folder the settings name, made as the data folder is
        const QString folder = QFileInfo(path).absolutePath();
        if (!TlvPaths::MakeFolders(folder)) {
            err << "Cannot create the folder " << folder << "\n";
            return 1;
        }
    }
    // a local file is this run's from the moment the engine has made it: stopped
    // before, the tool removes nothing (a file the engine leaves half made inside its
    // create is left to the next run, which finds it not whole)
    const QByteArray madeFile = QFile::encodeName(path);
    const TResult created =
        TDatabaseSetup::CreateBaselineDatabase(path, user, password, [local, &madeFile] {
            if (local)
                markMadeFile(madeFile);
        });
    forgetMadeFile();
    if (!created.IsDone()) {
        err << "Cannot create the database " << path << ": " << created.Reason() << "\n";
        return 1;
    }
    out << "Created the database " << path << "\n";
    return 0;
}
