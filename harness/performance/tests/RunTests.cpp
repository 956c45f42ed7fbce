// SPDX-License-Identifier: MIT
// The timed passes and the report of a whole run, over the fake back-end.
#include "CityHashPerformanceTest.hpp"
#include "Console.hpp"
#include "FakeBackEnd.hpp"
#include "PerformanceTestSupport.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace harness {
namespace {

namespace fs = std::filesystem;
using testing_support::Events;
using testing_support::HashCall;
using testing_support::HashCalls;
using testing_support::HashFunction;
using testing_support::InWorkingFolder;
using testing_support::PrintedLines;
using testing_support::ScriptedTimer;
using testing_support::WriteFile;

// Runs the whole performance test against scripted timers and the recording hash functions, then
// checks the printed report and the recorded calls. Most tests share a small data folder, run once
// through Run, and compare either the returned lines or the global Events and HashCalls. The
// labels here and the functions in kPassOrder follow the same order, so one index k from 0 to 5
// selects the matching entry in both. The remaining tests set up a folder that cannot be created
// or a file that cannot be loaded.
const char* const kLabels[] = {
    "CityHash32:             ", "CityHash64:             ", "CityHash64WithSeed:     ",
    "CityHash64WithSeeds:    ", "CityHash128:            ", "CityHash128WithSeed:    "};

// Pass p runs entry p % 6; pass 8, for example, is CityHash64WithSeed in the second repetition.
const HashFunction kPassOrder[] = {
    HashFunction::CityHash32,         HashFunction::CityHash64,
    HashFunction::CityHash64WithSeed, HashFunction::CityHash64WithSeeds,
    HashFunction::CityHash128,        HashFunction::CityHash128WithSeed};

// Six repetitions of the six functions.
constexpr int kPasses = 36;

std::string Fixed7(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%.7f", value);
    return text;
}

// A data folder of two blocks to hash and one empty one.
class RunOverSmallFolder : public InWorkingFolder {
protected:
    // The base constructor has already entered the temporary folder, so these relative paths land
    // inside it.
    RunOverSmallFolder() {
        fs::create_directories("data");
        WriteFile("data/a.cht", "abcdef");
        WriteFile("data/b.cht", "0123456789");
        WriteFile("data/z.cht", "");
    }

