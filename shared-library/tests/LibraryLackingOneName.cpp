// SPDX-License-Identifier: MIT
// A stand-in for the shared library with the same SONAME that defines five of
// the six functions: CityHash128WithSeed is missing.  A program built with the
// library back-end binds every name when it starts, so it must refuse to start
// beside this library instead of failing at its first call of the missing name.
#include "CityHash.h"

extern "C" {

uint32_t OSTRAND_CALL CityHash32(const char*, size_t) {
    return 0;
}

uint64_t OSTRAND_CALL CityHash64(const char*, size_t) {
    return 0;
}

uint64_t OSTRAND_CALL CityHash64WithSeed(const char*, size_t, uint64_t) {
    return 0;
}

uint64_t OSTRAND_CALL CityHash64WithSeeds(const char*, size_t, uint64_t, uint64_t) {
    return 0;
}

Uint128 OSTRAND_CALL CityHash128(const char*, size_t) {
    return Uint128{0, 0};
}

} // extern "C"
