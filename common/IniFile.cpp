#include "IniFile.h"

#include "AppPaths.h"
#include "DateUtil.h"
#include "LogFile.h"
#include "SaveFile.h"
#include "Win1252.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QStringDecoder>
#include <QTemporaryFile>
#include <ctime>
#include <mutex>
#include <sys/stat.h>
#include <vector>

namespace {
// What tells that a file changed on disk since it was read.
struct TStamp
{
    bool exists = false;
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = 0;
    timespec mtime{};
    timespec ctime{};

    bool operator==(const TStamp &o) const
    {
        return exists == o.exists && dev == o.dev && ino == o.ino && size == o.size &&
               mtime.tv_sec == o.mtime.tv_sec && mtime.tv_nsec == o.mtime.tv_nsec &&
               ctime.tv_sec == o.ctime.tv_sec && ctime.tv_nsec == o.ctime.tv_nsec;
    }
};

// File times follow the kernel's coarse clock, which lags the real time by up to
// a tick: a change made just after a read may leave every field as it was when
// the file's time was within a tick of the read. Such a file is compared by its
// content until a read lies well after its time.
constexpr qint64 CoarseClockMarginNs = 50'000'000;

qint64 nanoseconds(const timespec &t)
{
    return qint64(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

qint64 nowNs()
{
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return nanoseconds(now);
}

TStamp stampOf(const QByteArray &path)
{
    TStamp s;
    struct stat st;
    if (::stat(path.constData(), &st) != 0)
        return s;
    s.exists = true;
    s.dev = st.st_dev;
    s.ino = st.st_ino;
    s.size = st.st_size;
    s.mtime = st.st_mtim;
    s.ctime = st.st_ctim;
    return s;
}

const QByteArray Utf8Bom("\xEF\xBB\xBF");
} // namespace

struct TIniLine
{
    enum Kind { Other, Section, Key };

    QByteArray raw; // the bytes as read; a dirty line is encoded from text instead
    QByteArray eol; // "\r\n", "\n", "\r", or none on a last line without one
    QString text;
    bool dirty = false;
    Kind kind = Other;
    QString name;   // of the section or the key
    QString folded; // name, case-folded
    QString value;  // of a key, trimmed

    void parse()
    {
        kind = Other;
        name.clear();
        folded.clear();
        value.clear();
        const QString t = text.trimmed();
        if (t.startsWith(QLatin1Char('['))) {
            const int close = int(t.indexOf(QLatin1Char(']')));
            if (close >= 0) {
                kind = Section;
                name = t.mid(1, close - 1).trimmed();
                folded = name.toCaseFolded();
                return;
            }
        }
        const int eq = int(text.indexOf(QLatin1Char('=')));
        if (eq <= 0 || t.startsWith(QLatin1Char(';')))
            return;
        const QString key = text.left(eq).trimmed();
        if (key.isEmpty())
            return;
        kind = Key;
        name = key;
        folded = key.toCaseFolded();
        value = text.mid(eq + 1).trimmed();
    }
};

// One settings file as this process knows it, shared by every TIniFile on it.
struct TIniState
{
    QString fileName;
    QByteArray nativeName;
    bool loaded = false;
    TStamp stamp;
    qint64 verifiedAt = 0; // when the file was last read or saved
    QByteArray bytes;      // the file as last read or saved
    QByteArray bom;
    bool win1252 = false;
    QByteArray newline = "\r\n"; // of new lines: the first line end of the file
    std::vector<TIniLine> lines;
    bool failureTold = false;

    void parse(const QByteArray &content)
    {
        bytes = content;
        lines.clear();
        bom.clear();
        newline = "\r\n";
        QByteArray body = content;
        if (body.startsWith(Utf8Bom)) {
            bom = Utf8Bom;
            body.remove(0, Utf8Bom.size());
        }
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        QString whole = utf8.decode(body);
        win1252 = utf8.hasError() && bom.isEmpty();
        // Windows-1252 gives one UTF-16 unit a byte: the text splits where the bytes do.
        if (win1252)
            whole = Win1252::toUnicode(body);
        bool newlineSeen = false;
        qsizetype at = 0;
        const qsizetype n = body.size();
        while (at < n) {
            qsizetype end = at;
            while (end < n && body.at(end) != '\n' && body.at(end) != '\r')
                ++end;
            TIniLine line;
            line.raw = body.mid(at, end - at);
            qsizetype next = end;
            if (end < n) {
                next =
                    end + (body.at(end) == '\r' && end + 1 < n && body.at(end + 1) == '\n' ? 2 : 1);
                line.eol = body.mid(end, next - end);
                if (!newlineSeen) {
                    newline = line.eol;
                    newlineSeen = true;
                }
            }
            line.text = win1252 ? whole.mid(at, end - at) : QString::fromUtf8(line.raw);
            line.parse();
            lines.push_back(std::move(line));
            at = next;
        }
    }

    // The file's bytes with the changed lines encoded. A changed line with a
    // character Windows-1252 lacks turns the whole file to UTF-8 rather than lose it.
    QByteArray serialize()
    {
        if (win1252) {
            for (TIniLine &line : lines) {
                if (!line.dirty)
                    continue;
                bool ok = true;
                line.raw = Win1252::fromUnicode(line.text, &ok);
                if (!ok) {
                    win1252 = false;
                    break;
                }
            }
            if (!win1252)
                for (TIniLine &line : lines)
                    line.dirty = true;
        }
        QByteArray out = bom;
        for (TIniLine &line : lines) {
            if (line.dirty && !win1252)
                line.raw = line.text.toUtf8();
            out += line.raw;
            out += line.eol;
        }
        return out;
    }

    // Reads the file again when it changed on disk since it was last read or saved.
    void refresh()
    {
        const qint64 at = nowNs();
        const TStamp now = stampOf(nativeName);
        const bool racy = now.exists && nanoseconds(now.mtime) >= verifiedAt - CoarseClockMarginNs;
        if (loaded && now == stamp && !racy)
            return;
        QByteArray content;
        if (now.exists) {
            QFile f(fileName);
            if (f.open(QIODevice::ReadOnly))
                content = f.readAll();
        }
        verifiedAt = at;
        if (loaded && now == stamp && content == bytes)
            return;
        stamp = now;
        parse(content);
        loaded = true;
    }

    bool find(const QString &section, const QString &key, int *sectionLine, int *keyLine,
              int *sectionEnd) const
    {
        const QString sectionFolded = section.toCaseFolded();
        const QString keyFolded = key.toCaseFolded();
        *sectionLine = -1;
        *keyLine = -1;
        *sectionEnd = -1;
        const int count = int(lines.size());
        for (int i = 0; i < count; ++i) {
            const TIniLine &line = lines[size_t(i)];
            if (line.kind == TIniLine::Section) {
                if (*sectionLine >= 0) {
                    *sectionEnd = i;
                    return *keyLine >= 0;
                }
                if (line.folded == sectionFolded)
                    *sectionLine = i;
                continue;
            }
            if (*sectionLine >= 0 && *keyLine < 0 && !key.isEmpty() && line.kind == TIniLine::Key &&
                line.folded == keyFolded)
                *keyLine = i;
        }
        if (*sectionLine >= 0)
            *sectionEnd = count;
        return *keyLine >= 0;
    }

    void insert(int at, const QString &text)
    {
        if (at > 0 && lines[size_t(at - 1)].eol.isEmpty())
            lines[size_t(at - 1)].eol = newline;
        TIniLine line;
        line.text = text;
        line.eol = newline;
        line.dirty = true;
        line.parse();
        lines.insert(lines.begin() + at, std::move(line));
    }

    // Writes the lines to the file through a temporary file that replaces it only
    // when every byte is written; the reason is set when it fails.
    bool save(QString *reason)
    {
        const QByteArray content = serialize();
        const qint64 at = nowNs();
        TlvPaths::MakeFolders(QFileInfo(fileName).absolutePath());
        TSaveFile f(fileName, TSaveFile::TNewFile::Private);
        if (!f.open(QIODevice::WriteOnly)) {
            *reason = f.errorString();
            return false;
        }
        if (f.device().write(content) != content.size() || !f.commit()) {
            *reason = f.errorString();
            f.cancelWriting();
            return false;
        }
        bytes = content;
        for (TIniLine &line : lines)
            line.dirty = false;
        stamp = stampOf(nativeName);
        verifiedAt = at;
        return true;
    }
};

namespace {
std::mutex g_lock;
TIniFile::TSaveFailureHandler g_failureHandler;

QHash<QString, std::shared_ptr<TIniState>> &states()
{
    static QHash<QString, std::shared_ptr<TIniState>> all;
    return all;
}

QString settingsFileSentence(const QString &fileName)
{
    return QStringLiteral("The settings file ") + QDir::toNativeSeparators(fileName);
}
} // namespace

TIniFile::TIniFile(const QString &fileName) : m_fileName(fileName)
{
    const QString key = QDir::cleanPath(QFileInfo(fileName).absoluteFilePath());
    std::lock_guard<std::mutex> lock(g_lock);
    std::shared_ptr<TIniState> &s = states()[key];
    if (!s) {
        s = std::make_shared<TIniState>();
        s->fileName = key;
        s->nativeName = QFile::encodeName(key);
    }
    m_state = s;
}

void TIniFile::SetSaveFailureHandler(TSaveFailureHandler handler)
{
    std::lock_guard<std::mutex> lock(g_lock);
    g_failureHandler = std::move(handler);
}

std::shared_ptr<TIniState> TIniFile::state() const
{
    m_state->refresh();
    return m_state;
}

// Saves the changed lines; a failure leaves the file as it was, drops the change
// (the next read takes the file again) and is told to the handler.
void TIniFile::changed(TIniState &s, std::unique_lock<std::mutex> &lock)
{
    QString reason;
    m_lastWriteOk = s.save(&reason);
    if (m_lastWriteOk) {
        s.failureTold = false;
        return;
    }
    s.loaded = false;
    const bool firstTime = !s.failureTold;
    s.failureTold = true;
    const TSaveFailureHandler handler = g_failureHandler;
    const QString message = settingsFileSentence(s.fileName) +
                            QStringLiteral(" could not be saved (") + reason +
                            QStringLiteral("). The file was left unchanged.");
    lock.unlock();
    if (handler)
        handler(message, firstTime);
}

QString TIniFile::CheckWritable()
{
    std::lock_guard<std::mutex> lock(g_lock);
    TIniState &s = *state();
    const QFileInfo info(s.fileName);
    QString reason;
    if (!TlvPaths::MakeFolders(info.absolutePath())) {
        reason = QStringLiteral("its folder cannot be made");
    } else {
        // a save writes a new file beside the old one and puts it in its place
        QTemporaryFile probe(info.absolutePath() + QStringLiteral("/.Tallivo-probe-XXXXXX"));
        if (!probe.open())
            reason = probe.errorString();
        else if (info.exists() && !info.isWritable())
            reason = QStringLiteral("the file is read-only");
    }
    if (reason.isEmpty())
        return {};
    s.failureTold = true;
    return settingsFileSentence(s.fileName) + QStringLiteral(" cannot be saved (") + reason +
           QStringLiteral("). Settings changed while the program runs will not be kept.");
}

QString TIniFile::ReadString(const QString &section, const QString &key, const QString &def) const
{
    std::lock_guard<std::mutex> lock(g_lock);
    const TIniState &s = *state();
    int sec, k, e;
    if (!s.find(section, key, &sec, &k, &e))
        return def;
    return s.lines[size_t(k)].value;
}

namespace {
bool holdsLineBreak(const QString &text)
{
    return text.contains(QLatin1Char('\r')) || text.contains(QLatin1Char('\n'));
}
} // namespace

void TIniFile::WriteString(const QString &section, const QString &key, const QString &value)
{
    // A line break would end the line early and make the rest a line of its own (a
    // section or a key of the text's choosing): such a write is refused.
    if (holdsLineBreak(section) || holdsLineBreak(key) || holdsLineBreak(value)) {
        m_lastWriteOk = false;
        TSaveFailureHandler handler;
        {
            std::lock_guard<std::mutex> lock(g_lock);
            handler = g_failureHandler;
        }
        if (handler)
            handler(settingsFileSentence(m_state->fileName) +
                        QStringLiteral(" was not changed: the value of %1 in [%2] holds a line "
                                       "break, which the file cannot keep.")
                            .arg(TLogFile::OneLine(key), TLogFile::OneLine(section)),
                    true);
        return;
    }
    std::unique_lock<std::mutex> lock(g_lock);
    TIniState &s = *state();
    int sec, k, e;
    const QString text = key + QLatin1Char('=') + value;
    if (s.find(section, key, &sec, &k, &e)) {
        TIniLine &line = s.lines[size_t(k)];
        if (line.value == value.trimmed()) {
            m_lastWriteOk = true; // the file holds it already
            return;
        }
        line.text = text;
        line.dirty = true;
        line.parse();
    } else if (sec >= 0) {
        // after the last non-blank line of the section
        int at = e;
        while (at > sec + 1 && s.lines[size_t(at - 1)].text.trimmed().isEmpty())
            --at;
        s.insert(at, text);
    } else {
        if (!s.lines.empty() && !s.lines.back().text.trimmed().isEmpty())
            s.insert(int(s.lines.size()), QString());
        s.insert(int(s.lines.size()), QLatin1Char('[') + section + QLatin1Char(']'));
        s.insert(int(s.lines.size()), text);
    }
    changed(s, lock);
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
    std::lock_guard<std::mutex> lock(g_lock);
    int s, k, e;
    return state()->find(section, key, &s, &k, &e);
}

bool TIniFile::SectionExists(const QString &section) const
{
    std::lock_guard<std::mutex> lock(g_lock);
    int s, k, e;
    state()->find(section, QString(), &s, &k, &e);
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
    std::lock_guard<std::mutex> lock(g_lock);
    const TIniState &s = *state();
    int sec, k, e;
    s.find(section, QString(), &sec, &k, &e);
    QList<QPair<QString, QString>> out;
    if (sec < 0)
        return out;
    for (int i = sec + 1; i < e; ++i) {
        const TIniLine &line = s.lines[size_t(i)];
        if (line.kind == TIniLine::Key)
            out.append({line.name, line.value});
    }
    return out;
}

void TIniFile::DeleteKey(const QString &section, const QString &key)
{
    std::unique_lock<std::mutex> lock(g_lock);
    TIniState &s = *state();
    int sec, k, e;
    if (!s.find(section, key, &sec, &k, &e))
        return;
    s.lines.erase(s.lines.begin() + k);
    changed(s, lock);
}

void TIniFile::EraseSection(const QString &section)
{
    std::unique_lock<std::mutex> lock(g_lock);
    TIniState &s = *state();
    int sec, k, e;
    s.find(section, QString(), &sec, &k, &e);
    if (sec < 0)
        return;
    s.lines.erase(s.lines.begin() + sec, s.lines.begin() + e);
    changed(s, lock);
}
