// SPDX-License-Identifier: MIT
// CityHashInline.cpp - the inline back-end of the module interface.
//
// Arrangement: each public function is one self-contained body.  The composite
// steps (the 16-byte folds, the 32-byte mixing step, the short paths) are
// force-inlined helpers, so no routine of theirs is left in the object; every
// constant is an immediate operand (constexpr).  The only routines that stay
// separate, kept so by CITY_OWN_ROUTINE (noinline/noipa), are the six public
// functions, the two byte reversals (the processor's byte swap) and
// CityMurmur.
#include "CityHash.h"

#include "primitives.hpp"

#include <cstddef>
#include <cstdint>

namespace {

using city::c1;
using city::c2;
using city::Fetch32;
using city::Fetch64;
using city::fmix;
using city::k0;
using city::k1;
using city::k2;
using city::kMul;
using city::kMurAdd;
using city::LengthMultiplier;
using city::Mix32;
using city::Mur;
using city::Rotate;
using city::Rotate32;
using city::ShiftMix;
using std::size_t;
using std::uint32_t;
using std::uint64_t;

// ---------------------------------------------------------------------------
// Byte reversals: routines of their own, on the processor's byte swap.
// ---------------------------------------------------------------------------

CITY_OWN_ROUTINE uint32_t Bswap32(uint32_t v) {
    return __builtin_bswap32(v);
}

CITY_OWN_ROUTINE uint64_t Bswap64(uint64_t v) {
    const uint64_t low = __builtin_bswap32(static_cast<uint32_t>(v));
    const uint64_t high = __builtin_bswap32(static_cast<uint32_t>(v >> 32));
    return (low << 32) | high;
}

// ---------------------------------------------------------------------------
// 64-bit folds and the 32-byte mixing step, written out at each use.
// ---------------------------------------------------------------------------

CITY_ALWAYS_INLINE uint64_t HashLen16(uint64_t u, uint64_t v, uint64_t mul) {
    uint64_t a = (u ^ v) * mul;
    a ^= (a >> 47);
    uint64_t b = (v ^ a) * mul;
    b ^= (b >> 47);
    return b * mul;
}

// The 128-to-64 fold: u enters the first xor only, v both.
CITY_ALWAYS_INLINE uint64_t HashLen16(uint64_t u, uint64_t v) {
    return HashLen16(u, v, kMul);
}

CITY_ALWAYS_INLINE Uint128 WeakHashLen32WithSeeds(uint64_t w, uint64_t x, uint64_t y, uint64_t z,
                                                  uint64_t a, uint64_t b) {
    a += w;
    b = Rotate(b + a + z, 21);
    const uint64_t c = a;
    a += x;
    a += y;
    b += Rotate(a, 44);
    return Uint128{a + z, b + c};
}

CITY_ALWAYS_INLINE Uint128 WeakHashLen32WithSeeds(const char* p, uint64_t a, uint64_t b) {
    return WeakHashLen32WithSeeds(Fetch64(p), Fetch64(p + 8), Fetch64(p + 16), Fetch64(p + 24), a,
                                  b);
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
        const uint32_t z = static_cast<uint32_t>(len) + (c << 2);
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
// The 64-byte block step shared by the long paths of CityHash64 and
// CityHash128WithSeed.
// ---------------------------------------------------------------------------

struct LongState {
    uint64_t x, y, z;
    Uint128 v, w;
};

// The step with both 32-byte mixes written out and every sum associated so
// that the terms known early (the block's words, sums of them) are added
// first and the term carried from the step before last.  The longest chain
// from one step to the next is v.high's: its product by k1, two additions,
// a rotation and one more addition.
CITY_ALWAYS_INLINE void BlockStep(LongState& st, const char* p) {
    const uint64_t f0 = Fetch64(p);
    const uint64_t f1 = Fetch64(p + 8);
    const uint64_t f2 = Fetch64(p + 16);
    const uint64_t f3 = Fetch64(p + 24);
    const uint64_t f4 = Fetch64(p + 32);
    const uint64_t f5 = Fetch64(p + 40);
    const uint64_t f6 = Fetch64(p + 48);
    const uint64_t f7 = Fetch64(p + 56);
    const uint64_t x = (Rotate((f1 + st.x) + (st.y + st.v.low), 37) * k1) ^ st.w.high;
    const uint64_t y = Rotate((f6 + st.y) + st.v.high, 42) * k1 + (st.v.low + f5);
    const uint64_t z = Rotate(st.z + st.w.low, 33) * k1;
    // v = WeakHashLen32WithSeeds(p, v.high * k1, x + w.low)
    const uint64_t vSeed = st.v.high * k1;
    const uint64_t vFirst = vSeed + f0;
    const uint64_t vMixed = Rotate(x + (vSeed + ((f0 + f3) + st.w.low)), 21);
    const uint64_t vSum = vSeed + ((f0 + f1) + f2);
    // w = WeakHashLen32WithSeeds(p + 32, z + w.high, y + f2)
    const uint64_t wFirst = (z + st.w.high) + f4;
    const uint64_t wMixed = Rotate(y + ((f2 + f7) + wFirst), 21);
    const uint64_t wSum = wFirst + (f5 + f6);
    st.v = Uint128{vSum + f3, vMixed + (vFirst + Rotate(vSum, 44))};
    st.w = Uint128{wSum + f7, wMixed + (wFirst + Rotate(wSum, 44))};
    // z and x change places.
    st.x = z;
    st.y = y;
    st.z = x;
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

// One 20-byte block of CityHash32's long path, before its words change
// roles (the caller names them anew: f takes g, g takes h, h takes f).
CITY_ALWAYS_INLINE void Block32(uint32_t& h, uint32_t& g, uint32_t& f, const char* s) {
    const uint32_t a0 = Mix32(Fetch32(s));
    const uint32_t a1 = Fetch32(s + 4);
    const uint32_t a2 = Mix32(Fetch32(s + 8));
    const uint32_t a3 = Mix32(Fetch32(s + 12));
    const uint32_t a4 = Fetch32(s + 16);
    h ^= a0;
    h = Rotate32(h, 18) * 5 + kMurAdd;
    f += a1;
    f = Rotate32(f, 19) * c1;
    g += a2;
    g = Rotate32(g, 18) * 5 + kMurAdd;
    h ^= a3 + a1;
    h = Rotate32(h, 19) * 5 + kMurAdd;
    g ^= a4;
    g = Bswap32(g) * 5;
    h += a4 * 5;
    h = Bswap32(h);
    f += a0;
}

} // namespace

extern "C" {

// ---------------------------------------------------------------------------
// CityHash32
// ---------------------------------------------------------------------------

// With a 64-bit length, lengths of 2^32 and more enter the 32-bit arithmetic
// modulo 2^32, while the block count uses the full width so every byte is hashed.
CITY_OWN_ROUTINE uint32_t OSTRAND_CALL CityHash32(const char* s, size_t len) {
    const uint32_t len32 = static_cast<uint32_t>(len);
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

    // The last 20 bytes go into the initial state, so the loop sees whole blocks only.
    uint32_t h = len32;
    uint32_t g = c1 * len32;
    uint32_t f = g;
    {
        const uint32_t a0 = Mix32(Fetch32(s + len - 4));
        const uint32_t a1 = Mix32(Fetch32(s + len - 8));
        const uint32_t a2 = Mix32(Fetch32(s + len - 16));
        const uint32_t a3 = Mix32(Fetch32(s + len - 12));
        const uint32_t a4 = Mix32(Fetch32(s + len - 20));
        h ^= a0;
        h = Rotate32(h, 19) * 5 + kMurAdd;
        h ^= a2;
        h = Rotate32(h, 19) * 5 + kMurAdd;
        g ^= a1;
        g = Rotate32(g, 19) * 5 + kMurAdd;
        g ^= a3;
        g = Rotate32(g, 19) * 5 + kMurAdd;
        f += a4;
        f = Rotate32(f, 19) * 5 + kMurAdd;
    }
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
    g = Rotate32(g, 11) * c1;
    g = Rotate32(g, 17) * c1;
    f = Rotate32(f, 11) * c1;
    f = Rotate32(f, 17) * c1;
    h = Rotate32(h + g, 19);
    h = h * 5 + kMurAdd;
    h = Rotate32(h, 17) * c1;
    h = Rotate32(h + f, 19);
    h = h * 5 + kMurAdd;
    h = Rotate32(h, 17) * c1;
    return h;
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

    // The last 64 bytes seed the state, so the loop sees whole blocks only.
    LongState st;
    st.x = Fetch64(s + len - 40);
    st.y = Fetch64(s + len - 16) + Fetch64(s + len - 56);
    st.z = HashLen16(Fetch64(s + len - 48) + len, Fetch64(s + len - 24));
    st.v = WeakHashLen32WithSeeds(s + len - 64, len, st.z);
    st.w = WeakHashLen32WithSeeds(s + len - 32, st.y + k1, st.x);
    st.x = st.x * k1 + Fetch64(s);

    // Two block steps per iteration, so that x and z change places by
    // naming, not by moves; an odd last block on its own.
    size_t blocks = (len - 1) / 64;
    for (; blocks >= 2; blocks -= 2) {
        BlockStep(st, s);
        BlockStep(st, s + 64);
        s += 128;
    }
    if (blocks != 0) {
        BlockStep(st, s);
    }
    return HashLen16(HashLen16(st.v.low, st.w.low) + ShiftMix(st.y) * k1 + st.z,
                     HashLen16(st.v.high, st.w.high) + st.x);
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
    st.x = seed.low;
    st.y = seed.high;
    st.z = uint64_t{len} * k1;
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

    // Up to four 32-byte chunks backwards from the end; the last one may re-read
    // bytes the loop consumed, which takes the place of a partial chunk.
    const char* const end = s + len;
    for (size_t t = 0; t < len;) {
        t += 32;
        const char* const chunk = end - t;
        st.y = Rotate(st.x + st.y, 42) * k0 + st.v.high;
        st.w.low += Fetch64(chunk + 16);
        st.x = st.x * k0 + st.w.low;
        st.z += st.w.high + Fetch64(chunk);
        st.w.high += st.v.low;
        st.v = WeakHashLen32WithSeeds(chunk, st.v.low + st.z, st.v.high);
        st.v.low *= k0;
    }

    const uint64_t x = HashLen16(st.x, st.v.low);
    const uint64_t y = HashLen16(st.y + st.z, st.w.low);
    return Uint128{HashLen16(x + st.v.high, st.w.high) + y,
                   HashLen16(x + st.w.high, y + st.v.high)};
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
