#include "BackupUnit.h"
#include "Services.h"

#include "CommitteeStore.h"
#include "DbError.h"
#include "Money.h"
#include "OptData.h"
#include "RecordSet.h"
#include "SaveFile.h"
#include "StatusFormUnit.h"
#include "TextCheck.h"
#include "UserInteraction.h"
#include "Version.h"
#include "Win1252.h"

#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <memory>

std::function<void(const char *, int)> TBackupUnit::RestoreStageHook;

namespace {
const QString DefaultFileName = QStringLiteral("tlv2data.tqb");
const QString Filter = QStringLiteral("Tallivo Backup (*.tqb);;All Files (*)");
const QString InvalidText = QStringLiteral("Error: invalid backup file");
const QString ReadErrorText = QStringLiteral("Error reading backup file.\r");
// A failure of the books (not of the file) under a backup, under a restore, and in
// emptying them for the restore: the database's message follows.
const QString BooksReadErrorText = QStringLiteral("Error reading the books for the backup.\r");
const QString BooksWriteErrorText =
    QStringLiteral("Error writing the books. Nothing was restored.\r");
const QString ClearErrorText = QStringLiteral("Error clearing database: ");
const QString MissingValue = QStringLiteral("<missing value>");
constexpr qsizetype MaxLine = 64 * 1024;
constexpr qint64 ChunkSize = 64 * 1024;
constexpr int RefusalsShown = 20;

struct TSectionText
{
    const char *table;
    const char *writing;
};
const TSectionText SectionTexts[] = {
    {"ORGS", "Writing Organization Data"},
    {"NAMELIST", "Writing Names Data"},
    {"TRANSACT", "Writing Transactions Data"},
};

struct TOldName
{
    const char *old;
    const char *column;
};
const TOldName OldNames[] = {
    {"CANDINCUMBENT", "CANDINCUMBANT"},
    {"FAX", "FAXPHONE"},
    {"MEMO", "TRANSMEMO"},
    {"ENTERED_DATE", "TRANSTS"},
    {"CANDOFFICE", "CANDOFFICEID"},
    {"CANDCOUNTY", "CANDCOUNTYID"},
};

bool isAscii(QByteArrayView bytes)
{
    return std::all_of(bytes.begin(), bytes.end(), [](char c) { return uchar(c) < 0x80; });
}

QByteArray encodeText(const QString &text)
{
    bool ascii = true;
    for (QChar c : text)
        if (c.unicode() >= 0x80) {
            ascii = false;
            break;
        }
    return ascii ? text.toLatin1() : Win1252::fromUnicode(text);
}

// "MM/dd/yyyy", then " h:mm:ss AM" unless at midnight: written digit by digit (a row
// holds several dates, a backup hundreds of thousands). The year is within 1..9999.
void appendTimestamp(QByteArray &line, int year, int month, int day, int hour, int minute,
                     int second)
{
    char out[24];
    const auto two = [](char *at, int v) {
        at[0] = char('0' + v / 10);
        at[1] = char('0' + v % 10);
    };
    two(out, month);
    out[2] = '/';
    two(out + 3, day);
    out[5] = '/';
    two(out + 6, year / 100);
    two(out + 8, year % 100);
    int n = 10;
    if (hour != 0 || minute != 0 || second != 0) {
        const int h12 = hour % 12 == 0 ? 12 : hour % 12;
        out[n++] = ' ';
        if (h12 >= 10)
            out[n++] = '1';
        out[n++] = char('0' + h12 % 10);
        out[n++] = ':';
        two(out + n, minute);
        n += 2;
        out[n++] = ':';
        two(out + n, second);
        n += 2;
        out[n++] = ' ';
        out[n++] = hour < 12 ? 'A' : 'P';
        out[n++] = 'M';
    }
    line.append(out, n);
}

// A number as QByteArray::number(value, 'g', 15) writes it. An amount in whole
// cents below 10^13 (the double nearest to it) is written from its cents: its 15
// digits are the cents' own, trailing zeros and a bare point dropped.
void appendFloat(QByteArray &line, double value)
{
    if (std::abs(value) < 1e13 && value != 0) {
        const qint64 cents = std::llround(value * 100);
        if (double(cents) / 100 == value) {
            char out[32];
            char *end = out;
            if (cents < 0)
                *end++ = '-';
            const qint64 magnitude = cents < 0 ? -cents : cents;
            end = std::to_chars(end, out + sizeof out, magnitude / 100).ptr;
            const int fraction = int(magnitude % 100);
            if (fraction != 0) {
                *end++ = '.';
                *end++ = char('0' + fraction / 10);
                if (fraction % 10 != 0)
                    *end++ = char('0' + fraction % 10);
            }
            line.append(out, end - out);
            return;
        }
    }
    line += QByteArray::number(value, 'g', 15);
}

// One value of a row read straight through the client library, as EncodeValue
// writes it: numbers, dates and plain-ASCII texts from the fetched bytes, anything
// else through EncodeValue.
void appendValue(QByteArray &line, const TFbRows &rows, int column, TBackupColumn::TKind kind)
{
    if (rows.IsNull(column))
        return;
    const TFbRows::TType type = rows.Type(column);
    switch (kind) {
    case TBackupColumn::TKind::Integer:
        if (type == TFbRows::TType::Integer) {
            char digits[24];
            const auto end = std::to_chars(digits, digits + sizeof digits, rows.Integer(column));
            line.append(digits, end.ptr - digits);
            return;
        }
        break;
    case TBackupColumn::TKind::Float:
        if (type == TFbRows::TType::Float) {
            appendFloat(line, rows.Float(column));
            return;
        }
        break;
    case TBackupColumn::TKind::Timestamp:
        if (type == TFbRows::TType::Timestamp || type == TFbRows::TType::Date) {
            int year = 0, month = 0, day = 0;
            QDate::fromJulianDay(rows.JulianDay(column)).getDate(&year, &month, &day);
            if (year >= 1 && year <= 9999) {
                const int ms = rows.MSecsOfDay(column);
                appendTimestamp(line, year, month, day, ms / 3600000, ms / 60000 % 60,
                                ms / 1000 % 60);
                return;
            }
        }
        break;
    case TBackupColumn::TKind::Text:
        // one line: TAB, CR and LF become blanks
        if (type == TFbRows::TType::Text &&
            Win1252::appendAsciiOneLine(line, rows.TextBytes(column)))
            return;
        break;
    }
    line += TBackupUnit::EncodeValue(rows.Value(column), kind);
}

bool printableAscii(QByteArrayView bytes)
{
    return std::all_of(bytes.begin(), bytes.end(),
                       [](char c) { return uchar(c) >= 0x20 && uchar(c) < 0x7F; });
}

// The decimals a number written as the file writes it carries ("12.345" 3, "1e-300"
// 300, "1.5E2" none), trailing zeros not counted.
int decimalsOf(QByteArrayView number)
{
    qsizetype end = number.size();
    int exponent = 0;
    for (qsizetype i = 0; i < number.size(); ++i)
        if (number.at(i) == 'e' || number.at(i) == 'E') {
            end = i;
            bool ok = false;
            const qint64 e = number.sliced(i + 1).toByteArray().toLongLong(&ok);
            // an exponent far out of range was refused as a number already
            exponent = ok ? int(std::clamp<qint64>(e, -100000, 100000)) : 0;
            break;
        }
    const QByteArrayView mantissa = number.first(end);
    const qsizetype point = mantissa.indexOf('.');
    qsizetype digits = 0;
    if (point >= 0) {
        digits = mantissa.size() - point - 1;
        while (digits > 0 && mantissa.at(point + digits) == '0')
            --digits;
    }
    return int(std::max<qint64>(0, qint64(digits) - exponent));
}

QString decodeText(QByteArrayView bytes)
{
    return isAscii(bytes) ? QString::fromLatin1(bytes.data(), bytes.size())
                          : Win1252::toUnicode(bytes.toByteArray());
}

// Leading and trailing blanks and control characters off.
QByteArrayView trimmed(QByteArrayView bytes)
{
    qsizetype b = 0, e = bytes.size();
    while (b < e && uchar(bytes.at(b)) <= 0x20)
        ++b;
    while (e > b && uchar(bytes.at(e - 1)) <= 0x20)
        --e;
    return bytes.sliced(b, e - b);
}

// The lines of a file, a chunk at a time; CR, LF and CR LF end a line. A line
// without its end (a cut file) or longer than MaxLine makes the file invalid.
class TLineSource
{
public:
    explicit TLineSource(QIODevice &device) : m_device(device) {}

