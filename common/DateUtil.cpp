/*
 * Turns dates into text and back by fixed patterns. Reading tries the patterns in order and takes
 * the first that gives a valid value; failure is an invalid date, never an exception. An invalid
 * date is written as empty text, which reads back as invalid.
 */
#include "DateUtil.h"

#include <QLocale>
#include <QStringList>

namespace TlvDate {

QString formatDate(const QDate &date)
{
    return date.isValid() ? QLocale::c().toString(date, QStringLiteral("MM/dd/yyyy")) : QString();
}

QString formatDateTime(const QDateTime &dt)
{
    return dt.isValid() ? QLocale::c().toString(dt, QStringLiteral("MM/dd/yyyy HH:mm:ss"))
                        : QString();
}

QString formatDateAndTime(const QDateTime &dt)
{
    QString text = formatDate(dt.date());
    if (dt.time() != QTime(0, 0))
        text += dt.time().toString(QStringLiteral(" HH:mm:ss"));
    return text;
}

// The month comes first: "03/04/2014" is 4 March, and "15/03/2014" fits no form.
QDate parseDate(const QString &input)
{
    const QString text = input.trimmed();
    static const QStringList forms = {QStringLiteral("MM/dd/yyyy"), QStringLiteral("M/d/yyyy"),
                                      QStringLiteral("yyyy-MM-dd")};
    for (const QString &form : forms) {
        const QDate d = QLocale::c().toDate(text, form);
        if (d.isValid())
            return d;
    }
    return QDate();
}

QDateTime parseDateTime(const QString &input)
{
    const QString text = input.trimmed();
    // The first blank parts date from time, so an ISO text joined by "T" is not read.
    const int blank = int(text.indexOf(QLatin1Char(' ')));
    const QDate date = parseDate(blank < 0 ? text : text.left(blank));
    if (!date.isValid())
        return QDateTime();
    if (blank < 0)
        return QDateTime(date, QTime(0, 0));
    const QString timeText = text.mid(blank + 1).trimmed().toUpper();
    static const QStringList forms = {QStringLiteral("HH:mm:ss"),     QStringLiteral("H:mm:ss"),
                                      QStringLiteral("h:mm:ss AP"),   QStringLiteral("hh:mm:ss AP"),
                                      QStringLiteral("HH:mm:ss.zzz"), QStringLiteral("HH:mm"),
                                      QStringLiteral("h:mm AP")};
    // "2:03:27 PM" fails the 24-hour forms on its ending and gives 14:03:27 by the third.
    for (const QString &form : forms) {
        const QTime t = QLocale::c().toTime(timeText, form);
        if (t.isValid())
            return QDateTime(date, t);
    }
    // A good date with an unreadable time is invalid as a whole, not midnight of that day.
    return QDateTime();
}

} // namespace TlvDate
