#pragma once
#include <QByteArray>
#include <QString>
#include <sys/types.h>
#include <thread>

// Files that are not regular files, for the tests of what is written onto them.

// Makes a character device node like the system's (major, minor) one (1, 3 is
// /dev/null, 1, 7 /dev/full); false, with the reason, when that is refused (it
// needs root).
bool MakeDeviceNode(const QString &name, unsigned major, unsigned minor, QString *reason);

// The kind of the file the name itself is (S_IFREG, S_IFLNK, S_IFCHR, S_IFIFO...;
// a link is not followed), 0 when there is none.
mode_t FileKind(const QString &name);

// Reads a named pipe on a thread of its own until the writer closes it or, with a
// limit, until that many bytes came (it then goes away, having read no more; the
// pipe then holds a single page, so that a writer of more than the limit and a page
// finds it gone). The pipe is opened at once, so that a writer finds a reader.
class TPipeReader
{
public:
    TPipeReader(const QString &name, qsizetype limit = 0);
    ~TPipeReader();
    TPipeReader(const TPipeReader &) = delete;
    TPipeReader &operator=(const TPipeReader &) = delete;
    bool opened() const { return m_fd >= 0; }
    // Waits for the thread; what it read.
    QByteArray finish();

private:
    void run();

    int m_fd = -1;
    qsizetype m_limit;
    QByteArray m_read;
    std::thread m_thread;
};
