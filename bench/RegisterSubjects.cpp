// SPDX-License-Identifier: MIT
#include "RegisterSubjects.hpp"

#include "HashSubjects.hpp"
#include "InputBytes.hpp"
#include "InputLengths.hpp"
#include "MeasureLoops.hpp"
#include "ThreeBackends.hpp"
#include "XxhashVectorPeers.hpp"

#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdio>
#include <string>

namespace bench {

namespace {

// Passing the hash as a template argument gives each subject its own copy of both loops, with the
// call fixed at compile time. One call adds 52 benchmarks: 26 lengths in two modes.
template <HashFn Hash>
void RegisterSubject(const char* function, const char* implementation) {
    for (const std::size_t len : kInputLengths) {
        // For CityHash64, "inline" and length 16 this is "/CityHash64/inline/16", so the
        // throughput entry becomes "throughput/CityHash64/inline/16".
        const std::string suffix =
            std::string("/") + function + "/" + implementation + "/" + std::to_string(len);
        // The trailing len is handed to the loop as its second argument, after the benchmark
        // state.
        benchmark::RegisterBenchmark(("throughput" + suffix).c_str(), Throughput<Hash>, len);
        benchmark::RegisterBenchmark(("latency" + suffix).c_str(), Latency<Hash>, len);
    }
}

// A vector build is a peer only if it computes what the archive computes.
template <HashFn Xxh3_64, HashFn Xxh3_128Low>
bool AgreesWithArchive() {
    for (const std::size_t len : kInputLengths) {
        // The limit drops only the 64 MiB entry; the other 25 lengths, 0 included, are hashed by
        // both builds. For the 128-bit function only the low halves are compared.
        if (len <= kMiB && (Xxh3_64(InputBytes(), len) != PeerXxh3_64(InputBytes(), len) ||
                            Xxh3_128Low(InputBytes(), len) != PeerXxh3_128(InputBytes(), len))) {
            return false;
        }
    }
    return true;
}

template <HashFn Xxh3_64, HashFn Xxh3_128Low>
void RegisterVectorBuild(bool supported, const char* implementation) {
    // This test has to come before the comparison below, which already executes the vector code
    // and could hit an illegal instruction on a processor without that unit.
    if (!supported) {
        return;
    }
    // A mismatch drops this build alone; registration goes on with the next one.
    if (!AgreesWithArchive<Xxh3_64, Xxh3_128Low>()) {
        std::fprintf(stderr, "ostrand-bench: %s disagrees with the xxHash archive: left out\n",
                     implementation);
        return;
    }
    // The function names match those of the archive's entries, so only the implementation part of
    // the benchmark name tells the builds apart.
    RegisterSubject<Xxh3_64>("XXH3_64bits", implementation);
    RegisterSubject<Xxh3_128Low>("XXH3_128bits", implementation);
}

} // namespace

// The six functions of one back-end, called by their (possibly prefixed) names.
#define BENCH_REGISTER_BACKEND(prefix, implementation)                                             \
    RegisterSubject<Hash32<prefix##CityHash32>>("CityHash32", implementation);                     \
    RegisterSubject<Hash64<prefix##CityHash64>>("CityHash64", implementation);                     \
    RegisterSubject<Hash64WithSeed<prefix##CityHash64WithSeed>>("CityHash64WithSeed",              \
                                                                implementation);                   \
    RegisterSubject<Hash64WithSeeds<prefix##CityHash64WithSeeds>>("CityHash64WithSeeds",           \
                                                                  implementation);                 \
    RegisterSubject<Hash128<prefix##CityHash128>>("CityHash128", implementation);                  \
    RegisterSubject<Hash128WithSeed<prefix##CityHash128WithSeed>>("CityHash128WithSeed",           \
                                                                  implementation)

// Must run once, before the benchmarks are started, since a second call would register every name
// again. It also hashes the input itself while vector builds are compared with the archive.
void RegisterSubjects() {
    BENCH_REGISTER_BACKEND(Inline_, "inline");
    BENCH_REGISTER_BACKEND(Modular_, "modular");
    // An empty prefix pastes to the plain names, such as CityHash32.
    BENCH_REGISTER_BACKEND(, "library");
    RegisterSubject<PeerXxh32>("XXH32", "xxhash");
    RegisterSubject<PeerXxh64>("XXH64", "xxhash");
    RegisterSubject<PeerXxh3_64>("XXH3_64bits", "xxhash");
    RegisterSubject<PeerXxh3_128>("XXH3_128bits", "xxhash");
#if BENCH_HAVE_XXHASH_SSE2
    // The header declares the three vector builds unconditionally, so without this guard a build
    // that was not compiled would fail at link time.
    RegisterVectorBuild<xxhash_sse2::Xxh3_64, xxhash_sse2::Xxh3_128Low>(xxhash_sse2::Supported(),
                                                                        "xxhash-sse2");
#endif
#if BENCH_HAVE_XXHASH_AVX2
    RegisterVectorBuild<xxhash_avx2::Xxh3_64, xxhash_avx2::Xxh3_128Low>(xxhash_avx2::Supported(),
                                                                        "xxhash-avx2");
#endif
#if BENCH_HAVE_XXHASH_AVX512
    RegisterVectorBuild<xxhash_avx512::Xxh3_64, xxhash_avx512::Xxh3_128Low>(
        xxhash_avx512::Supported(), "xxhash-avx512");
#endif
    // Without a counter TicksForAddChain returns 0 and the sample would carry no figure.
    if (kHaveTsc) {
        benchmark::RegisterBenchmark("clock/add_chain/core/0", CoreClock);
    }
}

#undef BENCH_REGISTER_BACKEND

} // namespace bench
