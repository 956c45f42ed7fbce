// SPDX-License-Identifier: MIT
// The main block run in-process over timer sources that the test scripts:
// the first two fail, so both timers fall back to the millisecond tick, whose
// readings the test chooses.
#include "CapturedOutput.hpp"
#include "Console.hpp"
#include "HashBench.hpp"
#include "TimerPlatform.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace harness {
namespace {

namespace fs = std::filesystem;
using testing::CapturedLines;
using testing::Lines;

// The tick readings in order; the last one repeats once they are used up.
std::vector<std::uint32_t> TickReadings;
std::size_t NextTick = 0;

bool Fails(std::int64_t*) {
    return false;
}
ModuleHandle NoModule(const char*) {
    return nullptr;
}
EntryPoint NoEntryPoint(ModuleHandle, const char*) {
    return nullptr;
}
std::uint32_t ScriptedTick() {
    const std::uint32_t tick = TickReadings.at(NextTick);
    if (NextTick + 1 < TickReadings.size()) {
        ++NextTick;
    }
    return tick;
}

const TimerPlatform OnlyTheTickWorks = {Fails, Fails, NoModule, NoEntryPoint, ScriptedTick};

#if defined(_WIN32)
constexpr const char* kNullDevice = "NUL";
#else
constexpr const char* kNullDevice = "/dev/null";
#endif

// Runs in a working folder of its own that holds one small data file, with
// standard input at its end and a full stop as the decimal separator.
class HashBenchRun : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(std::freopen(kNullDevice, "r", stdin), nullptr);
        SetDecimalSeparator(".");
        FPreviousFolder = fs::current_path();
        std::random_device entropy;
        FWorkFolder = fs::temp_directory_path() /
                      (std::string("hashbench-driver-") + std::to_string(entropy()));
        fs::create_directories(FWorkFolder / "TovelaPerfTestData");
        fs::current_path(FWorkFolder);
        std::ofstream(FWorkFolder / "TovelaPerfTestData" / "0.cht", std::ios::binary)
            << "sixteen bytes...";
        NextTick = 0;
    }

    void TearDown() override {
        fs::current_path(FPreviousFolder);
        std::error_code ignored;
        fs::remove_all(FWorkFolder, ignored);
    }

    // The output of one run and its exit code.
    Lines Run(std::vector<std::uint32_t> ticks, int& exitCode) {
        TickReadings = std::move(ticks);
        const ScopedTimerPlatform scripted(OnlyTheTickWorks);
        return CapturedLines([&] { exitCode = RunHashBench(); });
    }

    fs::path FPreviousFolder;
    fs::path FWorkFolder;
};

TEST_F(HashBenchRun, EachTimerPrintsTheLinesOfTheSourcesThatFailed) {
    int exitCode = -1;
    const Lines lines = Run({1000, 1250}, exitCode);
    const Lines head(lines.begin(), lines.begin() + std::min<std::size_t>(lines.size(), 12));
    EXPECT_EQ(head, (Lines{
                        "QueryPerformanceCounter does not work",
                        "NtQueryPerformanceCounter does not work",
                        "Starting Unit Tests",
                        "",
                        "UnitTest: OK",
                        "UnitTest Time: 0.250000000000",
                        "",
                        "Starting Performance Tests",
                        "",
                        "QueryPerformanceCounter does not work",
                        "NtQueryPerformanceCounter does not work",
                        "#1:",
                    }));
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "Finished. Press ENTER to exit...");
    EXPECT_EQ(exitCode, 0);
}

// 5 - 4294967295 counts at 1000 per second; a division in double precision
// would print -4294967.290000000037.
TEST_F(HashBenchRun, TickThatWrapsDuringTheReferenceTestGivesANegativeTime) {
    if (std::numeric_limits<long double>::digits < 64) {
        GTEST_SKIP() << "long double has no extended precision here";
    }
    int exitCode = -1;
    const Lines lines = Run({4294967295u, 5}, exitCode);
    ASSERT_GT(lines.size(), 5u);
    EXPECT_EQ(lines[5], "UnitTest Time: -4294967.290000000000");
    EXPECT_EQ(exitCode, 0);
}

} // namespace
} // namespace harness
