// SPDX-License-Identifier: MIT
// ThreeBackends.hpp - the three back-ends of the module interface side by
// side in one process: the inline and the modular back-end compiled under
// prefixed names, and the shared library Ostrand under the real names, each
// as a table of its six functions.  The face of the hash core that the
// agreement tests, the fuzzer and the benchmarks compare the back-ends
// through (not installed).
#pragma once

#include "CityHash.h"

#include <array>
#include <cstddef>
#include <cstdint>

#define OSTRAND_DECLARE_PREFIXED_BACKEND(prefix)                                                   \
    extern "C" {                                                                                   \
    uint32_t OSTRAND_CALL prefix##CityHash32(const char* s, size_t len);                           \
    uint64_t OSTRAND_CALL prefix##CityHash64(const char* s, size_t len);                           \
    uint64_t OSTRAND_CALL prefix##CityHash64WithSeed(const char* s, size_t len, uint64_t seed);    \
    uint64_t OSTRAND_CALL prefix##CityHash64WithSeeds(const char* s, size_t len, uint64_t seed0,   \
                                                      uint64_t seed1);                             \
    Uint128 OSTRAND_CALL prefix##CityHash128(const char* s, size_t len);                           \
    Uint128 OSTRAND_CALL prefix##CityHash128WithSeed(const char* s, size_t len, Uint128 seed);     \
    }

OSTRAND_DECLARE_PREFIXED_BACKEND(Inline_)
OSTRAND_DECLARE_PREFIXED_BACKEND(Modular_)

namespace city {

// One back-end's six functions.
struct Backend {
    const char* name;
    uint32_t(OSTRAND_CALL* hash32)(const char*, size_t);
    uint64_t(OSTRAND_CALL* hash64)(const char*, size_t);
    uint64_t(OSTRAND_CALL* hash64WithSeed)(const char*, size_t, uint64_t);
    uint64_t(OSTRAND_CALL* hash64WithSeeds)(const char*, size_t, uint64_t, uint64_t);
    Uint128(OSTRAND_CALL* hash128)(const char*, size_t);
    Uint128(OSTRAND_CALL* hash128WithSeed)(const char*, size_t, Uint128);
};

inline constexpr Backend kInlineBackend{"inline",
                                        Inline_CityHash32,
                                        Inline_CityHash64,
                                        Inline_CityHash64WithSeed,
                                        Inline_CityHash64WithSeeds,
                                        Inline_CityHash128,
                                        Inline_CityHash128WithSeed};

inline constexpr Backend kModularBackend{"modular",
                                         Modular_CityHash32,
                                         Modular_CityHash64,
                                         Modular_CityHash64WithSeed,
                                         Modular_CityHash64WithSeeds,
                                         Modular_CityHash128,
                                         Modular_CityHash128WithSeed};

inline constexpr Backend kLibraryBackend{"library",          CityHash32,          CityHash64,
                                         CityHash64WithSeed, CityHash64WithSeeds, CityHash128,
                                         CityHash128WithSeed};

inline constexpr std::array<Backend, 3> kAllBackends{kInlineBackend, kModularBackend,
                                                     kLibraryBackend};

} // namespace city
