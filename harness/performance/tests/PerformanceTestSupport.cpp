// SPDX-License-Identifier: MIT
#include "PerformanceTestSupport.hpp"

#include "CityHashPerformanceTest.hpp"
#include "FakeBackEnd.hpp"

#include <sstream>
#include <stdexcept>
#include <utility>

namespace harness::testing_support {

// Gives each test clean records, captured output and a timer that follows a script. ClearRecords
// runs before and after a test, so recorded calls do not leak into the next. The timer logs to the
// shared Events, in order with the hash calls.
InWorkingFolder::InWorkingFolder() : FFolder("perftest") {
    ClearRecords();
}

InWorkingFolder::~InWorkingFolder() {
    FreeTestData();
    ClearRecords();
}

std::vector<std::string> PrintedLines(const std::function<void()>& action) {
    ::testing::internal::CaptureStdout();
    try {
        action();
    } catch (...) {
        ::testing::internal::GetCapturedStdout();
        // Capture has ended by now; left running, it would break the next CaptureStdout.
        throw;
    }
    std::istringstream printed(::testing::internal::GetCapturedStdout());
    std::vector<std::string> lines;
    for (std::string line; std::getline(printed, line);) {
        lines.push_back(line);
    }
    return lines;
}

ScriptedTimer::ScriptedTimer(std::int64_t frequency, std::function<std::int64_t(int)> ticks)
    : FFrequency(frequency), FTicks(std::move(ticks)) {}

std::int64_t ScriptedTimer::GetFrequency() const {
    Events += 'F';
    return FFrequency;
}

std::int64_t ScriptedTimer::GetCounter() const {
    // Readings count from 0, so the default of -1 matches none. A failing reading is neither
    // logged nor counted, so a retry fails too.
    if (FReadings == FFailingReading) {
        throw std::runtime_error("timer failed");
    }
    Events += 'C';
    const int reading = FReadings++;
    // Reading 1 adds FTicks(0), reading 2 repeats that count and reading 3 adds FTicks(1): no time
    // passes between passes.
    if (reading % 2 == 1) {
        FCount += FTicks(reading / 2);
    }
    return FCount;
}

} // namespace harness::testing_support
