// SPDX-License-Identifier: MIT
// CityHashFuzz.cpp - differential fuzz target: the three back-ends must give
// the same bits from all six functions for every input, length, alignment and
// seed, and none may read a byte outside the input; the batch functions, on
// every code path, must give the single calls' bits for batches cut from it.
//
// Each case is hashed from two copies: one in an allocation of exactly its
// length (both ends against the red zones) and one at the case's
// misalignment with its end flush against the allocation's end.  A
// disagreement aborts with the case spelled out; an out-of-bounds read is the
// sanitizer's report.
#include "BatchFuzz.hpp"
#include "FlushPlacement.hpp"
#include "FuzzCase.hpp"
#include "ThreeBackends.hpp"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>

namespace city::fuzz {
namespace {

struct SixResults {
    std::uint32_t hash32;
    std::uint64_t hash64;
    std::uint64_t hash64WithSeed;
    std::uint64_t hash64WithSeeds;
    Uint128 hash128;
    Uint128 hash128WithSeed;
};

bool operator==(const Uint128& a, const Uint128& b) {
    return a.low == b.low && a.high == b.high;
}

bool operator==(const SixResults& a, const SixResults& b) {
    return a.hash32 == b.hash32 && a.hash64 == b.hash64 && a.hash64WithSeed == b.hash64WithSeed &&
           a.hash64WithSeeds == b.hash64WithSeeds && a.hash128 == b.hash128 &&
           a.hash128WithSeed == b.hash128WithSeed;
}

SixResults HashAll(const Backend& b, const char* s, std::size_t len, const FuzzCase& c) {
    return {b.hash32(s, len),
            b.hash64(s, len),
            b.hash64WithSeed(s, len, c.seed),
            b.hash64WithSeeds(s, len, c.seed0, c.seed1),
            b.hash128(s, len),
            b.hash128WithSeed(s, len, c.seed128)};
}

void Print(const char* label, const SixResults& r) {
    std::fprintf(stderr,
                 "  %-24s 32: %08" PRIx32 "  64: %016" PRIx64 "  64s: %016" PRIx64
                 "  64ss: %016" PRIx64 "  128: %016" PRIx64 ":%016" PRIx64 "  128s: %016" PRIx64
                 ":%016" PRIx64 "\n",
                 label, r.hash32, r.hash64, r.hash64WithSeed, r.hash64WithSeeds, r.hash128.high,
                 r.hash128.low, r.hash128WithSeed.high, r.hash128WithSeed.low);
}

[[noreturn]] void ReportDisagreement(const FuzzCase& c, const char* where, const Backend& b,
                                     const SixResults& expected, const SixResults& got) {
    std::fprintf(stderr,
                 "back-ends disagree: len %zu, misalignment %zu, seeds %016" PRIx64 " %016" PRIx64
                 " %016" PRIx64 " %016" PRIx64 ":%016" PRIx64 "\n",
                 c.input.size(), c.misalignment, c.seed, c.seed0, c.seed1, c.seed128.high,
                 c.seed128.low);
    Print("inline, exact copy", expected);
    char label[64];
    std::snprintf(label, sizeof label, "%s, %s", b.name, where);
    Print(label, got);
    std::abort();
}

} // namespace
} // namespace city::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace city::fuzz;
    const FuzzCase c = DecodeFuzzCase(data, size);
    const std::size_t len = c.input.size();
    const FlushPlacement exact(c.input.data(), len, 0);
    const FlushPlacement misaligned(c.input.data(), len, c.misalignment);

    const SixResults expected = HashAll(city::kInlineBackend, exact.data(), len, c);
    for (const city::Backend& b : city::kAllBackends) {
        const SixResults fromExact = HashAll(b, exact.data(), len, c);
        if (!(fromExact == expected)) {
            ReportDisagreement(c, "exact copy", b, expected, fromExact);
        }
        const SixResults fromMisaligned = HashAll(b, misaligned.data(), len, c);
        if (!(fromMisaligned == expected)) {
            ReportDisagreement(c, "misaligned copy", b, expected, fromMisaligned);
        }
        // A zero length reads nothing, so no address is needed at all.
        if (len == 0) {
            const SixResults fromNull = HashAll(b, nullptr, 0, c);
            if (!(fromNull == expected)) {
                ReportDisagreement(c, "null address", b, expected, fromNull);
            }
        }
    }
    // The batch functions, on every path, from the misaligned copy.
    CheckBatches(misaligned.data(), len, c);
    return 0;
}
