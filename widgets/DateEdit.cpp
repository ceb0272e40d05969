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
    const auto m = shortYear.match(text);
    if (!m.hasMatch())
        return QDate();
    return QDate(2000 + m.captured(3).toInt(), m.captured(1).toInt(), m.captured(2).toInt());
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
