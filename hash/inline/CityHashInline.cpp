// SPDX-License-Identifier: MIT
// CityHashInline.cpp - the inline back-end of the module interface.
//
// Arrangement: each public function is one self-contained body.  The composite
// steps (the 16-byte folds, the 32-byte mixing step, the short paths) are
// force-inlined helpers, so no routine of theirs is left in the object; every
// constant is an immediate operand (constexpr).  The steps of the long paths,
// which the library's streaming functions share, are in CityHashInlineSteps.hpp.  The only routines
// that stay separate, kept so by CITY_OWN_ROUTINE (noinline/noipa), are the six public functions,
// the two byte reversals (the processor's byte swap) and CityMurmur.
#include "CityHash.h"
#include "CityHashInlineSteps.hpp"

#include "primitives.hpp"

#include <cstddef>
#include <cstdint>

namespace {

// Beside those of CityHashInlineSteps.hpp.
using city::fmix;
using city::k2;
using city::LengthMultiplier;
using city::Low32;
using city::Mur;

// ---------------------------------------------------------------------------
// Byte reversals: routines of their own, on the processor's byte swap.
// ---------------------------------------------------------------------------

CITY_OWN_ROUTINE uint64_t Bswap64(uint64_t v) {
    const uint64_t low = __builtin_bswap32(static_cast<uint32_t>(v));
    const uint64_t high = __builtin_bswap32(static_cast<uint32_t>(v >> 32));
    return (low << 32) | high;
}

// ---------------------------------------------------------------------------
// Short paths of the 64-bit family.
// ---------------------------------------------------------------------------

CITY_ALWAYS_INLINE uint64_t HashLen0to16(const char* s, size_t len) {
    if (len >= 8) {
        const uint64_t mul = LengthMultiplier(len);
        const uint64_t a = Fetch64(s) + k2;
        const uint64_t b = Fetch64(s + len - 8);
        const uint64_t c = Rotate(b, 37) * mul + a;
        const uint64_t d = (Rotate(a, 25) + b) * mul;
        return HashLen16(c, d, mul);
    }
    if (len >= 4) {
        const uint64_t mul = LengthMultiplier(len);
        const uint64_t a = Fetch32(s);
        // A 64-bit shift: the top bits of the load stay in the sum.
        return HashLen16(len + (a << 3), Fetch32(s + len - 4), mul);
    }
    if (len > 0) {
        // Bytes are read unsigned here, unlike in the 32-bit hash.
        const uint32_t a = static_cast<unsigned char>(s[0]);
        const uint32_t b = static_cast<unsigned char>(s[len >> 1]);
        const uint32_t c = static_cast<unsigned char>(s[len - 1]);
        const uint32_t y = a + (b << 8);
        const uint32_t z = Low32(len) + (c << 2);
        return ShiftMix((uint64_t{y} * k2) ^ (uint64_t{z} * k0)) * k2;
    }
    return k2;
}

CITY_ALWAYS_INLINE uint64_t HashLen17to32(const char* s, size_t len) {
    const uint64_t mul = LengthMultiplier(len);
    const uint64_t a = Fetch64(s) * k1;
    const uint64_t b = Fetch64(s + 8);
    const uint64_t c = Fetch64(s + len - 8) * mul;
    const uint64_t d = Fetch64(s + len - 16) * k2;
    return HashLen16(Rotate(a + b, 43) + Rotate(c, 30) + d, a + Rotate(b + k2, 18) + c, mul);
}

CITY_ALWAYS_INLINE uint64_t HashLen33to64(const char* s, size_t len) {
    const uint64_t mul = LengthMultiplier(len);
    uint64_t a = Fetch64(s) * k2;
    uint64_t b = Fetch64(s + 8);
    const uint64_t c = Fetch64(s + len - 24);
    const uint64_t d = Fetch64(s + len - 32);
    const uint64_t e = Fetch64(s + 16) * k2;
    const uint64_t f = Fetch64(s + 24) * 9;
    const uint64_t g = Fetch64(s + len - 8);
    const uint64_t h = Fetch64(s + len - 16) * mul;
    const uint64_t u = Rotate(a + g, 43) + (Rotate(b, 30) + c) * 9;
    const uint64_t v = ((a + g) ^ d) + f + 1;
    const uint64_t w = Bswap64((u + v) * mul) + h;
    const uint64_t x = Rotate(e + f, 42) + c;
    const uint64_t y = (Bswap64((v + w) * mul) + g) * mul;
    const uint64_t z = e + f + c;
    a = Bswap64((x + z) * mul + y) + b;
    b = ShiftMix((z + a) * mul + d + h) * mul;
    return b + x;
}

// ---------------------------------------------------------------------------
// CityMurmur: the 128-bit hash of inputs below 128 bytes, a routine of its own.
// ---------------------------------------------------------------------------

CITY_OWN_ROUTINE Uint128 CityMurmur(const char* s, size_t len, Uint128 seed) {
    uint64_t a = seed.low;
    uint64_t b = seed.high;
    uint64_t c;
    uint64_t d;
    if (len <= 16) {
        a = ShiftMix(a * k1) * k1;
        c = b * k1 + HashLen0to16(s, len);
        d = ShiftMix(a + (len >= 8 ? Fetch64(s) : c));
    } else {
        c = HashLen16(Fetch64(s + len - 8) + k1, a);
        d = HashLen16(b + len, c + Fetch64(s + len - 16));
        a += d;
        // Whole 16-byte steps from the start; the last 16 bytes are already in c and d.
        std::ptrdiff_t l = static_cast<std::ptrdiff_t>(len) - 16;
        do {
            a ^= ShiftMix(Fetch64(s) * k1) * k1;
            a *= k1;
            b ^= a;
            c ^= ShiftMix(Fetch64(s + 8) * k1) * k1;
            c *= k1;
            d ^= c;
            s += 16;
            l -= 16;
        } while (l > 0);
    }
    a = HashLen16(a, c);
    b = HashLen16(d, b);
    return Uint128{a ^ b, HashLen16(b, a)};
}

} // namespace

