/* SPDX-License-Identifier: MIT */
/*
 * CityHashBatch.h - many keys per call: CityHash32, CityHash64,
 * CityHash64WithSeed (one seed for every key) and CityHash128 over a whole
 * set of keys, in the static library OstrandStatic (the shared library
 * Ostrand exports the six functions of CityHash.h only).
 *
 * Every result is bit for bit the result of the single-key function of
 * CityHash.h for that key: out[i] = CityHash64(key i, length i), and so on.
 * The keys come in one of three shapes:
 *
 *   ...Many         keys[i] points to the first byte of key i, lengths[i] is
 *                   its length; a key of length 0 may be a null pointer.
 *   ...ManyFixed    count keys of width bytes each, one after another from
 *                   data (key i at data + i * width): 64-bit ids, fixed-size
 *                   records.
 *   ...ManyOffsets32, ...ManyOffsets64
 *                   the columnar layout of string and binary arrays (Apache
 *                   Arrow's): key i is the bytes from data + offsets[i] to
 *                   data + offsets[i + 1], with count + 1 offsets that do
 *                   not decrease and are not negative; offsets[0] need not be
 *                   0 (a slice of a column).
 *
 * out has room for count results; it may not overlap the keys or the
 * lengths.  count 0 reads and writes nothing.  Keys may lie at any address
 * and overlap each other.  Like the single-key functions these keep no
 * state, allocate nothing and may run on any number of threads at once.
 *
 * Code paths: the functions run a vector path where the processor has one,
 * chosen once, at the first call, by CPUID: AVX-512 (F, DQ, BW, VL), else
 * AVX2, else the scalar path, which every build has (vector paths are built
 * for x86-64 with g++ or clang, not on Windows).  The environment variable
 * OSTRAND_BATCH_PATH set to "scalar", "avx2" or "avx512" before the first
 * call asks for that path, for tests or for the same speed on every machine;
 * a path the processor or the build lacks gives way to the next slower one,
 * and other values are ignored.  CityHashManyPath() names the path in use.
 * The results are the same on every path.
 */
#ifndef OSTRAND_CITYHASHBATCH_H
#define OSTRAND_CITYHASHBATCH_H

#include "CityHash.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Keys by pointer and length. */
void OSTRAND_CALL CityHash32Many(const char* const* keys, const size_t* lengths, size_t count,
                                 uint32_t* out);
void OSTRAND_CALL CityHash64Many(const char* const* keys, const size_t* lengths, size_t count,
                                 uint64_t* out);
void OSTRAND_CALL CityHash64WithSeedMany(const char* const* keys, const size_t* lengths,
                                         size_t count, uint64_t seed, uint64_t* out);
void OSTRAND_CALL CityHash128Many(const char* const* keys, const size_t* lengths, size_t count,
                                  Uint128* out);

/* count keys of width bytes each, one after another. */
void OSTRAND_CALL CityHash32ManyFixed(const char* data, size_t width, size_t count, uint32_t* out);
void OSTRAND_CALL CityHash64ManyFixed(const char* data, size_t width, size_t count, uint64_t* out);
void OSTRAND_CALL CityHash64WithSeedManyFixed(const char* data, size_t width, size_t count,
                                              uint64_t seed, uint64_t* out);
void OSTRAND_CALL CityHash128ManyFixed(const char* data, size_t width, size_t count, Uint128* out);

/* Keys between count + 1 offsets into data, 32-bit offsets. */
void OSTRAND_CALL CityHash32ManyOffsets32(const char* data, const int32_t* offsets, size_t count,
                                          uint32_t* out);
void OSTRAND_CALL CityHash64ManyOffsets32(const char* data, const int32_t* offsets, size_t count,
                                          uint64_t* out);
void OSTRAND_CALL CityHash64WithSeedManyOffsets32(const char* data, const int32_t* offsets,
                                                  size_t count, uint64_t seed, uint64_t* out);
void OSTRAND_CALL CityHash128ManyOffsets32(const char* data, const int32_t* offsets, size_t count,
                                           Uint128* out);

/* The same with 64-bit offsets (Arrow's large string and binary arrays). */
void OSTRAND_CALL CityHash32ManyOffsets64(const char* data, const int64_t* offsets, size_t count,
                                          uint32_t* out);
void OSTRAND_CALL CityHash64ManyOffsets64(const char* data, const int64_t* offsets, size_t count,
                                          uint64_t* out);
void OSTRAND_CALL CityHash64WithSeedManyOffsets64(const char* data, const int64_t* offsets,
                                                  size_t count, uint64_t seed, uint64_t* out);
void OSTRAND_CALL CityHash128ManyOffsets64(const char* data, const int64_t* offsets, size_t count,
                                           Uint128* out);

/* The code path in use: "avx512", "avx2" or "scalar". */
const char* OSTRAND_CALL CityHashManyPath(void);

#ifdef __cplusplus
}
#endif

#endif /* OSTRAND_CITYHASHBATCH_H */
