// SPDX-License-Identifier: MIT
// XxhashVectorPeers.hpp - XXH3 built from xxHash's header for one vector unit
// of x86-64 (SSE2, AVX2, AVX-512), beside the distribution's archive, which is
// built for the x86-64 baseline and so runs XXH3 on its SSE2 path with no
// run-time dispatch.
//
// Each vector build is a translation unit of its own, compiled with that unit's
// instruction set (XxhashVectorPeers.cpp); nothing else is compiled with it, so
// the rest of the suite runs on any x86-64.  A build is registered only where
// the processor (and the operating system) supports it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace bench {

// The functions of one vector build, named by its instruction set: whether
// this processor can run it, and the two functions, called out of line like
// every other subject.
#define BENCH_DECLARE_XXHASH_VECTOR_BUILD(isa)                                                     \
    namespace xxhash_##isa {                                                                       \
        bool Supported();                                                                          \
        std::uint64_t Xxh3_64(const char* s, std::size_t len);                                     \
        std::uint64_t Xxh3_128Low(const char* s, std::size_t len);                                 \
    }

// Defined only where the build compiled them (BENCH_HAVE_XXHASH_AVX2, ...).
BENCH_DECLARE_XXHASH_VECTOR_BUILD(sse2)
BENCH_DECLARE_XXHASH_VECTOR_BUILD(avx2)
BENCH_DECLARE_XXHASH_VECTOR_BUILD(avx512)

#undef BENCH_DECLARE_XXHASH_VECTOR_BUILD

} // namespace bench
