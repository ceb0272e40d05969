#pragma once
#include "Money.h"

#include <QLineEdit>

// An amount edit. It reads "1234.5", "$1,234.50", "-3" and "(12.00)"; text that is
// not a number leaves the amount empty (the box is cleared when it is left). The
// amount is shown as plain "1234.50" once the box is left.
class TMoneyEdit : public QLineEdit
{
    Q_OBJECT
public:
    explicit TMoneyEdit(QWidget *parent = nullptr);

    // The amount typed; zero when the box is empty or holds no number.
    Money Value() const;
    // Shows `value` as "1234.50".
    void SetValue(Money value);
    // True when the box holds no number.
    bool IsEmpty() const;
    void Clear();

signals:
    // The amount read from the box changed, or the box became empty or filled.
    void ValueChanged();

private:
    void OnTextChanged();
    void Tidy();
    std::optional<Money> m_last;
};
