// The real program as a person meets it: on a display of its own under a window
// manager (Xvfb and openbox), started, looked at through xdotool and ended.
#include "Eventually.h"
#include "IniFile.h"
#include "TestDatabase.h"
#include "TestDisplay.h"

#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTest>
#include <chrono>
#include <csignal>
#include <memory>

namespace {

// An address on this machine where nothing listens: a request is refused at once,
// as on a machine that is offline.
QString refusingAddress()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    const quint16 port = probe.serverPort();
    probe.close();
    return QStringLiteral("http://127.0.0.1:%1/upd/tlvupdate.ini").arg(port);
}

// How a run of the program ended, for a failure message.
QString howItEnded(QProcess &program)
{
    QString text = program.exitStatus() == QProcess::CrashExit
                       ? QStringLiteral("crashed")
                       : QStringLiteral("exit code %1").arg(program.exitCode());
    // the last line it wrote (the C library's or the sanitizer's word on an abort)
    const QByteArray out = program.readAll().trimmed();
    if (!out.isEmpty())
        text += QStringLiteral(": ") + QString::fromLocal8Bit(out.split('\n').last());
    return text;
}

const QString Restore = QStringLiteral("Restore");
const QString MainWindowTitle = QStringLiteral("^Tallivo  Name: ");
} // namespace

class tst_Desktop : public QObject
{
    Q_OBJECT
private:
    static QString binaryDir() { return qEnvironmentVariable("TALLIVO_TEST_BINARY_DIR"); }

