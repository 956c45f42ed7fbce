// SPDX-License-Identifier: MIT
// The six timed passes and the report of six repetitions.
#include "CityHashPerformanceTest.hpp"

#include "CityHash.h"
#include "Console.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace harness {
namespace {

// Measures hash speed by reading a counter, hashing each non-empty block of the shared TestData
// once, and reading the counter again. The Time functions differ only in the hash they call and in
// what becomes of its result; ReportPass turns their two readings into a printed line and a
// returned time. RunPerformanceTest drives them through the kPasses table and keeps the returned
// times for the averages. TestData must be filled before a pass runs, since a pass over an empty
// set times only the bare loop.
constexpr int kRepetitions = 6;

// The kInitial values are copied into a local variable at the start of a pass and then replaced by
// results, while kSeed0 stays the same for every call.
constexpr std::uint64_t kInitialSeed = 0x0123456789abcdefULL;
constexpr std::uint64_t kSeed0 = 0xfedcba9876543210ULL;
constexpr std::uint64_t kInitialSeed1 = 0xfedcba9801234567ULL;
constexpr Uint128 kInitialSeed128 = {0xfedcba9876543210ULL, 0xfedcba9801234567ULL};

// Each label is padded to 24 characters, so every time starts in column 25.
constexpr std::string_view kFormat32 = "CityHash32:             %.7f";
constexpr std::string_view kFormat64 = "CityHash64:             %.7f";
constexpr std::string_view kFormat64WithSeed = "CityHash64WithSeed:     %.7f";
constexpr std::string_view kFormat64WithSeeds = "CityHash64WithSeeds:    %.7f";
constexpr std::string_view kFormat128 = "CityHash128:            %.7f";
constexpr std::string_view kFormat128WithSeed = "CityHash128WithSeed:    %.7f";

// Callers test Size > 0 first, so the cast never turns a negative size into a huge length.
std::size_t LengthOf(const TTestData& block) {
    return static_cast<std::size_t>(block.Size);
}

// Turns the two readings of a pass into seconds, prints the pass's line and
// returns the time.  The frequency is read here, after the second reading.
double ReportPass(std::string_view format, std::int64_t start, std::int64_t end,
                  const ITimer& timer) {
    const std::int64_t frequency = timer.GetFrequency();
    // The difference wraps like the counter itself instead of overflowing.
    const auto elapsed = static_cast<std::int64_t>(static_cast<std::uint64_t>(end) -
                                                   static_cast<std::uint64_t>(start));
    // Both operands become double before dividing, as integer division would drop the fraction:
    // 25000 ticks at 10000000 per second give 0.0025, not 0.
    const double seconds = static_cast<double>(elapsed) / static_cast<double>(frequency);
    WriteLine(FormatWithFixed(format, seconds));
    return seconds;
}

// The unseeded passes store every result here, so that an optimiser that can
// see into the back-end does not drop the calls whose results nobody reads.
volatile std::uint64_t DiscardedResult = 0;

} // namespace

// The interval also covers the loop, the size test and the volatile store, but not the formatting
// or printing, which start after the second reading.
double TimeCityHash32(const ITimer& timer) {
    const std::int64_t start = timer.GetCounter();
    for (const TTestData& block : TestData) {
        if (block.Size > 0) {
            DiscardedResult = CityHash32(block.Data.get(), LengthOf(block));
        }
    }
    const std::int64_t end = timer.GetCounter();
    return ReportPass(kFormat32, start, end, timer);
}

double TimeCityHash64(const ITimer& timer) {
    const std::int64_t start = timer.GetCounter();
    for (const TTestData& block : TestData) {
        if (block.Size > 0) {
            DiscardedResult = CityHash64(block.Data.get(), LengthOf(block));
        }
    }
    const std::int64_t end = timer.GetCounter();
    return ReportPass(kFormat64, start, end, timer);
}

// Each result seeds the next call, so the calls depend on one another and the chain of seeds
// depends on the order of the blocks in TestData. The local seed starts afresh in each pass, which
// keeps repetitions comparable.
double TimeCityHash64WithSeed(const ITimer& timer) {
    std::uint64_t seed = kInitialSeed;
    const std::int64_t start = timer.GetCounter();
    for (const TTestData& block : TestData) {
        if (block.Size > 0) {
            seed = CityHash64WithSeed(block.Data.get(), LengthOf(block), seed);
        }
    }
    const std::int64_t end = timer.GetCounter();
    return ReportPass(kFormat64WithSeed, start, end, timer);
}

