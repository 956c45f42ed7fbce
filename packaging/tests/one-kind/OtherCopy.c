/* SPDX-License-Identifier: MIT */
/* Another copy of functions with the names of the six, as a program may
 * already link one: a stand-in whose functions return fixed values.  It is
 * compiled without CityHash.h, so its names are the plain ones. */
#include <stddef.h>
#include <stdint.h>

typedef struct OtherUint128 {
    uint64_t low;
    uint64_t high;
} OtherUint128;

uint32_t CityHash32(const char* s, size_t len);
uint64_t CityHash64(const char* s, size_t len);
uint64_t CityHash64WithSeed(const char* s, size_t len, uint64_t seed);
uint64_t CityHash64WithSeeds(const char* s, size_t len, uint64_t seed0, uint64_t seed1);
OtherUint128 CityHash128(const char* s, size_t len);
OtherUint128 CityHash128WithSeed(const char* s, size_t len, OtherUint128 seed);
uint64_t OtherCopySum(void);

uint32_t CityHash32(const char* s, size_t len) {
    (void)s;
    (void)len;
    return 1;
}
uint64_t CityHash64(const char* s, size_t len) {
    (void)s;
    (void)len;
    return 2;
}
uint64_t CityHash64WithSeed(const char* s, size_t len, uint64_t seed) {
    (void)s;
    (void)len;
    (void)seed;
    return 3;
}
uint64_t CityHash64WithSeeds(const char* s, size_t len, uint64_t seed0, uint64_t seed1) {
    (void)s;
    (void)len;
    (void)seed0;
    (void)seed1;
    return 4;
}
OtherUint128 CityHash128(const char* s, size_t len) {
    OtherUint128 value = {5, 0};
    (void)s;
    (void)len;
    return value;
}
OtherUint128 CityHash128WithSeed(const char* s, size_t len, OtherUint128 seed) {
    OtherUint128 value = {6, 0};
    (void)s;
    (void)len;
    (void)seed;
    return value;
}

/* The six through their plain names: 1 + 2 + ... + 6. */
uint64_t OtherCopySum(void) {
    OtherUint128 seed = {0, 0};
    return CityHash32("", 0) + CityHash64("", 0) + CityHash64WithSeed("", 0, 0) +
           CityHash64WithSeeds("", 0, 0, 0) + CityHash128("", 0).low +
           CityHash128WithSeed("", 0, seed).low;
}