    bool Next(QByteArray &line)
    {
        for (;;) {
            qsizetype i = m_start;
            const qsizetype n = m_buf.size();
            const char *data = m_buf.constData();
            while (i < n && data[i] != '\r' && data[i] != '\n')
                ++i;
            if (i < n) {
                if (data[i] == '\r' && i + 1 == n && !m_atEnd) {
                    fill(); // a CR LF may be split between two chunks
                    continue;
                }
                if (i - m_start > MaxLine)
                    throw InvalidBackup();
                line = m_buf.mid(m_start, i - m_start);
                m_start = i + 1;
                if (data[i] == '\r' && m_start < n && data[m_start] == '\n')
                    ++m_start;
                return true;
            }
            if (n - m_start > MaxLine)
                throw InvalidBackup();
            if (m_atEnd) {
                if (m_start < n)
                    throw InvalidBackup(); // the last line has no end: the file was cut
                return false;
            }
            fill();
        }
    }

    // Bytes read so far.
    qint64 Position() const { return m_device.pos() - (m_buf.size() - m_start); }

private:
    void fill()
    {
        m_buf.remove(0, m_start);
        m_start = 0;
        QByteArray more(ChunkSize, Qt::Uninitialized);
        const qint64 got = m_device.read(more.data(), ChunkSize);
        if (got < 0)
            throw std::runtime_error(m_device.errorString().toStdString());
        if (got == 0)
            m_atEnd = true;
        m_buf.append(more.constData(), got);
    }

