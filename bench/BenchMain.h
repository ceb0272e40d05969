#pragma once
#include <benchmark/benchmark.h>
#include <functional>

// Every benchmark of these programs measures the CPU time of the whole process, all
// its threads (the embedded engine works on threads of its own), beside the wall
// time: BENCHMARK and BENCHMARK_CAPTURE register with MeasureProcessCPUTime(), so a
// benchmark's "cpu_time" is never the main thread's alone. (Google Benchmark has no
// switch for all benchmarks at once.)
#undef BENCHMARK
#define BENCHMARK(...)                                                                             \
    BENCHMARK_PRIVATE_DECLARE(_benchmark_) =                                                       \
        (::benchmark::internal::RegisterBenchmarkInternal(                                         \
             new ::benchmark::internal::FunctionBenchmark(#__VA_ARGS__, &__VA_ARGS__)))            \
            ->MeasureProcessCPUTime()
#undef BENCHMARK_CAPTURE
#define BENCHMARK_CAPTURE(func, test_case_name, ...)                                               \
    BENCHMARK_PRIVATE_DECLARE(func) =                                                              \
        (::benchmark::internal::RegisterBenchmarkInternal(                                         \
             new ::benchmark::internal::FunctionBenchmark(                                         \
                 #func "/" #test_case_name,                                                        \
                 [](::benchmark::State &st) { func(st, __VA_ARGS__); })))                          \
            ->MeasureProcessCPUTime()

// The application a benchmark program makes: the core one, or the widgets one
// (offscreen unless QT_QPA_PLATFORM names a platform).
enum class TBenchApp { Core, Widgets };

// The whole of a benchmark program's main: makes the application, reads Google
// Benchmark's arguments (an unknown one ends the program with 1), runs setUp (the
// books are made before the first measurement), the benchmarks, then tearDown.
int RunBenchmarks(int argc, char **argv, TBenchApp app, const std::function<void()> &setUp = {},
                  const std::function<void()> &tearDown = {});
