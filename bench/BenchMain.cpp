// SPDX-License-Identifier: MIT
// BenchMain.cpp - the benchmark program: registers every subject, records the
// clock figures a report needs to turn reference cycles into core cycles, and
// hands over to Google Benchmark's command line.
#include "InputBytes.hpp"
#include "RegisterSubjects.hpp"
#include "TscClock.hpp"

#include <benchmark/benchmark.h>

#include <string>

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    if (bench::kHaveTsc) {
        benchmark::AddCustomContext("tsc_ticks_per_second",
                                    std::to_string(bench::TscTicksPerSecond()));
        benchmark::AddCustomContext("core_cycles_per_tsc_tick",
                                    std::to_string(bench::CoreCyclesPerTscTick()));
    }
    bench::InputBytes(); // made before the first measurement
    bench::RegisterSubjects();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
