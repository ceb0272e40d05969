#pragma once
#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <functional>

// Runs `act` on the first modal window of class T once it is shown (for tests that
// answer a modal dialog opened by the code under test).
template <class T> void WhenModal(const std::function<void(T *)> &act)
{
    auto *timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        auto *form = qobject_cast<T *>(QApplication::activeModalWidget());
        if (!form || !form->isVisible())
            return;
        timer->stop();
        timer->deleteLater();
        act(form);
    });
    timer->start(5);
}
