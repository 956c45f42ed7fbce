// SPDX-License-Identifier: MIT
// HashSubjects.hpp - every function under test behind one shape,
// uint64_t(const char*, size_t), so that one benchmark loop serves them all.
//
// Each adapter is a template over the function itself and is force-inlined
// into the loop, so the loop calls the hash directly, as a user's code would:
// no function pointer, no extra routine.  Seeded functions get fixed seeds;
// 128-bit results are reduced to their low half, which is enough to chain one
// call to the next in the latency mode.
#pragma once

#include "CityHash.h"

#include <xxhash.h>

#include <cstddef>
#include <cstdint>

namespace bench {

using HashFn = std::uint64_t (*)(const char*, std::size_t);

inline constexpr std::uint64_t kSeed0 = 0x0123456789abcdefULL;
inline constexpr std::uint64_t kSeed1 = 0xfedcba9876543210ULL;

#define BENCH_ADAPTER [[gnu::always_inline]] inline

template <std::uint32_t (*Fn)(const char*, std::size_t)>
BENCH_ADAPTER std::uint64_t Hash32(const char* s, std::size_t len) {
    return Fn(s, len);
}

template <std::uint64_t (*Fn)(const char*, std::size_t)>
BENCH_ADAPTER std::uint64_t Hash64(const char* s, std::size_t len) {
    return Fn(s, len);
}

template <std::uint64_t (*Fn)(const char*, std::size_t, std::uint64_t)>
BENCH_ADAPTER std::uint64_t Hash64WithSeed(const char* s, std::size_t len) {
    return Fn(s, len, kSeed0);
}

template <std::uint64_t (*Fn)(const char*, std::size_t, std::uint64_t, std::uint64_t)>
BENCH_ADAPTER std::uint64_t Hash64WithSeeds(const char* s, std::size_t len) {
    return Fn(s, len, kSeed0, kSeed1);
}

template <Uint128 (*Fn)(const char*, std::size_t)>
BENCH_ADAPTER std::uint64_t Hash128(const char* s, std::size_t len) {
    return Fn(s, len).low;
}

template <Uint128 (*Fn)(const char*, std::size_t, Uint128)>
BENCH_ADAPTER std::uint64_t Hash128WithSeed(const char* s, std::size_t len) {
    return Fn(s, len, Uint128{kSeed0, kSeed1}).low;
}

// The peers from the distribution's archive (built for the x86-64 baseline, so
// XXH3 on its SSE2 path), with seed 0 where they take one.
BENCH_ADAPTER std::uint64_t PeerXxh32(const char* s, std::size_t len) {
    return XXH32(s, len, 0);
}

BENCH_ADAPTER std::uint64_t PeerXxh64(const char* s, std::size_t len) {
    return XXH64(s, len, 0);
}

BENCH_ADAPTER std::uint64_t PeerXxh3_64(const char* s, std::size_t len) {
    return XXH3_64bits(s, len);
}

BENCH_ADAPTER std::uint64_t PeerXxh3_128(const char* s, std::size_t len) {
    return XXH3_128bits(s, len).low64;
}

#undef BENCH_ADAPTER

} // namespace bench
