#pragma once
#include <QFileDevice>
#include <QString>
#include <cerrno>
#include <cstring>

// The first write of a file that did not go through whole, and why.
struct TWriteFailure
{
    QString reason; // empty while every write went through whole

    bool failed() const { return !reason.isEmpty(); }
    // Keeps the reason of a write the system refused, from errno as that write left
    // it; the first one only.
    void note(int code)
    {
        if (reason.isEmpty())
            reason = code != 0 ? QString::fromLocal8Bit(std::strerror(code))
                               : QStringLiteral("The file could not be written completely.");
    }
    // Writes out the bytes the file holds back (a buffered file's last ones), which
    // only its flush writes: false, the reason kept as a write's, when that failed.
    bool flushed(QFileDevice &file)
    {
        if (failed())
            return false;
        errno = 0;
        if (file.flush())
            return true;
        note(errno);
        return false;
    }
};

// A file (QFile, QSaveFile, QTemporaryFile) whose writes are checked. Qt tells a
// write that went through in part (a disk that fills, or a pipe whose reader
// leaves, in the middle of it) by its short count alone, without an error, and then
// says "Unknown error": this file takes the system's reason from errno at once,
// where the refused write left it, tells it as its errorString(), and refuses every
// write after it (the file would have a gap). Its last buffered bytes go out
// through writeFailure().flushed(), before it is closed.
template <class Base> class TCheckedFile : public Base
{
public:
    using Base::Base;

    TWriteFailure &writeFailure() { return m_failure; }

protected:
    qint64 writeData(const char *data, qint64 len) override
    {
        if (!m_failure.failed()) {
            errno = 0;
            const qint64 written = Base::writeData(data, len);
            if (written == len)
                return written;
            m_failure.note(errno);
        }
        this->setErrorString(m_failure.reason);
        return -1;
    }

private:
    TWriteFailure m_failure;
};
