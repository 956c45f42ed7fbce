// SPDX-License-Identifier: MIT
// BatchScalar.cpp - the scalar path of the batch functions, for every
// processor: the kernels of BatchKernels.inc over one 64-bit word.
#include "BatchTable.hpp"
#include "primitives.hpp"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

using V = std::uint64_t;
// A V holds one 64-bit word, so one key is in flight at a time and the gathers below read only
// at[0].
constexpr int kLanes = 1;

// These macros and the helpers below must precede the include of BatchKernels.inc, whose text is
// compiled inside this unnamed namespace.
#define BATCH_KERNEL [[gnu::always_inline]] inline
#define BATCH_ENTRY
#define BATCH_SCALAR 1
#define BATCH_ANY [[gnu::always_inline]] inline
#define BATCH_PLAIN [[gnu::always_inline]] inline

// The hash core's own loads.
using city::Fetch32;
using city::Fetch64;

template <class At>
BATCH_KERNEL V Gather64(const At& at) {
    return Fetch64(at[0]);
}
template <class At>
BATCH_KERNEL V Gather32(const At& at) {
    return Fetch32(at[0]);
}
// The cast keeps the byte unsigned: 0x80 widens to 128, where a signed char would fill the upper
// 56 bits with ones.
template <class At>
BATCH_KERNEL V Gather8(const At& at) {
    return static_cast<unsigned char>(*at[0]);
}
template <class At>
BATCH_KERNEL void Rows2(const At& at, V* w) {
    w[0] = Fetch64(at[0]);
    w[1] = Fetch64(at[0] + 8);
}
// Reads 32 bytes from the key's start, at offsets 0, 8, 16 and 24, so the key must have that many.
template <class At>
BATCH_KERNEL void Rows4(const At& at, V* w) {
    for (int k = 0; k < 4; ++k) {
        w[k] = Fetch64(at[0] + 8 * k);
    }
}
BATCH_KERNEL V Load64Rows(const char* p) {
    return Fetch64(p);
}
BATCH_KERNEL V FromLengths(const std::size_t* n) {
    return n[0];
}
BATCH_KERNEL V Splat(std::uint64_t v) {
    return v;
}
BATCH_KERNEL V Bswap64(V v) {
    return __builtin_bswap64(v);
}
// With a single lane, the index has nothing to select and is ignored.
BATCH_KERNEL std::uint64_t Lane(V v, int) {
    return v;
}

#include "BatchKernels.inc"

} // namespace

namespace ostrand::batch {

void ScalarHash32(const KeySet& keys, std::uint32_t* out) {
    Hash32Entry(keys, out);
}
void ScalarHash64(const KeySet& keys, std::uint64_t* out) {
    Hash64Entry(keys, out);
}
void ScalarHash64WithSeed(const KeySet& keys, std::uint64_t seed, std::uint64_t* out) {
    Hash64WithSeedEntry(keys, seed, out);
}
void ScalarHash128(const KeySet& keys, Uint128* out) {
    Hash128Entry(keys, out);
}

std::size_t ScalarWhileOnePath64(const KeySet& keys, bool seeded, std::uint64_t seed,
                                 std::uint64_t* out) {
    const Seed both{seeded, seed};
    switch (keys.shape) {
    case Shape::Pointers:
        return WhileOnePath64(PointerKeys{keys.keys, keys.lengths}, keys.count, both, out);
    case Shape::Offsets32:
        return WhileOnePath64(OffsetKeys<std::int32_t>{keys.data, keys.offsets32}, keys.count, both,
                              out);
    case Shape::Offsets64:
        return WhileOnePath64(OffsetKeys<std::int64_t>{keys.data, keys.offsets64}, keys.count, both,
                              out);
    // Rows of one width have no kernel call here: the result is 0 and out stays unwritten.
    case Shape::Fixed:
        break;
    }
    return 0;
}

// The entries follow the order of Table's fields. The extern declaration in BatchPaths.hpp gives
// this const external linkage, which it would otherwise lack.
const Table kScalarTable = {"scalar", ScalarHash32, ScalarHash64, ScalarHash64WithSeed,
                            ScalarHash128};

} // namespace ostrand::batch
