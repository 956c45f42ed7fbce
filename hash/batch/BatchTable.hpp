// SPDX-License-Identifier: MIT
// BatchTable.hpp - what the batch functions of CityHashBatch.h hand to the
// code path chosen for the processor: the keys in one of three shapes, and a
// table of three entry points per path (scalar, AVX2, AVX-512).
#pragma once

#include "CityHash.h"

#include <cstddef>
#include <cstdint>

namespace ostrand::batch {

enum class Shape { Pointers, Fixed, Offsets32, Offsets64 };

// count keys in one of the shapes of CityHashBatch.h; only the fields of
// the shape are read.
struct KeySet {
    Shape shape;
    std::size_t count;
    const char* const* keys;       // Pointers
    const std::size_t* lengths;    // Pointers
    const char* data;              // Fixed, Offsets32, Offsets64
    std::size_t width;             // Fixed
    const std::int32_t* offsets32; // Offsets32: count + 1 of them
    const std::int64_t* offsets64; // Offsets64: count + 1 of them
};

struct Table {
    const char* name;
    void (*hash32)(const KeySet& keys, std::uint32_t* out);
    void (*hash64)(const KeySet& keys, std::uint64_t* out);
    void (*hash64WithSeed)(const KeySet& keys, std::uint64_t seed, std::uint64_t* out);
    void (*hash128)(const KeySet& keys, Uint128* out);
};

// The paths, slowest first; a path's table is null where it is not built
// (another processor family, a compiler without the target attributes).
enum class Path { Scalar, Avx2, Avx512 };
inline constexpr int kPathCount = 3;

extern const Table kScalarTable;
// Its entry points, which the vector paths take where vectors do not pay:
// the 32- and 128-bit functions, and 64-bit keys hashed in order.
void ScalarHash32(const KeySet& keys, std::uint32_t* out);
void ScalarHash64(const KeySet& keys, std::uint64_t* out);
void ScalarHash64WithSeed(const KeySet& keys, std::uint64_t seed, std::uint64_t* out);
void ScalarHash128(const KeySet& keys, Uint128* out);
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

// For tests and benchmarks: the table of one path, or null when this build
// or this processor lacks it.
const Table* TableFor(Path path);

} // namespace ostrand::batch
