/* SPDX-License-Identifier: MIT */
/*
 * CityHashBatch.h - many keys per call: CityHash32, CityHash64,
 * CityHash64WithSeed (one seed for every key) and CityHash128 over a whole
 * set of keys, in the static library OstrandStatic and in the shared library
 * OstrandBatch (the shared library Ostrand exports the six functions of
 * CityHash.h only; a program on the shared libraries links both).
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
 *                   0 (a slice of a column).  The ...Checked forms take
 *                   the data's length as well, check every offset before
 *                   they read a byte of data and return OSTRAND_BATCH_OK,
 *                   or a nonzero status with nothing written.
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

/*
 * OSTRAND_BATCH_API marks the batch functions: exported while the shared
 * library OstrandBatch is built (OSTRAND_BATCH_BUILDING), imported by its
 * users on Windows (OSTRAND_SHARED, as for Ostrand), nothing for the static
 * library.
 */
#if defined(_WIN32)
#if defined(OSTRAND_BATCH_BUILDING)
#define OSTRAND_BATCH_API __declspec(dllexport)
#elif defined(OSTRAND_SHARED)
#define OSTRAND_BATCH_API __declspec(dllimport)
#else
#define OSTRAND_BATCH_API
#endif
#elif defined(OSTRAND_BATCH_BUILDING) && (defined(__GNUC__) || defined(__clang__))
#define OSTRAND_BATCH_API __attribute__((visibility("default")))
#else
#define OSTRAND_BATCH_API
#endif

/* The results of the ...Checked forms. */
#define OSTRAND_BATCH_OK 0
/* An offset is negative, smaller than the one before it, or past the data. */
#define OSTRAND_BATCH_BAD_OFFSETS 1
/* count is not 0 and offsets or out is null, or data is null with a length. */
#define OSTRAND_BATCH_NULL_ARGUMENT 2

/* Under OSTRAND_NAMESPACE (CityHash.h) the batch functions take the prefix too. */
#if defined(OSTRAND_NAMESPACE)
#define CityHash32Many OSTRAND_NAME(OSTRAND_NAMESPACE, CityHash32Many)
#define CityHash64Many OSTRAND_NAME(OSTRAND_NAMESPACE, CityHash64Many)
#define CityHash64WithSeedMany OSTRAND_NAME(OSTRAND_NAMESPACE, CityHash64WithSeedMany)
#define CityHash128Many OSTRAND_NAME(OSTRAND_NAMESPACE, CityHash128Many)
#define CityHash32ManyFixed OSTRAND_NAME(OSTRAND_NAMESPACE, CityHash32ManyFixed)
#define CityHash64ManyFixed OSTRAND_NAME(OSTRAND_NAMESPACE, CityHash64ManyFixed)
#define CityHash64WithSeedManyFixed OSTRAND_NAME(OSTRAND_NAMESPACE, CityHash64WithSeedManyFixed)
#define CityHash128ManyFixed OSTRAND_NAME(OSTRAND_NAMESPACE, CityHash128ManyFixed)
#define CityHash32ManyOffsets32 OSTRAND_NAME(OSTRAND_NAMESPACE, CityHash32ManyOffsets32)
#define CityHash64ManyOffsets32 OSTRAND_NAME(OSTRAND_NAMESPACE, CityHash64ManyOffsets32)
#define CityHash64WithSeedManyOffsets32                                                            \
    OSTRAND_NAME(OSTRAND_NAMESPACE, CityHash64WithSeedManyOffsets32)
#define CityHash128ManyOffsets32 OSTRAND_NAME(OSTRAND_NAMESPACE, CityHash128ManyOffsets32)
#define CityHash32ManyOffsets64 OSTRAND_NAME(OSTRAND_NAMESPACE, CityHash32ManyOffsets64)
#define CityHash64ManyOffsets64 OSTRAND_NAME(OSTRAND_NAMESPACE, CityHash64ManyOffsets64)
#define CityHash64WithSeedManyOffsets64                                                            \
    OSTRAND_NAME(OSTRAND_NAMESPACE, CityHash64WithSeedManyOffsets64)
#define CityHash128ManyOffsets64 OSTRAND_NAME(OSTRAND_NAMESPACE, CityHash128ManyOffsets64)
#define CityHash32ManyOffsets32Checked                                                             \
    OSTRAND_NAME(OSTRAND_NAMESPACE, CityHash32ManyOffsets32Checked)
#define CityHash64ManyOffsets32Checked                                                             \
    OSTRAND_NAME(OSTRAND_NAMESPACE, CityHash64ManyOffsets32Checked)
#define CityHash64WithSeedManyOffsets32Checked                                                     \
    OSTRAND_NAME(OSTRAND_NAMESPACE, CityHash64WithSeedManyOffsets32Checked)
#define CityHash128ManyOffsets32Checked                                                            \
    OSTRAND_NAME(OSTRAND_NAMESPACE, CityHash128ManyOffsets32Checked)
#define CityHash32ManyOffsets64Checked                                                             \
    OSTRAND_NAME(OSTRAND_NAMESPACE, CityHash32ManyOffsets64Checked)
#define CityHash64ManyOffsets64Checked                                                             \
    OSTRAND_NAME(OSTRAND_NAMESPACE, CityHash64ManyOffsets64Checked)
#define CityHash64WithSeedManyOffsets64Checked                                                     \
    OSTRAND_NAME(OSTRAND_NAMESPACE, CityHash64WithSeedManyOffsets64Checked)
#define CityHash128ManyOffsets64Checked                                                            \
    OSTRAND_NAME(OSTRAND_NAMESPACE, CityHash128ManyOffsets64Checked)
