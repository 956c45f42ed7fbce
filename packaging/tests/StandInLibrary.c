/* SPDX-License-Identifier: MIT */
/*
 * A shared library that stands in, under another library's file name, for a
 * library that a program needs: planted in the working directory, it must
 * never be the one that the loader takes.
 */
int ostrand_stand_in(void);

int ostrand_stand_in(void) {
    return 1;
}
