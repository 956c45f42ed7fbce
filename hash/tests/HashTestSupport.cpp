// SPDX-License-Identifier: MIT
#include "HashTestSupport.hpp"

#include "ReferenceInputs.hpp"

namespace city::test {

// Gives the hash tests one route from a function and an input to a 64-bit value they can compare.
// A table ties each Fn to its message name and its reference column; FnName and FnOfColumn search
// it, while Evaluate dispatches through the back-end's function pointers. RowInput cuts a row's
// bytes out of the shared buffer.
const std::vector<char>& ReferenceBuffer() {
    return harness::FilledTestBuffer();
}

namespace {

// Each function the tests evaluate: its name in messages and its column of
// the reference table.
struct FnEntry {
    Fn fn;
    const char* name;
    std::size_t column;
};

// A new Fn needs a row here as well as a case in Evaluate: without the row FnName returns "?" and
// FnOfColumn never yields it.
constexpr FnEntry kFns[] = {
    {Fn::Hash32, "CityHash32", harness::ColumnHash32},
    {Fn::Hash64, "CityHash64", harness::ColumnHash64},
    {Fn::Hash64WithSeed, "CityHash64WithSeed", harness::ColumnHash64WithSeed},
    {Fn::Hash64WithSeeds, "CityHash64WithSeeds", harness::ColumnHash64WithSeeds},
    {Fn::Hash128Low, "CityHash128.low", harness::ColumnHash128Low},
    {Fn::Hash128High, "CityHash128.high", harness::ColumnHash128High},
    {Fn::Hash128SeedLow, "CityHash128WithSeed.low", harness::ColumnHash128WithSeedLow},
    {Fn::Hash128SeedHigh, "CityHash128WithSeed.high", harness::ColumnHash128WithSeedHigh},
};

} // namespace

const char* FnName(Fn fn) {
    for (const FnEntry& entry : kFns) {
        if (entry.fn == fn) {
            return entry.name;
        }
    }
    return "?";
}

// The 128-bit functions run once per requested half, so comparing both halves hashes the input
// twice. The 32-bit result is widened to 64 bits.
std::uint64_t Evaluate(const Backend& backend, Fn fn, const char* s, std::size_t len) {
    const Uint128 seed128{kSeed, kSeedHigh};
    switch (fn) {
    case Fn::Hash32:
        return backend.hash32(s, len);
    case Fn::Hash64:
        return backend.hash64(s, len);
    case Fn::Hash64WithSeed:
        return backend.hash64WithSeed(s, len, kSeed);
    case Fn::Hash64WithSeeds:
        return backend.hash64WithSeeds(s, len, kSeed, kSeedHigh);
    case Fn::Hash128Low:
        return backend.hash128(s, len).low;
    case Fn::Hash128High:
        return backend.hash128(s, len).high;
    case Fn::Hash128SeedLow:
        return backend.hash128WithSeed(s, len, seed128).low;
    case Fn::Hash128SeedHigh:
        return backend.hash128WithSeed(s, len, seed128).high;
    }
    // Reached only when fn holds a value outside the enumerators.
    return 0;
}

// On false, fn is left unassigned, so callers must test the result before using it.
bool FnOfColumn(std::size_t column, Fn& fn) {
    for (const FnEntry& entry : kFns) {
        if (entry.column == column) {
            fn = entry.fn;
            return true;
        }
    }
    return false;
}

std::vector<char> RowInput(int row) {
    const harness::TReferenceSlice slice = harness::ReferenceSliceOf(row);
    const auto first = ReferenceBuffer().begin() + slice.Offset;
    return std::vector<char>(first, first + slice.Length);
}

} // namespace city::test
