#include "IniFile.h"

#include "DateUtil.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

TIniFile::TIniFile(const QString &fileName) : m_fileName(fileName) {}

QStringList TIniFile::load() const
{
    QFile f(m_fileName);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QString text = QString::fromUtf8(f.readAll());
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QStringList lines = text.split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

void TIniFile::save(const QStringList &lines)
{
    const bool existed = QFileInfo::exists(m_fileName);
    QDir().mkpath(QFileInfo(m_fileName).absolutePath());
    QSaveFile f(m_fileName);
    m_lastWriteOk = false;
    if (!f.open(QIODevice::WriteOnly))
        return;
    f.write(lines.join(QLatin1String("\r\n")).toUtf8());
    f.write("\r\n");
    if (!existed)
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    m_lastWriteOk = f.commit();
}

bool TIniFile::isSection(const QString &line, QString *name)
{
    const QString t = line.trimmed();
    if (!t.startsWith(QLatin1Char('[')))
        return false;
    const int close = int(t.indexOf(QLatin1Char(']')));
    if (close < 0)
        return false;
    *name = t.mid(1, close - 1).trimmed();
    return true;
}

bool TIniFile::splitKey(const QString &line, QString *key, QString *value)
{
    const int eq = int(line.indexOf(QLatin1Char('=')));
    if (eq <= 0)
        return false;
    const QString t = line.trimmed();
    if (t.startsWith(QLatin1Char(';')))
        return false;
    *key = line.left(eq).trimmed();
    *value = line.mid(eq + 1).trimmed();
    return !key->isEmpty();
}

bool TIniFile::find(const QStringList &lines, const QString &section, const QString &key,
                    int *sectionLine, int *keyLine, int *sectionEnd) const
{
    *sectionLine = -1;
    *keyLine = -1;
    *sectionEnd = -1;
    QString name, k, v;
    for (int i = 0; i < lines.size(); ++i) {
        if (isSection(lines.at(i), &name)) {
            if (*sectionLine >= 0) {
                *sectionEnd = i;
                return *keyLine >= 0;
            }
            if (name.compare(section, Qt::CaseInsensitive) == 0)
                *sectionLine = i;
            continue;
        }
        if (*sectionLine >= 0 && *keyLine < 0 && !key.isEmpty() && splitKey(lines.at(i), &k, &v) &&
            k.compare(key, Qt::CaseInsensitive) == 0)
            *keyLine = i;
    }
    if (*sectionLine >= 0)
        *sectionEnd = int(lines.size());
    return *keyLine >= 0;
}

QString TIniFile::ReadString(const QString &section, const QString &key, const QString &def) const
{
    const QStringList lines = load();
    int s, k, e;
    if (!find(lines, section, key, &s, &k, &e))
        return def;
    QString name, value;
    splitKey(lines.at(k), &name, &value);
    return value;
}

void TIniFile::WriteString(const QString &section, const QString &key, const QString &value)
{
    QStringList lines = load();
    int s, k, e;
    const QString line = key + QLatin1Char('=') + value;
    if (find(lines, section, key, &s, &k, &e)) {
        lines[k] = line;
    } else if (s >= 0) {
        // after the last non-blank line of the section
        int at = e;
        while (at > s + 1 && lines.at(at - 1).trimmed().isEmpty())
            --at;
        lines.insert(at, line);
    } else {
        if (!lines.isEmpty() && !lines.last().trimmed().isEmpty())
            lines << QString();
        lines << QLatin1Char('[') + section + QLatin1Char(']') << line;
    }
    save(lines);
}

int TIniFile::ReadInteger(const QString &section, const QString &key, int def) const
{
    const QString text = ReadString(section, key, QString()).trimmed();
    if (text.isEmpty())
        return def;
    bool ok = false;
    int v = text.toInt(&ok, 10);
    if (!ok && (text.startsWith(QLatin1String("0x")) || text.startsWith(QLatin1String("0X"))))
        v = text.mid(2).toInt(&ok, 16);
    return ok ? v : def;
}

void TIniFile::WriteInteger(const QString &section, const QString &key, int value)
{
    WriteString(section, key, QString::number(value));
}

bool TIniFile::ReadBool(const QString &section, const QString &key, bool def) const
{
    return ReadInteger(section, key, def ? 1 : 0) != 0;
}

void TIniFile::WriteBool(const QString &section, const QString &key, bool value)
{
    WriteString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

QDateTime TIniFile::ReadDateTime(const QString &section, const QString &key,
                                 const QDateTime &def) const
{
    const QString text = ReadString(section, key, QString());
    if (text.trimmed().isEmpty())
        return def;
    const QDateTime dt = TlvDate::parseDateTime(text);
    return dt.isValid() ? dt : def;
}

void TIniFile::WriteDateTime(const QString &section, const QString &key, const QDateTime &value)
{
    WriteString(section, key, TlvDate::formatDateTime(value));
}

bool TIniFile::ValueExists(const QString &section, const QString &key) const
{
    const QStringList lines = load();
    int s, k, e;
    return find(lines, section, key, &s, &k, &e);
}

bool TIniFile::SectionExists(const QString &section) const
{
    const QStringList lines = load();
    int s, k, e;
    find(lines, section, QString(), &s, &k, &e);
    return s >= 0;
}

QStringList TIniFile::ReadSection(const QString &section) const
{
    QStringList keys;
    for (const auto &kv : ReadSectionValues(section))
        keys << kv.first;
    return keys;
}

QList<QPair<QString, QString>> TIniFile::ReadSectionValues(const QString &section) const
{
    const QStringList lines = load();
    int s, k, e;
    find(lines, section, QString(), &s, &k, &e);
    QList<QPair<QString, QString>> out;
    if (s < 0)
        return out;
    QString key, value;
    for (int i = s + 1; i < e; ++i)
        if (splitKey(lines.at(i), &key, &value))
            out.append({key, value});
    return out;
}

void TIniFile::DeleteKey(const QString &section, const QString &key)
{
    QStringList lines = load();
    int s, k, e;
    if (!find(lines, section, key, &s, &k, &e))
        return;
    lines.removeAt(k);
    save(lines);
}

void TIniFile::EraseSection(const QString &section)
{
    QStringList lines = load();
    int s, k, e;
    find(lines, section, QString(), &s, &k, &e);
    if (s < 0)
        return;
    lines.erase(lines.begin() + s, lines.begin() + e);
    save(lines);
}
