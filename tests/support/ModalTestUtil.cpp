/*
 * Answers modal windows from a timer, because the code that opens one usually waits inside it
 * while its event loop still runs timers. The timer's function and the object share one state,
 * which holds the count, the deadline and whether more answers are due.
 */
#include "ModalTestUtil.h"

#include <QDeadlineTimer>
#include <QTest>
#include <QTimer>

struct TModalAnswer::TState
{
    // Returns true once it has dealt with the window; after false it is tried again on a later
    // tick.
    TAct act;
    int times = 1;
    int count = 0;
    std::chrono::milliseconds timeout;
    QDeadlineTimer deadline;
    std::source_location where;
    bool failed = false;
    bool armed = true;

    void fail(const QString &why)
    {
        failed = true;
        armed = false;
        QTest::qFail(qPrintable(why), where.file_name(), int(where.line()));
    }
};

TModalAnswer::TModalAnswer(TAct act, int times, std::chrono::milliseconds timeout,
                           const std::source_location &where)
    : m_state(std::make_shared<TState>()), m_timer(std::make_unique<QTimer>())
{
    m_state->act = std::move(act);
    m_state->times = times;
    m_state->timeout = timeout;
    m_state->deadline = QDeadlineTimer(timeout);
    m_state->where = where;
    QTimer *timer = m_timer.get();
    // Captures the shared state and the timer instead of this, so the connection still works after
    // the object is moved.
    QObject::connect(timer, &QTimer::timeout, timer, [state = m_state, timer] {
        if (!state->armed) {
            timer->stop();
            return;
        }
        QWidget *modal = QApplication::activeModalWidget();
        if (modal && modal->isVisible() && state->act(modal)) {
            ++state->count;
            state->deadline = QDeadlineTimer(state->timeout); // for the next one
            if (state->count >= state->times) {
                state->armed = false;
                timer->stop();
            }
            return;
        }
        if (!state->deadline.hasExpired())
            return;
        timer->stop();
        state->fail(QStringLiteral("the modal window expected did not open within %1 ms")
                        .arg(state->timeout.count()));
        // Closes a window nobody answered, so that code waiting in it can go on.
        if (QWidget *other = QApplication::activeModalWidget())
            other->close();
    });
    timer->start(5);
}

TModalAnswer::TModalAnswer(TModalAnswer &&) noexcept = default;

TModalAnswer::~TModalAnswer()
{
    if (!m_state)
        return; // moved from
    m_timer->stop();
    // With times 2 and one answer this reports 1 of 2, but it stays silent after disarm or when
    // the test has already failed.
    if (m_state->armed && !m_state->failed && !QTest::currentTestFailed())
        m_state->fail(QStringLiteral("the modal window expected opened %1 of %2 times")
                          .arg(m_state->count)
                          .arg(m_state->times));
}

int TModalAnswer::count() const
{
    return m_state->count;
}

bool TModalAnswer::answered() const
{
    return m_state->count >= m_state->times;
}

void TModalAnswer::disarm()
{
    m_state->armed = false;
    m_timer->stop();
}