    QIODevice &m_device;
    QByteArray m_buf;
    qsizetype m_start = 0;
    bool m_atEnd = false;
};

// The reader of one restore: the file, its one-line look-ahead, the current line
// and the line counter of the section being read.
class TBackupReader
{
public:
    TBackupReader(QFile &file, TStatusForm &status)
        : m_lines(file), m_status(status), m_size(std::max<qint64>(1, file.size()))
    {}

    // The next line (or the one put back); false at the end of the file.
    bool ReadBackupLine()
    {
        if (m_putBack) {
            m_putBack = false;
            m_line = m_backLine;
        } else if (!m_lines.Next(m_line)) {
            return false;
        }
        m_pos = 0;
        return true;
    }
    void PutBack()
    {
        m_backLine = m_line;
        m_putBack = true;
    }

    // The next field of the current line, trimmed; nullopt when the rest of the
    // line is empty.
    std::optional<QByteArray> NextBackupField()
    {
        if (const auto field = nextField())
            return field->toByteArray();
        return std::nullopt;
    }

    // Line 1 and 2: refused (InvalidBackup or the version's message) before
    // anything changes.
    void CheckHeader()
    {
        if (!ReadBackupLine())
            throw InvalidBackup();
        QStringList names;
        while (auto f = NextBackupField())
            names << decodeText(*f);
        if (names.isEmpty() || names.first() != QLatin1String("!HDR"))
            throw InvalidBackup();
        if (!ReadBackupLine())
            throw InvalidBackup();
        for (const QString &name : std::as_const(names)) {
            const auto f = NextBackupField();
            if (!f)
                break;
            if (name != QLatin1String("VER"))
                continue;
            bool ok = false;
            qint64 version = f->toLongLong(&ok);
            // a number too large for 64 bits is no version this program wrote
            static const QRegularExpression digits(QStringLiteral("^[+-]?[0-9]+$"));
            if (!ok && digits.match(QString::fromLatin1(f->trimmed())).hasMatch())
                throw InvalidBackup();
            if (!ok)
                version = 0;
            if (version > qint64(GetVersionNumber()))
                throw TBackupReadError(
                    QStringLiteral("Backup file is up version.  Cannot restore.\n"
                                   "Upgrade your software."));
        }
    }

