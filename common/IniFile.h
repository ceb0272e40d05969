#pragma once
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <mutex>

struct TIniState;

// A settings file with the semantics of Windows profile files: section and key
// names are case-insensitive, the first match wins, the order of the file is
// kept, values are raw text (no quoting, no escaping), and every write reaches
// the file at once. New files are created with mode 0600 (the file may hold the
// database password).
//
// The file is read as UTF-8 when it is valid UTF-8, else as Windows-1252 (a file
// written on Windows). A save writes the lines no call changed back byte for
// byte and a changed line in the encoding the file was read in.
//
// The file is parsed once per process and kept: every TIniFile on the same path
// shares that parsed state (so each sees the others' writes at once), and it is
// read again only when the file changed on disk.
//
// A save goes to a temporary file that replaces the old one only when every
// byte reached the disk: a failed save (full disk, read-only file or folder)
// leaves the old file as it was and is told to the save failure handler.
class TIniFile
{
public:
    explicit TIniFile(const QString &fileName);

    const QString &fileName() const { return m_fileName; }

    QString ReadString(const QString &section, const QString &key, const QString &def) const;
    // A value (or a name) holding a line break (CR or LF) is not written: the file
    // stays as it was, lastWriteOk() is false and the save failure handler is told.
    void WriteString(const QString &section, const QString &key, const QString &value);
    // Decimal (or 0x hex) integers; anything else gives def.
    int ReadInteger(const QString &section, const QString &key, int def) const;
    void WriteInteger(const QString &section, const QString &key, int value);
    // True for any non-zero number; text that is not a number gives def.
    bool ReadBool(const QString &section, const QString &key, bool def) const;
    void WriteBool(const QString &section, const QString &key, bool value);
    // "MM/dd/yyyy" and the time of day; a value that cannot be read gives def.
    QDateTime ReadDateTime(const QString &section, const QString &key, const QDateTime &def) const;
    void WriteDateTime(const QString &section, const QString &key, const QDateTime &value);

    bool ValueExists(const QString &section, const QString &key) const;
    bool SectionExists(const QString &section) const;
    QStringList ReadSection(const QString &section) const; // key names, file order
    QList<QPair<QString, QString>> ReadSectionValues(const QString &section) const;
    void DeleteKey(const QString &section, const QString &key);
    void EraseSection(const QString &section);

    // Whether the last write of this object reached the disk.
    bool lastWriteOk() const { return m_lastWriteOk; }

    // Why the file cannot be saved now (its folder refuses new files, or the file
    // is read-only), as a sentence for the user; empty when it can. A non-empty
    // answer counts as the file's first failure told: the saves that fail after
    // it reach the handler with firstTime false until one succeeds.
    QString CheckWritable();

    // Told of every failed save, with a sentence naming the file and the reason.
    // firstTime is false while the same file has failed (or CheckWritable has
    // answered) before with no save succeeding since: the user hears of it once,
    // the log of every failure. Without a handler a failure is only kept in
    // lastWriteOk().
    using TSaveFailureHandler = std::function<void(const QString &message, bool firstTime)>;
    static void SetSaveFailureHandler(TSaveFailureHandler handler);

private:
    std::shared_ptr<TIniState> state() const;
    void changed(TIniState &s, std::unique_lock<std::mutex> &lock);

    QString m_fileName;
    std::shared_ptr<TIniState> m_state;
    bool m_lastWriteOk = true;
};
