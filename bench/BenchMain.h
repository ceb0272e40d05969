#pragma once
#include <functional>

// The application a benchmark program makes: the core one, or the widgets one
// (offscreen unless QT_QPA_PLATFORM names a platform).
enum class TBenchApp { Core, Widgets };

// The whole of a benchmark program's main: makes the application, reads Google
// Benchmark's arguments (an unknown one ends the program with 1), runs setUp (the
// books are made before the first measurement), the benchmarks, then tearDown.
int RunBenchmarks(int argc, char **argv, TBenchApp app, const std::function<void()> &setUp = {},
                  const std::function<void()> &tearDown = {});
