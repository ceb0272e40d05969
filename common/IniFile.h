#pragma once
#include <QDateTime>
#include <QString>
#include <QStringList>

// A settings file with the semantics of Windows profile files: section and key
// names are case-insensitive, the first match wins, the order of the file is
// kept, values are raw text (no quoting, no escaping), and every write reaches
// the file at once. New files are created with mode 0600 (the file may hold the
// database password).
class TIniFile
{
public:
    explicit TIniFile(const QString &fileName);

    const QString &fileName() const { return m_fileName; }

    QString ReadString(const QString &section, const QString &key, const QString &def) const;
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

    // Whether the last write reached the disk.
    bool lastWriteOk() const { return m_lastWriteOk; }

private:
    QStringList load() const;
    void save(const QStringList &lines);
    static bool isSection(const QString &line, QString *name);
    static bool splitKey(const QString &line, QString *key, QString *value);
    bool find(const QStringList &lines, const QString &section, const QString &key,
              int *sectionLine, int *keyLine, int *sectionEnd) const;

    QString m_fileName;
    bool m_lastWriteOk = true;
};