double TimeCityHash64WithSeeds(const ITimer& timer) {
    std::uint64_t seed1 = kInitialSeed1;
    const std::int64_t start = timer.GetCounter();
    for (const TTestData& block : TestData) {
        if (block.Size > 0) {
            // Only the second seed is chained.
            seed1 = CityHash64WithSeeds(block.Data.get(), LengthOf(block), kSeed0, seed1);
        }
    }
    const std::int64_t end = timer.GetCounter();
    return ReportPass(kFormat64WithSeeds, start, end, timer);
}

double TimeCityHash128(const ITimer& timer) {
    const std::int64_t start = timer.GetCounter();
    for (const TTestData& block : TestData) {
        if (block.Size > 0) {
            const Uint128 result = CityHash128(block.Data.get(), LengthOf(block));
            // XOR folds both halves into the single 64-bit store, so neither half goes unused.
            DiscardedResult = result.low ^ result.high;
        }
    }
    const std::int64_t end = timer.GetCounter();
    return ReportPass(kFormat128, start, end, timer);
}

double TimeCityHash128WithSeed(const ITimer& timer) {
    Uint128 seed = kInitialSeed128;
    const std::int64_t start = timer.GetCounter();
    for (const TTestData& block : TestData) {
        if (block.Size > 0) {
            seed = CityHash128WithSeed(block.Data.get(), LengthOf(block), seed);
        }
    }
    const std::int64_t end = timer.GetCounter();
    return ReportPass(kFormat128WithSeed, start, end, timer);
}

namespace {

struct Pass {
    double (*time)(const ITimer&);
    std::string_view format;
};

// The order here sets both the running order and the column in the times table. Raising the size
// without adding an entry would leave a null function pointer for the repetition loop to call.
constexpr std::array<Pass, 6> kPasses = {{
    {TimeCityHash32, kFormat32},
    {TimeCityHash64, kFormat64},
    {TimeCityHash64WithSeed, kFormat64WithSeed},
    {TimeCityHash64WithSeeds, kFormat64WithSeeds},
    {TimeCityHash128, kFormat128},
    {TimeCityHash128WithSeed, kFormat128WithSeed},
}};

// `before`, `number` in decimal, `after`.
std::string NumberBetween(std::string_view before, int number, std::string_view after) {
    std::string text(before);
    text += std::to_string(number);
    text += after;
    return text;
}

// Frees the data set when the run ends, however it ends.
class TestDataRelease {
public:
    TestDataRelease() = default;
    ~TestDataRelease() { FreeTestData(); }
    TestDataRelease(const TestDataRelease&) = delete;
    TestDataRelease& operator=(const TestDataRelease&) = delete;
};

} // namespace

void RunPerformanceTest(const ITimer& timer, const std::string& folder) {
    LoadTestData(folder);
    // Declared after loading, so it covers everything from here on, including a pass that raises.
    const TestDataRelease release;

    std::array<std::array<double, kPasses.size()>, kRepetitions> times{};
    for (int repetition = 1; repetition <= kRepetitions; ++repetition) {
        WriteLine(NumberBetween("#", repetition, ":"));
        WriteLine("");
        for (std::size_t pass = 0; pass < kPasses.size(); ++pass) {
            // Repetitions count from 1 for the headings, so repetition 1 fills row 0 and
            // repetition 6 fills row 5.
            times[repetition - 1][pass] = kPasses[pass].time(timer);
        }
        WriteLine("");
    }

    WriteLine(NumberBetween("#1..#", kRepetitions, " Averedge time:"));
    WriteLine("");
    for (std::size_t pass = 0; pass < kPasses.size(); ++pass) {
        double sum = 0.0;
        for (const auto& repetition : times) {
            sum += repetition[pass];
        }
        // Averages the stored times, not the rounded printed ones: a sum of 1.2 over six
        // repetitions gives 0.2. Reusing the pass's own format lines the averages up with the
        // single times above.
        WriteLine(FormatWithFixed(kPasses[pass].format, sum / kRepetitions));
    }
    WriteLine("");
}

} // namespace harness
