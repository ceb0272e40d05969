#pragma once
#include <QDate>
#include <QLineEdit>
#include <QPointer>

class QAction;
class QCalendarWidget;

// A date edit that may be empty. The text is "MM/dd/yyyy"; "M/d/yyyy", "M/d/yy"
// (years 2000-2099), the digits alone ("MMddyyyy", "MMddyy") and ISO dates are read too and shown
// in the house form when the box is left. Text that is not a date reads as no date; it is kept
// as typed, and leaving the box for another control of its window says so ("'6/15' is not a
// valid date") and puts the focus back in the box. A box may offer a calendar (SetCalendarPopup).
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
    // The box is empty or holds a date.
    bool HoldsDateOrNothing() const;

    // A button at the box's right end (and Alt+Down or F4 in the box) opens a calendar
    // on the box's date (today's when it holds none); a day clicked there, or Enter on
    // it, is the box's date. Off unless asked for.
    void SetCalendarPopup(bool on);
    bool CalendarPopup() const { return m_calendarButton != nullptr; }
    void ShowCalendar();
    // The calendar while it is open, else null.
    QCalendarWidget *OpenCalendar() const;

    // True when the box is empty or holds a date. Otherwise tells the user that the text
    // is not a date, keeps it, selects it with the focus back in the box, and is false.
    bool CheckText();
    // CheckText, and an empty box is refused too, with "Date must be entered".
    bool CheckDate();
    // The first box of `window` that is shown and holds text that is no date is checked
    // (CheckText); false when there was one. The OK buttons run this before they read
    // their dates.
    static bool CheckDatesIn(QWidget *window);
    // "'" + text + "' is not a valid date".
    static QString NotADateText(const QString &text);

    // Reads one of the accepted forms; a null QDate when the text is not a date.
    static QDate ParseText(const QString &text);

signals:
    // The date read from the box changed (typed, set or cleared).
    void DateChanged(const QDate &date);

protected:
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void OnTextChanged();
    void Tidy();
    // The check after the box was left, once the event that moved the focus is done.
    void CheckAfterLeaving();
    // Says that the text is no date and puts the focus back on it; false.
    bool TellNotADate();
    void CalendarPicked(const QDate &date);
    QAction *m_calendarButton = nullptr;
    QPointer<QCalendarWidget> m_calendar;
    QDate m_last;
    bool m_checkPending = false;
    bool m_telling = false;
};
