#pragma once
#include "UserInteraction.h"

#include <QObject>

class QTimer;

// Drives a test-only build of a program from the outside: the messages are
// answered from TALLIVO_TEST_ANSWERS ("Yes,No,..."; then the default answer)
// and their texts appended to the file TALLIVO_TEST_SHOWN (unless
// TALLIVO_TEST_REAL_MESSAGES=1 keeps the program's own message boxes); in the updater,
// TALLIVO_TEST_NEXT=1 presses Next whenever the window waits for it. Only the
// end-to-end test's builds contain it.
class TTestDriver : public QObject
{
    Q_OBJECT
public:
    TTestDriver();
    ~TTestDriver() override;

private:
    void pressNext();
    TScriptedInteraction m_ui;
    QTimer *m_timer = nullptr;
    int m_presses = 0;
    bool m_scripted = false;
};
