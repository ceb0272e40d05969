// TallivoInitDb: creates the database as the installation does, at the place the
// settings name (or the one given), with the baseline schema and reference rows.
#include "AppPaths.h"
#include "DataModule.h"
#include "DatabaseSetup.h"
#include "IniFile.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QTextStream>
#include <exception>

int main(int argc, char **argv)
{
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
    // books on a server are there when they open; a failure to open is left to
    // the creation, which says why
    if (local ? QFileInfo::exists(path)
              : TDatabaseSetup::ProbeAttach(path, user, password).answered) {
        out << "The database already exists: " << path << "\n";
        return 0;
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
    const TResult created = TDatabaseSetup::CreateBaselineDatabase(path, user, password);
    if (!created.IsDone()) {
        err << "Cannot create the database " << path << ": " << created.Reason() << "\n";
        return 1;
    }
    out << "Created the database " << path << "\n";
    return 0;
}
