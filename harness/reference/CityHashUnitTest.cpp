// SPDX-License-Identifier: MIT
#include "CityHashUnitTest.hpp"

#include "CityHash.h"
#include "Console.hpp"

#include <cstddef>

namespace harness {

// Checks the linked hash functions against a table of expected results and prints a verdict.
// RunUnitTest stores the quiet flag, fills the shared buffer and then sends each table row through
// TestRow, which hashes one slice and hands every result to CheckValue. CheckValue adds mismatches
// to ErrorCount, from which both the verdict and UnitTestPassed are derived. The buffer must be
// filled before TestRow is called.
char TestBuffer[TestBufferSize];
std::int32_t ErrorCount = 0;
bool Quiet = false;

// ErrorCount carries over between runs, so a second run's verdict includes the failures of the
// first.
void RunUnitTest(bool quiet) {
    Quiet = quiet;
    FillTestBuffer();
    for (int row = 0; row < ReferenceRowCount; ++row) {
        const TReferenceSlice slice = ReferenceSliceOf(row);
        TestRow(ReferenceTable[static_cast<std::size_t>(row)], slice.Offset, slice.Length);
    }
    if (ErrorCount <= 0) {
        WriteLine("UnitTest: OK");
    } else {
        std::string verdict = "UnitTest: FAIL with ";
        verdict += std::to_string(ErrorCount);
        verdict += " error(s)";
        WriteLine(verdict);
    }
}

bool UnitTestPassed() {
    return ErrorCount <= 0;
}

void FillTestBuffer() {
    FillTestSequence(TestBuffer);
}

// Offset + Length must not exceed TestBufferSize. Labels carry the length: row 3 hashes 3 bytes at
// offset 9 and prints "#3: CityHash64".
void TestRow(const TReferenceRow& Expected, std::int32_t Offset, std::int32_t Length) {
    const char* const s = TestBuffer + Offset;
    const auto n = static_cast<std::size_t>(Length);
    std::string prefix = "#";
    prefix += std::to_string(Length);

    const Uint128 u = CityHash128(s, n);
    const Uint128 v = CityHash128WithSeed(s, n, TestSeed128);

    CheckValue(prefix + ": CityHash64", Expected[ColumnHash64], CityHash64(s, n));
    // The 32-bit result is widened to 64 bits, so the table entry must have a zero upper half.
    CheckValue(prefix + ": CityHash32", Expected[ColumnHash32], CityHash32(s, n));
    CheckValue(prefix + ": CityHash64WithSeed", Expected[ColumnHash64WithSeed],
               CityHash64WithSeed(s, n, TestSeed));
    CheckValue(prefix + ": CityHash64WithSeeds", Expected[ColumnHash64WithSeeds],
               CityHash64WithSeeds(s, n, TestSeed, k0));
    CheckValue(prefix + ": CityHash128.Uint128Low64", Expected[ColumnHash128Low], Uint128Low64(u));
    CheckValue(prefix + ": CityHash128.Uint128High64", Expected[ColumnHash128High],
               Uint128High64(u));
    CheckValue(prefix + ": CityHash128WithSeed.Uint128Low64", Expected[ColumnHash128WithSeedLow],
               Uint128Low64(v));
    CheckValue(prefix + ": CityHash128WithSeed.Uint128High64", Expected[ColumnHash128WithSeedHigh],
               Uint128High64(v));
}

void CheckValue(std::string_view Label, std::uint64_t Expected, std::uint64_t Actual) {
    if (Expected != Actual) {
        WriteLine(std::string(Label) + " - ERROR: expected " + FormatHex64(Expected) +
                  ", but got " + FormatHex64(Actual));
        ++ErrorCount;
    } else if (!Quiet) {
        WriteLine(std::string(Label) + " - OK: expected " + FormatHex64(Expected) + ", got " +
                  FormatHex64(Actual));
    }
}

// Fills the text from its end, lowest digit first: 0x1f puts 'f' at index 15 and '1' at 14, then
// returns the two characters from there.
std::string FormatHex64(std::uint64_t Value) {
    static constexpr char digits[] = "0123456789abcdef";
    char text[16];
    std::size_t first = sizeof text;
    // The body runs at least once, which gives zero its single digit; 16 places hold any 64-bit
    // value.
    do {
        text[--first] = digits[Value & 0xf];
        Value >>= 4;
    } while (Value != 0);
    return "0x" + std::string(text + first, sizeof text - first);
}

} // namespace harness
