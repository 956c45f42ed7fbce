// SPDX-License-Identifier: MIT
#include "HashBench.hpp"

#include "CityHashPerformanceTest.hpp"
#include "CityHashUnitTest.hpp"
#include "Console.hpp"
#include "CreateTimer.hpp"
#include "HarnessErrors.hpp"
#include "i_Timer.hpp"

#include <cstdint>
#include <exception>
#include <string>

namespace {

constexpr int kExitSuccess = 0;
constexpr int kExitFailure = 1;

// The timer of the reference test, held until the program ends.
harness::TimerRef ReferenceTestTimer;

// The counts are divided in extended precision (80 bits on x86).
long double ElapsedSeconds(std::int64_t elapsedCount, std::int64_t frequency) {
    return static_cast<long double>(elapsedCount) / static_cast<long double>(frequency);
}

// The difference of two readings, wrapping like the counter itself: a counter
// that wrapped in between gives a negative count, which is printed as it is.
std::int64_t ElapsedCount(std::int64_t start, std::int64_t end) {
    return static_cast<std::int64_t>(static_cast<std::uint64_t>(end) -
                                     static_cast<std::uint64_t>(start));
}

void RunMainSequence() {
    harness::TimerRef timer;
    harness::CreateTimer(timer);
    ReferenceTestTimer = timer;

    harness::WriteLine("Starting Unit Tests");
    harness::WriteLine("");
    const std::int64_t startCount = ReferenceTestTimer->GetCounter();
    harness::RunUnitTest(true);
    const std::int64_t elapsedCount = ElapsedCount(startCount, ReferenceTestTimer->GetCounter());
    const std::int64_t frequency = ReferenceTestTimer->GetFrequency();
    harness::WriteLine(
        harness::FormatWithFixed("UnitTest Time: %.12f", ElapsedSeconds(elapsedCount, frequency)));
    harness::WriteLine("");

    harness::WriteLine("Starting Performance Tests");
    harness::WriteLine("");
    harness::TimerRef performanceTimer;
    harness::CreateTimer(performanceTimer);
    harness::RunPerformanceTest(*performanceTimer, harness::kDefaultDataFolder);

    harness::WriteLine("");
    harness::WriteLine("Finished. Press ENTER to exit...");
    harness::WaitForLine();
}

void ReportAbort(const std::exception& error) {
    std::string line = harness::ClassNameOf(error);
    line += ": ";
    line += error.what();
    harness::WriteLine(line);
    harness::WriteLine("Abortet by ERROR. Press ENTER to exit...");
    harness::WaitForLine();
}

} // namespace

int harness::RunHashBench() {
    try {
        RunMainSequence();
        return harness::UnitTestPassed() ? kExitSuccess : kExitFailure;
    } catch (const std::exception& error) {
        try {
            ReportAbort(error);
        } catch (...) {
            // Standard output itself is broken; the exit code is all that is
            // left to report with.
        }
        return kExitFailure;
    }
}
