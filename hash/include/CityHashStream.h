/* SPDX-License-Identifier: MIT */
/*
 * CityHashStream.h - the six functions of CityHash.h over an input that
 * arrives in pieces, tail first: in the static library OstrandStatic and in
 * the shared library OstrandBatch, beside the batch functions.
 *
 * The long paths of the family begin with the input's length and its last
 * bytes and then run over whole blocks from the start.  So a stream is begun
 * with the whole length and the last CITYHASH_STREAM_TAIL_SIZE bytes (all of
 * them for a shorter input), and then takes the input's bytes in order from
 * its start, in pieces of any size, with no more memory than its state.  The
 * result is that of the one-shot function, bit for bit, lengths of 4 GiB and
 * more included (as a 64-bit build computes them, also on a 32-bit build).
 *
 * What it asks of a caller: the length and the tail before the first piece.
 * That serves a file (its size, then one read of its end), an object read by
 * ranges, a memory map, a message whose size comes in its header.  It does
 * not serve an input whose end is not known until it comes (a pipe, a
 * socket, an endless stream): such an input has to be held whole, or hashed
 * in blocks of a known size by the caller's own scheme.
 *
 *     CityHashStream stream;
 *     CityHash64StreamInit(&stream, length, last_bytes);
 *     while (...more...) CityHashStreamUpdate(&stream, piece, piece_size);
 *     hash = CityHashStreamDigest(&stream).low;
 *
 * The caller owns the state (a CityHashStream, on the stack or inside its own
 * structures, sizeof(CityHashStream) bytes); nothing is allocated, and a
 * state may be copied with memcpy or by assignment.  One state serves one
 * thread at a time; any number of states may run at once.
 */
#ifndef OSTRAND_CITYHASHSTREAM_H
#define OSTRAND_CITYHASHSTREAM_H

/* The streaming functions are exported by the batch functions' library, with its marks. */
#include "CityHashBatch.h"

/* How many of the input's last bytes a stream is begun with. */
#define CITYHASH_STREAM_TAIL_SIZE 128

/* The size of the state in 64-bit words; its contents are the library's own. */
#define CITYHASH_STREAM_WORDS 64

typedef struct CityHashStream {
    uint64_t opaque[CITYHASH_STREAM_WORDS];
} CityHashStream;

#if defined(OSTRAND_NAMESPACE)
#define CityHash32StreamInit OSTRAND_NAME(OSTRAND_NAMESPACE, CityHash32StreamInit)
#define CityHash64StreamInit OSTRAND_NAME(OSTRAND_NAMESPACE, CityHash64StreamInit)
#define CityHash64WithSeedStreamInit OSTRAND_NAME(OSTRAND_NAMESPACE, CityHash64WithSeedStreamInit)
#define CityHash64WithSeedsStreamInit OSTRAND_NAME(OSTRAND_NAMESPACE, CityHash64WithSeedsStreamInit)
#define CityHash128StreamInit OSTRAND_NAME(OSTRAND_NAMESPACE, CityHash128StreamInit)
#define CityHash128WithSeedStreamInit OSTRAND_NAME(OSTRAND_NAMESPACE, CityHash128WithSeedStreamInit)
#define CityHashStreamUpdate OSTRAND_NAME(OSTRAND_NAMESPACE, CityHashStreamUpdate)
#define CityHashStreamBodyLength OSTRAND_NAME(OSTRAND_NAMESPACE, CityHashStreamBodyLength)
#define CityHashStreamDigest OSTRAND_NAME(OSTRAND_NAMESPACE, CityHashStreamDigest)
#endif

#ifdef __cplusplus
extern "C" {
#endif

/*
 * Begin a stream of one of the six functions over an input of `length`
 * bytes; `tail` holds its last CITYHASH_STREAM_TAIL_SIZE bytes, or all of
 * them when it is shorter (it may be null for length 0).  The tail is copied.
 */
OSTRAND_BATCH_API void OSTRAND_CALL CityHash32StreamInit(CityHashStream* stream, uint64_t length,
                                                         const char* tail);
OSTRAND_BATCH_API void OSTRAND_CALL CityHash64StreamInit(CityHashStream* stream, uint64_t length,
                                                         const char* tail);
OSTRAND_BATCH_API void OSTRAND_CALL CityHash64WithSeedStreamInit(CityHashStream* stream,
                                                                 uint64_t length, const char* tail,
                                                                 uint64_t seed);
OSTRAND_BATCH_API void OSTRAND_CALL CityHash64WithSeedsStreamInit(CityHashStream* stream,
                                                                  uint64_t length, const char* tail,
                                                                  uint64_t seed0, uint64_t seed1);
OSTRAND_BATCH_API void OSTRAND_CALL CityHash128StreamInit(CityHashStream* stream, uint64_t length,
                                                          const char* tail);
OSTRAND_BATCH_API void OSTRAND_CALL CityHash128WithSeedStreamInit(CityHashStream* stream,
                                                                  uint64_t length, const char* tail,
                                                                  Uint128 seed);

/*
 * The input's next `size` bytes, in order from its start.  The pieces may
 * stop at CityHashStreamBodyLength() (the rest is in the tail) or run on to
 * the end; bytes past the body are not read again.
 */
OSTRAND_BATCH_API void OSTRAND_CALL CityHashStreamUpdate(CityHashStream* stream, const char* data,
                                                         size_t size);

/*
 * How many bytes from the start the digest needs; the rest of the input is
 * in the tail.  0 for an input no longer than the tail.
 */
OSTRAND_BATCH_API uint64_t OSTRAND_CALL CityHashStreamBodyLength(const CityHashStream* stream);

/*
 * The result, once CityHashStreamUpdate has been given at least the body:
 * CityHash128's and CityHash128WithSeed's whole, the others' in .low (.high
 * 0).  Before that the result is not the input's.  The state is left as it
 * was, so a digest may be taken more than once.
 */
OSTRAND_BATCH_API Uint128 OSTRAND_CALL CityHashStreamDigest(const CityHashStream* stream);

#ifdef __cplusplus
}
#endif

#endif /* OSTRAND_CITYHASHSTREAM_H */