    // One section into its table.
    void ReadBackupTable(const QString &table, TBackupStore::TReload &reload)
    {
        if (!ReadBackupLine())
            throw InvalidBackup();
        const auto first = NextBackupField();
        if (!first || *first != QByteArray("!") + table.toLatin1())
            throw InvalidBackup();
        const QList<TBackupColumn> columns = TBackupStore::Columns(reload.Database(), table);
        // each field of the file: its column in the table, or -1 with its name
        QList<int> target;
        QStringList fileNames;
        while (auto f = NextBackupField()) {
            const QString name = TBackupUnit::MapOldBackupFieldName(decodeText(*f));
            int index = -1;
            for (int i = 0; i < columns.size(); ++i)
                if (columns.at(i).name.compare(name, Qt::CaseInsensitive) == 0) {
                    index = i;
                    break;
                }
            target << index;
            fileNames << name;
        }
        // an unset column is null
        QVariantList nulls;
        nulls.reserve(columns.size());
        for (const TBackupColumn &c : columns)
            nulls << TBackupStore::Null(c);
        TRowFixes fixes(table, columns);
        int lineNo = 0;
        int lastPercent = -1;
        while (ReadBackupLine()) {
            ++lineNo;
            const int percent = int(m_lines.Position() * 100 / m_size);
            if (percent != lastPercent) {
                lastPercent = percent;
                m_status.SetProgress(percent);
            }
            const auto head = nextField();
            if (head && head->startsWith('!')) {
                PutBack();
                break;
            }
            QVariantList values = nulls; // its own copy once a value is set
            for (int i = 0; i < target.size(); ++i) {
                const auto f = nextField();
                if (!f)
                    break;
                if (target.at(i) < 0)
                    throw TBackupReadError(ReadErrorText + QStringLiteral("Field '") +
                                           fileNames.at(i) + QStringLiteral("' not found"));
                const TBackupColumn &c = columns.at(target.at(i));
                values[target.at(i)] = SetBackupFieldValue(c, *f, lineNo);
            }
            fixes.Apply(values);
            reload.Insert(table, values, lineNo);
            ++m_rows;
            if (TBackupUnit::RestoreStageHook)
                TBackupUnit::RestoreStageHook("row", m_rows);
        }
        for (const TBackupStore::TReload::TRefusal &refused : reload.Flush())
            m_refusals << QStringLiteral("Error on line: %1 (%2): %3")
                              .arg(refused.tag)
                              .arg(table, refused.reason);
    }

    // The value of a field for its column (null for an empty one).
    QVariant SetBackupFieldValue(const TBackupColumn &c, QByteArrayView field, int lineNo)
    {
        if (field.isEmpty()) {
            if (!c.required || c.kind != TBackupColumn::TKind::Text)
                return TBackupStore::Null(c);
            // the mark fits the column: "<miss" in a STATE of five
            return c.size > 0 ? MissingValue.left(c.size) : MissingValue;
        }
        const QString text = decodeText(field);
        auto bad = [&](const char *what) {
            return TBackupReadError(QStringLiteral("Error parsing data: Line: %1 Field: %2;'%3' "
                                                   "is not a valid %4")
                                        .arg(lineNo)
                                        .arg(c.name, text, QLatin1String(what)));
        };
        bool ok = false;
        switch (c.kind) {
        case TBackupColumn::TKind::Integer: {
            const qint64 v = text.toLongLong(&ok);
            if (!ok)
                throw bad("integer");
            // stored as it stands or not at all (a SMALLINT would keep 40000 as -25536)
            if (v < c.lowest || v > c.highest)
                throw TBackupReadError(
                    QStringLiteral("Error parsing data: Line: %1 Field: %2;'%3' is outside the "
                                   "range of its column (%4 to %5)")
                        .arg(lineNo)
                        .arg(c.name, text)
                        .arg(c.lowest)
                        .arg(c.highest));
            if (v >= std::numeric_limits<int>::min() && v <= std::numeric_limits<int>::max())
                return int(v);
            return qlonglong(v);
        }
        case TBackupColumn::TKind::Float: {
            static const QLocale cLocale = [] {
                QLocale l = QLocale::c();
                l.setNumberOptions(QLocale::RejectGroupSeparator);
                return l;
            }();
            const double v = cLocale.toDouble(text, &ok);
            // every number of the three tables is an amount: nan, inf and values
            // beyond the money range are refused
            if (!ok || !Money::isAmount(v))
                throw bad("number");
            if (decimalsOf(field) > 2)
                throw TBackupReadError(
                    QStringLiteral("Error parsing data: Line: %1 Field: %2;'%3' is not a valid "
                                   "amount: it has more than two decimals")
                        .arg(lineNo)
                        .arg(c.name, text));
            return v;
        }
        case TBackupColumn::TKind::Timestamp: {
            const auto v = TBackupUnit::ParseTimestamp(text);
            if (!v)
                throw bad("date");
            return *v;
        }
        case TBackupColumn::TKind::Text:
            break;
        }
        // the check of every other write, the column's width with it: a field of the
        // file is one line, so TAB, CR and LF never reach here; a plain printable
        // ASCII text that fits its column passes it as it stands
        if (!printableAscii(field) || (c.size > 0 && field.size() > c.size)) {
            const TextCheck::TChecked checked = TextCheck::Check(text, c.name, c.size);
            if (!checked.Ok())
                throw TBackupReadError(QStringLiteral("Error parsing data: Line: %1 Field: %2;%3")
                                           .arg(lineNo)
                                           .arg(c.name, checked.refusal));
            return checked.text;
        }
        return text;
    }

