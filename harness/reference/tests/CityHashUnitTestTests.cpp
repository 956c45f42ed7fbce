// SPDX-License-Identifier: MIT
// The reference test run against a correct back-end.
#include "CapturedOutput.hpp"
#include "CityHashUnitTest.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cinttypes>
#include <cstdio>
#include <string>
#include <vector>

namespace harness {
namespace {

using testing::CapturedLines;
using testing::Lines;

// Suffix is what a report line shows after "#" and the slice length; Column is where the table
// keeps the expected value.
struct TCheck {
    const char* Suffix;
    std::size_t Column;
};

// The eight checks of a row in the order they run.
constexpr std::array<TCheck, 8> kChecks = {{
    {": CityHash64", 0},
    {": CityHash32", 15},
    {": CityHash64WithSeed", 1},
    {": CityHash64WithSeeds", 2},
    {": CityHash128.Uint128Low64", 3},
    {": CityHash128.Uint128High64", 4},
    {": CityHash128WithSeed.Uint128Low64", 5},
    {": CityHash128WithSeed.Uint128High64", 6},
}};

// The longest text is "0x", 16 digits and the terminator, 19 chars, so it fits. No padding, as in
// the report lines.
std::string Hex(std::uint64_t value) {
    char text[24];
    std::snprintf(text, sizeof text, "0x%" PRIx64, value);
    return text;
}

// Each case starts from the state of a fresh program whose test runs quietly.
class ReferenceTestRun : public ::testing::Test {
protected:
    // Both are globals that outlive a case. The count would carry over from one case to the next,
    // and TestRow, called directly below, is given no quiet argument of its own.
    void SetUp() override {
        ErrorCount = 0;
        Quiet = true;
    }
};

TEST_F(ReferenceTestRun, QuietRunPrintsOnlyTheVerdict) {
    EXPECT_EQ(CapturedLines([] { RunUnitTest(true); }), Lines{"UnitTest: OK"});
    EXPECT_EQ(ErrorCount, 0);
    EXPECT_TRUE(UnitTestPassed());
}

TEST_F(ReferenceTestRun, VerboseRunPrintsEveryCheckInOrderThenTheVerdict) {
    const Lines lines = CapturedLines([] { RunUnitTest(false); });
    // 300 rows of 8 checks, then the verdict.
    ASSERT_EQ(lines.size(), 2401u);
    EXPECT_EQ(lines[0], "#0: CityHash64 - OK: expected 0x9ae16a3b2f90404f, got 0x9ae16a3b2f90404f");
    EXPECT_EQ(lines[1], "#0: CityHash32 - OK: expected 0xdc56d17a, got 0xdc56d17a");
    for (std::size_t i = 0; i < 2400; ++i) {
        const int row = static_cast<int>(i / kChecks.size());
        const TCheck& check = kChecks[i % kChecks.size()];
        const std::string value = Hex(ReferenceTable[static_cast<std::size_t>(row)][check.Column]);
        std::string expected = "#";
        // The number after "#" is the length of the slice, not the row: row 299 prints as
        // #1048576.
        expected += std::to_string(ReferenceSliceOf(row).Length);
        expected += std::string(check.Suffix) + " - OK: expected " + value + ", got " + value;
        // Stops at the first difference, since one missing line would shift all later ones and
        // make them fail too.
        ASSERT_EQ(lines[i], expected) << "line " << i;
    }
    EXPECT_EQ(lines.back(), "UnitTest: OK");
    EXPECT_TRUE(UnitTestPassed());
}

// Each column spoiled in turn: exactly its own check fails, expected first.
TEST_F(ReferenceTestRun, EachSpoiledColumnFailsExactlyItsOwnCheck) {
    // The slice of this row is 5 bytes long, which is why the expected line starts with "#5".
    constexpr int row = 5;
    const TReferenceSlice slice = ReferenceSliceOf(row);
    // TestRow is called without RunUnitTest here, so the buffer it hashes has to be filled first.
    FillTestBuffer();
    for (const TCheck& check : kChecks) {
        SCOPED_TRACE(check.Suffix);
        TReferenceRow spoiled = ReferenceTable[row];
        const std::uint64_t right = spoiled[check.Column];
        // Flipping one bit guarantees a different value, and bit 8 lies in the low half, so the
        // CityHash32 column still holds a 32-bit value.
        spoiled[check.Column] = right ^ 0x100;
        // The count is not reset between columns and grows by one each time, so the check below
        // compares with the value before the call.
        const std::int32_t errorsBefore = ErrorCount;
        const Lines lines = CapturedLines([&] { TestRow(spoiled, slice.Offset, slice.Length); });
        EXPECT_EQ(lines, Lines{"#5" + std::string(check.Suffix) + " - ERROR: expected " +
                               Hex(right ^ 0x100) + ", but got " + Hex(right)});
        EXPECT_EQ(ErrorCount, errorsBefore + 1);
    }
    EXPECT_FALSE(UnitTestPassed());
}

// Leading zeros go, but zero itself keeps one digit.
TEST(FormatHex64, WritesLowerCaseDigitsWithoutLeadingZeros) {
    const std::vector<std::pair<std::uint64_t, std::string>> cases = {
        {0x06b56343feac0663, "0x6b56343feac0663"},
        {0x00000000dc56d17a, "0xdc56d17a"},
        {0x9ae16a3b2f90404f, "0x9ae16a3b2f90404f"},
        {0xffffffffffffffff, "0xffffffffffffffff"},
        {0x10, "0x10"},
        {1, "0x1"},
        {0, "0x0"},
    };
    for (const auto& [value, text] : cases) {
        EXPECT_EQ(FormatHex64(value), text);
    }
}

// Bytes that the slices of known results start with, and the buffer's end.
TEST(FillTestBuffer, WritesTheKnownByteSequence) {
    struct TBytes {
        std::size_t Offset;
        std::vector<unsigned> Bytes;
    };
    const std::vector<TBytes> cases = {
        {0, {0x6a, 0xe4, 0x4a, 0x82, 0x3b, 0xe7, 0xaa, 0x66}},
        {9, {0xaa, 0xb0, 0xce}},
        {16, {0x3b, 0x30, 0xa7, 0x2c}},
        {64, {0x1f, 0x41, 0x24, 0x60, 0xc1, 0xcd, 0xf8, 0xa0}},
        {256,
         {0x08, 0xfe, 0x8b, 0x06, 0x99, 0xb1, 0x48, 0x1f, 0xcd, 0xd2, 0x11, 0x87, 0x7e, 0x37, 0xae,
          0x7a}},
        {TestBufferSize - 4, {0x88, 0xa3, 0xa9, 0x83}},
    };
    // Another case may have filled the global buffer already; clearing it makes sure that the
    // bytes compared come from the call below.
    std::fill(std::begin(TestBuffer), std::end(TestBuffer), '\0');
    FillTestBuffer();
    for (const auto& [offset, bytes] : cases) {
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            // The cast keeps bytes from 0x80 up positive where char is signed; 0xe4 would
            // otherwise compare as a negative number.
            EXPECT_EQ(static_cast<unsigned char>(TestBuffer[offset + i]), bytes[i])
                << "byte " << offset + i;
        }
    }
}

} // namespace
} // namespace harness
