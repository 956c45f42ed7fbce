/* SPDX-License-Identifier: MIT */
/*
 * BatchLibraryProgram.c - a C program on the shared libraries, as a user
 * builds one: every shape of the batch functions of OstrandBatch against the
 * single calls of Ostrand, the checked offsets forms' refusal of offsets
 * that decrease, the streaming functions of CityHashStream.h over the
 * whole data in pieces, and the path in use.  Prints "batch library: <path>"
 * and exits 0 when every result agrees.
 */
#include <CityHashBatch.h>
#include <CityHashStream.h>

#include <stdio.h>
#include <string.h>

/* Fills an array with a fixed byte pattern, cuts keys of varying length from it end to end, and
   hashes them through the pointer, fixed-size and offsets forms of the batch calls. The results
   are compared with single calls, the offsets forms by way of the already compared out64. The
   whole array is then streamed in pieces and compared with one-shot hashes. A differing hash is
   counted and the run goes on, while a wrong status from a checked form ends it at once. */
#define KEYS 600

static int failures = 0;

/* Prints the first ten mismatches but counts them all. The streaming checks pass the piece size as
   i, so there "key 7" means pieces of 7 bytes. */
static void expect(int ok, const char* what, size_t i) {
    if (!ok) {
        if (failures < 10) {
            printf("%s differs at key %u\n", what, (unsigned)i);
        }
        ++failures;
    }
}

int main(void) {
    static char data[KEYS * 40];
    static const char* keys[KEYS];
    static size_t lengths[KEYS];
    static int32_t offsets32[KEYS + 1];
    static int64_t offsets64[KEYS + 1];
    static uint32_t out32[KEYS];
    static uint64_t out64[KEYS], seeded[KEYS], column[KEYS], column64[KEYS], fixed[KEYS];
    static Uint128 out128[KEYS];
    const uint64_t seed = 0x0123456789abcdefULL;
    /* Every offset lies within the data in use, so the step from 10 down to 5 is the only ground
       for refusal. */
    const int32_t decreasing[] = {0, 10, 5, 20};
    size_t used = 0;
    size_t i;
    for (i = 0; i < sizeof data; ++i) {
        data[i] = (char)(i * 131u + 7u);
    }
    for (i = 0; i < KEYS; ++i) {
        keys[i] = data + used;
        /* Runs through 0, 7, 14 and so on, meeting every length from 0 to 39 once per 40 keys.
           Each such cycle takes 780 bytes, so 600 keys use 11700 of the array's 24000. */
        lengths[i] = (i * 7u) % 40u;
        offsets32[i] = (int32_t)used;
        offsets64[i] = (int64_t)used;
        used += lengths[i];
    }
    /* Key i spans offsets i to i + 1, so the last key needs this extra entry as its end. */
    offsets32[KEYS] = (int32_t)used;
    offsets64[KEYS] = (int64_t)used;

    CityHash32Many(keys, lengths, KEYS, out32);
    CityHash64Many(keys, lengths, KEYS, out64);
    CityHash64WithSeedMany(keys, lengths, KEYS, seed, seeded);
    CityHash128Many(keys, lengths, KEYS, out128);
    CityHash64ManyFixed(data, 8, KEYS, fixed);
    if (CityHash64ManyOffsets32Checked(data, used, offsets32, KEYS, column) != OSTRAND_BATCH_OK ||
        CityHash64ManyOffsets64Checked(data, used, offsets64, KEYS, column64) != OSTRAND_BATCH_OK) {
        printf("the checked forms refused good offsets\n");
        return 1;
    }
    /* Writes to the same column as the good call above, so the later comparison with out64 also
       notices if a refused call left results there. */
    if (CityHash64ManyOffsets32Checked(data, used, decreasing, 3, column) !=
        OSTRAND_BATCH_BAD_OFFSETS) {
        printf("the checked form took decreasing offsets\n");
        return 1;
    }
    for (i = 0; i < KEYS; ++i) {
        const Uint128 h = CityHash128(keys[i], lengths[i]);
        expect(out32[i] == CityHash32(keys[i], lengths[i]), "CityHash32Many", i);
        expect(out64[i] == CityHash64(keys[i], lengths[i]), "CityHash64Many", i);
        expect(seeded[i] == CityHash64WithSeed(keys[i], lengths[i], seed), "CityHash64WithSeedMany",
               i);
        expect(out128[i].low == h.low && out128[i].high == h.high, "CityHash128Many", i);
        expect(fixed[i] == CityHash64(data + i * 8, 8), "CityHash64ManyFixed", i);
        expect(column[i] == out64[i], "CityHash64ManyOffsets32Checked", i);
        expect(column64[i] == out64[i], "CityHash64ManyOffsets64Checked", i);
    }
    for (i = 0; i < 2; ++i) {
        /* In pieces of 1000 bytes, then of 7 (a block's remainder kept between pieces). */
        const size_t piece = i == 0 ? 1000 : 7;
        const char* const tail = data + sizeof data - CITYHASH_STREAM_TAIL_SIZE;
        const Uint128 whole128 = CityHash128WithSeed(data, sizeof data, out128[0]);
        CityHashStream stream64;
        CityHashStream stream128;
        Uint128 streamed;
        size_t at;
        CityHash64WithSeedsStreamInit(&stream64, sizeof data, tail, seed, 7);
        CityHash128WithSeedStreamInit(&stream128, sizeof data, tail, out128[0]);
        for (at = 0; at < sizeof data; at += piece) {
            /* The last piece is cut to what remains: 24000 bytes in sevens make 3428 full pieces
               and one of 4. */
            const size_t size = sizeof data - at < piece ? sizeof data - at : piece;
            CityHashStreamUpdate(&stream64, data + at, size);
            CityHashStreamUpdate(&stream128, data + at, size);
        }
        expect(CityHashStreamDigest(&stream64).low ==
                   CityHash64WithSeeds(data, sizeof data, seed, 7),
               "CityHash64WithSeedsStreamInit", piece);
        streamed = CityHashStreamDigest(&stream128);
        expect(streamed.low == whole128.low && streamed.high == whole128.high,
               "CityHash128WithSeedStreamInit", piece);
    }
    if (failures != 0) {
        return 1;
    }
    printf("batch library: %s\n", CityHashManyPath());
    return 0;
}
