/*
 * Normalises text, tests it against the control-character, Windows-1252 and width rules, and words
 * a failure for the user. CheckRow and CheckColumns pick the string values out of a row or a map,
 * pass them through Check and put the normalised text back, stopping at the first refusal.
 * UpperWin1252 stands apart from that path but relies on the same InWin1252 test. Nothing is kept
 * between calls, and a refusal is returned, not thrown.
 */
#include "TextCheck.h"

#include "Win1252.h"

#include <QList>

namespace TextCheck {

namespace {
QString codeName(char32_t code)
{
    // Pads to four hex digits and grows beyond that: 0xE9 gives "U+00E9", 0x1F600 gives "U+1F600".
    return QStringLiteral("U+%1").arg(uint(code), 4, 16, QLatin1Char('0')).toUpper();
}

QString controlName(char32_t code)
{
    switch (code) {
    case 0x00:
        return QStringLiteral("NUL");
    case 0x09:
        return QStringLiteral("TAB");
    case 0x0A:
        return QStringLiteral("LF, a line break");
    case 0x0D:
        return QStringLiteral("CR, a line break");
    default:
        return codeName(code);
    }
}

bool isControl(char32_t code)
{
    // Needed beside InWin1252, which accepts every code below 0x80, control characters included.
    return code < 0x20 || (code >= 0x7F && code < 0xA0);
}

bool allowedInLongText(char32_t code)
{
    return code == 0x09 || code == 0x0A || code == 0x0D;
}

QString quoted(const QString &label)
{
    return QLatin1Char('"') + label + QLatin1Char('"');
}

bool isText(const QVariant &v)
{
    // A null stays null and a number or date is left alone, since toString() would turn them into
    // text.
    return !v.isNull() && v.typeId() == QMetaType::QString;
}

// Gives the column's name as the table spells it. An unknown name gives an empty string and width
// 0, which Check takes as no limit.
QString widthOf(const QList<TEditRow::TFieldDef> &fields, const QString &name, int *width)
{
    for (const TEditRow::TFieldDef &f : fields)
        if (f.name.compare(name, Qt::CaseInsensitive) == 0) {
            *width = f.size;
            return f.name;
        }
    *width = 0;
    return QString();
}
} // namespace

bool InWin1252(char32_t code)
{
    if (code < 0x80 || (code >= 0xA0 && code <= 0xFF))
        return true;
    // Must come before the cast to char16_t, which would cut U+10041 down to U+0041 and accept it
    // as "A".
    if (code > 0xFFFF)
        return false;
    bool ok = false;
    Win1252::fromUnicode(QString(QChar(char16_t(code))), &ok);
    return ok;
}

TChecked Check(const QString &value, const QString &label, int width, bool oneLine)
{
    TChecked out;
    // Goes first because both later tests depend on it: "e" with U+0301 is two codes, the second
    // outside Windows-1252, but composed it is one storable "é".
    out.text = value.normalized(QString::NormalizationForm_C);
    // Whole code points, so a character held as a surrogate pair is tested and quoted as one.
    const QList<uint> codes = out.text.toUcs4();
    for (const uint code : codes) {
        if (isControl(code) && (oneLine || !allowedInLongText(code))) {
            out.refusal = QStringLiteral("The text of %1 holds a control character (%2), which "
                                         "cannot be kept in %3. Please remove it.")
                              .arg(quoted(label), controlName(code),
                                   oneLine ? QStringLiteral("a one-line field")
                                           : QStringLiteral("the books"));
            return out;
        }
        if (!InWin1252(code)) {
            const char32_t c32 = code;
            out.refusal =
                QStringLiteral("The text of %1 holds the character \"%2\" (%3), which cannot be "
                               "stored: only the letters and signs of Windows-1252 (Western "
                               "European) can be kept. Please replace it.")
                    .arg(quoted(label), QString::fromUcs4(&c32, 1), codeName(code));
            return out;
        }
    }
    // Every character is now one of Windows-1252: one byte each in the database.
    if (width > 0 && codes.size() > width)
        out.refusal = QStringLiteral("The text of %1 is too long: %2 characters, at most %3 fit.")
                          .arg(quoted(label))
                          .arg(codes.size())
                          .arg(width);
    // A text that is too long arrives here with its refusal set and text still filled in, so
    // callers must ask Ok() first.
    return out;
}

QString UpperWin1252(const QString &text)
{
    QString out;
    out.reserve(text.size());
    const QList<uint> codes = text.toUcs4();
    for (const uint code : codes) {
        const char32_t c32 = code;
        const QString one = QString::fromUcs4(&c32, 1);
        const QString upper = one.toUpper();
        const QList<uint> upperCodes = upper.toUcs4();
        // A character already outside Windows-1252 still takes a one-letter capital, as there is
        // no storable form to lose.
        if (upperCodes.size() == 1 && (!InWin1252(code) || InWin1252(upperCodes.first())))
            out += upper;
        else
            out += one;
    }
    return out;
}

std::optional<TRowRefusal> CheckRow(TEditRow &row,
                                    const std::function<QString(const QString &)> &label,
                                    const QStringList &only)
{
    for (const TEditRow::TFieldDef &f : row.Fields()) {
        // A field without a positive size skips the whole check, while in CheckColumns a width of
        // 0 lifts only the length limit.
        if (f.size <= 0 || (!only.isEmpty() && !only.contains(f.name, Qt::CaseInsensitive)))
            continue;
        const QVariant v = row.Value(f.name);
        if (!isText(v))
            continue;
        // An empty std::function throws when called, hence the test.
        QString shown = label ? label(f.name) : QString();
        if (shown.isEmpty())
            shown = f.name;
        const TChecked checked = Check(v.toString(), shown, f.size);
        // Fields before the refused one keep the normalised values already set.
        if (!checked.Ok())
            return TRowRefusal{f.name, checked.refusal};
        if (checked.text != v.toString())
            row.SetValue(f.name, checked.text);
    }
    return std::nullopt;
}

std::optional<TRowRefusal> CheckColumns(QVariantMap &values,
                                        const QList<TEditRow::TFieldDef> &columns)
{
    for (auto it = values.begin(); it != values.end(); ++it) {
        if (!isText(it.value()))
            continue;
        int width = 0;
        QString column = widthOf(columns, it.key(), &width);
        if (column.isEmpty())
            column = it.key();
        const TChecked checked = Check(it.value().toString(), column, width);
        // The field carries the map's own key, while the message uses the table's spelling.
        if (!checked.Ok())
            return TRowRefusal{it.key(), checked.refusal};
        // Replacing a value in place leaves the iterator valid.
        it.value() = checked.text;
    }
    return std::nullopt;
}

} // namespace TextCheck
