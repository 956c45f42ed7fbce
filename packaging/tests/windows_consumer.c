/* SPDX-License-Identifier: MIT */
/*
 * A C99 user of the Windows package: all six functions over the one byte e4,
 * with the seeds of the published vectors, on one line.  The two 128-bit
 * functions take their result area (and CityHash128WithSeed its seed) the
 * way the build's calling convention passes a 16-byte record.
 */
#include <CityHash.h>

#include <inttypes.h>
#include <stdio.h>

int main(void) {
    static const unsigned char e4[] = {0xe4};
    const char* s = (const char*)e4;
    const uint64_t seed = 1234567;
    const uint64_t k0 = UINT64_C(0xc3a5c85c97cb3127);
    const Uint128 seed128 = {seed, k0};
    const Uint128 h = CityHash128(s, sizeof e4);
    const Uint128 hs = CityHash128WithSeed(s, sizeof e4, seed128);
    printf("CityHash32 %08" PRIx32 ", CityHash64 %016" PRIx64 ", WithSeed %016" PRIx64
           ", WithSeeds %016" PRIx64 ", CityHash128 %016" PRIx64 ":%016" PRIx64
           ", WithSeed %016" PRIx64 ":%016" PRIx64 "\n",
           CityHash32(s, sizeof e4), CityHash64(s, sizeof e4),
           CityHash64WithSeed(s, sizeof e4, seed), CityHash64WithSeeds(s, sizeof e4, seed, k0),
           h.low, h.high, hs.low, hs.high);
    return 0;
}
