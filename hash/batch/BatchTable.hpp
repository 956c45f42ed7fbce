// SPDX-License-Identifier: MIT
// BatchTable.hpp - the batch room's own view of its code paths: beside the
// shapes and tables of public/BatchPaths.hpp, the scalar entry points that
// the vector paths fall back on, each path's table and the choice of one.
#pragma once

#include "public/BatchPaths.hpp"

#include <cstddef>
#include <cstdint>

namespace ostrand::batch {

// Below this many keys, sorting them by path costs more than it saves.
inline constexpr std::size_t kFewKeys = 256;

// Whether every path hashes these keys in order, as the scalar path does at
// its entry: few keys in any shape but rows of one width (which the kernels
// hash without sorting anyway).
inline bool HashedInOrder(const KeySet& set) {
    return set.count < kFewKeys && set.shape != Shape::Fixed;
}

// result = value, for a result of the single-key functions.  A 128-bit one
// goes out as two 8-byte stores: copied whole, the compiler joins the two
// registers it is returned in into one 16-byte store, through the stack
// (two 8-byte stores and a 16-byte load, which the processor cannot forward
// from them) or through vector registers, and either measured up to a fifth
// slower than the plain loop over short keys, by where the loop fell.
template <class Result>
[[gnu::always_inline]] inline void Put(Result& result, Result value) {
    result = value;
}
[[gnu::always_inline]] inline void Put(Uint128& result, Uint128 value) {
    result.low = value.low;
#if defined(__x86_64__)
    // (The empty statement reads the low word's store, so that it is done
    // before the high word's and the two are not joined.)
    __asm__("" : : "m"(result.low));
#endif
    result.high = value.high;
}

// The scalar path's entry points, which the vector paths take where vectors
// do not pay: the 32- and 128-bit functions, and 64-bit keys hashed in order.
void ScalarHash32(const KeySet& keys, std::uint32_t* out);
void ScalarHash64(const KeySet& keys, std::uint64_t* out);
void ScalarHash64WithSeed(const KeySet& keys, std::uint64_t seed, std::uint64_t* out);
void ScalarHash128(const KeySet& keys, Uint128* out);
// The first keys of keys that take the first key's path of CityHash64
// (seeded or not), hashed in order by the scalar path's kernel; their number.
std::size_t ScalarWhileOnePath64(const KeySet& keys, bool seeded, std::uint64_t seed,
                                 std::uint64_t* out);
const Table* Avx2Table();   // null unless built
const Table* Avx512Table(); // null unless built

// The AVX2 and AVX-512 paths' kernels over an emulation of their
// instructions, in the tests' own build only (OSTRAND_BATCH_EMULATED), so
// that every path is tested on any x86-64 processor.
const Table* EmulatedAvx2Table();
const Table* EmulatedAvx512Table();

// Whether this processor (and its operating system) runs the path.
bool Supported(Path path);

// The path in use: chosen once, on the first call, from the processor and
// OSTRAND_BATCH_PATH.
const Table& Current();

} // namespace ostrand::batch
