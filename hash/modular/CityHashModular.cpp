// SPDX-License-Identifier: MIT
// CityHashModular.cpp - the modular back-end: the six functions cut into
// small routines, with the constants kept in variables.
//
// Means: the routines of their own are CITY_OWN_ROUTINE (noinline, and noipa
// or used), so they stay real calls after optimisation, and the build keeps
// every call a call and return (no sibling calls); k0, k1, k2, c1, c2 are
// volatile const variables, so every use is a load from initialised data; each
// term of a byte reversal passes an empty asm value barrier, so the compiler
// cannot fuse the masks and shifts back into a byte-swap instruction.

#include "CityHash.h"
#include "primitives.hpp"

#include <cstddef>
#include <cstdint>

namespace {

using city::Fetch32;
using city::Fetch64;
using city::fmix;
using city::Low32;
using city::Rotate;
using city::Rotate32;
using city::ShiftMix;

volatile const std::uint64_t k0 = city::k0;
volatile const std::uint64_t k1 = city::k1;
volatile const std::uint64_t k2 = city::k2;
volatile const std::uint32_t c1 = city::c1;
volatile const std::uint32_t c2 = city::c2;

// ---------------------------------------------------------------------------
// Routines of their own
// ---------------------------------------------------------------------------

// Every 64-bit product of this back-end goes through this call.
CITY_OWN_ROUTINE std::uint64_t Mul64(std::uint64_t a, std::uint64_t b) {
    return a * b;
}

// The high half depends on the order of the steps. b is rotated with a already holding w but not
// yet x or y, and the second rotation needs the sum that has all three.
CITY_OWN_ROUTINE Uint128 WeakHashLen32WithSeeds(std::uint64_t w, std::uint64_t x, std::uint64_t y,
                                                std::uint64_t z, std::uint64_t a, std::uint64_t b) {
    a += w;
    b = Rotate(b + a + z, 21);
    // Keeps seed a plus w as it stood before x and y go in, because the high half adds this
    // earlier value back at the end.
    const std::uint64_t c = a;
    a += x;
    a += y;
    b += Rotate(a, 44);
    return Uint128{a + z, b + c};
}

// Two routine calls per mixing step, each returning its Uint128.
CITY_OWN_ROUTINE Uint128 WeakHashLen32WithSeeds(const char* p, std::uint64_t a, std::uint64_t b) {
    // Reads exactly the 32 bytes from p as four words. The six-word overload is chosen by its
    // argument types, so this is not recursion.
    return WeakHashLen32WithSeeds(Fetch64(p), Fetch64(p + 8), Fetch64(p + 16), Fetch64(p + 24), a,
                                  b);
}

// ---------------------------------------------------------------------------
// Written-out steps
// ---------------------------------------------------------------------------

// Hides a value from the optimiser without emitting an instruction.
template <typename T>
CITY_ALWAYS_INLINE T Opaque(T v) {
    // The constraint makes v both an input and an output of the asm, so the compiler must treat
    // the result as an unknown value and cannot reason about the term it came from.
    asm("" : "+r"(v));
    return v;
}

// Each mask isolates one byte and each shift moves it to its mirrored place: 0x11223344 gives
// 0x11, 0x2200, 0x330000 and 0x44000000, which join to 0x44332211.
CITY_ALWAYS_INLINE std::uint32_t Bswap32(std::uint32_t v) {
    return Opaque((v & 0xff000000U) >> 24) | Opaque((v & 0x00ff0000U) >> 8) |
           Opaque((v & 0x0000ff00U) << 8) | Opaque((v & 0x000000ffU) << 24);
}

// Byte i, counted from the lowest, goes to place 7 - i, so the shift distances are 56, 40, 24 and
// 8, first to the left and then to the right.
CITY_ALWAYS_INLINE std::uint64_t Bswap64(std::uint64_t v) {
    return Opaque((v & 0x00000000000000ffULL) << 56) | Opaque((v & 0x000000000000ff00ULL) << 40) |
           Opaque((v & 0x0000000000ff0000ULL) << 24) | Opaque((v & 0x00000000ff000000ULL) << 8) |
           Opaque((v & 0x000000ff00000000ULL) >> 8) | Opaque((v & 0x0000ff0000000000ULL) >> 24) |
           Opaque((v & 0x00ff000000000000ULL) >> 40) | Opaque((v & 0xff00000000000000ULL) >> 56);
}

// A product carries only upwards, so after each one the shift by 47 brings the top 17 bits down to
// the low end. The arguments are not interchangeable: v enters again in the second round. When u
// equals v, a is zero and the result still depends on v.
CITY_ALWAYS_INLINE std::uint64_t HashLen16(std::uint64_t u, std::uint64_t v, std::uint64_t mul) {
    std::uint64_t a = Mul64(u ^ v, mul);
    a ^= a >> 47;
    std::uint64_t b = Mul64(v ^ a, mul);
    b ^= b >> 47;
    return Mul64(b, mul);
}

// The 128-to-64 fold of the pair (u, v).
CITY_ALWAYS_INLINE std::uint64_t HashLen16(std::uint64_t u, std::uint64_t v) {
    return HashLen16(u, v, city::kMul);
}

// The doubling wraps in the width of the length, as on the 32-bit build.
CITY_ALWAYS_INLINE std::uint64_t LengthMultiplier(std::size_t len) {
    // The callers here pass lengths from 4 to 64, so the added term is 8 to 128. It is even, so
    // the multiplier keeps the parity of k2.
    return k2 + static_cast<std::uint64_t>(len * 2);
}

CITY_ALWAYS_INLINE std::uint64_t HashLen0to16(const char* s, std::size_t len) {
    // For 8 to 16 bytes, one word from the start and one that ends at the last byte cover the
    // input, overlapping where needed. With len 10 they are bytes 0-7 and 2-9, so nothing outside
    // the input is read.
    if (len >= 8) {
        const std::uint64_t mul = LengthMultiplier(len);
        const std::uint64_t a = Fetch64(s) + k2;
        const std::uint64_t b = Fetch64(s + len - 8);
        const std::uint64_t c = Mul64(Rotate(b, 37), mul) + a;
        const std::uint64_t d = Mul64(Rotate(a, 25) + b, mul);
        return HashLen16(c, d, mul);
    }
    if (len >= 4) {
        const std::uint64_t mul = LengthMultiplier(len);
        const std::uint64_t a = Fetch32(s);
        // a was widened to 64 bits first, so the shift loses nothing. It frees three low bits, and
        // a length of 4 to 7 fits in them without disturbing the word.
        return HashLen16(static_cast<std::uint64_t>(len) + (a << 3), Fetch32(s + len - 4), mul);
    }
    // One to three bytes: first, middle and last. With len 1 all three are byte 0, with len 2 they
    // are bytes 0, 1 and 1, and with len 3 each byte is taken once. The unsigned casts keep bytes
    // from 0x80 up from being sign-extended.
    if (len > 0) {
        const auto a = static_cast<std::uint8_t>(s[0]);
        const auto b = static_cast<std::uint8_t>(s[len >> 1]);
        const auto c = static_cast<std::uint8_t>(s[len - 1]);
        const std::uint32_t y =
            static_cast<std::uint32_t>(a) + (static_cast<std::uint32_t>(b) << 8);
        const std::uint32_t z = Low32(len) + (static_cast<std::uint32_t>(c) << 2);
        return Mul64(ShiftMix(Mul64(y, k2) ^ Mul64(z, k0)), k2);
    }
    // Empty input gives k2, and s is not read.
    return k2;
}

// The first 16 and the last 16 bytes cover 17 to 32 bytes. With len 17 they are bytes 0-15 and
// 1-16; with len 32 they just meet.
CITY_ALWAYS_INLINE std::uint64_t HashLen17to32(const char* s, std::size_t len) {
    const std::uint64_t mul = LengthMultiplier(len);
    const std::uint64_t a = Mul64(Fetch64(s), k1);
    const std::uint64_t b = Fetch64(s + 8);
    const std::uint64_t c = Mul64(Fetch64(s + len - 8), mul);
    const std::uint64_t d = Mul64(Fetch64(s + len - 16), k2);
    return HashLen16(Rotate(a + b, 43) + Rotate(c, 30) + d, a + Rotate(b + k2, 18) + c, mul);
}

// Same scheme with the first 32 and the last 32 bytes: with len 40, bytes 0-31 and 8-39. The
// length must be above 32 only by the caller's choice of path, but at least 32 for the reads from
// the end to stay inside.
CITY_ALWAYS_INLINE std::uint64_t HashLen33to64(const char* s, std::size_t len) {
    const std::uint64_t mul = LengthMultiplier(len);
    std::uint64_t a = Mul64(Fetch64(s), k2);
    std::uint64_t b = Fetch64(s + 8);
    const std::uint64_t c = Fetch64(s + len - 24);
    const std::uint64_t d = Fetch64(s + len - 32);
    const std::uint64_t e = Mul64(Fetch64(s + 16), k2);
    const std::uint64_t f = Mul64(Fetch64(s + 24), 9);
    const std::uint64_t g = Fetch64(s + len - 8);
    const std::uint64_t h = Mul64(Fetch64(s + len - 16), mul);
    const std::uint64_t u = Rotate(a + g, 43) + Mul64(Rotate(b, 30) + c, 9);
    const std::uint64_t v = ((a + g) ^ d) + f + 1;
    // The byte swap moves the high bytes of the product, which depend on the most input bits, to
    // the low end, where the next multiplication spreads them again.
    const std::uint64_t w = Bswap64(Mul64(u + v, mul)) + h;
    const std::uint64_t x = Rotate(e + f, 42) + c;
    const std::uint64_t y = Mul64(Bswap64(Mul64(v + w, mul)) + g, mul);
    const std::uint64_t z = e + f + c;
    // a and b are reused as results here. This line still needs the loaded b, and the next one
    // needs the new a, so the two cannot be exchanged.
    a = Bswap64(Mul64(x + z, mul) + y) + b;
    b = Mul64(ShiftMix(Mul64(z + a, mul) + d + h), mul);
    return b + x;
}

// The 64-byte block step shared by the long paths of CityHash64 and
// CityHash128WithSeed.
CITY_ALWAYS_INLINE void BlockStep(const char* p, std::uint64_t& x, std::uint64_t& y,
                                  std::uint64_t& z, Uint128& v, Uint128& w) {
    // The order carries the state: y must take the old v.low before v is replaced, and both z and
    // v's second seed must take the old w.low before w is replaced. The step reads the 64 bytes
    // from p, some words twice.
    x = Mul64(Rotate(x + y + v.low + Fetch64(p + 8), 37), k1);
    y = Mul64(Rotate(y + v.high + Fetch64(p + 48), 42), k1);
    x ^= w.high;
    y += v.low + Fetch64(p + 40);
    z = Mul64(Rotate(z + w.low, 33), k1);
    v = WeakHashLen32WithSeeds(p, Mul64(v.high, k1), x + w.low);
    w = WeakHashLen32WithSeeds(p + 32, z + w.high, y + Fetch64(p + 16));
    const std::uint64_t t = z;
    z = x;
    x = t;
}

// The recurring 32-bit step h * 5 + kMurAdd.
CITY_ALWAYS_INLINE std::uint32_t Step5(std::uint32_t h) {
    return h * 5 + city::kMurAdd;
}

// A 32-bit word mixed on its own before it is combined.
CITY_ALWAYS_INLINE std::uint32_t MixWord(std::uint32_t a) {
    return Rotate32(a * c1, 17) * c2;
}

CITY_ALWAYS_INLINE std::uint32_t Mur(std::uint32_t a, std::uint32_t h) {
    h ^= MixWord(a);
    return Step5(Rotate32(h, 19));
}

CITY_ALWAYS_INLINE std::uint32_t Hash32Len5to12(const char* s, std::uint32_t len) {
    const std::uint32_t a = len + Fetch32(s);
    const std::uint32_t b = len * 5 + Fetch32(s + len - 4);
    // The offset is 0 for lengths 5 to 7 and 4 for 8 to 12. This fills the gap between the first
    // and last words: with len 12 the three reads are bytes 0-3, 8-11 and 4-7.
    const std::uint32_t c = 9 + Fetch32(s + ((len >> 1) & 4));
    const std::uint32_t d = len * 5;
    // The innermost call runs first, so the words enter in the order a, b, c, with d as the
    // starting state.
    return fmix(Mur(c, Mur(b, Mur(a, d))));
}

CITY_ALWAYS_INLINE std::uint32_t Hash32Len13to24(const char* s, std::uint32_t len) {
    // Six words cover 13 to 24 bytes. With len 24 they start at 8, 4, 16, 12, 0 and 20 and touch
    // each byte once; with shorter inputs they overlap. The order in which they enter the state
    // below is part of the hash.
    const std::uint32_t a = Fetch32(s + (len >> 1) - 4);
    const std::uint32_t b = Fetch32(s + 4);
    const std::uint32_t c = Fetch32(s + len - 8);
    const std::uint32_t d = Fetch32(s + (len >> 1));
    const std::uint32_t e = Fetch32(s);
    const std::uint32_t f = Fetch32(s + len - 4);
    const std::uint32_t h = len;
    return fmix(Mur(f, Mur(e, Mur(d, Mur(c, Mur(b, Mur(a, h)))))));
}

// ---------------------------------------------------------------------------
// Routines of their own built on the written-out steps
// ---------------------------------------------------------------------------

CITY_OWN_ROUTINE std::uint32_t Hash32Len0to4(const char* s, std::size_t len) {
    std::uint32_t b = 0;
    std::uint32_t c = 9;
    for (std::size_t i = 0; i < len; ++i) {
        // The explicit signed cast makes the result independent of whether plain char is signed: a
        // byte 0xff adds 0xffffffff, that is, subtracts one modulo 2^32.
        const auto v = static_cast<signed char>(s[i]);
        b = b * c1 + static_cast<std::uint32_t>(v);
        // c collects every intermediate b, not just the last. For empty input the loop does not
        // run, s is not read, and b stays 0 and c stays 9.
        c ^= b;
    }
    return fmix(Mur(b, Mur(Low32(len), c)));
}

CITY_OWN_ROUTINE Uint128 CityMurmur(const char* s, std::size_t len, Uint128 seed) {
    std::uint64_t a = seed.low;
    std::uint64_t b = seed.high;
    std::uint64_t c = 0;
    std::uint64_t d = 0;
    if (len <= 16) {
        a = Mul64(ShiftMix(Mul64(a, k1)), k1);
        c = Mul64(b, k1) + HashLen0to16(s, len);
        // Below 8 bytes a word read would pass the end of the input, so c, which already holds the
        // hash of the bytes, takes its place.
        d = ShiftMix(a + (len >= 8 ? Fetch64(s) : c));
    } else {
        // The last 16 bytes go in first, so the loop below can stop before a partial block.
        c = HashLen16(Fetch64(s + len - 8) + k1, a);
        d = HashLen16(b + len, c + Fetch64(s + len - 16));
        a += d;
        const char* p = s;
        // Signed on purpose, since the count may step below zero. With len 40 it runs 24, 8, -8:
        // two passes take bytes 0-31, and the tail read above took 24-39. A pass starts only while
        // l is positive, so its 16 bytes end before the input does.
        auto l = static_cast<std::ptrdiff_t>(len) - 16;
        do {
            a ^= Mul64(ShiftMix(Mul64(Fetch64(p), k1)), k1);
            a = Mul64(a, k1);
            b ^= a;
            c ^= Mul64(ShiftMix(Mul64(Fetch64(p + 8), k1)), k1);
            c = Mul64(c, k1);
            d ^= c;
            p += 16;
            l -= 16;
        } while (l > 0);
    }
    a = HashLen16(a, c);
    b = HashLen16(d, b);
    return Uint128{a ^ b, HashLen16(b, a)};
}

} // namespace