    // What a restored row gets where the file leaves it out, by the columns of its
    // table (found once a section): the restore's time for a name's or a
    // transaction's time stamp, its own TRANSID for a MASTERTRANSID null or 0, USER4
    // "PAC" for name type 2 and "IND" for name type 1 where it is null, and "N" for a
    // committee's report flag "Y" without a report date.
    class TRowFixes
    {
    public:
        TRowFixes(const QString &table, const QList<TBackupColumn> &columns)
        {
            const auto at = [&](const char *name) {
                for (int i = 0; i < columns.size(); ++i)
                    if (columns.at(i).name == QLatin1String(name))
                        return i;
                return -1;
            };
            if (table == QLatin1String("NAMELIST")) {
                m_stamp = at("NAMETS");
                m_nameType = at("NAMETYPEID");
                m_user4 = at("USER4");
            } else if (table == QLatin1String("TRANSACT")) {
                m_stamp = at("TRANSTS");
                m_master = at("MASTERTRANSID");
                m_transId = at("TRANSID");
            } else if (table == QLatin1String("ORGS")) {
                m_reportDate = at("GENREPORTDATE");
                m_reportFlag = at("GENREPORTFLAG");
            }
        }

        void Apply(QVariantList &values)
        {
            if (m_stamp >= 0 && values.at(m_stamp).isNull()) {
                if (!m_now.isValid())
                    m_now = QDateTime::currentDateTime();
                values[m_stamp] = m_now;
            }
            if (m_master >= 0) {
                const QVariant &master = values.at(m_master);
                if (master.isNull() || master.toInt() == 0)
                    values[m_master] = m_transId >= 0 ? values.at(m_transId) : QVariant();
            }
            if (m_user4 >= 0 && m_nameType >= 0 && values.at(m_user4).isNull() &&
                !values.at(m_nameType).isNull()) {
                const int type = values.at(m_nameType).toInt();
                if (type == 2)
                    values[m_user4] = QStringLiteral("PAC");
                else if (type == 1)
                    values[m_user4] = QStringLiteral("IND");
            }
            if (m_reportFlag >= 0) {
                const QVariant date = m_reportDate >= 0 ? values.at(m_reportDate) : QVariant();
                const bool noDate =
                    date.isNull() || date.toDateTime().date() == QDate(1899, 12, 30);
                if (noDate && values.at(m_reportFlag).toString() == QLatin1String("Y"))
                    values[m_reportFlag] = QStringLiteral("N");
            }
        }

    private:
        int m_stamp = -1, m_master = -1, m_transId = -1;
        int m_nameType = -1, m_user4 = -1;
        int m_reportDate = -1, m_reportFlag = -1;
        QDateTime m_now; // taken at the first row that needs it
    };

    const QStringList &Refusals() const { return m_refusals; }

private:
    // NextBackupField without a copy: the view holds until the next line is read.
    std::optional<QByteArrayView> nextField()
    {
        if (m_pos >= m_line.size())
            return std::nullopt;
        qsizetype tab = m_line.indexOf('\t', m_pos);
        if (tab < 0)
            tab = m_line.size();
        const QByteArrayView field = trimmed(QByteArrayView(m_line).sliced(m_pos, tab - m_pos));
        m_pos = tab + 1;
        return field;
    }

    TLineSource m_lines;
    TStatusForm &m_status;
    qint64 m_size;
    QByteArray m_line, m_backLine;
    qsizetype m_pos = 0;
    bool m_putBack = false;
    int m_rows = 0;
    QStringList m_refusals;
};

QString refusalText(const QStringList &refusals)
{
    QStringList shown = refusals.mid(0, RefusalsShown);
    if (refusals.size() > RefusalsShown)
        shown << QStringLiteral("... and %1 more").arg(refusals.size() - RefusalsShown);
    return shown.join(QLatin1Char('\r'));
}

} // namespace

TBackupUnit::TBackupUnit(const TBackupParts &parts) : m_parts(parts) {}

// ---- the format ---------------------------------------------------------------------------

