/*
 * Takes an exclusive flock() on a file and keeps the descriptor open in m_fd, so the lock lasts
 * until Release() or the end of the process, while the static probe tries the same lock through a
 * descriptor of its own.
 */
#include "RunningLock.h"

#include <QFile>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

TRunningLock::~TRunningLock()
{
    Release();
}

QString TRunningLock::LockFileName(const QString &dataFolder)
{
    QString folder = dataFolder;
    if (!folder.isEmpty() && !folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder + QStringLiteral("TLVKV.lock");
}

bool TRunningLock::Acquire(const QString &fileName)
{
    Release();
    const QByteArray path = QFile::encodeName(fileName);
    m_fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (m_fd < 0)
        return false;
    int rc;
    do {
        rc = ::flock(m_fd, LOCK_EX | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    // A refused lock leaves the descriptor open; Release() closes it and skips the unlock.
    m_locked = rc == 0;
    return m_locked;
}

void TRunningLock::Release()
{
    if (m_fd >= 0) {
        if (m_locked)
            ::flock(m_fd, LOCK_UN);
        ::close(m_fd);
    }
    m_fd = -1;
    m_locked = false;
}

bool TRunningLock::IsHeld(const QString &fileName)
{
    const QByteArray path = QFile::encodeName(fileName);
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false; // no file: nobody has ever held it
    // flock() belongs to the open file, so this second descriptor is refused even when this same
    // process holds the lock.
    const bool free = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    if (free)
        ::flock(fd, LOCK_UN);
    ::close(fd);
    return !free;
}
