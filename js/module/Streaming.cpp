// SPDX-License-Identifier: MIT
// The streaming hash of ostrandsum for the JavaScript side: a state in the
// module's heap, made from the input's length and last bytes, then fed the
// bytes from the start.  The JavaScript side hashes inputs shorter than
// StreamingHash::kShortest in one call and never makes a state for them.
#include "Allocator.hpp"
#include "Export.hpp"

#include "Functions.hpp"
#include "StreamingHash.hpp"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>

namespace {

using ostrandsum::StreamingHash;

StreamingHash* State(std::uintptr_t address) {
    return reinterpret_cast<StreamingHash*>(address);
}

} // namespace

static_assert(alignof(StreamingHash) <= ostrand_wasm::kAlignment);

extern "C" {

// The function is its place in ostrandsum::Function (0 CityHash32 ... 5
// CityHash128WithSeed); seed0 and seed1 are CityHash64WithSeed's seed,
// CityHash64WithSeeds' two, or CityHash128WithSeed's low and high half.
// 0 when the function is unknown, the length too short or the heap full.
OSTRAND_WASM_EXPORT(stream_new)
std::uintptr_t StreamNew(std::uint32_t function, std::uint64_t seed0, std::uint64_t seed1,
                         std::uint64_t length, std::uintptr_t tail) {
    if (function > static_cast<std::uint32_t>(ostrandsum::Function::City128WithSeed) ||
        length < StreamingHash::kShortest) {
        return 0;
    }
    ostrandsum::Selection selection;
    selection.function = static_cast<ostrandsum::Function>(function);
    selection.seeds.seed0 = seed0;
    selection.seeds.seed1 = seed1;
    selection.seeds.seed128 = Uint128{seed0, seed1};
    void* const block = ostrand_wasm::Allocate(sizeof(StreamingHash));
    if (block == nullptr) {
        return 0;
    }
    new (block) StreamingHash(selection, length, reinterpret_cast<const char*>(tail));
    return reinterpret_cast<std::uintptr_t>(block);
}

OSTRAND_WASM_EXPORT(stream_body_length)
std::uint64_t StreamBodyLength(std::uintptr_t state) {
    return State(state)->BodyLength();
}

OSTRAND_WASM_EXPORT(stream_update)
void StreamUpdate(std::uintptr_t state, std::uintptr_t data, std::size_t size) {
    State(state)->Update(reinterpret_cast<const char*>(data), size);
}

// Writes the result to `out`: low, then high (ostrandsum's RawResult).
OSTRAND_WASM_EXPORT(stream_finish)
void StreamFinish(std::uintptr_t state, std::uintptr_t out) {
    const ostrandsum::RawResult result = State(state)->Finish();
    std::memcpy(reinterpret_cast<void*>(out), &result, sizeof result);
}

OSTRAND_WASM_EXPORT(stream_free)
void StreamFree(std::uintptr_t state) {
    State(state)->~StreamingHash();
    ostrand_wasm::Free(State(state));
}

OSTRAND_WASM_EXPORT(stream_tail_size)
std::uint32_t StreamTailSize() {
    return StreamingHash::kTailSize;
}

OSTRAND_WASM_EXPORT(stream_shortest)
std::uint32_t StreamShortest() {
    return StreamingHash::kShortest;
}

} // extern "C"
