// SPDX-License-Identifier: MIT
// The reference test run against a back-end whose every result is wrong
// (WrongBackend.cpp): every check fails, is printed once and counted once.
#include "CapturedOutput.hpp"
#include "CityHashUnitTest.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace harness {
namespace {

using testing::CapturedLines;
using testing::Lines;

// Only the count needs a reset, as each case passes its quiet setting to RunUnitTest.
class WrongBackendRun : public ::testing::Test {
protected:
    void SetUp() override { ErrorCount = 0; }
};

TEST_F(WrongBackendRun, EveryCheckPrintsOneErrorLineWithTheExpectedValueFirst) {
    // Quiet drops the OK lines only; errors are still printed.
    const Lines lines = CapturedLines([] { RunUnitTest(true); });
    ASSERT_EQ(lines.size(), 2401u);
    // Row 0 has an empty slice, so the unseeded functions return their bare tags. The seeded ones
    // give back their seeds: 0x12d687 for CityHash64WithSeed, and 0x12d687 + 0xc3a5c85c97cb3127 =
    // 0xc3a5c85c97de07ae for CityHash64WithSeeds.
    const Lines firstRow(lines.begin(), lines.begin() + 8);
    EXPECT_EQ(firstRow,
              (Lines{
                  "#0: CityHash64 - ERROR: expected 0x9ae16a3b2f90404f, but got 0x6464000000000000",
                  "#0: CityHash32 - ERROR: expected 0xdc56d17a, but got 0x32320000",
                  "#0: CityHash64WithSeed - ERROR: expected 0x75106db890237a4a, but got 0x12d687",
                  "#0: CityHash64WithSeeds - ERROR: expected 0x3feac5f636039766, but got "
                  "0xc3a5c85c97de07ae",
                  "#0: CityHash128.Uint128Low64 - ERROR: expected 0x3df09dfc64c09a2b, but got "
                  "0x1281000000000000",
                  "#0: CityHash128.Uint128High64 - ERROR: expected 0x3cb540c392e51e29, but got "
                  "0x1282000000000000",
                  "#0: CityHash128WithSeed.Uint128Low64 - ERROR: expected 0x6b56343feac0663, but "
                  "got 0x12d687",
                  "#0: CityHash128WithSeed.Uint128High64 - ERROR: expected 0x5b7bc50fd8e8ad92, but "
                  "got 0xc3a5c85c97cb3127",
              }));
    // Eight lines per row, so index 8 opens row 1, whose length 1 is added to the tag.
    EXPECT_EQ(lines[8], "#1: CityHash64 - ERROR: expected 0x541150e87f415e96, but got "
                        "0x6464000000000001");
    // 299 * 8 = 2392, the first line of the last row. Its length 1048576 is 0x100000, seen in the
    // low digits of the result.
    EXPECT_EQ(lines[2392], "#1048576: CityHash64 - ERROR: expected 0x5fb5e48ac7b7fa4f, but got "
                           "0x6464000000100000");
    // With 2401 lines in all, 2400 error lines leave room for nothing but the verdict.
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& line) {
                                return line.find(" - ERROR: expected ") != std::string::npos;
                            }),
              2400);
    EXPECT_EQ(lines.back(), "UnitTest: FAIL with 2400 error(s)");
    EXPECT_EQ(ErrorCount, 2400);
    EXPECT_FALSE(UnitTestPassed());
}

TEST_F(WrongBackendRun, ErrorLinesAreWrittenEvenWhenNotQuiet) {
    const Lines lines = CapturedLines([] { RunUnitTest(false); });
    ASSERT_EQ(lines.size(), 2401u);
    EXPECT_EQ(lines.back(), "UnitTest: FAIL with 2400 error(s)");
    // No check passes here, so even a verbose run has no OK line to show; the line count is the
    // same as in the quiet run.
    EXPECT_TRUE(std::none_of(lines.begin(), lines.end(), [](const std::string& line) {
        return line.find(" - OK: ") != std::string::npos;
    }));
}

// The count lives as long as the program: a second run adds to it.
TEST_F(WrongBackendRun, ASecondRunAddsToTheErrorCount) {
    // Captured only to keep its 2401 lines out of the test's own output; what matters is the count
    // it leaves behind. SetUp started from 0, so the second verdict shows 2400 + 2400 = 4800,
    // although that run found only 2400 errors itself.
    CapturedLines([] { RunUnitTest(true); });
    const Lines lines = CapturedLines([] { RunUnitTest(true); });
    EXPECT_EQ(lines.back(), "UnitTest: FAIL with 4800 error(s)");
}

} // namespace
} // namespace harness
