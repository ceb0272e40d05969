/*
 * Turns numbers, money and dates into English text by format pictures. ValueText looks at the type
 * held in the variant and passes the value on to FormatCurrency, FormatFloat or FormatDateTime;
 * with no picture it picks a default for the type. FormatFloat splits its picture into prefix,
 * number part and suffix and builds the digits itself, while FormatDateTime walks its picture from
 * left to right. Nothing is kept between calls.
 */
#include "ReportFormat.h"

#include "DateUtil.h"

#include <cmath>

namespace TlvFormat {

namespace {

const char *const MonthNames[] = {"January",   "February", "March",    "April",
                                  "May",       "June",     "July",     "August",
                                  "September", "October",  "November", "December"};
// Monday comes first because QDate::dayOfWeek counts from 1 for Monday to 7 for Sunday.
const char *const DayNames[] = {"Monday", "Tuesday",  "Wednesday", "Thursday",
                                "Friday", "Saturday", "Sunday"};

bool isDigitPlaceholder(QChar c)
{
    return c == QLatin1Char('0') || c == QLatin1Char('#');
}

} // namespace

QString FormatFloat(const QString &format, double value)
{
    // Without a picture up to 15 significant digits print, so 1234.5 gives "1234.5" and very large
    // values get an exponent.
    if (format.isEmpty())
        return QString::number(value, 'g', 15);
    // literal prefix, the number part, literal suffix
    int first = -1, last = -1;
    // The number part runs from the first to the last placeholder, point or comma. "$,0.00" splits
    // into prefix "$", number part ",0.00" and an empty suffix.
    for (int i = 0; i < format.size(); ++i) {
        const QChar c = format.at(i);
        if (isDigitPlaceholder(c) || c == QLatin1Char('.') || c == QLatin1Char(',')) {
            if (first < 0)
                first = i;
            last = i;
        }
    }
    // A picture with no number part is all literal and prints without the value.
    if (first < 0)
        return format;
    const QString prefix = format.left(first);
    const QString suffix = format.mid(last + 1);
    const QString number = format.mid(first, last - first + 1);
    const bool thousands = number.contains(QLatin1Char(','));
    const int point = int(number.indexOf(QLatin1Char('.')));
    const QString intPart = point < 0 ? number : number.left(point);
    const QString decPart = point < 0 ? QString() : number.mid(point + 1);
    // Counts the placeholders from the first "0" on, a later "#" included: "0##" asks for three
    // digits, "#,##0" for one.
    int minInt = 0;
    const int firstZero = int(intPart.indexOf(QLatin1Char('0')));
    if (firstZero >= 0)
        for (int i = firstZero; i < intPart.size(); ++i)
            if (isDigitPlaceholder(intPart.at(i)))
                ++minInt;
    // maxDec counts all decimal places, minDec those up to the last "0": "0.0#" keeps at least one
    // and at most two.
    int minDec = 0, maxDec = 0;
    for (QChar c : decPart) {
        if (c == QLatin1Char('0'))
            minDec = ++maxDec;
        else if (c == QLatin1Char('#'))
            ++maxDec;
    }
    // The digits are taken from one scaled whole number, so a carry reaches the integer part:
    // 9.996 at two places becomes 1000 and prints as 10.00.
    const double scale = std::pow(10.0, maxDec);
    const double rounded = std::round(std::fabs(value) * scale); // half away from zero
    // The sign is decided after rounding, so -0.001 at two places prints without a minus.
    const bool negative = value < 0 && rounded != 0;
    QString digits = QString::number(rounded, 'f', 0);
    // Leaves at least one digit before the point: 0.05 at two places is "5", padded to "005", then
    // split into "0" and "05".
    while (digits.size() < maxDec + 1)
        digits.prepend(QLatin1Char('0'));
    QString whole = digits.left(digits.size() - maxDec);
    QString decimals = digits.right(maxDec);
    while (decimals.size() > minDec && decimals.endsWith(QLatin1Char('0')))
        decimals.chop(1);
    // leading zeros: as many as the picture asks for, none beyond
    while (whole.size() > 1 && whole.startsWith(QLatin1Char('0')))
        whole.remove(0, 1);
    // With no "0" before the point a lone zero is dropped: 0.5 by "#.00" gives ".50".
    if (whole == QLatin1String("0") && minInt == 0)
        whole.clear();
    while (whole.size() < minInt)
        whole.prepend(QLatin1Char('0'));
    // Grouping waits until the padding is done, as added zeros would shift the separators.
    if (thousands)
        whole = GroupThousands(whole);
    QString out = whole;
    if (!decimals.isEmpty())
        out += QLatin1Char('.') + decimals;
    // The minus goes before the prefix: "-$5.00", not "$-5.00".
    return (negative ? QStringLiteral("-") : QString()) + prefix + out + suffix;
}

QString FormatCurrency(const QString &format, Money value)
{
    if (format == QLatin1String("$,0.00"))
        return value.format();
    return FormatFloat(format, value.toDouble());
}

QString FormatDateTime(const QString &format, const QDateTime &value)
{
    const QDate d = value.date();
    const QTime t = value.time();
    QString out;
    const QString f = format;
    const int n = int(f.size());
    // Tells minutes from months for "m". Separators, quoted text and am/pm leave it set, so the
    // colon in "hh:mm" does not break the link; the other date and time letters clear it.
    bool lastWasHour = false;
    auto run = [&](int i) {
        int k = i;
        while (k < n && f.at(k).toLower() == f.at(i).toLower())
            ++k;
        return k - i;
    };
    for (int i = 0; i < n;) {
        const QChar c = f.at(i);
        const QChar lc = c.toLower();
        // A quote without its partner makes the rest of the picture literal.
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            const int end = int(f.indexOf(c, i + 1));
            const int stop = end < 0 ? n : end;
            out += f.mid(i + 1, stop - i - 1);
            i = stop + 1;
            continue;
        }
        // Tested before single letters, else the "m" in "am/pm" would be read as a month or
        // minute. The case of its first letter sets the case of the output.
        if (f.mid(i, 5).compare(QLatin1String("am/pm"), Qt::CaseInsensitive) == 0) {
            const bool pm = t.hour() >= 12;
            QString s = pm ? QStringLiteral("pm") : QStringLiteral("am");
            if (c.isUpper())
                s = s.toUpper();
            out += s;
            i += 5;
            continue;
        }
        const int len = run(i);
        if (lc == QLatin1Char('y')) {
            out += len <= 2 ? QString::number(d.year() % 100).rightJustified(2, QLatin1Char('0'))
                            : QString::number(d.year()).rightJustified(4, QLatin1Char('0'));
            lastWasHour = false;
        } else if (lc == QLatin1Char('m')) {
            // Only one or two letters can mean minutes; "mmm" after an hour is still a month name.
            if (lastWasHour && len <= 2) {
                out += len == 2 ? QString::number(t.minute()).rightJustified(2, QLatin1Char('0'))
                                : QString::number(t.minute());
            } else if (len >= 4) {
                out += QLatin1String(MonthNames[d.month() - 1]);
            } else if (len == 3) {
                out += QLatin1String(MonthNames[d.month() - 1]).left(3);
            } else {
                out += len == 2 ? QString::number(d.month()).rightJustified(2, QLatin1Char('0'))
                                : QString::number(d.month());
            }
            lastWasHour = false;
        } else if (lc == QLatin1Char('d')) {
            if (len >= 4)
                out += QLatin1String(DayNames[d.dayOfWeek() - 1]);
            else if (len == 3)
                out += QLatin1String(DayNames[d.dayOfWeek() - 1]).left(3);
            else
                out += len == 2 ? QString::number(d.day()).rightJustified(2, QLatin1Char('0'))
                                : QString::number(d.day());
            lastWasHour = false;
        } else if (lc == QLatin1Char('h')) {
            int hour = t.hour();
            // An am/pm mark later in the picture switches to the 12-hour clock: 0 becomes 12 and
            // 13 becomes 1.
            if (f.indexOf(QLatin1String("am/pm"), i, Qt::CaseInsensitive) >= 0) {
                hour %= 12;
                if (hour == 0)
                    hour = 12;
            }
            out += len >= 2 ? QString::number(hour).rightJustified(2, QLatin1Char('0'))
                            : QString::number(hour);
            lastWasHour = true;
        } else if (lc == QLatin1Char('n')) {
            out += len >= 2 ? QString::number(t.minute()).rightJustified(2, QLatin1Char('0'))
                            : QString::number(t.minute());
            lastWasHour = false;
        } else if (lc == QLatin1Char('s')) {
            out += len >= 2 ? QString::number(t.second()).rightJustified(2, QLatin1Char('0'))
                            : QString::number(t.second());
            lastWasHour = false;
        } else {
            out += f.mid(i, len);
        }
        i += len;
    }
    return out;
}

