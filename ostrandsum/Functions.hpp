// SPDX-License-Identifier: MIT
// The six hash functions as ostrandsum selects them: names, widths, seeds,
// and the fixed-width hexadecimal form of their results.
#pragma once

#include "CityHash.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ostrandsum {

enum class Function {
    City32,
    City64,
    City64WithSeed,
    City64WithSeeds,
    City128,
    City128WithSeed,
};

// The seeds a seeded function takes; unused ones stay zero.
struct Seeds {
    // CityHash64WithSeed's seed, or the first of CityHash64WithSeeds.
    std::uint64_t seed0 = 0;
    // The second seed of CityHash64WithSeeds.
    std::uint64_t seed1 = 0;
    // CityHash128WithSeed's seed.
    Uint128 seed128{0, 0};
};

struct Selection {
    Function function = Function::City64;
    Seeds seeds;
};

// A result in the form it is printed and compared: lower-case hex digits, 8,
// 16 or 32 of them.  A 128-bit result is one 128-bit number, high half first.
using HexDigest = std::string;

std::string_view FunctionName(Function function);
std::optional<Function> FunctionFromName(std::string_view name);
// The result width in bits: 32, 64 or 128.
int ResultBits(Function function);
bool TakesSeed(Function function);

// A result before formatting: 32- and 64-bit results in `low`.  The halves are
// in the order of Uint128's, low first, so that neither can be read for the
// other when a result passes from one to the other.
struct RawResult {
    std::uint64_t low = 0;
    std::uint64_t high = 0;
};

// The one-shot functions over an input held whole.
RawResult Compute(const Selection& selection, const char* data, std::size_t size) noexcept;
HexDigest Format(Function function, RawResult result);

} // namespace ostrandsum
