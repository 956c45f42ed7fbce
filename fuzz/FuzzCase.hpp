// SPDX-License-Identifier: MIT
// FuzzCase.hpp - how the fuzzer reads one case out of the bytes it is given.
//
// Layout of the fuzz data, every multi-byte field little-endian, missing
// bytes read as zero:
//   byte 0        misalignment of the input, low four bits (0 to 15)
//   bytes 1-2     input length, modulo kMaxInputLength + 1
//   bytes 3-42    five 64-bit seeds: the seed of CityHash64WithSeed, the
//                 two of CityHash64WithSeeds, then the 128-bit seed low, high
//   bytes 43-     payload; the input repeats it cyclically up to its length
//                 (zero bytes when the payload is empty)
// Decoupling the length from the payload lets a short case reach the long
// paths, and lets the mutator change a length without rewriting the bytes.
#pragma once

#include "CityHash.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace city::fuzz {

inline constexpr std::size_t kMaxInputLength = 4096;
inline constexpr std::size_t kMaxMisalignment = 15;
inline constexpr std::size_t kHeaderSize = 1 + 2 + 5 * 8;

struct FuzzCase {
    std::size_t misalignment = 0;
    std::uint64_t seed = 0;
    std::uint64_t seed0 = 0;
    std::uint64_t seed1 = 0;
    Uint128 seed128{0, 0};
    std::vector<char> input;
};

FuzzCase DecodeFuzzCase(const std::uint8_t* data, std::size_t size);

} // namespace city::fuzz
