// SPDX-License-Identifier: MIT
// BatchPaths.hpp - the batch functions' code paths as the project's other
// rooms see them (the tests, the fuzzer, the benchmarks and the WebAssembly
// module): the keys in one of three shapes, a table of entry points per path,
// and the table of one path.  Not installed; users call CityHashBatch.h.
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

// The scalar path, which every build has (the WebAssembly module's only one).
extern const Table kScalarTable;

// The table of one path, or null when this build or this processor lacks it.
const Table* TableFor(Path path);

} // namespace ostrand::batch
