#pragma once
#include "NonRegularFiles.h"
#include "TmpfsMount.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <memory>

// Where a write goes through in part, for the tests of what such a write leaves:
// - "disk": a 64 KiB tmpfs mounted on the folder, holding the file with its old
//   bytes, and filled but for leaveKilobytes (not filled when negative);
// - "pipe": the file is a named pipe in the folder, whose reader leaves after
//   PipeTakes bytes.
// The folder is made anew. When ready() is false, skipped() says whether the test
// skips (the disk could not be mounted or filled) and why() says why.
class TPartWriteTarget
{
public:
    static constexpr qsizetype PipeTakes = 1000;

    TPartWriteTarget(const QString &kind, const QString &folder, const QString &fileName,
                     const QByteArray &old, int leaveKilobytes);

    bool ready() const { return m_why.isEmpty(); }
    bool skipped() const { return m_skipped; }
    QString why() const { return m_why; }
    bool disk() const { return m_disk != nullptr; }
    QString name() const { return m_name; }

    // The disk's files after the write: the file's bytes, and the folder's files
    // (the file, and the filler where the disk was filled).
    QByteArray bytesNow() const;
    QStringList filesNow() const;
    QStringList filesExpected() const;
    // The pipe's: what its reader took (it waits for the reader).
    QByteArray pipeRead();

private:
    QString m_folder;
    QString m_name;
    QString m_fileName;
    bool m_filled = false;
    bool m_skipped = false;
    QString m_why;
    std::unique_ptr<TTmpfsMount> m_disk;
    std::unique_ptr<TPipeReader> m_reader;
};
