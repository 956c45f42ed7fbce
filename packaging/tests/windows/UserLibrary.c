/* SPDX-License-Identifier: MIT */
/* A user's DLL of one function that hashes with the static library, with
 * nothing marked for export: MinGW's linker then exports every function it
 * links, unless the library's link interface leaves its own out. */
#include <CityHash.h>

uint64_t UserHash(const char* s, size_t len) {
    return CityHash64(s, len) ^ CityHash32(s, len);
}
