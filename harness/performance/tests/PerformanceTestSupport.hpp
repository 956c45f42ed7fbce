// SPDX-License-Identifier: MIT
// What the performance tests share: a private working folder per test, the
// file helpers of TestFiles.hpp, fake timers and output capture.
#pragma once

#include "TestFiles.hpp"
#include "i_Timer.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace harness::testing_support {

// Runs each test in a fresh, empty working folder, removed afterwards, and
// leaves no data set and no recorded calls behind.
class InWorkingFolder : public ::testing::Test {
protected:
    InWorkingFolder();
    ~InWorkingFolder() override;

private:
    TemporaryWorkingFolder FFolder;
};

// What `action` printed, line by line; stops capturing when it raises too.
std::vector<std::string> PrintedLines(const std::function<void()>& action);

// A timer whose pass k (its readings 2k and 2k + 1) spans `ticks(k)` counts,
// and which records its readings in Events.
class ScriptedTimer final : public ITimer {
public:
    ScriptedTimer(std::int64_t frequency, std::function<std::int64_t(int pass)> ticks);

    std::int64_t GetFrequency() const override;
    std::int64_t GetCounter() const override;

    int CounterReadings() const { return FReadings; }

    // From then on, the reading of this number raises std::runtime_error.
    void FailAtReading(int reading) { FFailingReading = reading; }

private:
    std::int64_t FFrequency;
    std::function<std::int64_t(int)> FTicks;
    mutable std::int64_t FCount = 1'000'000;
    mutable int FReadings = 0;
    int FFailingReading = -1;
};

} // namespace harness::testing_support
