/*
 * Builds the chosen Qt application, which lives until the function returns, and runs the
 * registered benchmarks between setUp and tearDown.
 */
#include "BenchMain.h"

#include <QApplication>
#include <QCoreApplication>
#include <benchmark/benchmark.h>
#include <memory>

int RunBenchmarks(int argc, char **argv, TBenchApp app, const std::function<void()> &setUp,
                  const std::function<void()> &tearDown)
{
    std::unique_ptr<QCoreApplication> application;
    if (app == TBenchApp::Widgets) {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        application = std::make_unique<QApplication>(argc, argv);
    } else {
        application = std::make_unique<QCoreApplication>(argc, argv);
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    // The arguments are checked before this, so a mistyped option ends the program without waiting
    // for the books to be made.
    if (setUp)
        setUp();
    benchmark::RunSpecifiedBenchmarks();
    if (tearDown)
        tearDown();
    benchmark::Shutdown();
    return 0;
}
