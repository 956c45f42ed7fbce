/* SPDX-License-Identifier: MIT */
/* Calls Ostrand's static library, built with a prefix, through the usual
 * names of CityHash.h, and the program's other copy of the same names
 * (OtherCopy.c): both link, and each call reaches its own copy. */
#include <CityHash.h>
#include <inttypes.h>
#include <stdio.h>

uint64_t OtherCopySum(void);

int main(void) {
    printf("Ostrand: %016" PRIx64 " %08" PRIx32 " %016" PRIx64 ", other copy: %" PRIu64 "\n",
           CityHash64("", 0), CityHash32("\xe4", 1), Uint128Low64(CityHash128("", 0)),
           OtherCopySum());
    return 0;
}
