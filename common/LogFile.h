#pragma once
#include <QDate>
#include <QDateTime>
#include <QString>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

class TLogFile;

// Deletes the owner's daily files older than PurgeDays after the date changes.
class TPurgeThread
{
public:
    explicit TPurgeThread(TLogFile *owner);
    ~TPurgeThread();
    void Stop();

private:
    void run();
    TLogFile *m_owner;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stop = false;
    std::thread m_thread;
};

// Daily log files: one file a day named Prefix + "yyyymmdd" + "." + Extension,
// each line stamped with the time; the first line of a file is ">>First Entry.<<".
// A new file is readable by its owner only (mode 0600), a new folder likewise (0700).
class TLogFile
{
public:
    using TLogEvent = std::function<void(const QString &line)>;
    using TLogErrorEvent = std::function<void(TLogFile *sender, const QString &message)>;

    TLogFile();
    ~TLogFile();
    TLogFile(const TLogFile &) = delete;
    TLogFile &operator=(const TLogFile &) = delete;

    QString Path(); // with a trailing "/"
    void SetPath(const QString &value);
    QString Prefix() const { return m_prefix; }
    void SetPrefix(const QString &v) { m_prefix = v; }
    QString FileName() const; // the day's name when AutoFileName
    void SetFileName(const QString &v) { m_fileName = v; }
    bool AutoFileName() const { return m_autoFileName; }
    void SetAutoFileName(bool v) { m_autoFileName = v; }
    bool AutoPath() const { return m_autoPath; }
    void SetAutoPath(bool v) { m_autoPath = v; }
    bool AddDate() const { return m_addDate; }
    void SetAddDate(bool v) { m_addDate = v; }
    bool AddTime() const { return m_addTime; }
    void SetAddTime(bool v) { m_addTime = v; }
    bool AddMSecs() const { return m_addMSecs; }
    void SetAddMSecs(bool v) { m_addMSecs = v; }
    QString Extension() const { return m_extension; }
    void SetExtension(const QString &v) { m_extension = v.isEmpty() ? QStringLiteral("TXT") : v; }
    QString Header() const { return m_header; }
    void SetHeader(const QString &v) { m_header = v; }
    bool AutoPurge() const { return m_autoPurge; }
    void SetAutoPurge(bool v) { m_autoPurge = v; }
    quint16 PurgeDays() const { return m_purgeDays; }
    void SetPurgeDays(quint16 v) { m_purgeDays = v; }

    TLogEvent OnLogEvent;
    TLogErrorEvent OnWriteError;

    // Appends one line; never throws, a failed write is dropped (or reported
    // through OnWriteError).
    void Log(const QString &message);
    // The purge itself, relative to the start of `today`.
    void Purge(const QDate &today = QDate::currentDate());

    // The line as written for a message at time t; the message on one line (OneLine).
    QString FormatLine(const QString &message, const QDateTime &t) const;

    // The text with its line breaks and other control characters written out, so
    // that it stays on one line: CR as "\r", LF as "\n", the others (and the
    // Unicode line and paragraph separators) as "\u" and four hex digits. TAB stays.
    static QString OneLine(const QString &text);

private:
    std::mutex m_lock;
    QString m_path;
    QString m_prefix;
    QString m_fileName;
    bool m_autoFileName = true;
    bool m_autoPath = false;
    bool m_addDate = false;
    bool m_addTime = true;
    bool m_addMSecs = false;
    QString m_extension = QStringLiteral("TXT");
    QString m_header;
    bool m_autoPurge = true;
    quint16 m_purgeDays = 61;
    TPurgeThread *m_purge = nullptr;
};

// The running program's folder, with a trailing "/".
QString ProgramFolder();
