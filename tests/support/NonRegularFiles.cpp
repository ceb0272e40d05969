#include "NonRegularFiles.h"

#include <QFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

bool MakeDeviceNode(const QString &name, unsigned major, unsigned minor, QString *reason)
{
    if (::mknod(QFile::encodeName(name).constData(), S_IFCHR | 0666, makedev(major, minor)) == 0)
        return true;
    *reason = QStringLiteral("making a device node was refused: ") +
              QString::fromLocal8Bit(std::strerror(errno));
    return false;
}

mode_t FileKind(const QString &name)
{
    struct stat st
    {
    };
    if (::lstat(QFile::encodeName(name).constData(), &st) != 0)
        return 0;
    return st.st_mode & S_IFMT;
}

TPipeReader::TPipeReader(const QString &name, qsizetype limit) : m_limit(limit)
{
    m_fd = ::open(QFile::encodeName(name).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    // A reader that leaves: the pipe holds one page, so that a writer finds it
    // gone after at most the limit and that page.
    if (m_fd >= 0 && limit > 0)
        ::fcntl(m_fd, F_SETPIPE_SZ, 4096);
    if (m_fd >= 0)
        m_thread = std::thread([this] { run(); });
}

TPipeReader::~TPipeReader()
{
    finish();
}

QByteArray TPipeReader::finish()
{
    if (m_thread.joinable())
        m_thread.join();
    return m_read;
}

void TPipeReader::run()
{
    char buffer[65536];
    for (;;) {
        pollfd p{m_fd, POLLIN, 0};
        if (::poll(&p, 1, 10000) <= 0)
            break; // nothing for ten seconds: the writer never came
        const size_t want = m_limit > 0
                                ? size_t(qMin<qsizetype>(sizeof buffer, m_limit - m_read.size()))
                                : sizeof buffer;
        const ssize_t n = ::read(m_fd, buffer, want);
        if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR))
            break; // the writer has closed it
        if (n > 0)
            m_read.append(buffer, n);
        if (m_limit > 0 && m_read.size() >= m_limit)
            break;
    }
    ::close(m_fd);
}
