#pragma once
#include <QFileDevice>
#include <QString>
#include <memory>

// The one way the program writes a whole file it was given a name for (an export,
// a backup, a log, a report, the settings), so that a failure never costs what was
// there and is always told with its reason:
// - a regular file, or one that does not exist yet, is written to a temporary file
//   beside it that takes its place (with its mode) only when every byte is written
//   and on the disk;
// - a name that is a symbolic link is written at the file the links lead to; the
//   links stay as they are;
// - anything else (a device such as /dev/full, a named pipe) is written in place
//   and never replaced; a pipe that no program reads from is refused at once
//   instead of waiting for a reader.
// A failure keeps the system's reason ("No space left on device"), a write that
// goes through in part too ("Broken pipe" when a pipe's reader left in the middle):
// the device then refuses every later write, and commit() is false.
class TSaveFile
{
public:
    // The mode of a file that does not exist yet: the usual one, or the owner's
    // only (a file that holds the books, names or addresses). A file that is
    // replaced keeps its own mode.
    enum class TNewFile { Usual, Private };

    explicit TSaveFile(const QString &fileName, TNewFile newFile = TNewFile::Usual);
    // A file not committed is dropped (a replaced file stays as it was).
    ~TSaveFile();
    TSaveFile(const TSaveFile &) = delete;
    TSaveFile &operator=(const TSaveFile &) = delete;

    // Opens for writing (QIODevice::WriteOnly, with Unbuffered if asked); false
    // with errorString() when the file cannot be written.
    bool open(QIODevice::OpenMode mode = QIODevice::WriteOnly);
    // Where the bytes go; valid after a successful open().
    QFileDevice &device();
    // Ends the writing: flushes, makes sure the bytes are on the disk and puts the
    // new file in place. False with errorString() when any write failed or the file
    // could not be completed; a replaced file then stays as it was.
    bool commit();
    // Drops what was written (a file written in place keeps what went out).
    void cancelWriting();
    // The reason of the last failure, in the system's words.
    QString errorString() const;
    // The file that is written: the name given, its links followed.
    QString targetName() const;
    // The target is written in place (it is not a regular file).
    bool inPlace() const;

private:
    struct TImpl;
    std::unique_ptr<TImpl> d;
};
