/* SPDX-License-Identifier: MIT */
/* A library that a user's own folder and the system's both hold, under one
   name; CLASH_ORIGIN says which copy this is. */
const char* clash_origin(void);

const char* clash_origin(void) {
    return CLASH_ORIGIN;
}
