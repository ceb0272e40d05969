/*
 * Starts a virtual X server as a child process, learns from its output which display it took and,
 * when asked, runs a window manager there. The constructor checks the tools, then the server, then
 * the manager, and leaves a text in m_problem at the first failure, so Problem() is to be read
 * before anything is run on the display. The display name set by startServer() reaches the manager
 * and the xdotool runs through Environment().
 */
#include "TestDisplay.h"

#include <QElapsedTimer>
#include <QStandardPaths>
#include <QThread>

namespace {
// The display numbers TALLIVO_TEST_DISPLAYS allows; empty: any free one.
QList<int> allowedDisplays()
{
    QList<int> numbers;
    const QString spec = qEnvironmentVariable("TALLIVO_TEST_DISPLAYS").remove(QLatin1Char(':'));
    for (const QString &part : spec.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        // "11-13,:15" gives 11, 12, 13 and 15. A part that is no number, a range with an end
        // missing ("11-") and a range that runs backwards add nothing; when no part adds a number
        // the list is empty, which means any free display.
        const QStringList range = part.split(QLatin1Char('-'));
        bool okFrom = false, okTo = false;
        const int from = range.first().trimmed().toInt(&okFrom);
        const int to = range.size() > 1 ? range.at(1).trimmed().toInt(&okTo) : from;
        if (okFrom && (range.size() == 1 || okTo))
            for (int n = from; n <= to; ++n)
                numbers << n;
    }
    return numbers;
}
} // namespace

TTestDisplay::TTestDisplay(bool windowManager, const QString &screen)
{
    const char *tools[] = {"Xvfb", "xdotool", windowManager ? "openbox" : nullptr};
    for (const char *tool : tools)
        if (tool && QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty()) {
            m_problem =
                QLatin1String(tool) +
                QStringLiteral(" is needed to run the program on a display of its own%1")
                    .arg(windowManager ? QStringLiteral(" with a window manager") : QString());
            return;
        }
    if (!startServer(screen)) {
        m_problem = QStringLiteral("Xvfb did not start");
        return;
    }
    if (!windowManager)
        return;
    // Must come after startServer(), since Environment() reads the m_display it sets.
    m_manager.setProcessEnvironment(Environment());
    m_manager.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_manager.setStandardOutputFile(QProcess::nullDevice());
    m_manager.start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
    // the manager is at work once it answers for the desktops (a property only a
    // window manager keeps)
    QElapsedTimer waited;
    waited.start();
    // The time limit is looked at between the tries, and one try may itself take up to 30 seconds
    // in XdoTool().
    while (!XdoTool({QStringLiteral("get_num_desktops")})) {
        if (m_manager.state() == QProcess::NotRunning || waited.elapsed() > 30000) {
            m_problem = QStringLiteral("openbox did not start");
            return;
        }
        QThread::msleep(100);
    }
}

TTestDisplay::~TTestDisplay()
{
    Kill();
}

bool TTestDisplay::startServer(const QString &screen)
{
    const QStringList options{QStringLiteral("-displayfd"),
                              QStringLiteral("1"),
                              QStringLiteral("-screen"),
                              QStringLiteral("0"),
                              screen,
                              QStringLiteral("-nolisten"),
                              QStringLiteral("tcp"),
                              QStringLiteral("-noreset")};
    // -displayfd: the server writes the number of its display once it is ready (and
    // picks a free one when none is named); -noreset: it does not reset when its
    // last client goes, which would refuse a program started again right after
    const auto start = [&](const QStringList &args) {
        m_server.start(QStringLiteral("Xvfb"), args);
        QByteArray out;
        // Descriptor 1 is the server's standard output, so the number arrives here as a line such
        // as "11\n" and becomes ":11". The wait ends early when the server exits; the text is then
        // no number and the start counts as failed.
        while (!out.contains('\n') && m_server.waitForReadyRead(30000))
            out += m_server.readAllStandardOutput();
        bool ok = false;
        const int number = out.trimmed().toInt(&ok);
        if (ok) {
            m_display = QLatin1Char(':') + QString::number(number);
            return true;
        }
        m_server.kill();
        // The process must be gone before the next number is tried, because the same QProcess
        // cannot be started while it still runs.
        m_server.waitForFinished(30000);
        return false;
    };
    const QList<int> allowed = allowedDisplays();
    if (allowed.isEmpty())
        return start(options);
    for (int n : allowed) // a display in use makes the server end at once
        if (start(QStringList{QLatin1Char(':') + QString::number(n)} + options))
            return true;
    return false;
}

QProcessEnvironment TTestDisplay::Environment() const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), m_display);
    // Replaces a platform the test itself may run with, such as offscreen, so that a Qt program
    // started here opens real X windows.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    return env;
}

void TTestDisplay::Kill()
{
    // The manager goes first because it is a client of the server. Processes that have ended are
    // skipped, so the destructor may follow an explicit Kill().
    for (QProcess *p : {&m_manager, &m_server}) {
        if (p->state() == QProcess::NotRunning)
            continue;
        p->kill();
        p->waitForFinished(30000);
    }
}

bool TTestDisplay::XdoTool(const QStringList &args, QByteArray *out) const
{
    QProcess p;
    p.setProcessEnvironment(Environment());
    p.start(QStringLiteral("xdotool"), args);
    // False also covers a tool that did not start, crashed or took over 30 seconds; out is filled
    // even then, with whatever was printed.
    const bool ok =
        p.waitForFinished(30000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    if (out)
        *out = p.readAllStandardOutput();
    return ok;
}

QString TTestDisplay::WindowId(const QString &pattern) const
{
    QByteArray out;
    if (!XdoTool({QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                  QStringLiteral("--name"), pattern},
                 &out))
        return QString();
    // xdotool prints one id a line, so "123\n456\n" gives "123".
    return QString::fromLatin1(out).split(QLatin1Char('\n')).first().trimmed();
}
