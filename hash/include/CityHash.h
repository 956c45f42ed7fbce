/* SPDX-License-Identifier: MIT */
/*
 * CityHash.h - the module interface of the hash core.
 *
 * Six pure functions over a byte buffer (address and length), bit-exact to the
 * CityHash 1.1 reference vectors, and the 128-bit value type they share.  Every
 * back-end provides exactly these declarations: the inline and the modular
 * back-end define them in-process, the library back-end imports them from the
 * shared library Ostrand, and the static library OstrandStatic holds the
 * inline one.  The header serves C (C90 and later) and C++ alike.
 *
 * Calling convention: 32-bit cdecl on 32-bit Windows (arguments in 32-bit
 * stack slots, caller cleans up, 128-bit results through a caller-owned result
 * area); the platform's standard convention elsewhere.
 */
#ifndef OSTRAND_CITYHASH_H
#define OSTRAND_CITYHASH_H

#include <stddef.h>
#include <stdint.h>

/*
 * OSTRAND_CALL is the functions' calling convention: cdecl on 32-bit x86
 * Windows, where a compiler may be told to make another one its default; the
 * platform's one convention on x86-64 Windows and everywhere else.
 */
#if defined(_WIN32) && !defined(_WIN64)
#define OSTRAND_CALL __cdecl
#else
#define OSTRAND_CALL
#endif

/*
 * OSTRAND_API marks the six functions.  OSTRAND_BUILDING is set while the
 * shared library itself is compiled; OSTRAND_SHARED is set by users of the
 * shared library (the library back-end and installed users), so that on
 * Windows the calls go straight through the import table.  Users of the
 * static library and the in-process back-ends set neither.
 */
#if defined(_WIN32)
#if defined(OSTRAND_BUILDING)
#define OSTRAND_API __declspec(dllexport)
#elif defined(OSTRAND_SHARED)
#define OSTRAND_API __declspec(dllimport)
#else
#define OSTRAND_API
#endif
#elif defined(OSTRAND_BUILDING) && (defined(__GNUC__) || defined(__clang__))
#define OSTRAND_API __attribute__((visibility("default")))
#else
#define OSTRAND_API
#endif

/*
 * OSTRAND_INLINE: inline in C++ and C99, the compilers' own keyword in C90
 * (which has none), else nothing, which leaves plain static functions.
 */
#if defined(__cplusplus) || (defined(__STDC_VERSION__) && __STDC_VERSION__ >= 199901L)
#define OSTRAND_INLINE inline
#elif defined(__GNUC__) || defined(__clang__)
#define OSTRAND_INLINE __inline__
#elif defined(_MSC_VER)
#define OSTRAND_INLINE __inline
#else
#define OSTRAND_INLINE
#endif

/*
 * OSTRAND_NAMESPACE: a prefix for the names, for a program that also links
 * another copy of functions called CityHash64 and so on.  The static library
 * built with the CMake option OSTRAND_NAMESPACE=myapp_ defines myapp_CityHash64
 * and the others (the batch functions of CityHashBatch.h too, and its
 * internal C++ names); code that includes this header with the same macro
 * defined (the CMake package and ostrand-static.pc define it) calls them by
 * their usual names.  The shared libraries keep the names of their exports.
 */
#if defined(OSTRAND_NAMESPACE)
#if defined(OSTRAND_SHARED) || defined(OSTRAND_BUILDING)
#error "OSTRAND_NAMESPACE is for the static library; the shared library's names are fixed"
#endif
#define OSTRAND_NAME_JOIN(prefix, name) prefix##name
#define OSTRAND_NAME(prefix, name) OSTRAND_NAME_JOIN(prefix, name)
#define CityHash32 OSTRAND_NAME(OSTRAND_NAMESPACE, CityHash32)
#define CityHash64 OSTRAND_NAME(OSTRAND_NAMESPACE, CityHash64)
#define CityHash64WithSeed OSTRAND_NAME(OSTRAND_NAMESPACE, CityHash64WithSeed)
#define CityHash64WithSeeds OSTRAND_NAME(OSTRAND_NAMESPACE, CityHash64WithSeeds)
#define CityHash128 OSTRAND_NAME(OSTRAND_NAMESPACE, CityHash128)
#define CityHash128WithSeed OSTRAND_NAME(OSTRAND_NAMESPACE, CityHash128WithSeed)
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* A 128-bit value: low half first, 16 bytes, each half in host order. */
typedef struct Uint128 {
    uint64_t low;
    uint64_t high;
} Uint128;

static OSTRAND_INLINE uint64_t Uint128Low64(Uint128 x) {
    return x.low;
}
static OSTRAND_INLINE uint64_t Uint128High64(Uint128 x) {
    return x.high;
}

OSTRAND_API uint32_t OSTRAND_CALL CityHash32(const char* s, size_t len);

OSTRAND_API uint64_t OSTRAND_CALL CityHash64(const char* s, size_t len);

/* HashLen16(CityHash64(s, len) - k2, seed). */
OSTRAND_API uint64_t OSTRAND_CALL CityHash64WithSeed(const char* s, size_t len, uint64_t seed);

/* HashLen16(CityHash64(s, len) - seed0, seed1). */
OSTRAND_API uint64_t OSTRAND_CALL CityHash64WithSeeds(const char* s, size_t len, uint64_t seed0,
                                                      uint64_t seed1);

OSTRAND_API Uint128 OSTRAND_CALL CityHash128(const char* s, size_t len);

OSTRAND_API Uint128 OSTRAND_CALL CityHash128WithSeed(const char* s, size_t len, Uint128 seed);

#ifdef __cplusplus
}
#endif

#endif /* OSTRAND_CITYHASH_H */