// ---------------------------------------------------------------------------
// The module interface
// ---------------------------------------------------------------------------

CITY_OWN_ROUTINE std::uint32_t OSTRAND_CALL CityHash32(const char* s, std::size_t len) {
    // The lengths are narrowed to 32 bits only after these tests have bounded them, so the short
    // paths lose nothing.
    if (len <= 4) {
        return Hash32Len0to4(s, len);
    }
    if (len <= 12) {
        return Hash32Len5to12(s, Low32(len));
    }
    if (len <= 24) {
        return Hash32Len13to24(s, Low32(len));
    }

    // A length of 2^32 or more enters the words truncated; the block count keeps full width.
    const auto len32 = Low32(len);
    std::uint32_t h = len32;
    std::uint32_t g = c1 * len32;
    std::uint32_t f = g;
    // At least 25 bytes are present here, so the five words of the last 20 bytes lie inside the
    // input. They go in before the loop, which leaves those bytes it does not reach already
    // hashed.
    const std::uint32_t a0 = MixWord(Fetch32(s + len - 4));
    const std::uint32_t a1 = MixWord(Fetch32(s + len - 8));
    const std::uint32_t a2 = MixWord(Fetch32(s + len - 16));
    const std::uint32_t a3 = MixWord(Fetch32(s + len - 12));
    const std::uint32_t a4 = MixWord(Fetch32(s + len - 20));
    h = Step5(Rotate32(h ^ a0, 19));
    h = Step5(Rotate32(h ^ a2, 19));
    g = Step5(Rotate32(g ^ a1, 19));
    g = Step5(Rotate32(g ^ a3, 19));
    f = Step5(Rotate32(f + a4, 19));

    const char* p = s;
    // Rounding down from len - 1 leaves 1 to 20 bytes for the tail words above: len 40 gives one
    // pass and len 41 gives two.
    for (std::size_t iters = (len - 1) / 20; iters != 0; --iters) {
        const std::uint32_t b0 = MixWord(Fetch32(p));
        const std::uint32_t b1 = Fetch32(p + 4);
        const std::uint32_t b2 = MixWord(Fetch32(p + 8));
        const std::uint32_t b3 = MixWord(Fetch32(p + 12));
        const std::uint32_t b4 = Fetch32(p + 16);
        h = Step5(Rotate32(h ^ b0, 18));
        f = Rotate32(f + b1, 19) * c1;
        g = Step5(Rotate32(g + b2, 18));
        h = Step5(Rotate32(h ^ (b3 + b1), 19));
        g = Bswap32(g ^ b4) * 5;
        h = Bswap32(h + b4 * 5);
        f += b0;
        // The three words change roles after each block, so the next pass treats each one
        // differently. The copy is needed because f is overwritten first.
        const std::uint32_t oldF = f;
        f = g;
        g = h;
        h = oldF;
        p += 20;
    }

    g = Rotate32(Rotate32(g, 11) * c1, 17) * c1;
    f = Rotate32(Rotate32(f, 11) * c1, 17) * c1;
    h = Rotate32(Step5(Rotate32(h + g, 19)), 17) * c1;
    h = Rotate32(Step5(Rotate32(h + f, 19)), 17) * c1;
    return h;
}