QByteArray TBackupUnit::EncodeValue(const QVariant &value, TBackupColumn::TKind kind)
{
    if (value.isNull())
        return QByteArray();
    switch (kind) {
    case TBackupColumn::TKind::Integer:
        return QByteArray::number(value.toLongLong());
    case TBackupColumn::TKind::Float:
        return QByteArray::number(value.toDouble(), 'g', 15);
    case TBackupColumn::TKind::Timestamp: {
        const QDateTime dt = value.toDateTime();
        const QDate d = dt.date();
        const QTime t = dt.time();
        const bool midnight = t.hour() == 0 && t.minute() == 0 && t.second() == 0;
        if (!d.isValid() || d.year() < 1 || d.year() > 9999) {
            QByteArray out = d.toString(QStringLiteral("MM/dd/yyyy")).toLatin1();
            if (!midnight)
                out += ' ' + QLocale::c().toString(t, QStringLiteral("h:mm:ss AP")).toLatin1();
            return out;
        }
        QByteArray out;
        appendTimestamp(out, d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second());
        return out;
    }
    case TBackupColumn::TKind::Text:
        break;
    }
    return encodeText(Win1252::oneLineField(value.toString()));
}

QString TBackupUnit::MapOldBackupFieldName(const QString &name)
{
    for (const TOldName &old : OldNames)
        if (name.compare(QLatin1String(old.old), Qt::CaseInsensitive) == 0)
            return QLatin1String(old.column);
    return name;
}

namespace {

// The written forms read without the pattern below (a backup holds hundreds of
// thousands of dates): "M/d/yyyy", then optionally " h:mm", ":ss" and " AM"/"PM"
// with blanks. Empty when the text is any other form: the pattern decides then.
std::optional<QDateTime> parsePlainTimestamp(const QString &text)
{
    const QChar *p = text.constData();
    const QChar *const end = p + text.size();
    const auto number = [&](int most, int &value) {
        int digits = 0;
        value = 0;
        while (p < end && digits < most && p->unicode() >= '0' && p->unicode() <= '9') {
            value = value * 10 + (p->unicode() - '0');
            ++p;
            ++digits;
        }
        return digits;
    };
    const auto take = [&](char c) {
        if (p < end && p->unicode() == c) {
            ++p;
            return true;
        }
        return false;
    };
    int month = 0, day = 0, year = 0;
    if (number(2, month) == 0 || !take('/') || number(2, day) == 0 || !take('/') ||
        number(4, year) != 4)
        return std::nullopt;
    int hour = 0, minute = 0, second = 0;
    bool afternoon = false, twelveHour = false;
    if (p < end) {
        if (!take(' '))
            return std::nullopt;
        while (take(' ')) {
        }
        if (number(2, hour) == 0 || !take(':') || number(2, minute) == 0)
            return std::nullopt;
        if (take(':') && number(2, second) == 0)
            return std::nullopt;
        while (take(' ')) {
        }
        if (p < end) {
            const ushort a = p->toUpper().unicode();
            if ((a != 'A' && a != 'P') || end - p != 2 || p[1].toUpper().unicode() != 'M')
                return std::nullopt;
            twelveHour = true;
            afternoon = a == 'P';
            p = end;
        }
    }
    if (p != end)
        return std::nullopt;
    const QDate date(year, month, day);
    if (!date.isValid())
        return QDateTime(); // invalid: refused as the pattern refuses it
    if (twelveHour) {
        if (hour < 1 || hour > 12)
            return QDateTime();
        hour = afternoon ? (hour == 12 ? 12 : hour + 12) : (hour == 12 ? 0 : hour);
    }
    const QTime time(hour, minute, second);
    if (!time.isValid())
        return QDateTime();
    return QDateTime(date, time);
}

} // namespace

std::optional<QDateTime> TBackupUnit::ParseTimestamp(const QString &text)
{
    if (const std::optional<QDateTime> plain = parsePlainTimestamp(text)) {
        if (!plain->isValid())
            return std::nullopt;
        return plain;
    }
    static const QRegularExpression re(
        QStringLiteral("^(\\d{1,2})/(\\d{1,2})/(\\d{4})"
                       "(?:\\s+(\\d{1,2}):(\\d{1,2})(?::(\\d{1,2}))?\\s*([AaPp][Mm])?)?$"));
    const QRegularExpressionMatch m = re.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    const QDate date(m.captured(3).toInt(), m.captured(1).toInt(), m.captured(2).toInt());
    if (!date.isValid())
        return std::nullopt;
    int hour = 0, minute = 0, second = 0;
    if (m.capturedLength(4) > 0) {
        hour = m.captured(4).toInt();
        minute = m.captured(5).toInt();
        second = m.capturedLength(6) > 0 ? m.captured(6).toInt() : 0;
        const QString ampm = m.captured(7).toUpper();
        if (!ampm.isEmpty()) {
            if (hour < 1 || hour > 12)
                return std::nullopt;
            if (ampm == QLatin1String("AM"))
                hour = hour == 12 ? 0 : hour;
            else
                hour = hour == 12 ? 12 : hour + 12;
        }
    }
    const QTime time(hour, minute, second);
    if (!time.isValid())
        return std::nullopt;
    return QDateTime(date, time);
}

