// SPDX-License-Identifier: MIT
// Ostrand.cpp - the shared library's arrangement of the hash core.
//
// Every composite step is a routine of its own: CITY_OWN_ROUTINE keeps it a
// real call after optimisation (never inlined, cloned or specialised), and the
// anonymous namespace keeps it out of the dynamic symbol table, so the six C
// entry points are all the library exports.  The six are own routines too:
// the seeded functions call CityHash64 itself, not a copy of its length
// dispatch or a split-off part of its body.  The one-line primitives (loads,
// rotations, ShiftMix, byte reversals, Mur, fmix) are force-inlined into those
// routines; byte reversals are the processor's byte swap, every constant is a
// literal operand and 64-bit products are the native multiplication.  Nothing
// here keeps state, allocates or calls the operating system.
#include "CityHash.h"
#include "primitives.hpp"

#include <cstddef>
#include <cstdint>
#include <utility>

namespace {

using namespace city;

// ---------------------------------------------------------------------------
// One-line primitives of this arrangement
// ---------------------------------------------------------------------------

CITY_ALWAYS_INLINE std::uint64_t Bswap64(std::uint64_t v) {
    return __builtin_bswap64(v);
}

CITY_ALWAYS_INLINE std::uint32_t Bswap32(std::uint32_t v) {
    return __builtin_bswap32(v);
}

// One round of the 32-bit hash's state: h * 5 + kMurAdd after a rotation.
CITY_ALWAYS_INLINE std::uint32_t Round32(std::uint32_t h, int r) {
    return Rotate32(h, r) * 5 + kMurAdd;
}

// ---------------------------------------------------------------------------
// The 32-bit hash's short paths
// ---------------------------------------------------------------------------

CITY_OWN_ROUTINE std::uint32_t Hash32Len0to4(const char* s, std::size_t len) {
    std::uint32_t b = 0;
    std::uint32_t c = 9;
    for (std::size_t i = 0; i < len; ++i) {
        // The bytes count as signed here, sign-extended before the addition.
        const auto v = static_cast<std::uint32_t>(static_cast<signed char>(s[i]));
        b = b * c1 + v;
        c ^= b;
    }
    return fmix(Mur(b, Mur(Low32(len), c)));
}

CITY_OWN_ROUTINE std::uint32_t Hash32Len5to12(const char* s, std::size_t len) {
    const auto len32 = Low32(len);
    const std::uint32_t a = len32 + Fetch32(s);
    const std::uint32_t b = len32 * 5 + Fetch32(s + len - 4);
    const std::uint32_t c = 9 + Fetch32(s + ((len >> 1) & 4));
    const std::uint32_t d = len32 * 5;
    return fmix(Mur(c, Mur(b, Mur(a, d))));
}

CITY_OWN_ROUTINE std::uint32_t Hash32Len13to24(const char* s, std::size_t len) {
    const std::uint32_t a = Fetch32(s + (len >> 1) - 4);
    const std::uint32_t b = Fetch32(s + 4);
    const std::uint32_t c = Fetch32(s + len - 8);
    const std::uint32_t d = Fetch32(s + (len >> 1));
    const std::uint32_t e = Fetch32(s);
    const std::uint32_t f = Fetch32(s + len - 4);
    const auto h = Low32(len);
    return fmix(Mur(f, Mur(e, Mur(d, Mur(c, Mur(b, Mur(a, h)))))));
}

// ---------------------------------------------------------------------------
// Folds and the 32-byte mixing step
// ---------------------------------------------------------------------------

CITY_OWN_ROUTINE std::uint64_t Hash128to64(Uint128 x) {
    std::uint64_t a = (x.low ^ x.high) * kMul;
    a ^= a >> 47;
    std::uint64_t b = (x.high ^ a) * kMul;
    b ^= b >> 47;
    return b * kMul;
}

CITY_ALWAYS_INLINE std::uint64_t HashLen16(std::uint64_t u, std::uint64_t v) {
    return Hash128to64(Uint128{u, v});
}

CITY_OWN_ROUTINE std::uint64_t HashLen16(std::uint64_t u, std::uint64_t v, std::uint64_t mul) {
    std::uint64_t a = (u ^ v) * mul;
    a ^= a >> 47;
    std::uint64_t b = (v ^ a) * mul;
    b ^= b >> 47;
    return b * mul;
}

CITY_OWN_ROUTINE Uint128 WeakHashLen32WithSeeds(std::uint64_t w, std::uint64_t x, std::uint64_t y,
                                                std::uint64_t z, std::uint64_t a, std::uint64_t b) {
    a += w;
    b = Rotate(b + a + z, 21);
    const std::uint64_t c = a;
    a += x;
    a += y;
    b += Rotate(a, 44);
    return Uint128{a + z, b + c};
}

CITY_OWN_ROUTINE Uint128 WeakHashLen32WithSeeds(const char* p, std::uint64_t a, std::uint64_t b) {
    return WeakHashLen32WithSeeds(Fetch64(p), Fetch64(p + 8), Fetch64(p + 16), Fetch64(p + 24), a,
                                  b);
}

// ---------------------------------------------------------------------------
// The 64-bit family's short paths
// ---------------------------------------------------------------------------

CITY_OWN_ROUTINE std::uint64_t HashLen0to16(const char* s, std::size_t len) {
    if (len >= 8) {
        const std::uint64_t mul = LengthMultiplier(len);
        const std::uint64_t a = Fetch64(s) + k2;
        const std::uint64_t b = Fetch64(s + len - 8);
        const std::uint64_t c = Rotate(b, 37) * mul + a;
        const std::uint64_t d = (Rotate(a, 25) + b) * mul;
        return HashLen16(c, d, mul);
    }
    if (len >= 4) {
        const std::uint64_t mul = LengthMultiplier(len);
        const std::uint64_t a = Fetch32(s);
        return HashLen16(len + (a << 3), Fetch32(s + len - 4), mul);
    }
    if (len > 0) {
        // Unsigned bytes, unlike the 32-bit hash's.
        const std::uint8_t a = static_cast<std::uint8_t>(s[0]);
        const std::uint8_t b = static_cast<std::uint8_t>(s[len >> 1]);
        const std::uint8_t c = static_cast<std::uint8_t>(s[len - 1]);
        const std::uint32_t y =
            static_cast<std::uint32_t>(a) + (static_cast<std::uint32_t>(b) << 8);
        const std::uint32_t z = Low32(len) + (static_cast<std::uint32_t>(c) << 2);
        return ShiftMix((y * k2) ^ (z * k0)) * k2;
    }
    return k2;
}

CITY_OWN_ROUTINE std::uint64_t HashLen17to32(const char* s, std::size_t len) {
    const std::uint64_t mul = LengthMultiplier(len);
    const std::uint64_t a = Fetch64(s) * k1;
    const std::uint64_t b = Fetch64(s + 8);
    const std::uint64_t c = Fetch64(s + len - 8) * mul;
    const std::uint64_t d = Fetch64(s + len - 16) * k2;
    return HashLen16(Rotate(a + b, 43) + Rotate(c, 30) + d, a + Rotate(b + k2, 18) + c, mul);
}

CITY_OWN_ROUTINE std::uint64_t HashLen33to64(const char* s, std::size_t len) {
    const std::uint64_t mul = LengthMultiplier(len);
    std::uint64_t a = Fetch64(s) * k2;
    std::uint64_t b = Fetch64(s + 8);
    const std::uint64_t c = Fetch64(s + len - 24);
    const std::uint64_t d = Fetch64(s + len - 32);
    const std::uint64_t e = Fetch64(s + 16) * k2;
    const std::uint64_t f = Fetch64(s + 24) * 9;
    const std::uint64_t g = Fetch64(s + len - 8);
    const std::uint64_t h = Fetch64(s + len - 16) * mul;
    const std::uint64_t u = Rotate(a + g, 43) + (Rotate(b, 30) + c) * 9;
    const std::uint64_t v = ((a + g) ^ d) + f + 1;
    const std::uint64_t w = Bswap64((u + v) * mul) + h;
    const std::uint64_t x = Rotate(e + f, 42) + c;
    const std::uint64_t y = (Bswap64((v + w) * mul) + g) * mul;
    const std::uint64_t z = e + f + c;
    a = Bswap64((x + z) * mul + y) + b;
    b = ShiftMix((z + a) * mul + d + h) * mul;
    return b + x;
}

// ---------------------------------------------------------------------------
// The 64-byte block step that the long paths of CityHash64 and
// CityHash128WithSeed share, over their common 56 bytes of state.
// ---------------------------------------------------------------------------

struct LongState {
    std::uint64_t x, y, z;
    Uint128 v, w;
};

CITY_ALWAYS_INLINE void BlockStep(LongState& st, const char* p) {
    st.x = Rotate(st.x + st.y + st.v.low + Fetch64(p + 8), 37) * k1;
    st.y = Rotate(st.y + st.v.high + Fetch64(p + 48), 42) * k1;
    st.x ^= st.w.high;
    st.y += st.v.low + Fetch64(p + 40);
    st.z = Rotate(st.z + st.w.low, 33) * k1;
    st.v = WeakHashLen32WithSeeds(p, st.v.high * k1, st.x + st.w.low);
    st.w = WeakHashLen32WithSeeds(p + 32, st.z + st.w.high, st.y + Fetch64(p + 16));
    std::swap(st.z, st.x);
}

// ---------------------------------------------------------------------------
// The 128-bit family's short path
// ---------------------------------------------------------------------------

CITY_OWN_ROUTINE Uint128 CityMurmur(const char* s, std::size_t len, Uint128 seed) {
    std::uint64_t a = seed.low;
    std::uint64_t b = seed.high;
    std::uint64_t c;
    std::uint64_t d;
    if (len <= 16) {
        a = ShiftMix(a * k1) * k1;
        c = b * k1 + HashLen0to16(s, len);
        d = ShiftMix(a + (len >= 8 ? Fetch64(s) : c));
    } else {
        c = HashLen16(Fetch64(s + len - 8) + k1, a);
        d = HashLen16(b + len, c + Fetch64(s + len - 16));
        a += d;
        // len is below 128 here, so the signed counter cannot overflow.
        auto l = static_cast<std::ptrdiff_t>(len) - 16;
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

// ---------------------------------------------------------------------------
// The six exported functions
// ---------------------------------------------------------------------------

extern "C" {

CITY_OWN_ROUTINE OSTRAND_API uint32_t OSTRAND_CALL CityHash32(const char* s, size_t len) {
    if (len <= 24) {
        if (len <= 12) {
            return len <= 4 ? Hash32Len0to4(s, len) : Hash32Len5to12(s, len);
        }
        return Hash32Len13to24(s, len);
    }

    // Lengths of 2^32 and more enter the arithmetic truncated; the block count keeps full width.
    const auto len32 = Low32(len);
    std::uint32_t h = len32;
    std::uint32_t g = c1 * len32;
    std::uint32_t f = g;

    // The last 20 bytes go into the initial state.
    const std::uint32_t a0 = Mix32(Fetch32(s + len - 4));
    const std::uint32_t a1 = Mix32(Fetch32(s + len - 8));
    const std::uint32_t a2 = Mix32(Fetch32(s + len - 16));
    const std::uint32_t a3 = Mix32(Fetch32(s + len - 12));
    const std::uint32_t a4 = Mix32(Fetch32(s + len - 20));
    h = Round32(h ^ a0, 19);
    h = Round32(h ^ a2, 19);
    g = Round32(g ^ a1, 19);
    g = Round32(g ^ a3, 19);
    f = Round32(f + a4, 19);

    std::size_t iters = (len - 1) / 20;
    do {
        const std::uint32_t b0 = Mix32(Fetch32(s));
        const std::uint32_t b1 = Fetch32(s + 4);
        const std::uint32_t b2 = Mix32(Fetch32(s + 8));
        const std::uint32_t b3 = Mix32(Fetch32(s + 12));
        const std::uint32_t b4 = Fetch32(s + 16);
        h = Round32(h ^ b0, 18);
        f = Rotate32(f + b1, 19) * c1;
        g = Round32(g + b2, 18);
        h = Round32(h ^ (b3 + b1), 19);
        g = Bswap32(g ^ b4) * 5;
        h = Bswap32(h + b4 * 5);
        f += b0;
        // The three words change roles: f <- g, g <- h, h <- f.
        const std::uint32_t oldF = f;
        f = g;
        g = h;
        h = oldF;
        s += 20;
    } while (--iters != 0);

    g = Rotate32(g, 11) * c1;
    g = Rotate32(g, 17) * c1;
    f = Rotate32(f, 11) * c1;
    f = Rotate32(f, 17) * c1;
    h = Round32(h + g, 19);
    h = Rotate32(h, 17) * c1;
    h = Round32(h + f, 19);
    h = Rotate32(h, 17) * c1;
    return h;
}

CITY_OWN_ROUTINE OSTRAND_API uint64_t OSTRAND_CALL CityHash64(const char* s, size_t len) {
    if (len <= 32) {
        return len <= 16 ? HashLen0to16(s, len) : HashLen17to32(s, len);
    }
    if (len <= 64) {
        return HashLen33to64(s, len);
    }

    // The last 64 bytes go into the initial state; the loop then walks whole
    // 64-byte blocks from the start, overlapping that tail when len is not a
    // multiple of 64.
    LongState st;
    st.x = Fetch64(s + len - 40);
    st.y = Fetch64(s + len - 16) + Fetch64(s + len - 56);
    st.z = HashLen16(Fetch64(s + len - 48) + len, Fetch64(s + len - 24));
    st.v = WeakHashLen32WithSeeds(s + len - 64, len, st.z);
    st.w = WeakHashLen32WithSeeds(s + len - 32, st.y + k1, st.x);
    st.x = st.x * k1 + Fetch64(s);

    std::size_t blockBytes = (len - 1) & ~static_cast<std::size_t>(63);
    do {
        BlockStep(st, s);
        s += 64;
        blockBytes -= 64;
    } while (blockBytes != 0);

    return HashLen16(HashLen16(st.v.low, st.w.low) + ShiftMix(st.y) * k1 + st.z,
                     HashLen16(st.v.high, st.w.high) + st.x);
}

CITY_OWN_ROUTINE OSTRAND_API uint64_t OSTRAND_CALL CityHash64WithSeed(const char* s, size_t len,
                                                                      uint64_t seed) {
    return HashLen16(CityHash64(s, len) - k2, seed);
}

CITY_OWN_ROUTINE OSTRAND_API uint64_t OSTRAND_CALL CityHash64WithSeeds(const char* s, size_t len,
                                                                       uint64_t seed0,
                                                                       uint64_t seed1) {
    return HashLen16(CityHash64(s, len) - seed0, seed1);
}

CITY_OWN_ROUTINE OSTRAND_API Uint128 OSTRAND_CALL CityHash128WithSeed(const char* s, size_t len,
                                                                      Uint128 seed) {
    if (len < 128) {
        return CityMurmur(s, len, seed);
    }

    LongState st;
    st.x = seed.low;
    st.y = seed.high;
    st.z = len * k1;
    st.v.low = Rotate(st.y ^ k1, 49) * k1 + Fetch64(s);
    st.v.high = Rotate(st.v.low, 42) * k1 + Fetch64(s + 8);
    st.w.low = Rotate(st.y + st.z, 35) * k1 + st.x;
    st.w.high = Rotate(st.x + Fetch64(s + 88), 53) * k1;

    // 128 bytes per iteration, as two block steps with no test between them.
    do {
        BlockStep(st, s);
        BlockStep(st, s + 64);
        s += 128;
        len -= 128;
    } while (len >= 128);

    st.x += Rotate(st.v.low + st.z, 49) * k0;
    st.y = st.y * k0 + Rotate(st.w.high, 37);
    st.z = st.z * k0 + Rotate(st.w.low, 27);
    st.w.low *= 9;
    st.v.low *= k0;

    // Up to four 32-byte chunks backwards from the end; the last one may
    // reach back into bytes the loop already consumed, never before the input.
    const char* const end = s + len;
    for (std::size_t tail = 0; tail < len;) {
        tail += 32;
        const char* const chunk = end - tail;
        st.y = Rotate(st.x + st.y, 42) * k0 + st.v.high;
        st.w.low += Fetch64(chunk + 16);
        st.x = st.x * k0 + st.w.low;
        st.z += st.w.high + Fetch64(chunk);
        st.w.high += st.v.low;
        st.v = WeakHashLen32WithSeeds(chunk, st.v.low + st.z, st.v.high);
        st.v.low *= k0;
    }

    st.x = HashLen16(st.x, st.v.low);
    st.y = HashLen16(st.y + st.z, st.w.low);
    return Uint128{HashLen16(st.x + st.v.high, st.w.high) + st.y,
                   HashLen16(st.x + st.w.high, st.y + st.v.high)};
}

CITY_OWN_ROUTINE OSTRAND_API Uint128 OSTRAND_CALL CityHash128(const char* s, size_t len) {
    if (len >= 16) {
        return CityHash128WithSeed(s + 16, len - 16, Uint128{Fetch64(s), Fetch64(s + 8) + k0});
    }
    return CityHash128WithSeed(s, len, Uint128{k0, k1});
}

} // extern "C"