CITY_OWN_ROUTINE std::uint64_t OSTRAND_CALL CityHash64(const char* s, std::size_t len) {
    if (len <= 16) {
        return HashLen0to16(s, len);
    }
    if (len <= 32) {
        return HashLen17to32(s, len);
    }
    if (len <= 64) {
        return HashLen33to64(s, len);
    }

    // The last 64 bytes seed the state, so the loop sees only whole blocks.
    const auto wideLen = static_cast<std::uint64_t>(len);
    std::uint64_t x = Fetch64(s + len - 40);
    std::uint64_t y = Fetch64(s + len - 16) + Fetch64(s + len - 56);
    std::uint64_t z = HashLen16(Fetch64(s + len - 48) + wideLen, Fetch64(s + len - 24));
    Uint128 v = WeakHashLen32WithSeeds(s + len - 64, wideLen, z);
    Uint128 w = WeakHashLen32WithSeeds(s + len - 32, y + k1, x);
    // Must come after w is seeded, since w takes x as loaded from the tail.
    x = Mul64(x, k1) + Fetch64(s);

    const char* p = s;
    // Whole blocks in bytes, leaving 1 to 64 bytes to the tail: len 65 and len 128 both give 64,
    // and len 129 gives 128. The value is a nonzero multiple of 64, which the loop needs because
    // it tests after the step and stops at exactly zero.
    std::size_t n = (len - 1) & ~static_cast<std::size_t>(63);
    do {
        BlockStep(p, x, y, z, v, w);
        p += 64;
        n -= 64;
    } while (n != 0);

    return HashLen16(HashLen16(v.low, w.low) + Mul64(ShiftMix(y), k1) + z,
                     HashLen16(v.high, w.high) + x);
}

