#pragma once
#include "Money.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QVariant>

// The report pictures: numbers and dates formatted by a format string, in
// English and without regard to the user's locale.
namespace TlvFormat {

// A number by a picture of "0" (digit), "#" (digit when needed), "," (thousands
// separators), "." (decimals) and literal text around them: "0##" gives "001",
// "#,##0.00" gives "1,234.50". Rounded half away from zero; negatives get "-" in front.
QString FormatFloat(const QString &format, double value);
// Money by a picture: "$,0.00" is Money::format; other pictures as FormatFloat.
QString FormatCurrency(const QString &format, Money value);
// A date and time by a picture of yyyy, yy, mmmm, mmm, mm, m, dddd, ddd, dd, d,
// hh, h, nn, ss and am/pm (an "m" after an hour means minutes); text in double or
// single quotes is literal. "mmmm d,yyyy" gives "June 30,2014".
QString FormatDateTime(const QString &format, const QDateTime &value);
// "mmmm d,yyyy".
QString LongDate(const QDate &date);

// A value as a report prints it: money and numbers by the picture when there is
// one ("$,0.00" for money even without), dates as "MM/dd/yyyy" (or the picture),
// text as it stands; null prints nothing.
QString ValueText(const QVariant &value, const QString &format = QString());

} // namespace TlvFormat
