#pragma once
#include <QDate>
#include <QDateTime>
#include <QString>

// Dates as text are "MM/dd/yyyy" in the C locale, whatever the user's locale.
namespace TlvDate {

// The zero date of the books: 30 December 1899 (an empty date-time).
inline QDate zeroDate()
{
    return QDate(1899, 12, 30);
}
inline QDateTime zeroDateTime()
{
    return QDateTime(zeroDate(), QTime(0, 0));
}
inline bool isZero(const QDateTime &dt)
{
    return !dt.isValid() || dt == zeroDateTime();
}

QString formatDate(const QDate &date);       // "03/15/2014"
QString formatDateTime(const QDateTime &dt); // "03/15/2014 14:03:27"
// "03/15/2014", with " 14:03:27" after it unless the time is midnight.
QString formatDateAndTime(const QDateTime &dt);
// Reads "MM/dd/yyyy", "M/d/yyyy" and ISO dates; invalid when not a date.
QDate parseDate(const QString &text);
// Reads a date with an optional time ("14:03:27", "2:03:27 PM", "14:03"); invalid when not one.
QDateTime parseDateTime(const QString &text);

// A period or range [from, to + 1 day): the exclusive end of a range ending on `to`.
inline QDateTime rangeEnd(const QDate &to)
{
    return QDateTime(to.addDays(1), QTime(0, 0));
}
inline QDateTime startOf(const QDate &d)
{
    return QDateTime(d, QTime(0, 0));
}

} // namespace TlvDate
