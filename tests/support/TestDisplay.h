#pragma once
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

// An X server of the test's own (Xvfb), under a window manager (openbox) when
// asked, for running the real program as a person sees it; both end with the
// object. The server takes any free display, or one of those TALLIVO_TEST_DISPLAYS
// names ("11-19" or "11,12,15") on a machine whose displays are shared out.
class TTestDisplay
{
public:
    explicit TTestDisplay(bool windowManager,
                          const QString &screen = QStringLiteral("1024x768x24"));
    ~TTestDisplay();
    TTestDisplay(const TTestDisplay &) = delete;
    TTestDisplay &operator=(const TTestDisplay &) = delete;

    // Why the display cannot be used (a tool missing, a server that did not
    // start); empty when it can.
    QString Problem() const { return m_problem; }
    QString Display() const { return m_display; }
    // The test's environment with the display, for a program started on it.
    QProcessEnvironment Environment() const;
    void Kill();

    // Runs xdotool with the arguments on the display; true when it succeeded (its
    // output in out when given).
    bool XdoTool(const QStringList &args, QByteArray *out = nullptr) const;
    // The id of the first visible window whose title matches the pattern; empty when none.
    QString WindowId(const QString &pattern) const;

private:
    bool startServer(const QString &screen);
    QProcess m_server;
    QProcess m_manager;
    QString m_display;
    QString m_problem;
};
