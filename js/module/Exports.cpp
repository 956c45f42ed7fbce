// SPDX-License-Identifier: MIT
// What the module offers the JavaScript side: the six functions over an
// address and a length in the module's memory, its heap, and the area where
// 128-bit results are left.  64-bit seeds and results cross as i64, which
// JavaScript sees as BigInt; a 128-bit result would need a multi-value
// return, so it is written to the result area instead.
#include "Allocator.hpp"
#include "Export.hpp"

#include "CityHash.h"

#include <cstddef>
#include <cstdint>

namespace {

// The last 128-bit result, low half first (as Uint128 lies in memory).
alignas(16) Uint128 result_area;

const char* Bytes(std::uintptr_t address) {
    return reinterpret_cast<const char*>(address);
}

} // namespace

extern "C" {

OSTRAND_WASM_EXPORT(result_area)
std::uintptr_t ResultArea() {
    return reinterpret_cast<std::uintptr_t>(&result_area);
}

OSTRAND_WASM_EXPORT(allocate)
std::uintptr_t AllocateBlock(std::size_t size) {
    return reinterpret_cast<std::uintptr_t>(ostrand_wasm::Allocate(size));
}

OSTRAND_WASM_EXPORT(free)
void FreeBlock(std::uintptr_t block) {
    ostrand_wasm::Free(reinterpret_cast<void*>(block));
}

OSTRAND_WASM_EXPORT(city_hash32)
std::uint32_t Hash32(std::uintptr_t data, std::size_t size) {
    return CityHash32(Bytes(data), size);
}

OSTRAND_WASM_EXPORT(city_hash64)
std::uint64_t Hash64(std::uintptr_t data, std::size_t size) {
    return CityHash64(Bytes(data), size);
}

OSTRAND_WASM_EXPORT(city_hash64_with_seed)
std::uint64_t Hash64WithSeed(std::uintptr_t data, std::size_t size, std::uint64_t seed) {
    return CityHash64WithSeed(Bytes(data), size, seed);
}

OSTRAND_WASM_EXPORT(city_hash64_with_seeds)
std::uint64_t Hash64WithSeeds(std::uintptr_t data, std::size_t size, std::uint64_t seed0,
                              std::uint64_t seed1) {
    return CityHash64WithSeeds(Bytes(data), size, seed0, seed1);
}

OSTRAND_WASM_EXPORT(city_hash128)
void Hash128(std::uintptr_t data, std::size_t size) {
    result_area = CityHash128(Bytes(data), size);
}

OSTRAND_WASM_EXPORT(city_hash128_with_seed)
void Hash128WithSeed(std::uintptr_t data, std::size_t size, std::uint64_t seed_low,
                     std::uint64_t seed_high) {
    result_area = CityHash128WithSeed(Bytes(data), size, Uint128{seed_low, seed_high});
}

} // extern "C"
