// SPDX-License-Identifier: MIT
// primitives.hpp - what the three arrangements of the hash core share: the
// constants that are operands and the one-line primitives.  A public face of
// the core (not installed), since the third arrangement, the shared library
// Ostrand, is built outside hash/ and compiles them in like the other two.
//
// Everything here is force-inlined, so no routine of these names survives in
// any back-end; which composite steps become routines of their own is each
// arrangement's business and lives in its own source.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

// ---------------------------------------------------------------------------
// Routine shaping.  The arrangements are what the harness measures, so the
// compiler must neither fold an own routine into its callers (or specialise,
// clone, split or merge it) nor leave a written-out step behind as a routine.
// The build compiles each arrangement with -fno-optimize-sibling-calls, so
// that every call of an own routine stays a call and a return, never a jump
// that lets the callee return straight to the caller's caller.
// ---------------------------------------------------------------------------
#define CITY_ALWAYS_INLINE [[gnu::always_inline]] inline
#if defined(__clang__)
// `used` keeps clang's interprocedural passes from changing the signature.
#define CITY_OWN_ROUTINE [[gnu::noinline, gnu::used]]
#else
#define CITY_OWN_ROUTINE [[gnu::noinline, gnu::noipa]]
#endif

namespace city {

// ---------------------------------------------------------------------------
// Constants
// ---------------------------------------------------------------------------

// Multipliers of the 64- and 128-bit families: odd, with well-spread bits.
inline constexpr std::uint64_t k0 = 0xc3a5c85c97cb3127ULL;
inline constexpr std::uint64_t k1 = 0xb492b66fbe98f273ULL;
inline constexpr std::uint64_t k2 = 0x9ae16a3b2f90404fULL;
// Multiplier of the 128-to-64 fold.
inline constexpr std::uint64_t kMul = 0x9ddfea08eb382d69ULL;

// Multipliers of the 32-bit hash's word mixing.
inline constexpr std::uint32_t c1 = 0xcc9e2d51U;
inline constexpr std::uint32_t c2 = 0x1b873593U;
// Addend of the 32-bit step h * 5 + kMurAdd.
inline constexpr std::uint32_t kMurAdd = 0xe6546b64U;
// Multipliers of the 32-bit final avalanche.
inline constexpr std::uint32_t kFmix1 = 0x85ebca6bU;
inline constexpr std::uint32_t kFmix2 = 0xc2b2ae35U;

// ---------------------------------------------------------------------------
// Loads: little-endian, any alignment, one fetch each on a little-endian host.
// ---------------------------------------------------------------------------

CITY_ALWAYS_INLINE std::uint64_t Fetch64(const char* p) {
    std::uint64_t v;
    std::memcpy(&v, p, sizeof v);
    if constexpr (std::endian::native == std::endian::big) {
        v = __builtin_bswap64(v);
    }
    return v;
}

CITY_ALWAYS_INLINE std::uint32_t Fetch32(const char* p) {
    std::uint32_t v;
    std::memcpy(&v, p, sizeof v);
    if constexpr (std::endian::native == std::endian::big) {
        v = __builtin_bswap32(v);
    }
    return v;
}

// ---------------------------------------------------------------------------
// One-line mixing primitives
// ---------------------------------------------------------------------------

CITY_ALWAYS_INLINE std::uint64_t Rotate(std::uint64_t v, int r) {
    return std::rotr(v, r);
}

CITY_ALWAYS_INLINE std::uint32_t Rotate32(std::uint32_t v, int r) {
    return std::rotr(v, r);
}

CITY_ALWAYS_INLINE std::uint64_t ShiftMix(std::uint64_t v) {
    return v ^ (v >> 47);
}

// The 32-bit hash's final avalanche.
CITY_ALWAYS_INLINE std::uint32_t fmix(std::uint32_t h) {
    h ^= h >> 16;
    h *= kFmix1;
    h ^= h >> 13;
    h *= kFmix2;
    return h ^ (h >> 16);
}

// How the 32-bit hash mixes a word it loads before combining it, with c1 and
// c2 as operands (an arrangement that keeps them in variables mixes its own).
CITY_ALWAYS_INLINE std::uint32_t Mix32(std::uint32_t v) {
    return Rotate32(v * c1, 17) * c2;
}

// The 32-bit combining step: a mixed word folded into h.
CITY_ALWAYS_INLINE std::uint32_t Mur(std::uint32_t a, std::uint32_t h) {
    return Rotate32(h ^ Mix32(a), 19) * 5 + kMurAdd;
}

// The low 32 bits of a length or an index.  The argument widens to 64 bits
// first, so that the cast narrows on every target, also where size_t is
// 32 bits wide and a cast of it to 32 bits would be one to its own type.
CITY_ALWAYS_INLINE std::uint32_t Low32(std::uint64_t v) {
    return static_cast<std::uint32_t>(v);
}

// 2 * len in the width of the length (it wraps on a 32-bit build), widened,
// plus k2: the multiplier of every short path of the 64-bit family.
CITY_ALWAYS_INLINE std::uint64_t LengthMultiplier(std::size_t len) {
    const std::uint64_t twice = len * 2;
    return k2 + twice;
}

} // namespace city
