// SPDX-License-Identifier: MIT
// BatchAvx512.cpp - the AVX-512 path of the batch functions (F, DQ, BW, VL):
// the kernels of BatchKernels.inc over eight 64-bit lanes.  The 64-bit
// products are single instructions (DQ), the rotations too (F), the byte
// reversals one byte shuffle (BW).  Each lane's words are loaded by rows,
// two lanes to a 128-bit register, and put together, which is quicker than
// the gather instructions for eight independent addresses.
#include "BatchTable.hpp"
#include "BatchTargets.hpp"
#include "primitives.hpp"

#if OSTRAND_BATCH_X86_VECTORS

#include <cstddef>
#include <cstdint>
#include <cstring>

// g++ 12 warns about its own AVX-512 intrinsics (the undefined operand they
// start from) once they are inlined.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wuninitialized"
#endif
#if defined(OSTRAND_BATCH_EMULATED)
#include "BatchEmulation.hpp"
#else
#include <immintrin.h>
#endif

namespace {

typedef std::uint64_t V __attribute__((vector_size(64)));
constexpr int kLanes = 8;

#if defined(OSTRAND_BATCH_EMULATED)
#define BATCH_TARGET
#else
#define BATCH_TARGET __attribute__((target("avx512f,avx512dq,avx512bw,avx512vl")))
#endif
#define BATCH_KERNEL [[gnu::always_inline]] inline BATCH_TARGET
#define BATCH_ENTRY BATCH_TARGET
#define BATCH_ANY [[gnu::always_inline]] inline
#define BATCH_PLAIN [[gnu::noinline]]

BATCH_KERNEL long long Word64(const char* p) {
    long long v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
BATCH_KERNEL int Word32(const char* p) {
    int v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

BATCH_KERNEL V Join(__m128i a, __m128i b, __m128i c, __m128i d) {
    const __m256i low = _mm256_inserti128_si256(_mm256_castsi128_si256(a), b, 1);
    const __m256i high = _mm256_inserti128_si256(_mm256_castsi128_si256(c), d, 1);
    return (V)_mm512_inserti64x4(_mm512_castsi256_si512(low), high, 1);
}

BATCH_KERNEL __m128i Pair(long long a, long long b) {
    return _mm_insert_epi64(_mm_cvtsi64_si128(a), b, 1);
}

template <class At>
BATCH_KERNEL V Gather64(const At& at) {
    return Join(Pair(Word64(at[0]), Word64(at[1])), Pair(Word64(at[2]), Word64(at[3])),
                Pair(Word64(at[4]), Word64(at[5])), Pair(Word64(at[6]), Word64(at[7])));
}

template <class At>
BATCH_KERNEL V Gather32(const At& at) {
    __m128i low = _mm_cvtsi32_si128(Word32(at[0]));
    low = _mm_insert_epi32(low, Word32(at[1]), 1);
    low = _mm_insert_epi32(low, Word32(at[2]), 2);
    low = _mm_insert_epi32(low, Word32(at[3]), 3);
    __m128i high = _mm_cvtsi32_si128(Word32(at[4]));
    high = _mm_insert_epi32(high, Word32(at[5]), 1);
    high = _mm_insert_epi32(high, Word32(at[6]), 2);
    high = _mm_insert_epi32(high, Word32(at[7]), 3);
    return (V)_mm512_cvtepu32_epi64(_mm256_inserti128_si256(_mm256_castsi128_si256(low), high, 1));
}

template <class At>
BATCH_KERNEL V Gather8(const At& at) {
    __m128i bytes = _mm_cvtsi32_si128(static_cast<unsigned char>(*at[0]));
    bytes = _mm_insert_epi8(bytes, static_cast<unsigned char>(*at[1]), 1);
    bytes = _mm_insert_epi8(bytes, static_cast<unsigned char>(*at[2]), 2);
    bytes = _mm_insert_epi8(bytes, static_cast<unsigned char>(*at[3]), 3);
    bytes = _mm_insert_epi8(bytes, static_cast<unsigned char>(*at[4]), 4);
    bytes = _mm_insert_epi8(bytes, static_cast<unsigned char>(*at[5]), 5);
    bytes = _mm_insert_epi8(bytes, static_cast<unsigned char>(*at[6]), 6);
    bytes = _mm_insert_epi8(bytes, static_cast<unsigned char>(*at[7]), 7);
    return (V)_mm512_cvtepu8_epi64(bytes);
}

BATCH_KERNEL __m256i Row32(const char* p) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}
BATCH_KERNEL __m128i Row16(const char* p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

// Eight rows of four words: two lanes' rows to a register, then word k of
// all eight gathered by two-source permutes.
template <class At>
BATCH_KERNEL void Rows4(const At& at, V* w) {
    const __m512i r01 = _mm512_inserti64x4(_mm512_castsi256_si512(Row32(at[0])), Row32(at[1]), 1);
    const __m512i r23 = _mm512_inserti64x4(_mm512_castsi256_si512(Row32(at[2])), Row32(at[3]), 1);
    const __m512i r45 = _mm512_inserti64x4(_mm512_castsi256_si512(Row32(at[4])), Row32(at[5]), 1);
    const __m512i r67 = _mm512_inserti64x4(_mm512_castsi256_si512(Row32(at[6])), Row32(at[7]), 1);
    // Words 0 and 1 of rows 0 to 3 (then of 4 to 7), and words 2 and 3.
    const __m512i even = _mm512_setr_epi64(0, 4, 8, 12, 1, 5, 9, 13);
    const __m512i odd = _mm512_setr_epi64(2, 6, 10, 14, 3, 7, 11, 15);
    const __m512i low01 = _mm512_permutex2var_epi64(r01, even, r23);
    const __m512i high01 = _mm512_permutex2var_epi64(r45, even, r67);
    const __m512i low23 = _mm512_permutex2var_epi64(r01, odd, r23);
    const __m512i high23 = _mm512_permutex2var_epi64(r45, odd, r67);
    w[0] = (V)_mm512_shuffle_i64x2(low01, high01, 0x44);
    w[1] = (V)_mm512_shuffle_i64x2(low01, high01, 0xee);
    w[2] = (V)_mm512_shuffle_i64x2(low23, high23, 0x44);
    w[3] = (V)_mm512_shuffle_i64x2(low23, high23, 0xee);
}

// Eight rows of two words: four rows to a register, then one permute each.
template <class At>
BATCH_KERNEL void Rows2(const At& at, V* w) {
    const __m512i r0123 = (__m512i)Join(Row16(at[0]), Row16(at[1]), Row16(at[2]), Row16(at[3]));
    const __m512i r4567 = (__m512i)Join(Row16(at[4]), Row16(at[5]), Row16(at[6]), Row16(at[7]));
    w[0] = (V)_mm512_permutex2var_epi64(r0123, _mm512_setr_epi64(0, 2, 4, 6, 8, 10, 12, 14), r4567);
    w[1] = (V)_mm512_permutex2var_epi64(r0123, _mm512_setr_epi64(1, 3, 5, 7, 9, 11, 13, 15), r4567);
}

BATCH_KERNEL V Load64Rows(const char* p) {
    return (V)_mm512_loadu_si512(p);
}

BATCH_KERNEL V FromLengths(const std::size_t* n) {
    long long w[kLanes];
    std::memcpy(w, n, sizeof w);
    return Join(Pair(w[0], w[1]), Pair(w[2], w[3]), Pair(w[4], w[5]), Pair(w[6], w[7]));
}

BATCH_KERNEL V Splat(std::uint64_t v) {
    return (V)_mm512_set1_epi64(static_cast<long long>(v));
}

BATCH_KERNEL V Bswap64(V v) {
    const __m512i reverse =
        _mm512_broadcast_i32x4(_mm_set_epi8(8, 9, 10, 11, 12, 13, 14, 15, 0, 1, 2, 3, 4, 5, 6, 7));
    return (V)_mm512_shuffle_epi8((__m512i)v, reverse);
}

BATCH_KERNEL std::uint64_t Lane(V v, int i) {
    return v[i];
}

// The positions i < m with path[i] == p, in order, into index (which has
// room for 16 beyond m); their number.  Sixteen at a time, compressed in a
// register and stored whole (a compressing store to memory is slow on some
// cores).
#define BATCH_HAVE_COMPACT 1
BATCH_KERNEL std::size_t Compact(const unsigned char* path, std::size_t m, int p,
                                 std::uint32_t* index) {
    const __m128i wanted = _mm_set1_epi8(static_cast<char>(p));
    __m512i positions = _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    const __m512i sixteen = _mm512_set1_epi32(16);
    std::size_t n = 0;
    for (std::size_t i = 0; i < m; i += 16) {
        const __m128i paths = _mm_loadu_si128(reinterpret_cast<const __m128i*>(path + i));
        __mmask16 hit = _mm_cmpeq_epi8_mask(paths, wanted);
        if (m - i < 16) {
            hit &= static_cast<__mmask16>((1U << (m - i)) - 1);
        }
        _mm512_storeu_si512(index + n, _mm512_maskz_compress_epi32(hit, positions));
        n += static_cast<std::size_t>(__builtin_popcount(hit));
        positions = _mm512_add_epi32(positions, sixteen);
    }
    return n;
}

#include "BatchKernels.inc"

// The 32- and 128-bit functions are the scalar path's: their single-key
// forms in order, which no vector form here beats.
const ostrand::batch::Table kTable = {"avx512", ostrand::batch::ScalarHash32, Hash64Entry,
                                      Hash64WithSeedEntry, ostrand::batch::ScalarHash128};

} // namespace

namespace ostrand::batch {
#if defined(OSTRAND_BATCH_EMULATED)
const Table* EmulatedAvx512Table() {
#else
const Table* Avx512Table() {
#endif
    return &kTable;
}
} // namespace ostrand::batch

#else

namespace ostrand::batch {
const Table* Avx512Table() {
    return nullptr;
}
} // namespace ostrand::batch

#endif
