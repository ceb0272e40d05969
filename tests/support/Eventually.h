#pragma once
#include <QTest>
#include <chrono>

// Polls until the condition holds or the time is up, letting events run between
// tries (a liveness check, not a measurement).
template <class F> bool eventually(F &&condition, int seconds = 60)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        QTest::qWait(100);
    }
    return true;
}
