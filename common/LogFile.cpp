/*
 * Appends messages to a text file whose name can change with the date, and deletes old files from
 * a background thread. Log builds the path and name anew for each message and opens and closes the
 * file each time, so a new day starts a new file without any switching step. The thread starts
 * with the log object, looks at the date about once a second and calls Purge when it has moved on.
 * Purge reports its deletions through Log, so both threads meet at the lock Log takes.
 */
#include "LogFile.h"

#include "AppPaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <algorithm>

QString ProgramFolder()
{
    QString dir;
    // applicationDirPath needs an application object; before one exists the folder comes from the
    // link Linux keeps to the running executable.
    if (QCoreApplication::instance())
        dir = QCoreApplication::applicationDirPath();
    else
        dir = QFileInfo(QFile::symLinkTarget(QStringLiteral("/proc/self/exe"))).absolutePath();
    if (dir.isEmpty())
        return QString();
    return dir.endsWith(QLatin1Char('/')) ? dir : dir + QLatin1Char('/');
}

TLogFile::TLogFile()
{
    // Started in the body, when the other members are already initialised, because the thread runs
    // at once and uses this object.
    m_purge = new TPurgeThread(this);
}

TLogFile::~TLogFile()
{
    delete m_purge; // stops and waits for the thread
}

QString TLogFile::Path()
{
    if (m_autoPath)
        m_path = ProgramFolder() + QStringLiteral("LOG/");
    return m_path;
}

void TLogFile::SetPath(const QString &value)
{
    m_path = value;
    if (!m_path.isEmpty() && !m_path.endsWith(QLatin1Char('/')))
        m_path += QLatin1Char('/');
}

QString TLogFile::FileName() const
{
    if (!m_autoFileName)
        return m_fileName;
    return m_prefix + QLocale::c().toString(QDate::currentDate(), QStringLiteral("yyyyMMdd")) +
           QLatin1Char('.') + m_extension;
}

QString TLogFile::OneLine(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        // A backslash already in the text is not doubled, so a typed "\n" and a real line break
        // look the same in the file.
        if (u == u'\r')
            out += QLatin1String("\\r");
        else if (u == u'\n')
            out += QLatin1String("\\n");
        else if ((u < 0x20 && u != u'\t') || (u >= 0x7F && u <= 0x9F) || u == 0x2028 || u == 0x2029)
            out += QStringLiteral("\\u%1").arg(uint(u), 4, 16, QLatin1Char('0'));
        else
            out += c;
    }
    return out;
}

QString TLogFile::FormatLine(const QString &message, const QDateTime &t) const
{
    QString line = OneLine(m_header + message);
    if (m_addTime)
        line = QLocale::c().toString(t.time(), m_addMSecs ? QStringLiteral("HH:mm:ss.zzz ")
                                                          : QStringLiteral("HH:mm:ss ")) +
               line;
    // The date goes on after the time so that it stands first: "20240131 09:05:07 text". The C
    // locale keeps the digits the same on every machine.
    if (m_addDate)
        line = QLocale::c().toString(t.date(), QStringLiteral("yyyyMMdd ")) + line;
    return line;
}

void TLogFile::Log(const QString &message)
{
    // Held to the end, through both event handlers: a handler that calls Log on this object would
    // block forever.
    std::lock_guard<std::mutex> guard(m_lock);
    QString error;
    QString line;
    {
        const QString p = Path();
        const QString f = p + FileName();
        QFile file(f);
        bool ok;
        if (file.exists()) {
            ok = file.open(QIODevice::WriteOnly | QIODevice::Append);
        } else {
            if (!p.isEmpty() && !QDir(p).exists())
                TlvPaths::MakeFolders(p);
            // the log names the committees' contributors: the owner's only
            ok = file.open(QIODevice::WriteOnly | QIODevice::Append,
                           QFileDevice::ReadOwner | QFileDevice::WriteOwner);
            if (ok)
                ok = file.write(">>First Entry.<<\r\n") > 0;
        }
        if (ok) {
            line = FormatLine(message, QDateTime::currentDateTime());
            ok = file.write(line.toLocal8Bit() + "\r\n") > 0;
        }
        if (!ok)
            error = file.errorString();
        file.close();
    }
    if (!error.isEmpty()) {
        if (OnWriteError)
            OnWriteError(this, error);
        return;
    }
    if (OnLogEvent)
        OnLogEvent(line);
}

void TLogFile::Purge(const QDate &today)
{
    // Uses the stored folder, not Path(): with AutoPath on it is empty until Path() or Log has
    // run, and then nothing is purged.
    const QString path = m_path;
    if (path.isEmpty())
        return;
    QDir dir(path);
    const QStringList names =
        dir.entryList({m_prefix + QStringLiteral("*.") + m_extension},
                      QDir::Files | QDir::Hidden | QDir::System, QDir::NoSort);
    const QDateTime startOfToday(today, QTime(0, 0));
    QStringList old;
    for (const QString &name : names) {
        const QDateTime written = QFileInfo(dir.filePath(name)).lastModified();
        // With PurgeDays 61, a file last written 61 days and 23 hours before midnight counts as 61
        // and stays; at 62 full days it goes. A file written today gives zero or less.
        const qint64 age = written.secsTo(startOfToday) / 86400; // whole days, fraction dropped
        if (age > m_purgeDays)
            old << name;
    }
    std::sort(old.begin(), old.end(), [](const QString &a, const QString &b) {
        return a.compare(b, Qt::CaseInsensitive) < 0;
    });
    for (const QString &name : old) {
        // Log takes the lock itself, so Purge must not be called with it held.
        Log(QStringLiteral("Purging file: ") + path + name);
        QFile::remove(dir.filePath(name));
    }
}

TPurgeThread::TPurgeThread(TLogFile *owner) : m_owner(owner)
{
    m_thread = std::thread([this] { run(); });
}

TPurgeThread::~TPurgeThread()
{
    Stop();
    if (m_thread.joinable())
        m_thread.join();
}

void TPurgeThread::Stop()
{
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        // Set under the mutex, so the change cannot fall between the thread's test of the flag and
        // its sleep, which would lose the wake-up.
        m_stop = true;
    }
    m_wake.notify_all();
}

void TPurgeThread::run()
{
    QDate last = QDate::currentDate();
    std::unique_lock<std::mutex> lock(m_mutex);
    while (!m_stop) {
        const QDate today = QDate::currentDate();
        if (last.daysTo(today) >= 1) {
            // Released during the purge so that Stop need not wait for it; the destructor's join
            // still does.
            lock.unlock();
            m_owner->Purge(today);
            lock.lock();
            // The date read before the purge, so a midnight passed while purging is noticed on the
            // next round.
            last = today;
        }
        m_wake.wait_for(lock, std::chrono::milliseconds(1000), [this] { return m_stop; });
    }
}
