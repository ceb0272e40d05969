/*
 * Builds, in its constructor, a place where a write gets only some of its bytes through, and reads
 * back afterwards what is left there. The kind picks one of two set-ups, and a step that fails
 * leaves its reason in m_why, which is what ready() tests. Bytes on the disk are read from the
 * folder itself; bytes sent down the pipe come back only from its reader's thread.
 */
#include "PartWriteTarget.h"

#include <QDir>
#include <QFile>
#include <sys/stat.h>

TPartWriteTarget::TPartWriteTarget(const QString &kind, const QString &folder,
                                   const QString &fileName, const QByteArray &old,
                                   int leaveKilobytes)
    : m_folder(folder), m_name(folder + QLatin1Char('/') + fileName), m_fileName(fileName)
{
    QDir(folder).removeRecursively();
    if (kind == QLatin1String("disk")) {
        m_disk = std::make_unique<TTmpfsMount>(folder, 64);
        if (!m_disk->mounted()) {
            m_skipped = true;
            m_why = m_disk->reason();
            return;
        }
        QFile f(m_name);
        if (!f.open(QIODevice::WriteOnly) || f.write(old) != old.size()) {
            m_why = QStringLiteral("the old file could not be written: ") + f.errorString();
            return;
        }
        f.close();
        if (leaveKilobytes >= 0) {
            m_filled = true;
            if (!m_disk->fill(leaveKilobytes)) {
                m_skipped = true;
                m_why = QStringLiteral("the small disk could not be filled");
            }
        }
        return;
    }
    QDir().mkpath(folder);
    // The folder was emptied above because mkfifo() fails on a name that exists.
    if (::mkfifo(QFile::encodeName(m_name).constData(), 0600) != 0) {
        m_why = QStringLiteral("the pipe could not be made");
        return;
    }
    // The reader must be there first: a blocking open for writing waits until the pipe has one.
    m_reader = std::make_unique<TPipeReader>(m_name, PipeTakes);
    if (!m_reader->opened())
        m_why = QStringLiteral("the pipe's reader could not open it");
}

QByteArray TPartWriteTarget::bytesNow() const
{
    QFile f(m_name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QStringList TPartWriteTarget::filesNow() const
{
    return QDir(m_folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

QStringList TPartWriteTarget::filesExpected() const
{
    QStringList files{m_fileName};
    if (m_filled)
        files << QStringLiteral("filler");
    // Sorted because filesNow() lists by name and the two lists are compared.
    files.sort();
    return files;
}

QByteArray TPartWriteTarget::pipeRead()
{
    return m_reader ? m_reader->finish() : QByteArray();
}
