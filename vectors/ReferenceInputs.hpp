// SPDX-License-Identifier: MIT
// ReferenceInputs.hpp - what the reference test hashes: the contents of the
// test buffer, the slice of each table row, and the seeds.
//
// The reference test, the generator of its table and the hash core's tests
// all take their inputs from here, so the table can only describe the slices
// that the tests check.
#pragma once

#include "CityHash.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace harness {

inline constexpr std::size_t TestBufferSize = 1048576;

// The multiplier of the buffer sequence and the upper half of TestSeed128.  It
// is the hash core's k0, spelled out here because the test depends on nothing
// of the core but its interface.
inline constexpr std::uint64_t k0 = 0xc3a5c85c97cb3127ULL;

inline constexpr std::uint64_t TestSeed = 1234567;
inline constexpr Uint128 TestSeed128 = {1234567, k0};

inline constexpr int ReferenceRowCount = 300;
inline constexpr int ReferenceColumnCount = 16;

// Where a table row keeps each checked result; columns 7 to 14 hold values
// this system does not compute and never reads.
enum ReferenceColumn : std::size_t {
    ColumnHash64 = 0,
    ColumnHash64WithSeed = 1,
    ColumnHash64WithSeeds = 2,
    ColumnHash128Low = 3,
    ColumnHash128High = 4,
    ColumnHash128WithSeedLow = 5,
    ColumnHash128WithSeedHigh = 6,
    ColumnHash32 = 15,
};

// Rows 0 to 298 hash the r bytes at offset r * r; the last row hashes the
// whole buffer.
struct TReferenceSlice {
    std::int32_t Offset;
    std::int32_t Length;
};

constexpr TReferenceSlice ReferenceSliceOf(int row) {
    if (row == ReferenceRowCount - 1) {
        return {0, static_cast<std::int32_t>(TestBufferSize)};
    }
    return {row * row, row};
}

// Writes the test buffer's pseudo-random byte sequence into `buffer`; byte i
// depends only on i, so a buffer of TestBufferSize bytes holds the test buffer.
void FillTestSequence(std::span<char> buffer);

// The test buffer, filled on first use and kept for the rest of the process,
// for the tests that hash its rows.
const std::vector<char>& FilledTestBuffer();

} // namespace harness
