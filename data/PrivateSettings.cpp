/*
 * Takes away other users' access to a settings file that holds the database password, and returns
 * the sentence to log about it.
 */
#include "PrivateSettings.h"

#include "IniFile.h"

#include <QFile>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>

QString MakePasswordSettingsPrivate(const QString &iniFile)
{
    const QByteArray native = QFile::encodeName(iniFile);
    struct stat info;
    // 0077 covers the bits of group and others: 0640 leaves 0040 and goes on, 0600 leaves 0 and
    // ends here.
    if (::stat(native.constData(), &info) != 0 || (info.st_mode & 0077) == 0)
        return QString();
    if (!TIniFile(iniFile).ValueExists(QStringLiteral("db"), QStringLiteral("password")))
        return QString();
    if (::chmod(native.constData(), 0600) != 0) {
        return QStringLiteral("The settings file %1 holds the database password and other users "
                              "may read it; it could not be made private: %2")
            .arg(iniFile, QString::fromLocal8Bit(std::strerror(errno)));
    }
    return QStringLiteral("The settings file %1 holds the database password and other users "
                          "could read it: it is now readable by its owner only.")
        .arg(iniFile);
}