#define CityHashManyPath OSTRAND_NAME(OSTRAND_NAMESPACE, CityHashManyPath)
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Keys by pointer and length. */
OSTRAND_BATCH_API void OSTRAND_CALL CityHash32Many(const char* const* keys, const size_t* lengths,
                                                   size_t count, uint32_t* out);
OSTRAND_BATCH_API void OSTRAND_CALL CityHash64Many(const char* const* keys, const size_t* lengths,
                                                   size_t count, uint64_t* out);
OSTRAND_BATCH_API void OSTRAND_CALL CityHash64WithSeedMany(const char* const* keys,
                                                           const size_t* lengths, size_t count,
                                                           uint64_t seed, uint64_t* out);
OSTRAND_BATCH_API void OSTRAND_CALL CityHash128Many(const char* const* keys, const size_t* lengths,
                                                    size_t count, Uint128* out);

/* count keys of width bytes each, one after another. */
OSTRAND_BATCH_API void OSTRAND_CALL CityHash32ManyFixed(const char* data, size_t width,
                                                        size_t count, uint32_t* out);
OSTRAND_BATCH_API void OSTRAND_CALL CityHash64ManyFixed(const char* data, size_t width,
                                                        size_t count, uint64_t* out);
OSTRAND_BATCH_API void OSTRAND_CALL CityHash64WithSeedManyFixed(const char* data, size_t width,
                                                                size_t count, uint64_t seed,
                                                                uint64_t* out);
OSTRAND_BATCH_API void OSTRAND_CALL CityHash128ManyFixed(const char* data, size_t width,
                                                         size_t count, Uint128* out);

/* Keys between count + 1 offsets into data, 32-bit offsets. */
OSTRAND_BATCH_API void OSTRAND_CALL CityHash32ManyOffsets32(const char* data,
                                                            const int32_t* offsets, size_t count,
                                                            uint32_t* out);
OSTRAND_BATCH_API void OSTRAND_CALL CityHash64ManyOffsets32(const char* data,
                                                            const int32_t* offsets, size_t count,
                                                            uint64_t* out);
OSTRAND_BATCH_API void OSTRAND_CALL CityHash64WithSeedManyOffsets32(const char* data,
                                                                    const int32_t* offsets,
                                                                    size_t count, uint64_t seed,
                                                                    uint64_t* out);
OSTRAND_BATCH_API void OSTRAND_CALL CityHash128ManyOffsets32(const char* data,
                                                             const int32_t* offsets, size_t count,
                                                             Uint128* out);

/* The same with 64-bit offsets (Arrow's large string and binary arrays). */
OSTRAND_BATCH_API void OSTRAND_CALL CityHash32ManyOffsets64(const char* data,
                                                            const int64_t* offsets, size_t count,
                                                            uint32_t* out);
OSTRAND_BATCH_API void OSTRAND_CALL CityHash64ManyOffsets64(const char* data,
                                                            const int64_t* offsets, size_t count,
                                                            uint64_t* out);
OSTRAND_BATCH_API void OSTRAND_CALL CityHash64WithSeedManyOffsets64(const char* data,
                                                                    const int64_t* offsets,
                                                                    size_t count, uint64_t seed,
                                                                    uint64_t* out);
OSTRAND_BATCH_API void OSTRAND_CALL CityHash128ManyOffsets64(const char* data,
                                                             const int64_t* offsets, size_t count,
                                                             Uint128* out);

/*
 * The offsets forms with the data's length: offsets[0] >= 0, each offset at
 * least the one before it, offsets[count] <= data_length, else
 * OSTRAND_BATCH_BAD_OFFSETS and out untouched; data is read only within
 * data_length.  count 0 reads nothing and gives OSTRAND_BATCH_OK.
 */
OSTRAND_BATCH_API int OSTRAND_CALL CityHash32ManyOffsets32Checked(const char* data,
                                                                  size_t data_length,
                                                                  const int32_t* offsets,
                                                                  size_t count, uint32_t* out);
OSTRAND_BATCH_API int OSTRAND_CALL CityHash64ManyOffsets32Checked(const char* data,
                                                                  size_t data_length,
                                                                  const int32_t* offsets,
                                                                  size_t count, uint64_t* out);
OSTRAND_BATCH_API int OSTRAND_CALL
CityHash64WithSeedManyOffsets32Checked(const char* data, size_t data_length, const int32_t* offsets,
                                       size_t count, uint64_t seed, uint64_t* out);
OSTRAND_BATCH_API int OSTRAND_CALL CityHash128ManyOffsets32Checked(const char* data,
                                                                   size_t data_length,
                                                                   const int32_t* offsets,
                                                                   size_t count, Uint128* out);
OSTRAND_BATCH_API int OSTRAND_CALL CityHash32ManyOffsets64Checked(const char* data,
                                                                  size_t data_length,
                                                                  const int64_t* offsets,
                                                                  size_t count, uint32_t* out);
OSTRAND_BATCH_API int OSTRAND_CALL CityHash64ManyOffsets64Checked(const char* data,
                                                                  size_t data_length,
                                                                  const int64_t* offsets,
                                                                  size_t count, uint64_t* out);
OSTRAND_BATCH_API int OSTRAND_CALL
CityHash64WithSeedManyOffsets64Checked(const char* data, size_t data_length, const int64_t* offsets,
                                       size_t count, uint64_t seed, uint64_t* out);
OSTRAND_BATCH_API int OSTRAND_CALL CityHash128ManyOffsets64Checked(const char* data,
                                                                   size_t data_length,
                                                                   const int64_t* offsets,
                                                                   size_t count, Uint128* out);

/* The code path in use: "avx512", "avx2" or "scalar". */
OSTRAND_BATCH_API const char* OSTRAND_CALL CityHashManyPath(void);

#ifdef __cplusplus
}
#endif

#endif /* OSTRAND_CITYHASHBATCH_H */
