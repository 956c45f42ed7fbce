/* SPDX-License-Identifier: MIT */
/*
 * CityHash.h read by a C90 compiler with every warning as an error: the
 * inline helpers take the compiler's own keyword or none, and the header
 * holds nothing newer than C90.  Checks four published values.
 */
#include <CityHash.h>

#include <stdio.h>

static uint64_t Make64(unsigned long high, unsigned long low) {
    return ((uint64_t)high << 32) | (uint64_t)low;
}

int main(void) {
    static const unsigned char e4[1] = {0xe4};
    const char* byte_e4 = (const char*)e4;
    Uint128 empty = CityHash128("", 0);
    int failures = 0;

    if (CityHash64("", 0) != Make64(0x9ae16a3bUL, 0x2f90404fUL)) {
        failures++;
    }
    if (Uint128Low64(empty) != Make64(0x3df09dfcUL, 0x64c09a2bUL) ||
        Uint128High64(empty) != Make64(0x3cb540c3UL, 0x92e51e29UL)) {
        failures++;
    }
    if (CityHash32(byte_e4, 1) != 0x99929334UL) {
        failures++;
    }
    if (CityHash64(byte_e4, 1) != Make64(0x541150e8UL, 0x7f415e96UL)) {
        failures++;
    }
    printf("%s\n", failures == 0 ? "C90: four published values" : "C90: wrong values");
    return failures == 0 ? 0 : 1;
}