// ---- backup -------------------------------------------------------------------------------

TResult TBackupUnit::BackupData()
{
    TOptData &opt = m_parts.store.OptData();
    QString name = opt.BackupFile.isEmpty() ? DefaultFileName : opt.BackupFile;
    for (;;) {
        name = UI().SaveFileNameQuiet(QStringLiteral("Backup data file"), name, Filter);
        if (name.isEmpty())
            return TResult::refused();
        if (QFileInfo(name).suffix().isEmpty())
            name += QStringLiteral(".tqb");
        if (QFileInfo::exists(name) &&
            MessageDlg(QStringLiteral("File exists.  Do you want to overwrite?"),
                       TMsgKind::Confirmation, TMsgButton::Yes | TMsgButton::No) != TMsgResult::Yes)
            continue;
        break;
    }
    TResult result = TResult::done();
    try {
        WriteBackupFile(name);
    } catch (const TDbError &e) {
        // the books could not be read: their failure, told and logged in the engine's words
        ShowDbFailure(e, BooksReadErrorText);
        result = TResult::failed(BooksReadErrorText + e.message());
    } catch (const std::exception &e) {
        const QString reason = QString::fromUtf8(e.what());
        m_parts.store.WriteLog(QStringLiteral("Backup failed: ") + reason);
        ShowMessage(QStringLiteral("Error writing backup file. Disk may be full.\r") + reason);
        result = TResult::failed(reason);
    }
    opt.BackupFile = name;
    return result;
}