    std::vector<std::string> Run(const ITimer& timer) {
        return PrintedLines([&timer] { RunPerformanceTest(timer, "data/"); });
    }
};

// At 8 ticks a second, pass 8 (r = 1, k = 2) spans 2 * 3 = 6 ticks and prints 0.7500000. The
// expected times are multiples of 1/16, exact both in binary and in seven decimals, so rounding
// cannot upset the text comparison.
TEST_F(RunOverSmallFolder, ReportShowsEveryPassAndTheAveragesInItsLayout) {
    // Pass k of repetition r (both from 0) takes (r + 1)(k + 1) / 8 seconds.
    const ScriptedTimer timer(8, [](int pass) { return (pass / 6 + 1) * (pass % 6 + 1); });
    std::vector<std::string> expected;
    for (int r = 0; r < 6; ++r) {
        expected.push_back("#" + std::to_string(r + 1) + ":");
        expected.push_back("");
        for (int k = 0; k < 6; ++k) {
            expected.push_back(kLabels[k] + Fixed7((r + 1) * (k + 1) / 8.0));
        }
        expected.push_back("");
    }
    expected.push_back("#1..#6 Averedge time:");
    expected.push_back("");
    for (int k = 0; k < 6; ++k) {
        // The factors r + 1 add up to 21 over the six repetitions; dividing by 6 repetitions and 8
        // ticks gives 21/48, which is 0.4375000 for k = 0.
        expected.push_back(kLabels[k] + Fixed7((k + 1) * 21 / 48.0));
    }
    expected.push_back("");

    EXPECT_EQ(Run(timer), expected);
    EXPECT_TRUE(TestData.empty()) << "the data set is freed at the end";
}

// The frequency has to be read after the closing counter reading, so that it stays outside the
// timed span.
TEST_F(RunOverSmallFolder, EachPassReadsTheCounterAroundItsCallsThenTheFrequency) {
    const ScriptedTimer timer(1000, [](int) { return 1; });
    Run(timer);
    std::string expected;
    for (int pass = 0; pass < kPasses; ++pass) {
        expected += "CHHCF"; // two blocks hashed, the empty one skipped
    }
    EXPECT_EQ(Events, expected);
}

TEST_F(RunOverSmallFolder, EmptyBlockIsHashedByNoPass) {
    const ScriptedTimer timer(1000, [](int) { return 1; });
    Run(timer);
    // Two calls for each of the 36 passes make 72; a pass that hashed the empty block too would
    // raise the count.
    ASSERT_EQ(HashCalls.size(), 2u * kPasses);
    for (const HashCall& call : HashCalls) {
        EXPECT_TRUE(call.length == 6 || call.length == 10) << call.length;
        EXPECT_NE(call.data, nullptr);
    }
}

// Pass p owns calls 2p and 2p + 1, one for each non-empty block. The first must carry the initial
// seeds of its function, and the second whatever the first result feeds into them. This works
// because the fake results depend on block and seed.
TEST_F(RunOverSmallFolder, EveryPassStartsFromTheSameSeedsAndChainsItsResults) {
    const ScriptedTimer timer(1000, [](int) { return 1; });
    Run(timer);
    // Fatal on purpose, because the loop below indexes HashCalls up to 71.
    ASSERT_EQ(HashCalls.size(), 2u * kPasses);

    const Uint128 initialSeed[] = {{0, 0},
                                   {0, 0},
                                   {0x0123456789abcdefULL, 0},
                                   {0xfedcba9876543210ULL, 0xfedcba9801234567ULL},
                                   {0, 0},
                                   {0xfedcba9876543210ULL, 0xfedcba9801234567ULL}};
    for (int pass = 0; pass < kPasses; ++pass) {
        SCOPED_TRACE("pass " + std::to_string(pass));
        const int k = pass % 6;
        const HashCall& first = HashCalls[2 * pass];
        const HashCall& second = HashCalls[2 * pass + 1];
        ASSERT_EQ(first.function, kPassOrder[k]);
        ASSERT_EQ(second.function, kPassOrder[k]);
        EXPECT_EQ(first.seed.low, initialSeed[k].low);
        EXPECT_EQ(first.seed.high, initialSeed[k].high);

        Uint128 expectedSecondSeed = initialSeed[k];
        switch (kPassOrder[k]) {
        case HashFunction::CityHash64WithSeed:
            expectedSecondSeed.low = first.result.low;
            break;
        case HashFunction::CityHash64WithSeeds:
            expectedSecondSeed.high = first.result.low; // seed0 stays
            break;
        case HashFunction::CityHash128WithSeed:
            expectedSecondSeed = first.result;
            break;
        // The unseeded functions are recorded with zero seeds on both calls.
        default:
            break;
        }
        EXPECT_EQ(second.seed.low, expectedSecondSeed.low);
        EXPECT_EQ(second.seed.high, expectedSecondSeed.high);

        // Same blocks in the same order in every repetition.
        const HashCall& inFirstRepetition = HashCalls[2 * k];
        // The data set is already freed here, so the pointers are compared but not followed.
        EXPECT_EQ(first.data, inFirstRepetition.data);
        EXPECT_EQ(first.length, inFirstRepetition.length);
        EXPECT_EQ(second.length, HashCalls[2 * k + 1].length);
    }
}

TEST_F(RunOverSmallFolder, PassWithinOneMillisecondTickPrintsZeroWithSevenDecimals) {
    const ScriptedTimer sameTick(1000, [](int) { return 0; });
    int timeLines = 0;
    for (const std::string& line : Run(sameTick)) {
        for (const char* label : kLabels) {
            // Tests for a prefix; the colon in each label keeps CityHash64 from matching the
            // CityHash64WithSeed lines, so a line counts once.
            if (line.rfind(label, 0) == 0) {
                EXPECT_EQ(line, std::string(label) + "0.0000000");
                ++timeLines;
            }
        }
    }
    // 36 pass lines and 6 average lines, 42 in all.
    EXPECT_EQ(timeLines, kPasses + 6);
}

TEST_F(RunOverSmallFolder, TimesUseTheUsersDecimalSeparator) {
    const std::string previous = DecimalSeparator();
    SetDecimalSeparator(",");
    // 1250 ticks at 1000 a second are 1.25 seconds; with all passes equal, the averages print the
    // same value.
    const ScriptedTimer timer(1000, [](int) { return 1250; });
    const std::vector<std::string> lines = Run(timer);
    // The fixture does not restore the separator, so the test does it itself.
    SetDecimalSeparator(previous);

    int timeLines = 0;
    for (const std::string& line : lines) {
        for (const char* label : kLabels) {
            if (line.rfind(label, 0) == 0) {
                EXPECT_EQ(line, std::string(label) + "1,2500000");
                ++timeLines;
            }
        }
    }
    EXPECT_EQ(timeLines, kPasses + 6);
}

TEST_F(RunOverSmallFolder, DataSetIsFreedWhenAPassRaises) {
    // Covers the opening and closing readings of the first pass and reading 71, the closing one of
    // the last pass.
    for (const int failingReading : {0, 1, 2 * kPasses - 1}) {
        SCOPED_TRACE("reading " + std::to_string(failingReading));
        ScriptedTimer timer(1000, [](int) { return 1; });
        timer.FailAtReading(failingReading);
        EXPECT_THROW(Run(timer), std::runtime_error);
        EXPECT_TRUE(TestData.empty());
    }
}

TEST_F(InWorkingFolder, FolderThatCannotBeMadeGivesItsLineBeforeTheRepetitions) {
    // An ordinary file takes the folder's name, so the folder cannot be created.
    WriteFile("TovelaPerfTestData", "");
    const ScriptedTimer timer(1000, [](int) { return 1; });
    const std::vector<std::string> lines =
        PrintedLines([&timer] { RunPerformanceTest(timer, kDefaultDataFolder); });
    // Guards the two indexed accesses below.
    ASSERT_GE(lines.size(), 2u);
    EXPECT_NE(lines[0], "");
    EXPECT_EQ(lines[1], "#1:");
    EXPECT_EQ(HashCalls.size(), 256u * kPasses) << "the unsaved blocks are timed all the same";
}

TEST_F(InWorkingFolder, FailedLoadPrintsNoRepetition) {
    fs::create_directories("data");
    WriteFile("data/big.cht", "");
    // 2^31 bytes is one more than a signed 32-bit length can hold.
    fs::resize_file("data/big.cht", std::uintmax_t{1} << 31);
    const ScriptedTimer timer(1000, [](int) { return 1; });
    std::vector<std::string> lines{"not run"};
    EXPECT_ANY_THROW(lines = PrintedLines([&timer] { RunPerformanceTest(timer, "data"); }));
    // The exception comes before the assignment, so lines keeps its old value; the zero counter
    // readings below show that no pass began.
    EXPECT_EQ(lines, std::vector<std::string>{"not run"});
    EXPECT_EQ(timer.CounterReadings(), 0);
}

} // namespace
} // namespace harness
