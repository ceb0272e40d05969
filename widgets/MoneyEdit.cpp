/*
 * Treats the text of the box as the only store of the amount, parsing it afresh on each request.
 * m_last remembers the last parsed amount so that edits which leave it unchanged, such as "12" to
 * "12.0", raise no signal. Tidy rewrites the text through setText, which passes through
 * OnTextChanged again.
 */
#include "MoneyEdit.h"

TMoneyEdit::TMoneyEdit(QWidget *parent) : QLineEdit(parent)
{
    setMaxLength(20);
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    connect(this, &QLineEdit::textChanged, this, &TMoneyEdit::OnTextChanged);
    connect(this, &QLineEdit::editingFinished, this, &TMoneyEdit::Tidy);
}

Money TMoneyEdit::Value() const
{
    return Money::parse(text()).value_or(Money());
}

bool TMoneyEdit::IsEmpty() const
{
    return !Money::parse(text()).has_value();
}

void TMoneyEdit::SetValue(Money value)
{
    setText(value.toPlainString());
}

void TMoneyEdit::Clear()
{
    setText(QString());
}

void TMoneyEdit::OnTextChanged()
{
    const std::optional<Money> now = Money::parse(text());
    if (now == m_last)
        return;
    m_last = now;
    emit ValueChanged();
}

void TMoneyEdit::Tidy()
{
    // "$1,234.50" becomes "1234.50"; text that does not parse becomes empty.
    const std::optional<Money> value = Money::parse(text());
    const QString tidy = value ? value->toPlainString() : QString();
    if (tidy != text())
        setText(tidy);
}
