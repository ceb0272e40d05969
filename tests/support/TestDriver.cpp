/*
 * Takes the place of the person at the program: scripted answers are handed to its messages, and a
 * timer clicks through the update form. The environment is read once, in the constructor, so it
 * must be set before the program starts.
 */
#include "TestDriver.h"

#include "DownloadUpdateFormUnit.h"

#include <QApplication>
#include <QFile>
#include <QPushButton>
#include <QTimer>

TTestDriver::TTestDriver()
{
    const QStringList answers =
        qEnvironmentVariable("TALLIVO_TEST_ANSWERS").split(QLatin1Char(','), Qt::SkipEmptyParts);
    // Words are compared exactly and any other word counts as Ok: "Yes, No" gives Yes and Ok,
    // because of the space.
    for (const QString &a : answers)
        m_ui.answers << (a == QStringLiteral("Yes")  ? TMsgResult::Yes
                         : a == QStringLiteral("No") ? TMsgResult::No
                                                     : TMsgResult::Ok);
    const QString shownFile = qEnvironmentVariable("TALLIVO_TEST_SHOWN");
    m_ui.onMessage = [shownFile](const TScriptedInteraction::Shown &shown) {
        QFile f(shownFile);
        if (!shownFile.isEmpty() && f.open(QIODevice::Append))
            f.write(QCoreApplication::applicationName().toUtf8() + ": " + shown.text.toUtf8() +
                    "\n");
    };
    // with TALLIVO_TEST_REAL_MESSAGES=1 the program's own message boxes stay, for a
    // test that meets them on a display of its own
    if (qEnvironmentVariableIntValue("TALLIVO_TEST_REAL_MESSAGES") <= 0) {
        SetUserInteraction(&m_ui);
        m_scripted = true;
    }
    if (qEnvironmentVariableIntValue("TALLIVO_TEST_NEXT") > 0) {
        m_timer = new QTimer(this);
        connect(m_timer, &QTimer::timeout, this, &TTestDriver::pressNext);
        m_timer->start(200);
    }
}

TTestDriver::~TTestDriver()
{
    // The registered pointer leads to m_ui, which ends with this object.
    if (m_scripted)
        SetUserInteraction(nullptr);
}

void TTestDriver::pressNext()
{
    for (QWidget *w : QApplication::topLevelWidgets()) {
        auto *form = qobject_cast<TDownloadUpdateForm *>(w);
        // At most one click a tick and 200 in all, so a form that never finishes is not pressed
        // forever.
        if (form && form->isVisible() && !form->StepRunning() && m_presses < 200) {
            ++m_presses;
            form->NextButton->click();
            return;
        }
    }
}
