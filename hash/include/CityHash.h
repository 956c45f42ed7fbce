/*
 * CityHash.h - the module interface of the hash core.
 *
 * Six pure functions over a byte buffer (address and length), bit-exact to the
 * CityHash 1.1 reference vectors, and the 128-bit value type they share.  Every
 * back-end provides exactly these declarations: the inline and the modular
 * back-end define them in-process, the library back-end imports them from the
 * shared library Ostrand.  The header is C99 and C++ alike.
 *
 * Calling convention: 32-bit cdecl on 32-bit Windows (arguments in 32-bit
 * stack slots, caller cleans up, 128-bit results through a caller-owned result
 * area); the platform's standard convention elsewhere.
 */
#ifndef OSTRAND_CITYHASH_H
#define OSTRAND_CITYHASH_H

#include <stddef.h>
#include <stdint.h>

#if defined(_WIN32) && !defined(_WIN64)
#define CITYHASH_CALL __cdecl
#else
#define CITYHASH_CALL
#endif

/*
 * CITYHASH_API marks the six functions.  OSTRAND_BUILDING is set while the
 * shared library itself is compiled; OSTRAND_SHARED is set by consumers of the
 * shared library (the library back-end and installed users), so that on
 * Windows the calls go straight through the import table.  Static in-process
 * back-ends set neither.
 */
#if defined(_WIN32)
#if defined(OSTRAND_BUILDING)
#define CITYHASH_API __declspec(dllexport)
#elif defined(OSTRAND_SHARED)
#define CITYHASH_API __declspec(dllimport)
#else
#define CITYHASH_API
#endif
#elif defined(OSTRAND_BUILDING) && (defined(__GNUC__) || defined(__clang__))
#define CITYHASH_API __attribute__((visibility("default")))
#else
#define CITYHASH_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* A 128-bit value: low half first, 16 bytes, each half in host order. */
typedef struct Uint128 {
    uint64_t low;
    uint64_t high;
} Uint128;

static inline uint64_t Uint128Low64(Uint128 x) {
    return x.low;
}
static inline uint64_t Uint128High64(Uint128 x) {
    return x.high;
}

CITYHASH_API uint32_t CITYHASH_CALL CityHash32(const char* s, size_t len);

CITYHASH_API uint64_t CITYHASH_CALL CityHash64(const char* s, size_t len);

/* HashLen16(CityHash64(s, len) - k2, seed). */
CITYHASH_API uint64_t CITYHASH_CALL CityHash64WithSeed(const char* s, size_t len, uint64_t seed);

/* HashLen16(CityHash64(s, len) - seed0, seed1). */
CITYHASH_API uint64_t CITYHASH_CALL CityHash64WithSeeds(const char* s, size_t len, uint64_t seed0,
                                                        uint64_t seed1);

CITYHASH_API Uint128 CITYHASH_CALL CityHash128(const char* s, size_t len);

CITYHASH_API Uint128 CITYHASH_CALL CityHash128WithSeed(const char* s, size_t len, Uint128 seed);

#ifdef __cplusplus
}
#endif

#endif /* OSTRAND_CITYHASH_H */
