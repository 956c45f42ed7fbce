// SPDX-License-Identifier: MIT
// BatchAvx2.cpp - the AVX2 path of the batch functions: the kernels of
// BatchKernels.inc over four 64-bit lanes.  AVX2 has no 64-bit product, so
// each one is put together from three 32-bit ones; the rows are loaded as on
// the AVX-512 path, two lanes to a 128-bit register.
#include "BatchTable.hpp"
#include "BatchTargets.hpp"
#include "primitives.hpp"

#if OSTRAND_BATCH_X86_VECTORS

#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(OSTRAND_BATCH_EMULATED)
#include "BatchEmulation.hpp"
#else
#include <immintrin.h>
#endif

namespace {

typedef std::uint64_t V __attribute__((vector_size(32)));
constexpr int kLanes = 4;

#if defined(OSTRAND_BATCH_EMULATED)
#define BATCH_TARGET
#else
#define BATCH_TARGET __attribute__((target("avx2")))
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

BATCH_KERNEL __m128i Pair(long long a, long long b) {
    return _mm_insert_epi64(_mm_cvtsi64_si128(a), b, 1);
}

BATCH_KERNEL V Join(__m128i low, __m128i high) {
    return (V)_mm256_inserti128_si256(_mm256_castsi128_si256(low), high, 1);
}

template <class At>
BATCH_KERNEL V Gather64(const At& at) {
    return Join(Pair(Word64(at[0]), Word64(at[1])), Pair(Word64(at[2]), Word64(at[3])));
}

template <class At>
BATCH_KERNEL V Gather32(const At& at) {
    __m128i words = _mm_cvtsi32_si128(Word32(at[0]));
    words = _mm_insert_epi32(words, Word32(at[1]), 1);
    words = _mm_insert_epi32(words, Word32(at[2]), 2);
    words = _mm_insert_epi32(words, Word32(at[3]), 3);
    return (V)_mm256_cvtepu32_epi64(words);
}

template <class At>
BATCH_KERNEL V Gather8(const At& at) {
    __m128i bytes = _mm_cvtsi32_si128(static_cast<unsigned char>(*at[0]));
    bytes = _mm_insert_epi8(bytes, static_cast<unsigned char>(*at[1]), 1);
    bytes = _mm_insert_epi8(bytes, static_cast<unsigned char>(*at[2]), 2);
    bytes = _mm_insert_epi8(bytes, static_cast<unsigned char>(*at[3]), 3);
    return (V)_mm256_cvtepu8_epi64(bytes);
}

BATCH_KERNEL __m256i Row32(const char* p) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}
BATCH_KERNEL __m128i Row16(const char* p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

// Four rows of four words, transposed by unpacks and 128-bit exchanges.
template <class At>
BATCH_KERNEL void Rows4(const At& at, V* w) {
    const __m256i r0 = Row32(at[0]);
    const __m256i r1 = Row32(at[1]);
    const __m256i r2 = Row32(at[2]);
    const __m256i r3 = Row32(at[3]);
    const __m256i lo01 = _mm256_unpacklo_epi64(r0, r1); // r0w0 r1w0 | r0w2 r1w2
    const __m256i hi01 = _mm256_unpackhi_epi64(r0, r1); // r0w1 r1w1 | r0w3 r1w3
    const __m256i lo23 = _mm256_unpacklo_epi64(r2, r3);
    const __m256i hi23 = _mm256_unpackhi_epi64(r2, r3);
    w[0] = (V)_mm256_permute2x128_si256(lo01, lo23, 0x20);
    w[1] = (V)_mm256_permute2x128_si256(hi01, hi23, 0x20);
    w[2] = (V)_mm256_permute2x128_si256(lo01, lo23, 0x31);
    w[3] = (V)_mm256_permute2x128_si256(hi01, hi23, 0x31);
}

// Four rows of two words: two rows to a register, then unpacks.
template <class At>
BATCH_KERNEL void Rows2(const At& at, V* w) {
    const __m256i r02 = (__m256i)Join(Row16(at[0]), Row16(at[2]));
    const __m256i r13 = (__m256i)Join(Row16(at[1]), Row16(at[3]));
    w[0] = (V)_mm256_unpacklo_epi64(r02, r13);
    w[1] = (V)_mm256_unpackhi_epi64(r02, r13);
}

BATCH_KERNEL V Load64Rows(const char* p) {
    return (V)_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

BATCH_KERNEL V FromLengths(const std::size_t* n) {
    long long w[kLanes];
    std::memcpy(w, n, sizeof w);
    return Join(Pair(w[0], w[1]), Pair(w[2], w[3]));
}

BATCH_KERNEL V Splat(std::uint64_t v) {
    return (V)_mm256_set1_epi64x(static_cast<long long>(v));
}

BATCH_KERNEL V Bswap64(V v) {
    const __m256i reverse = _mm256_broadcastsi128_si256(
        _mm_set_epi8(8, 9, 10, 11, 12, 13, 14, 15, 0, 1, 2, 3, 4, 5, 6, 7));
    return (V)_mm256_shuffle_epi8((__m256i)v, reverse);
}

BATCH_KERNEL std::uint64_t Lane(V v, int i) {
    return v[i];
}

#include "BatchKernels.inc"

// The 32- and 128-bit functions are the scalar path's: their single-key
// forms in order, which no vector form here beats.
const ostrand::batch::Table kTable = {"avx2", ostrand::batch::ScalarHash32, Hash64Entry,
                                      Hash64WithSeedEntry, ostrand::batch::ScalarHash128};

} // namespace

namespace ostrand::batch {
#if defined(OSTRAND_BATCH_EMULATED)
const Table* EmulatedAvx2Table() {
#else
const Table* Avx2Table() {
#endif
    return &kTable;
}
} // namespace ostrand::batch

#else

namespace ostrand::batch {
const Table* Avx2Table() {
    return nullptr;
}
} // namespace ostrand::batch

#endif
