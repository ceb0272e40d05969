#pragma once
#include <QApplication>
#include <QWidget>
#include <chrono>
#include <functional>
#include <memory>
#include <source_location>

class QTimer;

// Watches for a modal window opened by the code under test and answers it. The
// answer is armed for the test that creates it: the watch stops when this object
// goes out of scope, so it can never answer a window of a later test.
//
// When the window has not opened `times` times by the end of the scope, or does not
// open within the time-out, the current test fails at the place that armed it. At a
// time-out any other modal window that is up is closed, so a test waiting in it ends.
class TModalAnswer
{
public:
    using TAct = std::function<bool(QWidget *)>; // false: not the window looked for

    TModalAnswer(TAct act, int times, std::chrono::milliseconds timeout,
                 const std::source_location &where);
    ~TModalAnswer();
    TModalAnswer(TModalAnswer &&) noexcept;
    TModalAnswer &operator=(TModalAnswer &&) = delete;

    // How many times the window was answered.
    int count() const;
    bool answered() const;
    // Stops watching; what has not opened by now is not required any more (for a
    // test that expects no window at all).
    void disarm();

private:
    struct TState;
    std::shared_ptr<TState> m_state;
    std::unique_ptr<QTimer> m_timer;
};

constexpr std::chrono::milliseconds ModalTimeout{5000};

// Runs `act` on the next modal window of class T once it is shown (`times` windows
// in turn: `act` gets the number of the window, from 0, when it takes one).
template <class T>
[[nodiscard]] TModalAnswer
WhenModal(const std::function<void(T *)> &act, std::chrono::milliseconds timeout = ModalTimeout,
          const std::source_location &where = std::source_location::current())
{
    return TModalAnswer(
        [act](QWidget *w) {
            auto *form = qobject_cast<T *>(w);
            if (!form)
                return false;
            act(form);
            return true;
        },
        1, timeout, where);
}

template <class T>
[[nodiscard]] TModalAnswer
WhenModals(int times, const std::function<void(T *, int)> &act,
           std::chrono::milliseconds timeout = ModalTimeout,
           const std::source_location &where = std::source_location::current())
{
    auto index = std::make_shared<int>(0);
    return TModalAnswer(
        [act, index](QWidget *w) {
            auto *form = qobject_cast<T *>(w);
            if (!form)
                return false;
            act(form, (*index)++);
            return true;
        },
        times, timeout, where);
}
