#include "DateEdit.h"

#include "DateUtil.h"
#include "UserInteraction.h"

#include <QAction>
#include <QApplication>
#include <QCalendarWidget>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLocale>
#include <QPointer>
#include <QRegularExpression>
#include <QScreen>
#include <QStyle>
#include <QTimer>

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
    // Leaving the box shows the date in the house form; text that is no date stays as
    // typed (the user is told when the box is left), blanks alone go.
    const QDate date = Date();
    if (!date.isValid()) {
        if (!text().isEmpty() && text().trimmed().isEmpty())
            setText(QString());
        return;
    }
    const QString tidy = TlvDate::formatDate(date);
    if (tidy != text())
        setText(tidy);
}

bool TDateEdit::HoldsDateOrNothing() const
{
    return text().trimmed().isEmpty() || Date().isValid();
}

QString TDateEdit::NotADateText(const QString &text)
{
    return QLatin1Char('\'') + text + QStringLiteral("' is not a valid date");
}

bool TDateEdit::CheckText()
{
    m_checkPending = false;
    return HoldsDateOrNothing() || TellNotADate();
}

bool TDateEdit::CheckDate()
{
    m_checkPending = false;
    return Date().isValid() || TellNotADate();
}

bool TDateEdit::TellNotADate()
{
    const QPointer<TDateEdit> self(this);
    m_telling = true;
    // an empty box is a date not given, said in the entry windows' words
    MessageDlg(text().trimmed().isEmpty() ? QStringLiteral("Date must be entered")
                                          : NotADateText(text()),
               TMsgKind::Error, TMsgButton::Ok);
    if (!self)
        return false;
    m_telling = false;
    setFocus(Qt::OtherFocusReason);
    selectAll();
    return false;
}

bool TDateEdit::CheckDatesIn(QWidget *window)
{
    if (!window)
        return true;
    for (TDateEdit *edit : window->findChildren<TDateEdit *>())
        if (edit->isVisible() && !edit->HoldsDateOrNothing())
            return edit->CheckText();
    return true;
}

void TDateEdit::SetCalendarPopup(bool on)
{
    if (on == CalendarPopup())
        return;
    if (!on) {
        delete m_calendar;
        delete m_calendarButton;
        m_calendarButton = nullptr;
        return;
    }
    m_calendarButton =
        addAction(style()->standardIcon(QStyle::SP_ArrowDown), QLineEdit::TrailingPosition);
    m_calendarButton->setObjectName(QStringLiteral("CalendarButton"));
    connect(m_calendarButton, &QAction::triggered, this, &TDateEdit::ShowCalendar);
}

void TDateEdit::ShowCalendar()
{
    if (!CalendarPopup() || OpenCalendar() || !isVisible())
        return;
    if (!m_calendar) {
        // one calendar for the box's life, hidden while closed
        m_calendar = new QCalendarWidget(this);
        m_calendar->setObjectName(QStringLiteral("Calendar"));
        m_calendar->setWindowFlags(Qt::Popup);
        connect(m_calendar, &QCalendarWidget::clicked, this, &TDateEdit::CalendarPicked);
        connect(m_calendar, &QCalendarWidget::activated, this, &TDateEdit::CalendarPicked);
    }
    const QDate date = Date();
    m_calendar->setSelectedDate(date.isValid() ? date : QDate::currentDate());
    // below the box, or above it where the screen ends first
    const QSize size = m_calendar->sizeHint();
    QPoint at = mapToGlobal(QPoint(0, height()));
    if (const QScreen *shown = screen()) {
        const QRect room = shown->availableGeometry();
        if (at.y() + size.height() > room.bottom())
            at.setY(mapToGlobal(QPoint(0, 0)).y() - size.height());
        at.setX(qMax(room.left(), qMin(at.x(), room.right() - size.width())));
    }
    m_calendar->resize(size);
    m_calendar->move(at);
    m_calendar->show();
    m_calendar->setFocus(Qt::PopupFocusReason);
}

QCalendarWidget *TDateEdit::OpenCalendar() const
{
    return m_calendar && m_calendar->isVisible() ? m_calendar.data() : nullptr;
}

void TDateEdit::CalendarPicked(const QDate &date)
{
    SetDate(date);
    if (m_calendar)
        m_calendar->hide(); // the focus goes back to the box
    selectAll();
}

void TDateEdit::keyPressEvent(QKeyEvent *event)
{
    if (CalendarPopup() &&
        (event->key() == Qt::Key_F4 ||
         (event->key() == Qt::Key_Down && event->modifiers() == Qt::AltModifier))) {
        ShowCalendar();
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void TDateEdit::focusInEvent(QFocusEvent *event)
{
    m_checkPending = false; // back in the box before the check ran: nothing to say yet
    QLineEdit::focusInEvent(event);
}

void TDateEdit::focusOutEvent(QFocusEvent *event)
{
    QLineEdit::focusOutEvent(event); // editingFinished: the date in the house form
    // A drop-down or a window coming up over this one does not leave the box, and
    // neither does the message that says the text is no date.
    const Qt::FocusReason reason = event->reason();
    if (reason == Qt::PopupFocusReason || reason == Qt::ActiveWindowFocusReason || m_telling ||
        HoldsDateOrNothing())
        return;
    // Said once the event that moved the focus is done: a button pressed with the mouse
    // has its click first, so an OK button that checks the dates itself says it once and
    // a Cancel button closes the window without a word.
    m_checkPending = true;
    QMetaObject::invokeMethod(this, &TDateEdit::CheckAfterLeaving, Qt::QueuedConnection);
}

void TDateEdit::CheckAfterLeaving()
{
    if (!m_checkPending)
        return;
    if (QGuiApplication::mouseButtons() != Qt::NoButton) {
        // the button that took the focus is still held down: wait for its click
        const QPointer<TDateEdit> self(this);
        QTimer::singleShot(20, this, [self] {
            if (self)
                self->CheckAfterLeaving();
        });
        return;
    }
    m_checkPending = false;
    // Only when the focus went to another control of this window, still shown.
    QWidget *now = QApplication::focusWidget();
    if (!isVisible() || !window()->isVisible() || !now || now == this || now->window() != window())
        return;
    CheckText();
}