CITY_OWN_ROUTINE std::uint64_t OSTRAND_CALL CityHash64WithSeeds(const char* s, std::size_t len,
                                                                std::uint64_t seed0,
                                                                std::uint64_t seed1) {
    // The subtraction wraps modulo 2^64. The seeds enter only after the whole input is hashed, so
    // they do not affect the block loop.
    return HashLen16(CityHash64(s, len) - seed0, seed1);
}

CITY_OWN_ROUTINE std::uint64_t OSTRAND_CALL CityHash64WithSeed(const char* s, std::size_t len,
                                                               std::uint64_t seed) {
    return CityHash64WithSeeds(s, len, k2, seed);
}

CITY_OWN_ROUTINE Uint128 OSTRAND_CALL CityHash128WithSeed(const char* s, std::size_t len,
                                                          Uint128 seed) {
    // Besides choosing the path, this guarantees the first full 128-byte pass below and the read
    // at offset 88.
    if (len < 128) {
        return CityMurmur(s, len, seed);
    }

    std::uint64_t x = seed.low;
    std::uint64_t y = seed.high;
    // Takes the full length, so it must stay ahead of the loop, which counts len down.
    std::uint64_t z = Mul64(static_cast<std::uint64_t>(len), k1);
    Uint128 v;
    v.low = Mul64(Rotate(y ^ k1, 49), k1) + Fetch64(s);
    v.high = Mul64(Rotate(v.low, 42), k1) + Fetch64(s + 8);
    Uint128 w;
    w.low = Mul64(Rotate(y + z, 35), k1) + x;
    w.high = Mul64(Rotate(x + Fetch64(s + 88), 53), k1);

    const char* p = s;
    do {
        BlockStep(p, x, y, z, v, w);
        BlockStep(p + 64, x, y, z, v, w);
        p += 128;
        // From here len means the bytes still left, so p + len remains the end of the input
        // throughout.
        len -= 128;
    } while (len >= 128);

    // These five lines depend on their order: x needs z and v.low unscaled, and z needs w.low
    // before it is multiplied by 9.
    x += Mul64(Rotate(v.low + z, 49), k0);
    y = Mul64(y, k0) + Rotate(w.high, 37);
    z = Mul64(z, k0) + Rotate(w.low, 27);
    w.low = Mul64(w.low, 9);
    v.low = Mul64(v.low, k0);

    // Up to four 32-byte chunks backwards from the end; the last one may
    // re-read bytes the loop consumed, so no partial chunk is ever read.
    for (std::size_t t = 0; t < len;) {
        t += 32;
        y = Mul64(Rotate(x + y, 42), k0) + v.high;
        w.low += Fetch64(p + len - t + 16);
        x = Mul64(x, k0) + w.low;
        // z takes w.high before v.low is added to it, and the new z then seeds v.
        z += w.high + Fetch64(p + len - t);
        w.high += v.low;
        v = WeakHashLen32WithSeeds(p + len - t, v.low + z, v.high);
        v.low = Mul64(v.low, k0);
    }

    x = HashLen16(x, v.low);
    y = HashLen16(y + z, w.low);
    return Uint128{HashLen16(x + v.high, w.high) + y, HashLen16(x + w.high, y + v.high)};
}

CITY_OWN_ROUTINE Uint128 OSTRAND_CALL CityHash128(const char* s, std::size_t len) {
    // The first 16 bytes become the seed and are not hashed again as data, so the block loop
    // starts at a total of 144 bytes. Shorter inputs are hashed whole under a constant seed.
    if (len >= 16) {
        const Uint128 seed{Fetch64(s), Fetch64(s + 8) + k0};
        return CityHash128WithSeed(s + 16, len - 16, seed);
    }
    return CityHash128WithSeed(s, len, Uint128{k0, k1});
}