QString LongDate(const QDate &date)
{
    // Midnight only completes the QDateTime; this picture prints no time.
    return FormatDateTime(QStringLiteral("mmmm d,yyyy"), QDateTime(date, QTime(0, 0)));
}

QString ValueText(const QVariant &value, const QString &format)
{
    if (value.isNull() || !value.isValid())
        return QString();
    const int type = value.metaType().id();
    // Compared ahead of the switch because Qt gives a program's own type its id at run time, which
    // cannot be a case label.
    if (type == qMetaTypeId<Money>())
        return FormatCurrency(format.isEmpty() ? QStringLiteral("$,0.00") : format,
                              value.value<Money>());
    switch (type) {
    case QMetaType::QDate:
        return format.isEmpty() ? TlvDate::formatDate(value.toDate())
                                : FormatDateTime(format, QDateTime(value.toDate(), QTime(0, 0)));
    case QMetaType::QDateTime:
        return format.isEmpty() ? TlvDate::formatDate(value.toDateTime().date())
                                : FormatDateTime(format, value.toDateTime());
    case QMetaType::Double:
    case QMetaType::Float:
        // Goes through Money so that a plain number prints just as a money value does under this
        // picture.
        if (format == QLatin1String("$,0.00"))
            return Money::fromDouble(value.toDouble()).format();
        return format.isEmpty() ? QString::number(value.toDouble(), 'f', 2)
                                : FormatFloat(format, value.toDouble());
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::Short:
        // An integer counts as whole dollars here, not cents.
        if (format == QLatin1String("$,0.00"))
            return Money::fromDollars(value.toLongLong()).format();
        return format.isEmpty() ? value.toString() : FormatFloat(format, value.toDouble());
    default:
        return value.toString();
    }
}

} // namespace TlvFormat