    // A start of the program in the world's data folder on the display.
    static void start(QProcess &program, const QString &binary, const TTestDisplay &display,
                      TTestWorld &world, const QStringList &extra = {})
    {
        QProcessEnvironment env = display.Environment();
        env.insert(QStringLiteral("TALLIVO_DATA_DIR"), world.dataFolder());
        env.insert(QStringLiteral("TEMP"), world.dataFolder() + QStringLiteral("temp"));
        for (const QString &pair : extra)
            env.insert(pair.section(QLatin1Char('='), 0, 0), pair.section(QLatin1Char('='), 1));
        program.setProcessEnvironment(env);
        program.setProcessChannelMode(QProcess::MergedChannels);
        program.start(binary, {});
    }

private slots:
    // A build with an update key, the splash on and an update site that refuses at
    // once: the error box comes while the splash is up, and the splash's time ends
    // under the box. Twenty starts, four at a time on displays of their own: each
    // keeps its box and ends by its own close when asked.
    void startWithTheUpdateSiteRefusing()
    {
        const QString binary = binaryDir() + QStringLiteral("/tests/e2e/Tallivo");
        if (!QFile::exists(binary))
            QSKIP("the keyed test build of the program (tests/e2e/Tallivo) is not built");
        constexpr int Displays = 4;
        constexpr int Rounds = 5;
        std::vector<std::unique_ptr<TTestDisplay>> displays;
        std::vector<std::unique_ptr<TTestWorld>> worlds;
        for (int i = 0; i < Displays; ++i) {
            displays.push_back(std::make_unique<TTestDisplay>(true));
            if (!displays.back()->Problem().isEmpty())
                QSKIP(qPrintable(displays.back()->Problem()));
            worlds.push_back(std::make_unique<TTestWorld>());
            worlds.back()->createDatabase();
            TIniFile ini(worlds.back()->iniFile());
            ini.WriteBool(QStringLiteral("General"), QStringLiteral("ShowSplash"), true);
            ini.WriteString(QStringLiteral("UPDATER"), QStringLiteral("UpdateURL"),
                            refusingAddress());
        }
        QStringList failures;
        int starts = 0;
        for (int round = 0; round < Rounds; ++round) {
            std::vector<std::unique_ptr<QProcess>> programs;
            for (int i = 0; i < Displays; ++i) {
                programs.push_back(std::make_unique<QProcess>());
                start(*programs.back(), binary, *displays[i], *worlds[i],
                      {QStringLiteral("TALLIVO_TEST_REAL_MESSAGES=1")});
                QVERIFY(programs.back()->waitForStarted());
                ++starts;
            }
            // the error box is up (the splash came before it, its timer runs)
            for (int i = 0; i < Displays; ++i)
                QVERIFY2(
                    eventually([&] {
                        return programs[i]->state() == QProcess::NotRunning ||
                               !displays[i]->WindowId(QStringLiteral("^HTTP Error$")).isEmpty();
                    }),
                    "the update site's error box did not appear");
            // the splash's four seconds pass while the boxes are up
            QTest::qWait(4500);
            for (int i = 0; i < Displays; ++i) {
                QProcess &p = *programs[i];
                if (p.state() == QProcess::NotRunning) {
                    failures << QStringLiteral("start %1 ended under its box: %2")
                                    .arg(round * Displays + i + 1)
                                    .arg(howItEnded(p));
                    continue;
                }
                if (displays[i]->WindowId(QStringLiteral("^HTTP Error$")).isEmpty())
                    failures
                        << QStringLiteral("start %1 lost its box").arg(round * Displays + i + 1);
                ::kill(pid_t(p.processId()), SIGTERM);
            }
            for (int i = 0; i < Displays; ++i) {
                QProcess &p = *programs[i];
                if (p.state() != QProcess::NotRunning && !p.waitForFinished(60000)) {
                    p.kill();
                    p.waitForFinished(30000);
                    failures
                        << QStringLiteral("start %1 did not end").arg(round * Displays + i + 1);
                } else if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
                    const QString ended = howItEnded(p);
                    if (!failures.join(QString()).contains(ended))
                        failures << QStringLiteral("start %1 ended with %2")
                                        .arg(round * Displays + i + 1)
                                        .arg(ended);
                }
            }
        }
        QCOMPARE(starts, Displays * Rounds);
        QVERIFY2(failures.isEmpty(), qPrintable(failures.join(QLatin1Char('\n'))));
    }

    // The main window maximised, three windows placed where only the maximised
    // window has room for them: after a start and a close, and after another, each
    // is where it was and as large.
    void windowsComeBackWhereTheyWereLeft()
    {
        const QString binary = binaryDir() + QStringLiteral("/Tallivo");
        if (!QFile::exists(binary))
            QSKIP("the Tallivo program is not built");
        TTestDisplay display(true);
        if (!display.Problem().isEmpty())
            QSKIP(qPrintable(display.Problem()));
        TTestWorld world;
        world.startDataModule();
        world.addCommittee(QStringLiteral("123-4567"));
        world.stopDataModule();
        TIniFile ini(world.iniFile());
        ini.WriteString(QStringLiteral("General"), QStringLiteral("LastOrg"),
                        QStringLiteral("123-4567"));
        ini.WriteBool(QStringLiteral("General"), QStringLiteral("ShowSplash"), false);
        ini.WriteBool(QStringLiteral("Window"), QStringLiteral("Maximized"), true);
        // the list of open windows, the one opened last (the active one) last
        ini.WriteInteger(Restore, QStringLiteral("TNamesListForm"), 0);
        ini.WriteInteger(Restore, QStringLiteral("TAccountsListForm"), 0);
        ini.WriteInteger(Restore, QStringLiteral("TRegisterForm0"), 100);
        const QList<QPair<QString, QRect>> placed{
            {QStringLiteral("Window_TNamesListForm"), QRect(20, 30, 400, 300)},
            {QStringLiteral("Window_TAccountsListForm"), QRect(450, 350, 500, 300)},
            {QStringLiteral("Window_TRegisterForm_100"), QRect(430, 20, 560, 320)}};
        for (const auto &[section, r] : placed) {
            ini.WriteInteger(section, QStringLiteral("Left"), r.x());
            ini.WriteInteger(section, QStringLiteral("Top"), r.y());
            ini.WriteInteger(section, QStringLiteral("Width"), r.width());
            ini.WriteInteger(section, QStringLiteral("Height"), r.height());
        }
        const auto savedPlace = [&](const QString &section) {
            return QRect(ini.ReadInteger(section, QStringLiteral("Left"), -1),
                         ini.ReadInteger(section, QStringLiteral("Top"), -1),
                         ini.ReadInteger(section, QStringLiteral("Width"), -1),
                         ini.ReadInteger(section, QStringLiteral("Height"), -1));
        };
        const auto openList = [&] {
            QStringList keys;
            for (const auto &line : ini.ReadSectionValues(Restore))
                keys << line.first;
            return keys;
        };
        for (int run = 1; run <= 2; ++run) {
            const QStringList before = openList();
            QProcess program;
            start(program, binary, display, world);
            QVERIFY(program.waitForStarted());
            QString window;
            QVERIFY2(
                eventually([&] { return !(window = display.WindowId(MainWindowTitle)).isEmpty(); }),
                "the main window did not appear");
            // the window manager gives the window the whole screen
            QVERIFY2(eventually([&] {
                         QByteArray out;
                         display.XdoTool({QStringLiteral("getwindowgeometry"), window}, &out);
                         return out.contains("Geometry: 1024x");
                     }),
                     "the main window was not maximised");
            // longer than the program waits at most for the window manager's size
            QTest::qWait(3000);
            QVERIFY2(program.state() == QProcess::Running, qPrintable(howItEnded(program)));
            ::kill(pid_t(program.processId()), SIGTERM);
            QVERIFY2(program.waitForFinished(60000), "the program is still running");
            QVERIFY2(program.exitStatus() == QProcess::NormalExit && program.exitCode() == 0,
                     qPrintable(howItEnded(program)));
            QVERIFY(ini.ReadBool(QStringLiteral("Window"), QStringLiteral("Maximized"), false));
            // the windows were open and saved: the list starts with the active one
            // and goes down the stack, the reverse of the order they were opened in
            QStringList reversed = before;
            std::reverse(reversed.begin(), reversed.end());
            QCOMPARE(openList(), reversed);
            for (const auto &[section, r] : placed)
                QCOMPARE(savedPlace(section), r);
        }
    }
};

QTEST_MAIN(tst_Desktop)
#include "tst_desktop.moc"
