// SPDX-License-Identifier: MIT
// The batch functions for the JavaScript side: the scalar path of the batch
// functions (hash/batch, the processor-independent one) over keys of one
// width or between 32-bit offsets, into a result array in the module's
// memory.  The JavaScript side cuts larger sets into groups, so 32-bit
// offsets relative to each group's data always do.
#include "Export.hpp"

#include "BatchOffsetsCheck.hpp"
#include "BatchPaths.hpp"
#include "CityHash.h"
#include "OstrandFamily.hpp"

#include <cstddef>
#include <cstdint>

namespace {

using ostrand::batch::CheckOffsets;
using ostrand::batch::KeySet;
using ostrand::batch::kScalarTable;
using ostrand::batch::Shape;

// Which function, by its number in the family (OstrandFamily.hpp): CityHash32
// (uint32_t results), CityHash64, CityHash64WithSeed (uint64_t), CityHash128
// (Uint128, low half first).
void Run(std::uint32_t function, const KeySet& keys, std::uint64_t seed, std::uintptr_t out) {
    switch (function) {
    case ostrand::family::CityHash32:
        kScalarTable.hash32(keys, reinterpret_cast<std::uint32_t*>(out));
        break;
    case ostrand::family::CityHash64:
        kScalarTable.hash64(keys, reinterpret_cast<std::uint64_t*>(out));
        break;
    case ostrand::family::CityHash64WithSeed:
        kScalarTable.hash64WithSeed(keys, seed, reinterpret_cast<std::uint64_t*>(out));
        break;
    case ostrand::family::CityHash128:
        kScalarTable.hash128(keys, reinterpret_cast<Uint128*>(out));
        break;
    default:
        break;
    }
}

} // namespace

extern "C" {

OSTRAND_WASM_EXPORT(many_fixed)
void ManyFixed(std::uint32_t function, std::uintptr_t data, std::size_t width, std::size_t count,
               std::uint64_t seed, std::uintptr_t out) {
    KeySet keys{};
    keys.shape = Shape::Fixed;
    keys.count = count;
    keys.data = reinterpret_cast<const char*>(data);
    keys.width = width;
    Run(function, keys, seed, out);
}

// offsets holds count + 1 of them, not decreasing, the last at most
// dataLength: the JavaScript side checks them, and they are checked once
// more here, so that no group reads past its data in the module's memory.
// 0, or the nonzero status of CityHashBatch.h, with nothing written.
OSTRAND_WASM_EXPORT(many_offsets32)
int ManyOffsets32(std::uint32_t function, std::uintptr_t data, std::size_t dataLength,
                  std::uintptr_t offsets, std::size_t count, std::uint64_t seed,
                  std::uintptr_t out) {
    KeySet keys{};
    keys.shape = Shape::Offsets32;
    keys.count = count;
    keys.data = reinterpret_cast<const char*>(data);
    keys.offsets32 = reinterpret_cast<const std::int32_t*>(offsets);
    const int status = CheckOffsets(keys.data, dataLength, keys.offsets32, count,
                                    reinterpret_cast<const void*>(out));
    if (status == OSTRAND_BATCH_OK) {
        Run(function, keys, seed, out);
    }
    return status;
}

} // extern "C"
