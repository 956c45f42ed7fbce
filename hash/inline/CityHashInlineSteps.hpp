// SPDX-License-Identifier: MIT
// CityHashInlineSteps.hpp - the steps of the inline back-end that the
// library's streaming functions (stream/CityHashStream.cpp) share.
//
// The long paths of CityHash32, CityHash64 and CityHash128WithSeed are a start
// from the length and the last bytes, a loop of block steps and an end.  The
// streaming hash runs the same steps on a file that arrives in pieces, so each
// step is a routine of its own that both sides call: CityHashInline.cpp, which
// writes each public function out as one body, and stream/CityHashStream.cpp,
// which carries the state between pieces.  Every step is force-inlined, so the
// inline back-end's object has no routine of theirs; the one routine of its
// own here is Bswap32, the processor's byte swap.
//
// The steps sit in an anonymous namespace: each includer has its own internal
// copy, so the inline back-end's routines keep their internal names and
// nothing here becomes a symbol shared between the two.
#pragma once

#include "CityHash.h"

#include "primitives.hpp"

#include <cstddef>
#include <cstdint>

namespace {

using city::c1;
using city::Fetch32;
using city::Fetch64;
using city::k0;
using city::k1;
using city::kMul;
using city::kMurAdd;
using city::Mix32;
using city::Rotate;
using city::Rotate32;
using city::ShiftMix;
using std::size_t;
using std::uint32_t;
using std::uint64_t;

CITY_OWN_ROUTINE uint32_t Bswap32(uint32_t v) {
    return __builtin_bswap32(v);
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
// CityHash32's long path.
// ---------------------------------------------------------------------------

// The start: the last 20 bytes (those before end) go into the initial state,
// so the loop sees whole blocks only.
CITY_ALWAYS_INLINE void Start32(uint32_t& h, uint32_t& g, uint32_t& f, uint32_t len32,
                                const char* end) {
    h = len32;
    g = c1 * len32;
    f = g;
    const uint32_t a0 = Mix32(Fetch32(end - 4));
    const uint32_t a1 = Mix32(Fetch32(end - 8));
    const uint32_t a2 = Mix32(Fetch32(end - 16));
    const uint32_t a3 = Mix32(Fetch32(end - 12));
    const uint32_t a4 = Mix32(Fetch32(end - 20));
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

// One 20-byte block, before its words change roles (the caller names them
// anew: f takes g, g takes h, h takes f).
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

CITY_ALWAYS_INLINE uint32_t Finish32(uint32_t h, uint32_t g, uint32_t f) {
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
// The 64-byte block step shared by the long paths of CityHash64 and
// CityHash128WithSeed, with their starts and ends.
// ---------------------------------------------------------------------------

struct LongState {
    uint64_t x, y, z;
    Uint128 v, w;
};

// CityHash64's start: the last 64 bytes (those before end) seed the state, so
// the loop sees whole blocks only.  The caller then adds the first word to x.
CITY_ALWAYS_INLINE void Start64(LongState& st, uint64_t len, const char* end) {
    st.x = Fetch64(end - 40);
    st.y = Fetch64(end - 16) + Fetch64(end - 56);
    st.z = HashLen16(Fetch64(end - 48) + len, Fetch64(end - 24));
    st.v = WeakHashLen32WithSeeds(end - 64, len, st.z);
    st.w = WeakHashLen32WithSeeds(end - 32, st.y + k1, st.x);
}

// The 64-byte step comes in two associations of the same sums: g++ makes
// the faster loop of one or the other, by loop and target.  Core cycles per
// 64 bytes at 256 KiB (AMD EPYC Zen 3, g++ 12, medians over eight code
// placements; i686 as the Windows build compiles it, without SSE2):
//
//                                 CityHash64   CityHash128
//   x86-64  BlockStep                13.4         12.5
//           BlockStepShortChains     12.6         14.0
//   i686    BlockStep                56.8         57.5
//           BlockStepShortChains     53.0         53.0
//
// CityHash64 takes the short chains everywhere, CityHash128 the step as
// written on x86-64 only (BlockStep128).  Either gives the same state.

// The step with its sums as the family writes them.
CITY_ALWAYS_INLINE void BlockStep(LongState& st, const char* p) {
    st.x = Rotate(st.x + st.y + st.v.low + Fetch64(p + 8), 37) * k1;
    st.y = Rotate(st.y + st.v.high + Fetch64(p + 48), 42) * k1;
    st.x ^= st.w.high;
    st.y += st.v.low + Fetch64(p + 40);
    st.z = Rotate(st.z + st.w.low, 33) * k1;
    st.v = WeakHashLen32WithSeeds(p, st.v.high * k1, st.x + st.w.low);
    st.w = WeakHashLen32WithSeeds(p + 32, st.z + st.w.high, st.y + Fetch64(p + 16));
    // z and x change places.
    const uint64_t z = st.z;
    st.z = st.x;
    st.x = z;
}

// The step with both 32-byte mixes written out and the sums on the
// loop-carried chains associated so that the terms known early (the block's
// words, sums of them) are added first: v.high's chain is its product by k1,
// four additions and a rotation; w.low's, from the last w.low through z, two
// additions after z's product.
CITY_ALWAYS_INLINE void BlockStepShortChains(LongState& st, const char* p) {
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
    const uint64_t vFirst = st.v.high * k1 + f0;
    const uint64_t vMixed = Rotate(x + (vFirst + (st.w.low + f3)), 21);
    const uint64_t vSum = vFirst + (f1 + f2);
    // w = WeakHashLen32WithSeeds(p + 32, z + w.high, y + f2)
    const uint64_t wFirst = z + (st.w.high + f4);
    const uint64_t wMixed = Rotate(wFirst + ((y + f2) + f7), 21);
    const uint64_t f5f6 = f5 + f6;
    const uint64_t wSum = wFirst + f5f6;
    st.v = Uint128{vSum + f3, vMixed + (Rotate(vSum, 44) + vFirst)};
    // w.low from wFirst in one addition, not through wSum.
    st.w = Uint128{wFirst + (f5f6 + f7), wMixed + (Rotate(wSum, 44) + wFirst)};
    // z and x change places.
    st.x = z;
    st.y = y;
    st.z = x;
}

// CityHash128WithSeed's step (see above).
CITY_ALWAYS_INLINE void BlockStep128(LongState& st, const char* p) {
#if defined(__x86_64__) || defined(_M_X64)
    BlockStep(st, p);
#else
    BlockStepShortChains(st, p);
#endif
}

CITY_ALWAYS_INLINE uint64_t Finish64(const LongState& st) {
    return HashLen16(HashLen16(st.v.low, st.w.low) + ShiftMix(st.y) * k1 + st.z,
                     HashLen16(st.v.high, st.w.high) + st.x);
}

// CityHash128WithSeed's start, from the seed, the length and the first block s.
CITY_ALWAYS_INLINE void Start128(LongState& st, Uint128 seed, uint64_t len, const char* s) {
    st.x = seed.low;
    st.y = seed.high;
    st.z = len * k1;
    st.v.low = Rotate(st.y ^ k1, 49) * k1 + Fetch64(s);
    st.v.high = Rotate(st.v.low, 42) * k1 + Fetch64(s + 8);
    st.w.low = Rotate(st.y + st.z, 35) * k1 + st.x;
    st.w.high = Rotate(st.x + Fetch64(s + 88), 53) * k1;
}

// CityHash128WithSeed's end, after the whole 128-byte steps: the last left
// bytes (fewer than 128, those before end), then the folds.
CITY_ALWAYS_INLINE Uint128 Finish128(LongState& st, const char* end, size_t left) {
    st.x += Rotate(st.v.low + st.z, 49) * k0;
    st.y = st.y * k0 + Rotate(st.w.high, 37);
    st.z = st.z * k0 + Rotate(st.w.low, 27);
    st.w.low *= 9;
    st.v.low *= k0;

    // Up to four 32-byte chunks backwards from the end; the last one may re-read
    // bytes the loop consumed, which takes the place of a partial chunk.
    for (size_t t = 0; t < left;) {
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

} // namespace
