#include "TmpfsMount.h"

#include <QDir>
#include <QFile>
#include <cerrno>
#include <cstring>
#include <sys/mount.h>

TTmpfsMount::TTmpfsMount(const QString &folder, int kilobytes)
    : m_folder(folder), m_options("size=" + QByteArray::number(kilobytes) + "k,mode=0700")
{
    QDir().mkpath(folder);
    if (::mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", 0,
                m_options.constData()) == 0)
        m_mounted = true;
    else
        m_reason = QStringLiteral("mounting a tmpfs was refused: ") +
                   QString::fromLocal8Bit(strerror(errno));
}

TTmpfsMount::~TTmpfsMount()
{
    if (m_mounted)
        ::umount2(QFile::encodeName(m_folder).constData(), MNT_DETACH);
}

bool TTmpfsMount::makeReadOnly()
{
    if (::mount("tmpfs", QFile::encodeName(m_folder).constData(), "tmpfs", MS_REMOUNT | MS_RDONLY,
                m_options.constData()) == 0)
        return true;
    m_reason = QStringLiteral("remounting read-only was refused: ") +
               QString::fromLocal8Bit(strerror(errno));
    return false;
}

bool TTmpfsMount::fill(int leaveKilobytes)
{
    QFile filler(m_folder + QStringLiteral("/filler"));
    if (!filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return false;
    const QByteArray block(4096, 'x');
    while (filler.write(block) == block.size()) {
    }
    // the last partial block too
    while (filler.write("x", 1) == 1) {
    }
    return filler.resize(filler.size() - qint64(leaveKilobytes) * 1024);
}
