#pragma once
#include <QDate>
#include <QLineEdit>

// A date edit that may be empty. The text is "MM/dd/yyyy"; "M/d/yyyy", "M/d/yy"
// (years 2000-2099), the digits alone ("MMddyyyy", "MMddyy") and ISO dates are read too and shown
// in the house form when the box is left. Text that is not a date reads as no date and is cleared
// when the box is left.
class TDateEdit : public QLineEdit
{
    Q_OBJECT
public:
    explicit TDateEdit(QWidget *parent = nullptr);

    // The date shown; a null QDate when the box is empty or holds no date.
    QDate Date() const;
    // Shows `date`; a null or invalid date clears the box.
    void SetDate(const QDate &date);
    bool IsEmpty() const { return !Date().isValid(); }
    void Clear() { SetDate(QDate()); }

    // Reads one of the accepted forms; a null QDate when the text is not a date.
    static QDate ParseText(const QString &text);

signals:
    // The date read from the box changed (typed, set or cleared).
    void DateChanged(const QDate &date);

private:
    void OnTextChanged();
    void Tidy();
    QDate m_last;
};