void TBackupUnit::WriteBackupFile(const QString &fileName)
{
    TStatusForm status;
    status.setWindowTitle(QStringLiteral("Backing up Tallivo Data"));
    status.show();

    // Unbuffered: the rows go out in chunks of their own. The books of every
    // committee: a new backup is the owner's only (one that is replaced keeps the
    // mode it was given).
    TSaveFile saved(fileName, TSaveFile::TNewFile::Private);
    if (!saved.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        throw std::runtime_error(saved.errorString().toStdString());
    QIODevice &file = saved.device();
    TBackupStore::TSnapshot snapshot(m_parts.store.tlvdb());
    QByteArray header("!HDR\tPROD\tVER\tNAME\tDATE\r\nHDR\tTALLIVO\t");
    header += QByteArray::number(GetVersionNumber()) + "\tDATA BACKUP\t" +
              TlvServices::Now().toString(QStringLiteral("yyyyMMddHH:mm:ss")).toLatin1() + "\r\n";
    if (file.write(header) != header.size())
        throw std::runtime_error(file.errorString().toStdString());
    for (const TSectionText &section : SectionTexts) {
        status.SetMessage(QLatin1String(section.writing));
        WriteBackupTable(file, QLatin1String(section.table), status, snapshot);
    }
    snapshot.Finish();
    if (!saved.commit())
        throw std::runtime_error(saved.errorString().toStdString());
    status.hide();
    ShowMessage(QStringLiteral("Data backed up successfully. This file is for your security and "
                               "is not intended to be used for electronic filing."));
}

void TBackupUnit::WriteBackupTable(QIODevice &file, const QString &table, TStatusForm &status,
                                   TBackupStore::TSnapshot &snapshot)
{
    const int count = snapshot.Count(table);
    snapshot.Open(table);
    const QList<TBackupColumn> &columns = snapshot.OpenColumns();
    QByteArray line = '!' + table.toLatin1();
    for (const TBackupColumn &c : columns)
        line += '\t' + c.name.toLatin1();
    line += "\r\n";
    const QByteArray rowHead = table.toLatin1();
    // one chunk and the row that passes it, without growing on the way (resize(0)
    // keeps what was reserved)
    line.reserve(ChunkSize + 64 * 1024);
    int written = 0;
    int lastPercent = -1;
    while (snapshot.Next()) {
        line += rowHead;
        if (const TFbRows *rows = snapshot.Direct()) {
            for (int i = 0; i < columns.size(); ++i) {
                line += '\t';
                appendValue(line, *rows, i, columns.at(i).kind);
            }
        } else {
            for (int i = 0; i < columns.size(); ++i) {
                line += '\t';
                line += EncodeValue(snapshot.Value(i), columns.at(i).kind);
            }
        }
        line += "\r\n";
        if (line.size() >= ChunkSize) {
            if (file.write(line) != line.size())
                throw std::runtime_error(file.errorString().toStdString());
            line.resize(0);
        }
        ++written;
        const int percent = count > 0 ? int(qint64(written) * 100 / count) : 100;
        if (percent != lastPercent) {
            lastPercent = percent;
            status.SetProgress(percent);
        }
    }
    if (file.write(line) != line.size())
        throw std::runtime_error(file.errorString().toStdString());
    snapshot.Close();
}

// ---- restore ------------------------------------------------------------------------------

void TBackupUnit::RestoreData()
{
    const TOptData &opt = m_parts.store.OptData();
    const QString name =
        UI().OpenFileName(QStringLiteral("Restore data file"),
                          opt.BackupFile.isEmpty() ? DefaultFileName : opt.BackupFile, Filter);
    if (name.isEmpty())
        return;
    (void)ReadBackupFile(name); // it has told the user how the restore went
}

TResult TBackupUnit::ReadBackupFile(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        const QString reason = file.errorString();
        ShowMessage(QStringLiteral("File error: ") + reason);
        ShowMessage(ReadErrorText + reason);
        return TResult::refused(reason);
    }
    auto status = std::make_unique<TStatusForm>();
    status->setWindowTitle(QStringLiteral("Restoring data"));
    status->SetMessage(QStringLiteral("File Processing Progress"));
    status->show();
    TBackupReader reader(file, *status);

    // The header decides before anything changes.
    try {
        reader.CheckHeader();
    } catch (const InvalidBackup &) {
        status.reset();
        ShowMessage(InvalidText);
        return TResult::refused(InvalidText);
    } catch (const TBackupReadError &e) {
        status.reset();
        ShowMessage(e.Text());
        return TResult::refused(e.Text());
    } catch (const std::exception &e) {
        status.reset();
        const QString reason = QString::fromUtf8(e.what());
        ShowMessage(ReadErrorText + reason);
        return TResult::refused(reason);
    }

    const QString wasOpen = m_parts.store.OptData().GetLastOrg();
    m_parts.committees.CloseCommittee();
    QString failure;
    // a failure of the books, and the words told before the database's message
    std::optional<TDbError> booksFailure;
    QString booksText = BooksWriteErrorText;
    try {
        TBackupStore::TReload reload(m_parts.store.tlvdb());
        try {
            reload.DeleteAll();
        } catch (const TDbError &) {
            booksText = ClearErrorText;
            throw;
        }
        if (RestoreStageHook)
            RestoreStageHook("DeleteAll", 0);
        for (const QString &table : TBackupStore::Tables())
            reader.ReadBackupTable(table, reload);
        // nothing may follow the last section
        if (reader.ReadBackupLine())
            throw InvalidBackup();
        if (!reader.Refusals().isEmpty()) {
            failure = refusalText(reader.Refusals());
            throw std::runtime_error("rows refused");
        }
        reload.ClearAllTriggers();
        if (RestoreStageHook)
            RestoreStageHook("commit", 0);
        reload.Commit();
    } catch (const InvalidBackup &) {
        failure = InvalidText;
    } catch (const TBackupReadError &e) {
        failure = e.Text();
    } catch (const TDbError &e) {
        booksFailure = e;
        failure = booksText + e.message();
    } catch (const std::exception &e) {
        if (failure.isEmpty())
            failure = ReadErrorText + QString::fromUtf8(e.what());
    }
    status.reset();
    file.close();
    m_parts.store.OptData().BackupFile = fileName;

    if (!failure.isEmpty()) {
        // rolled back: the books as they were, and the committee that was open
        if (booksFailure) {
            ShowDbFailure(*booksFailure, booksText);
        } else {
            m_parts.store.WriteLog(QStringLiteral("Restore failed: ") + failure);
            ShowMessage(failure);
        }
        if (!wasOpen.isEmpty())
            m_parts.committees.OpenCommittee(wasOpen);
        return TResult::failed(failure);
    }

    m_parts.store.WriteLog(QStringLiteral("Data restored from ") + fileName);
    m_parts.store.MarkDataChanged();
    m_parts.store.cdsOrg()->Refresh();
    if (m_parts.store.cdsOrg()->RecordCount() == 1)
        m_parts.committees.OpenCommittee(
            m_parts.store.cdsOrg()->Value(0, QStringLiteral("FILERID")).toString().trimmed());
    return TResult::done();
}
