/* SPDX-License-Identifier: MIT */
/* Prints which copy of the clashing library it was linked with, and a result
   of the shared library. */
#include <CityHash.h>

#include <stdio.h>

const char* clash_origin(void);

int main(void) {
    printf("%s %016llx\n", clash_origin(), (unsigned long long)CityHash64("", 0));
    return 0;
}
