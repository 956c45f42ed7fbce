// SPDX-License-Identifier: MIT
// A back-end behind the module interface whose every result is wrong, yet
// tells which function produced it and what it was given: the unseeded
// functions return a tag plus the length, the seeded ones their seed (both
// seeds added up for CityHash64WithSeeds).
#include "CityHash.h"

extern "C" {

uint32_t OSTRAND_CALL CityHash32(const char*, size_t len) {
    return 0x32320000u + static_cast<uint32_t>(len);
}

uint64_t OSTRAND_CALL CityHash64(const char*, size_t len) {
    return 0x6464000000000000u + len;
}

uint64_t OSTRAND_CALL CityHash64WithSeed(const char*, size_t, uint64_t seed) {
    return seed;
}

uint64_t OSTRAND_CALL CityHash64WithSeeds(const char*, size_t, uint64_t seed0, uint64_t seed1) {
    return seed0 + seed1;
}

Uint128 OSTRAND_CALL CityHash128(const char*, size_t len) {
    return Uint128{0x1281000000000000u + len, 0x1282000000000000u + len};
}

Uint128 OSTRAND_CALL CityHash128WithSeed(const char*, size_t, Uint128 seed) {
    return seed;
}
}
