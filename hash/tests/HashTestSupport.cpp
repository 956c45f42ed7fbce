// SPDX-License-Identifier: MIT
#include "HashTestSupport.hpp"

#include "ReferenceInputs.hpp"

namespace city::test {

// Links the reference table to calls on a back-end: a row number becomes input bytes, a column
// number becomes an Fn, and Evaluate turns both into one 64-bit value to compare. The shared
// buffer is filled once, on first use, and later calls return the same vector, so references and
// iterators into it stay valid between tests. The names returned by FnName serve failure messages.
const std::vector<char>& ReferenceBuffer() {
    static const std::vector<char> buffer = [] {
        std::vector<char> bytes(harness::TestBufferSize);
        harness::FillTestSequence(bytes);
        return bytes;
    }();
    return buffer;
}

const char* FnName(Fn fn) {
    switch (fn) {
    case Fn::Hash32:
        return "CityHash32";
    case Fn::Hash64:
        return "CityHash64";
    case Fn::Hash64WithSeed:
        return "CityHash64WithSeed";
    case Fn::Hash64WithSeeds:
        return "CityHash64WithSeeds";
    case Fn::Hash128Low:
        return "CityHash128.low";
    case Fn::Hash128High:
        return "CityHash128.high";
    case Fn::Hash128SeedLow:
        return "CityHash128WithSeed.low";
    case Fn::Hash128SeedHigh:
        return "CityHash128WithSeed.high";
    }
    return "?";
}

// Each 128-bit result is reached as two separate Fn values, so asking for both halves runs the
// hash twice. A 32-bit result is widened with zeros, which lets every function share one return
// type.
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
    return 0;
}

// On false, fn is left untouched, so a caller must test the result before reading it.
bool FnOfColumn(std::size_t column, Fn& fn) {
    switch (column) {
    case harness::ColumnHash64:
        fn = Fn::Hash64;
        return true;
    case harness::ColumnHash64WithSeed:
        fn = Fn::Hash64WithSeed;
        return true;
    case harness::ColumnHash64WithSeeds:
        fn = Fn::Hash64WithSeeds;
        return true;
    case harness::ColumnHash128Low:
        fn = Fn::Hash128Low;
        return true;
    case harness::ColumnHash128High:
        fn = Fn::Hash128High;
        return true;
    case harness::ColumnHash128WithSeedLow:
        fn = Fn::Hash128SeedLow;
        return true;
    case harness::ColumnHash128WithSeedHigh:
        fn = Fn::Hash128SeedHigh;
        return true;
    case harness::ColumnHash32:
        fn = Fn::Hash32;
        return true;
    default:
        return false;
    }
}

// The copy holds exactly slice.Length bytes, so the hashed input is not followed by the rest of
// the reference buffer. A zero-length slice gives an empty vector.
std::vector<char> RowInput(int row) {
    const harness::TReferenceSlice slice = harness::ReferenceSliceOf(row);
    const auto first = ReferenceBuffer().begin() + slice.Offset;
    return std::vector<char>(first, first + slice.Length);
}

} // namespace city::test
