// TallivoInitDb: creates the database as the installation does, at the place the
// settings name (or the one given), with the baseline schema and reference rows.
#include "AppPaths.h"
#include "DataModule.h"
#include "DatabaseSetup.h"
#include "IniFile.h"
#include "PrivateSettings.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>
#include <csignal>
#include <exception>
#include <mutex>
#include <pthread.h>
#include <thread>
#include <unistd.h>

namespace {
// A local database being made: removed when the tool is stopped half-way.
std::mutex g_making;
QByteArray g_madeFile;

// Ctrl+C and SIGTERM end the tool at once, whatever the engine waits for (the
// client library would hold them while it waits for a server): both are taken by
// a thread of their own, the file being made is removed, and the tool ends by the
// signal, as it would have without the engine.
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
        if (!g_madeFile.isEmpty())
            ::unlink(g_madeFile.constData());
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

// Marks the local file being made (empty: none).
void setMadeFile(const QByteArray &file)
{
    std::lock_guard<std::mutex> lock(g_making);
    g_madeFile = file;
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
               "normally tlvdb.gdb in the data folder). An existing file is left alone.\n";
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
    if (local) {
        if (QFileInfo::exists(path)) {
            out << "The database already exists: " << path << "\n";
            return 0;
        }
        Tdm::ForceDataFolder();
        // the folder the settings name, made as the data folder is
        const QString folder = QFileInfo(path).absolutePath();
        if (!TlvPaths::MakeFolders(folder)) {
            err << "Cannot create the folder " << folder << "\n";
            return 1;
        }
    } else {
        // books on a server are made only when the server says they are not there,
        // asked as the program's start asks it, with its time-out
        const TDatabaseSetup::TAttachProbe probe =
            TDatabaseSetup::ProbeAttach(path, user, password);
        if (probe.answered) {
            out << "The database already exists: " << path << "\n";
            return 0;
        }
        if (probe.silent) {
            err << Tdm::ServerSilentText(TDatabaseSetup::ServerOfDatabaseName(path)) << "\n";
            return 1;
        }
        if (!probe.absent) {
            err << "Cannot open the database " << path << ": " << probe.engineText << "\n";
            return 1;
        }
    }
    if (local)
        setMadeFile(QFile::encodeName(path));
    const TResult created = TDatabaseSetup::CreateBaselineDatabase(path, user, password);
    setMadeFile(QByteArray());
    if (!created.IsDone()) {
        err << "Cannot create the database " << path << ": " << created.Reason() << "\n";
        return 1;
    }
    out << "Created the database " << path << "\n";
    return 0;
}
