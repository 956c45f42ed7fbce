/* SPDX-License-Identifier: MIT */
/*
 * A C89 program on CityHashStream.h: every function's stream, in two pieces
 * cut at every place and in pieces of pseudo-random sizes, against the
 * one-shot function of CityHash.h.  Prints "stream: same" or each difference.
 */
#include "CityHash.h"
#include "CityHashStream.h"

#include <stdio.h>
#include <string.h>

/* Must be at least the largest entry of lengths in main, since every input is a prefix of this one
   buffer. */
#define INPUT_SIZE 2000

static char input[INPUT_SIZE];
static unsigned long random_state = 12345UL;

/* The fixed start makes each run cut the same pieces. The mask keeps the low 31 bits, which come
   out alike whether unsigned long has 32 or 64 bits, and the shift drops the lowest bits, which
   repeat soonest. */
static unsigned long Next(void) {
    random_state = (random_state * 1103515245UL + 12345UL) & 0x7fffffffUL;
    return random_state >> 8;
}

/* C89 has no 64-bit constants: the seeds are put together from halves. */
static Uint128 Seed(void) {
    Uint128 seed;
    /* The cast has to come before the shift: unsigned long may have only 32 bits. The low half
       becomes 0x1111222233334444. */
    seed.low = (uint64_t)0x11112222UL << 32 | 0x33334444UL;
    seed.high = (uint64_t)0x55556666UL << 32 | 0x77778888UL;
    return seed;
}

/* The function numbers must mean the same here and in Whole, and both must use the seed alike, or
   Check compares two different hashes. */
static void Begin(CityHashStream* stream, int function, size_t length) {
    const Uint128 seed = Seed();
    /* An input shorter than the tail size is its own tail; at length 0 this is input itself, with
       no bytes behind it. */
    const char* tail =
        input + length - (length < CITYHASH_STREAM_TAIL_SIZE ? length : CITYHASH_STREAM_TAIL_SIZE);
    switch (function) {
    case 0:
        CityHash32StreamInit(stream, length, tail);
        break;
    case 1:
        CityHash64StreamInit(stream, length, tail);
        break;
    case 2:
        CityHash64WithSeedStreamInit(stream, length, tail, seed.low);
        break;
    case 3:
        CityHash64WithSeedsStreamInit(stream, length, tail, seed.low, seed.high);
        break;
    case 4:
        CityHash128StreamInit(stream, length, tail);
        break;
    default:
        CityHash128WithSeedStreamInit(stream, length, tail, seed);
        break;
    }
}

static Uint128 Whole(int function, size_t length) {
    const Uint128 seed = Seed();
    Uint128 result;
    /* The narrower functions fill only the low half. The digest of their streams has a zero high
       half too, so Check can compare both halves for every function. */
    result.high = 0;
    switch (function) {
    case 0:
        result.low = CityHash32(input, length);
        break;
    case 1:
        result.low = CityHash64(input, length);
        break;
    case 2:
        result.low = CityHash64WithSeed(input, length, seed.low);
        break;
    case 3:
        result.low = CityHash64WithSeeds(input, length, seed.low, seed.high);
        break;
    case 4:
        result = CityHash128(input, length);
        break;
    default:
        result = CityHash128WithSeed(input, length, seed);
        break;
    }
    return result;
}

static int Check(int function, size_t length, Uint128 got, const char* how) {
    const Uint128 expected = Whole(function, length);
    if (expected.low == got.low && expected.high == got.high) {
        return 0;
    }
    printf("function %d length %lu %s: differs\n", function, (unsigned long)length, how);
    return 1;
}

int main(void) {
    static const size_t lengths[] = {0, 1, 20, 64, 127, 128, 129, 255, 256, 257, 300, 1000, 2000};
    CityHashStream stream;
    int failures = 0;
    int function;
    size_t i;
    for (i = 0; i < INPUT_SIZE; ++i) {
        input[i] = (char)Next();
    }
    for (function = 0; function < 6; ++function) {
        for (i = 0; i < sizeof lengths / sizeof lengths[0]; ++i) {
            const size_t length = lengths[i];
            size_t cut;
            int round;
            /* Both ends are included, so one of the two updates may be empty. CityHash64 at length
               300 has a body of 256 bytes: with cut 100 the first update runs one 64-byte block
               and gathers 36 bytes, the second adds 28 to complete that block, runs two more
               straight from the input and ignores the last 44. */
            for (cut = 0; cut <= length; ++cut) {
                Begin(&stream, function, length);
                CityHashStreamUpdate(&stream, input, cut);
                CityHashStreamUpdate(&stream, input + cut, length - cut);
                failures += Check(function, length, CityHashStreamDigest(&stream), "cut");
            }
            for (round = 0; round < 20; ++round) {
                size_t at = 0;
                Begin(&stream, function, length);
                while (at < length) {
                    /* Sizes run from 0 to 299. An empty piece just leads to another draw, and the
                       larger ones span whole blocks of every function. */
                    size_t piece = Next() % 300;
                    if (piece > length - at) {
                        piece = length - at;
                    }
                    CityHashStreamUpdate(&stream, input + at, piece);
                    at += piece;
                }
                failures += Check(function, length, CityHashStreamDigest(&stream), "random pieces");
            }
        }
    }
    if (failures == 0) {
        printf("stream: same\n");
    }
    return failures == 0 ? 0 : 1;
}
