// SPDX-License-Identifier: MIT
// BatchEmulation.hpp - the vector instructions of the AVX2 and AVX-512
// paths over SIMDe's portable emulation, so that the tests run the very same
// kernels on a processor that lacks them.  Included instead of immintrin.h
// when OSTRAND_BATCH_EMULATED is defined (a test build, never the library).
//
// The intrinsics keep their names in the kernels: each is a macro for its
// emulated form here, after every system header is in, so that no type or
// function of the compiler's own headers is declared twice.  The three that
// this version of SIMDe lacks are put together from ones it has.
#pragma once

#include <simde/x86/avx2.h>
#include <simde/x86/avx512.h>

#define __m128i simde__m128i
#define __m256i simde__m256i
#define __m512i simde__m512i
#define __mmask16 simde__mmask16

#define _mm_cvtsi32_si128 simde_mm_cvtsi32_si128
#define _mm_cvtsi64_si128 simde_mm_cvtsi64_si128
#define _mm_insert_epi8 simde_mm_insert_epi8
#define _mm_insert_epi32 simde_mm_insert_epi32
#define _mm_insert_epi64 simde_mm_insert_epi64
#define _mm_loadu_si128 simde_mm_loadu_si128
#define _mm_set1_epi8 simde_mm_set1_epi8
#define _mm_set_epi8 simde_mm_set_epi8

#define _mm256_broadcastsi128_si256 simde_mm256_broadcastsi128_si256
#define _mm256_castsi128_si256 simde_mm256_castsi128_si256
#define _mm256_cvtepu32_epi64 simde_mm256_cvtepu32_epi64
#define _mm256_cvtepu8_epi64 simde_mm256_cvtepu8_epi64
#define _mm256_inserti128_si256 simde_mm256_inserti128_si256
#define _mm256_loadu_si256 simde_mm256_loadu_si256
#define _mm256_permute2x128_si256 simde_mm256_permute2x128_si256
#define _mm256_set1_epi64x simde_mm256_set1_epi64x
#define _mm256_shuffle_epi8 simde_mm256_shuffle_epi8
#define _mm256_unpackhi_epi64 simde_mm256_unpackhi_epi64
#define _mm256_unpacklo_epi64 simde_mm256_unpacklo_epi64

#define _mm512_add_epi32 simde_mm512_add_epi32
#define _mm512_broadcast_i32x4 simde_mm512_broadcast_i32x4
#define _mm512_castsi256_si512 simde_mm512_castsi256_si512
#define _mm512_inserti64x4 simde_mm512_inserti64x4
#define _mm512_loadu_si512 simde_mm512_loadu_si512
#define _mm512_maskz_compress_epi32 simde_mm512_maskz_compress_epi32
#define _mm512_permutex2var_epi64 simde_mm512_permutex2var_epi64
#define _mm512_set1_epi32 simde_mm512_set1_epi32
#define _mm512_set1_epi64 simde_mm512_set1_epi64
#define _mm512_setr_epi32 simde_mm512_setr_epi32
#define _mm512_setr_epi64 simde_mm512_setr_epi64
#define _mm512_shuffle_epi8 simde_mm512_shuffle_epi8
#define _mm512_shuffle_i64x2 simde_mm512_shuffle_i64x2
#define _mm512_storeu_si512 simde_mm512_storeu_si512

// Eight unsigned 32-bit words widened to 64 bits: four at a time.
inline simde__m512i BatchEmulatedCvtepu32Epi64(simde__m256i words) {
    const simde__m256i low = simde_mm256_cvtepu32_epi64(simde_mm256_castsi256_si128(words));
    const simde__m256i high = simde_mm256_cvtepu32_epi64(simde_mm256_extracti128_si256(words, 1));
    return simde_mm512_inserti64x4(simde_mm512_castsi256_si512(low), high, 1);
}
// The low eight bytes widened to 64 bits: four at a time.
inline simde__m512i BatchEmulatedCvtepu8Epi64(simde__m128i bytes) {
    const simde__m256i low = simde_mm256_cvtepu8_epi64(bytes);
    const simde__m256i high = simde_mm256_cvtepu8_epi64(simde_mm_srli_si128(bytes, 4));
    return simde_mm512_inserti64x4(simde_mm512_castsi256_si512(low), high, 1);
}
// One bit per equal byte: the byte compare's sign bits.
inline simde__mmask16 BatchEmulatedCmpeqEpi8Mask(simde__m128i a, simde__m128i b) {
    return static_cast<simde__mmask16>(simde_mm_movemask_epi8(simde_mm_cmpeq_epi8(a, b)));
}
#define _mm512_cvtepu32_epi64 BatchEmulatedCvtepu32Epi64
#define _mm512_cvtepu8_epi64 BatchEmulatedCvtepu8Epi64
#define _mm_cmpeq_epi8_mask BatchEmulatedCmpeqEpi8Mask
