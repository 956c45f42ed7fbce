// SPDX-License-Identifier: MIT
// XxhashVectorPeers.cpp - one vector build of XXH3 from xxHash's header,
// compiled once per instruction set with the matching -m option and
// BENCH_XXHASH_NAMESPACE (xxhash_sse2, xxhash_avx2, ...), BENCH_XXHASH_FEATURE
// (the feature name that __builtin_cpu_supports knows) and BENCH_XXHASH_VECTOR
// (the XXH_VECTOR value that the header must pick for it).
//
// Only <cstddef>, <cstdint> and the header are included, and XXH_INLINE_ALL
// makes every xxHash function static, so this object defines nothing but the
// three functions below: no inline function of another header is emitted here
// with the wider instruction set, where the linker could pick it for code that
// runs on any x86-64.
#include "XxhashVectorPeers.hpp"

#include <cstddef>
#include <cstdint>

#define XXH_INLINE_ALL
#include <xxhash.h>

static_assert(XXH_VECTOR == BENCH_XXHASH_VECTOR, "xxhash.h picked another vector unit");

namespace bench::BENCH_XXHASH_NAMESPACE {

bool Supported() {
    // Checks the processor's feature bit and that the operating system saves
    // the wider registers.
    return __builtin_cpu_supports(BENCH_XXHASH_FEATURE);
}

std::uint64_t Xxh3_64(const char* s, std::size_t len) {
    return XXH3_64bits(s, len);
}

std::uint64_t Xxh3_128Low(const char* s, std::size_t len) {
    return XXH3_128bits(s, len).low64;
}

} // namespace bench::BENCH_XXHASH_NAMESPACE