extern "C" {

// ---------------------------------------------------------------------------
// CityHash32
// ---------------------------------------------------------------------------

// With a 64-bit length, lengths of 2^32 and more enter the 32-bit arithmetic
// modulo 2^32, while the block count uses the full width so every byte is hashed.
CITY_OWN_ROUTINE uint32_t OSTRAND_CALL CityHash32(const char* s, size_t len) {
    const uint32_t len32 = Low32(len);
    if (len <= 4) {
        uint32_t b = 0;
        uint32_t c = 9;
        for (size_t i = 0; i < len; ++i) {
            // The one signed read of the hash core: bytes above 0x7f count negative.
            const auto v = static_cast<int32_t>(static_cast<signed char>(s[i]));
            b = b * c1 + static_cast<uint32_t>(v);
            c ^= b;
        }
        return fmix(Mur(b, Mur(len32, c)));
    }
    if (len <= 12) {
        const uint32_t a = len32 + Fetch32(s);
        const uint32_t b = len32 * 5 + Fetch32(s + len - 4);
        const uint32_t c = 9 + Fetch32(s + ((len >> 1) & 4));
        const uint32_t d = len32 * 5;
        return fmix(Mur(c, Mur(b, Mur(a, d))));
    }
    if (len <= 24) {
        const uint32_t a = Fetch32(s + (len >> 1) - 4);
        const uint32_t b = Fetch32(s + 4);
        const uint32_t c = Fetch32(s + len - 8);
        const uint32_t d = Fetch32(s + (len >> 1));
        const uint32_t e = Fetch32(s);
        const uint32_t f = Fetch32(s + len - 4);
        const uint32_t h = len32;
        return fmix(Mur(f, Mur(e, Mur(d, Mur(c, Mur(b, Mur(a, h)))))));
    }

    uint32_t h;
    uint32_t g;
    uint32_t f;
    Start32(h, g, f, len32, s + len);
    // Three blocks per iteration, the period of the words' change of roles,
    // so that the roles change by naming instead of by moves.
    size_t iters = (len - 1) / 20;
    for (; iters >= 3; iters -= 3) {
        Block32(h, g, f, s);
        Block32(f, h, g, s + 20);
        Block32(g, f, h, s + 40);
        s += 60;
    }
    for (; iters != 0; --iters) {
        Block32(h, g, f, s);
        // The three words change roles: f takes g, g takes h, h takes f.
        const uint32_t old_f = f;
        f = g;
        g = h;
        h = old_f;
        s += 20;
    }
    return Finish32(h, g, f);
}

// ---------------------------------------------------------------------------
// The 64-bit family
// ---------------------------------------------------------------------------

CITY_OWN_ROUTINE uint64_t OSTRAND_CALL CityHash64(const char* s, size_t len) {
    if (len <= 16) {
        return HashLen0to16(s, len);
    }
    if (len <= 32) {
        return HashLen17to32(s, len);
    }
    if (len <= 64) {
        return HashLen33to64(s, len);
    }

    LongState st;
    Start64(st, len, s + len);
    st.x = st.x * k1 + Fetch64(s);

    // Two block steps per iteration, so that x and z change places by
    // naming, not by moves; an odd last block on its own.
    size_t blocks = (len - 1) / 64;
    for (; blocks >= 2; blocks -= 2) {
        BlockStepShortChains(st, s);
        BlockStepShortChains(st, s + 64);
        s += 128;
    }
    if (blocks != 0) {
        BlockStepShortChains(st, s);
    }
    return Finish64(st);
}

CITY_OWN_ROUTINE uint64_t OSTRAND_CALL CityHash64WithSeeds(const char* s, size_t len,
                                                           uint64_t seed0, uint64_t seed1) {
    return HashLen16(CityHash64(s, len) - seed0, seed1);
}

CITY_OWN_ROUTINE uint64_t OSTRAND_CALL CityHash64WithSeed(const char* s, size_t len,
                                                          uint64_t seed) {
    return HashLen16(CityHash64(s, len) - k2, seed);
}

// ---------------------------------------------------------------------------
// The 128-bit family
// ---------------------------------------------------------------------------

CITY_OWN_ROUTINE Uint128 OSTRAND_CALL CityHash128WithSeed(const char* s, size_t len, Uint128 seed) {
    if (len < 128) {
        return CityMurmur(s, len, seed);
    }

    LongState st;
    Start128(st, seed, len, s);

    // 128 bytes per iteration, as two block steps with no test between them.
    do {
        BlockStep128(st, s);
        BlockStep128(st, s + 64);
        s += 128;
        len -= 128;
    } while (len >= 128);

    return Finish128(st, s + len, len);
}

CITY_OWN_ROUTINE Uint128 OSTRAND_CALL CityHash128(const char* s, size_t len) {
    if (len >= 16) {
        // The first 16 bytes become the seed; the hash proper starts at byte 16.
        const Uint128 seed{Fetch64(s), Fetch64(s + 8) + k0};
        return CityHash128WithSeed(s + 16, len - 16, seed);
    }
    return CityHash128WithSeed(s, len, Uint128{k0, k1});
}

} // extern "C"
