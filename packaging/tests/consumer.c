/* SPDX-License-Identifier: MIT */
/*
 * A C99 user of Ostrand: prints the library's version and two published
 * vectors, CityHash64 of the empty input and CityHash32 of the byte e4.
 */
#include <CityHash.h>
#include <OstrandVersion.h>

#include <inttypes.h>
#include <stdio.h>

int main(void) {
    static const unsigned char e4[] = {0xe4};
    printf("Ostrand %s: CityHash64() = 0x%016" PRIx64 ", CityHash32(e4) = 0x%08" PRIx32 "\n",
           OSTRAND_VERSION_STRING, CityHash64("", 0), CityHash32((const char*)e4, sizeof e4));
    return 0;
}
