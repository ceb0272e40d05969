#include "SaveFile.h"
#include "CheckedFile.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString systemReason(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

// The file a name leads to through its symbolic links (the name itself when it is
// none); empty when the links go round in a circle.
QString followLinks(const QString &name)
{
    QFileInfo info(name);
    for (int depth = 0; info.isSymLink(); ++depth) {
        if (depth == 40) // as many as the system follows
            return QString();
        info.setFile(info.symLinkTarget());
    }
    return info.filePath();
}

// A file written in place, straight through (unbuffered). A write to a pipe whose
// reader has gone fails with "Broken pipe" instead of ending the program (the
// system's default for the signal it raises): the signal is held back on this
// thread while it writes, and taken when it came.
class TInPlaceFile : public TCheckedFile<QFile>
{
public:
    using TCheckedFile::TCheckedFile;

protected:
    qint64 writeData(const char *data, qint64 len) override
    {
        sigset_t pipe, old;
        sigemptyset(&pipe);
        sigaddset(&pipe, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &pipe, &old);
        const qint64 written = TCheckedFile::writeData(data, len);
        if (written < len && !sigismember(&old, SIGPIPE)) {
            sigset_t pending;
            sigpending(&pending);
            if (sigismember(&pending, SIGPIPE)) {
                const timespec now{};
                sigtimedwait(&pipe, nullptr, &now);
            }
        }
        pthread_sigmask(SIG_SETMASK, &old, nullptr);
        return written;
    }
};

} // namespace

struct TSaveFile::TImpl
{
    QString name;
    TNewFile newFile;
    QString target;
    QString reason;
    TWriteFailure *failure = nullptr; // of the file's writes, while it is open
    std::unique_ptr<QFileDevice> file;
    QSaveFile *replacing = nullptr; // the file when it replaces the target, else null

    // Ends with a failure: the reason kept, a temporary file dropped.
    bool fail(const QString &why)
    {
        reason = why.isEmpty() || why == QLatin1String("Unknown error")
                     ? QStringLiteral("The file could not be written completely.")
                     : why;
        if (replacing)
            replacing->cancelWriting();
        return false;
    }
};

TSaveFile::TSaveFile(const QString &fileName, TNewFile newFile) : d(std::make_unique<TImpl>())
{
    d->name = fileName;
    d->newFile = newFile;
    d->target = fileName;
}

TSaveFile::~TSaveFile()
{
    if (d->replacing && d->replacing->isOpen())
        d->replacing->cancelWriting();
}

bool TSaveFile::open(QIODevice::OpenMode mode)
{
    mode |= QIODevice::WriteOnly;
    d->file.reset();
    d->replacing = nullptr;
    d->failure = nullptr;
    d->target = followLinks(d->name);
    if (d->target.isEmpty()) {
        d->target = d->name;
        d->reason = systemReason(ELOOP);
        return false;
    }
    const QByteArray native = QFile::encodeName(d->target);
    struct stat st
    {
    };
    const bool exists = ::stat(native.constData(), &st) == 0;
    if (exists && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) {
        // A device or a pipe: written in place. A pipe is opened without waiting,
        // so that one nobody reads from is told at once; it is then written as
        // any file.
        const bool pipe = S_ISFIFO(st.st_mode);
        const int fd =
            ::open(native.constData(), O_WRONLY | O_CLOEXEC | O_NOCTTY | (pipe ? O_NONBLOCK : 0));
        if (fd < 0) {
            d->reason = pipe && errno == ENXIO
                            ? QStringLiteral("No program is reading from the pipe.")
                            : systemReason(errno);
            return false;
        }
        if (pipe)
            ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
        auto file = std::make_unique<TInPlaceFile>();
        if (!file->open(fd, mode | QIODevice::Unbuffered, QFileDevice::AutoCloseHandle)) {
            d->reason = file->errorString();
            ::close(fd);
            return false;
        }
        d->failure = &file->writeFailure();
        d->file = std::move(file);
        return true;
    }
    auto file = std::make_unique<TCheckedFile<QSaveFile>>(d->target);
    if (!file->open(mode)) {
        d->reason = file->errorString();
        return false;
    }
    if (!exists && d->newFile == TNewFile::Private)
        file->setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    d->replacing = file.get();
    d->failure = &file->writeFailure();
    d->file = std::move(file);
    return true;
}

QFileDevice &TSaveFile::device()
{
    Q_ASSERT(d->file);
    return *d->file;
}

bool TSaveFile::commit()
{
    if (!d->file || !d->file->isOpen())
        return d->fail(d->reason);
    QFileDevice &f = *d->file;
    // A write that did not go through whole fails the file. The flush is where a
    // full disk shows with a buffered file: its reason is taken as a write's. Both
    // are read before closing, which forgets the reason.
    if (!d->failure->flushed(f))
        return d->fail(d->failure->reason);
    if (f.error() != QFileDevice::NoError)
        return d->fail(f.errorString());
    if (!d->replacing) {
        f.close();
        if (f.error() != QFileDevice::NoError)
            return d->fail(f.errorString());
        return true;
    }
    // The bytes on the disk before the new file takes the old one's place: a disk
    // that fills while the system writes them out says so here.
    if (::fsync(f.handle()) != 0)
        return d->fail(systemReason(errno));
    if (!d->replacing->commit())
        return d->fail(d->replacing->errorString());
    return true;
}

void TSaveFile::cancelWriting()
{
    if (d->replacing)
        d->replacing->cancelWriting();
    else if (d->file)
        d->file->close();
}

QString TSaveFile::errorString() const
{
    if (!d->reason.isEmpty())
        return d->reason;
    if (d->failure && d->failure->failed())
        return d->failure->reason;
    return d->file ? d->file->errorString() : QString();
}

QString TSaveFile::targetName() const
{
    return d->target;
}

bool TSaveFile::inPlace() const
{
    return d->file && !d->replacing;
}
