// SPDX-License-Identifier: MIT
// CityHashUnitTest.hpp - the reference test: proves that the back-end the
// program is built with computes all six hash functions bit for bit.
//
// It hashes the 300 slices of the test buffer that ReferenceTable describes,
// eight checks per slice, prints every mismatch (and, unless quiet, every
// match) and one closing verdict line on standard output.  A mismatch is no
// failure: it is counted and the test goes on.  Output errors raise
// EOutputError.
#pragma once

#include "CityHashUnitTestData.hpp"
#include "ReferenceInputs.hpp"

#include <cstdint>
#include <string>
#include <string_view>

namespace harness {

// Filled by every run of RunUnitTest, only read afterwards.
extern char TestBuffer[TestBufferSize];

// Failed checks since the program started; nothing resets it.
extern std::int32_t ErrorCount;

// Whether matching checks stay silent; set by RunUnitTest from its argument.
extern bool Quiet;

// Runs the whole test and prints its report; the last line is the verdict.
void RunUnitTest(bool quiet);

// True while no check has failed, that is, when the verdict was "UnitTest: OK".
bool UnitTestPassed();

void FillTestBuffer();

// The eight checks for the Length bytes at Offset of TestBuffer.
void TestRow(const TReferenceRow& Expected, std::int32_t Offset, std::int32_t Length);

void CheckValue(std::string_view Label, std::uint64_t Expected, std::uint64_t Actual);

// "0x" and the lower-case hexadecimal digits without leading zeros; zero is "0x0".
std::string FormatHex64(std::uint64_t Value);

} // namespace harness
