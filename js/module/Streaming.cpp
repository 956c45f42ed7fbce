// SPDX-License-Identifier: MIT
// The library's tail-first stream (CityHashStream.h) for the JavaScript side:
// a state in the module's heap, made from the input's length and last bytes,
// then fed the bytes from the start.  The JavaScript side hashes inputs
// shorter than kShortest in one call and never makes a state for them.
#include "Allocator.hpp"
#include "Export.hpp"

#include "CityHashStream.h"
#include "OstrandFamily.hpp"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

// The shortest input the JavaScript side streams (the package's own bound).
constexpr std::uint64_t kShortest = 256;

CityHashStream* State(std::uintptr_t address) {
    return reinterpret_cast<CityHashStream*>(address);
}

} // namespace

static_assert(alignof(CityHashStream) <= ostrand_wasm::kAlignment);

extern "C" {

// The function is its number in the family (OstrandFamily.hpp: 0 CityHash32
// ... 5 CityHash128WithSeed); seed0 and seed1 are CityHash64WithSeed's seed,
// CityHash64WithSeeds' two, or CityHash128WithSeed's low and high half.
// 0 when the function is unknown, the length too short or the heap full.
OSTRAND_WASM_EXPORT(stream_new)
std::uintptr_t StreamNew(std::uint32_t function, std::uint64_t seed0, std::uint64_t seed1,
                         std::uint64_t length, std::uintptr_t tail) {
    if (function > ostrand::family::CityHash128WithSeed || length < kShortest) {
        return 0;
    }
    auto* const stream =
        static_cast<CityHashStream*>(ostrand_wasm::Allocate(sizeof(CityHashStream)));
    if (stream == nullptr) {
        return 0;
    }
    const auto* const last = reinterpret_cast<const char*>(tail);
    switch (function) {
    case ostrand::family::CityHash32:
        CityHash32StreamInit(stream, length, last);
        break;
    case ostrand::family::CityHash64:
        CityHash64StreamInit(stream, length, last);
        break;
    case ostrand::family::CityHash64WithSeed:
        CityHash64WithSeedStreamInit(stream, length, last, seed0);
        break;
    case ostrand::family::CityHash64WithSeeds:
        CityHash64WithSeedsStreamInit(stream, length, last, seed0, seed1);
        break;
    case ostrand::family::CityHash128:
        CityHash128StreamInit(stream, length, last);
        break;
    default:
        CityHash128WithSeedStreamInit(stream, length, last, Uint128{seed0, seed1});
        break;
    }
    return reinterpret_cast<std::uintptr_t>(stream);
}

OSTRAND_WASM_EXPORT(stream_body_length)
std::uint64_t StreamBodyLength(std::uintptr_t state) {
    return CityHashStreamBodyLength(State(state));
}

OSTRAND_WASM_EXPORT(stream_update)
void StreamUpdate(std::uintptr_t state, std::uintptr_t data, std::size_t size) {
    CityHashStreamUpdate(State(state), reinterpret_cast<const char*>(data), size);
}

// Writes the result to `out`: the low half, then the high one.
OSTRAND_WASM_EXPORT(stream_finish)
void StreamFinish(std::uintptr_t state, std::uintptr_t out) {
    const Uint128 hash = CityHashStreamDigest(State(state));
    const std::uint64_t halves[2] = {hash.low, hash.high};
    std::memcpy(reinterpret_cast<void*>(out), halves, sizeof halves);
}

OSTRAND_WASM_EXPORT(stream_free)
void StreamFree(std::uintptr_t state) {
    ostrand_wasm::Free(State(state));
}

OSTRAND_WASM_EXPORT(stream_tail_size)
std::uint32_t StreamTailSize() {
    return CITYHASH_STREAM_TAIL_SIZE;
}

OSTRAND_WASM_EXPORT(stream_shortest)
std::uint32_t StreamShortest() {
    return kShortest;
}

} // extern "C"
