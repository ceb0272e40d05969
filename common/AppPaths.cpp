/*
 * Works out where the programs keep their data, temporary and lock files, and sets two environment
 * variables that libraries read later. The data folder is made through MakeFolders, which leaves
 * existing folders alone; the temporary and lock folders go through MakePrivateFolder, whose
 * refusal becomes an exception. PrepareFirebirdLock and PrepareTimeZone change the environment of
 * the whole process, so they must run before the code that reads it.
 */
#include "AppPaths.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <cerrno>
#include <ctime>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// An empty path stays empty: a slash added to it would name the root.
QString withSlash(QString s)
{
    if (!s.isEmpty() && !s.endsWith(QLatin1Char('/')))
        s += QLatin1Char('/');
    return s;
}
} // namespace

namespace TlvPaths {

bool MakePrivateFolder(const QString &path, QString *error)
{
    // The result is not needed: the stat below decides, for a new folder and an existing one
    // alike.
    QDir().mkpath(path);
    struct stat st;
    const QByteArray native = QFile::encodeName(path);
    if (::stat(native.constData(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        *error = QStringLiteral("Cannot create the folder ") + path;
        return false;
    }
    // a link planted in a shared folder counts as its owner's, wherever it points
    struct stat link;
    const bool foreignLink = ::lstat(native.constData(), &link) == 0 && S_ISLNK(link.st_mode) &&
                             link.st_uid != ::getuid();
    if (st.st_uid != ::getuid() || foreignLink) {
        *error = QStringLiteral("The folder ") + path + QStringLiteral(" belongs to another user.");
        return false;
    }
    // mkpath leaves the mode to the umask (022 gives 0755), so a folder just made is narrowed here
    // too.
    if ((st.st_mode & 0777) != 0700)
        ::chmod(native.constData(), 0700);
    return true;
}

QString DataFolder()
{
    const QString env = qEnvironmentVariable("TALLIVO_DATA_DIR");
    // A relative value is resolved against the current directory, and "/srv/x/../books/" becomes
    // "/srv/books/".
    if (!env.isEmpty())
        return withSlash(QDir::cleanPath(QDir(env).absolutePath()));
    const QString common = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    return withSlash(common) + QStringLiteral("Tallivo_NORL/");
}

bool MakeFolders(const QString &path)
{
    // With its trailing slash kept, "/a/b/" would have "/a/b" as its path(), not the parent "/a".
    const QString clean = QDir::cleanPath(QDir(path).absolutePath());
    if (QFileInfo(clean).isDir())
        return true;
    const QString parent = QFileInfo(clean).path();
    // The recursion stops at a folder that exists or at the root, which is its own parent. With
    // only /a there, /a/b is made before /a/b/c.
    if (parent != clean && !MakeFolders(parent))
        return false;
    // the mode is given at creation, never opened up on the way
    if (::mkdir(QFile::encodeName(clean).constData(), 0700) != 0 && errno != EEXIST)
        return false;
    // EEXIST can mean that another process was quicker, or that a plain file has the name; only
    // the first counts as success.
    return QFileInfo(clean).isDir();
}

QString ForceDataFolder()
{
    const QString folder = DataFolder();
    MakeFolders(folder);
    return folder;
}

QString IniFileName()
{
    return DataFolder() + QStringLiteral("Tallivo.ini");
}

QString ForceTempFolder()
{
    QString folder;
    const QString temp = qEnvironmentVariable("TEMP");
    if (!temp.isEmpty()) {
        if (temp.size() > 4096)
            throw std::runtime_error("The TEMP folder name is too long.");
        folder = withSlash(temp) + QStringLiteral("tlv/");
    } else {
        // The user's number keeps users of one shared folder apart: "/tmp/tlv-1000/" for uid 1000.
        folder = withSlash(QDir::tempPath()) + QStringLiteral("tlv-") +
                 QString::number(::getuid()) + QLatin1Char('/');
    }
    QString error;
    if (!MakePrivateFolder(folder, &error))
        throw std::runtime_error(error.toStdString());
    return folder;
}

QString PrepareFirebirdLock()
{
    QString folder = qEnvironmentVariable("FIREBIRD_LOCK");
    if (folder.isEmpty()) {
        const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
        if (!runtime.isEmpty() && QFileInfo(runtime).isWritable())
            folder = withSlash(runtime) + QStringLiteral("firebird");
        else
            folder = QStringLiteral("/tmp/firebird-") + QString::number(::getuid());
    }
    QString error;
    if (!MakePrivateFolder(folder, &error))
        throw std::runtime_error(error.toStdString());
    // Set after the check, so a folder chosen here and then refused never reaches the environment.
    qputenv("FIREBIRD_LOCK", QFile::encodeName(folder));
    return folder;
}

QString SystemTimeZoneSetting(const QString &localtimeLink, const QString &timezoneFile)
{
    // Empty when the path is not a link; the marker is then not found and the text file is asked.
    const QString target = QFileInfo(localtimeLink).symLinkTarget();
    const QString marker = QStringLiteral("/zoneinfo/");
    const qsizetype at = target.lastIndexOf(marker);
    if (at >= 0) {
        QString zone = target.mid(at + marker.size());
        // posix/ and right/ hold the same zones under other rules of leap seconds
        if (zone.startsWith(QLatin1String("posix/")))
            zone = zone.mid(6);
        if (!zone.isEmpty())
            return QLatin1Char(':') + zone;
    }
    QFile file(timezoneFile);
    if (file.open(QIODevice::ReadOnly)) {
        const QString zone = QString::fromUtf8(file.readLine(256)).trimmed();
        // A name with ".." could lead out of the zone folder, so it counts as none.
        if (!zone.isEmpty() && !zone.contains(QLatin1String("..")))
            return QLatin1Char(':') + zone;
    }
    return QString();
}

void PrepareTimeZone()
{
    // A TZ that is set but empty is a choice too, and is kept.
    if (qEnvironmentVariableIsSet("TZ"))
        return;
    const QString zone = SystemTimeZoneSetting();
    if (zone.isEmpty())
        return;
    // tzset has the C library take up the new value at once; localtime_r need not look at TZ again
    // by itself.
    qputenv("TZ", QFile::encodeName(zone));
    ::tzset();
}

} // namespace TlvPaths
