#include "DateEdit.h"

#include "DateUtil.h"

#include <QLocale>
#include <QRegularExpression>

TDateEdit::TDateEdit(QWidget *parent) : QLineEdit(parent)
{
    setMaxLength(10);
    setPlaceholderText(QStringLiteral("MM/DD/YYYY"));
    connect(this, &QLineEdit::textChanged, this, &TDateEdit::OnTextChanged);
    connect(this, &QLineEdit::editingFinished, this, &TDateEdit::Tidy);
}

QDate TDateEdit::ParseText(const QString &input)
{
    const QString text = input.trimmed();
    if (text.isEmpty())
        return QDate();
    const QDate full = TlvDate::parseDate(text);
    if (full.isValid())
        return full;
    static const QRegularExpression shortYear(QStringLiteral("^(\\d{1,2})/(\\d{1,2})/(\\d{2})$"));
    // the digits alone, as typed into a masked box: MMDDYYYY or MMDDYY
    static const QRegularExpression digits(QStringLiteral("^(\\d{2})(\\d{2})(\\d{4}|\\d{2})$"));
    auto m = shortYear.match(text);
    if (!m.hasMatch())
        m = digits.match(text);
    if (!m.hasMatch())
        return QDate();
    const int year = m.captured(3).toInt();
    return QDate(m.capturedLength(3) == 2 ? 2000 + year : year, m.captured(1).toInt(),
                 m.captured(2).toInt());
}

QDate TDateEdit::Date() const
{
    return ParseText(text());
}

void TDateEdit::SetDate(const QDate &date)
{
    setText(date.isValid() ? TlvDate::formatDate(date) : QString());
}

void TDateEdit::OnTextChanged()
{
    const QDate now = Date();
    if (now == m_last)
        return;
    m_last = now;
    emit DateChanged(now);
}

void TDateEdit::Tidy()
{
    // Leaving the box shows the date in the house form; text that is no date goes.
    const QDate date = Date();
    const QString tidy = date.isValid() ? TlvDate::formatDate(date) : QString();
    if (tidy != text())
        setText(tidy);
}
