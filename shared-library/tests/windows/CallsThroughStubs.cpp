// SPDX-License-Identifier: MIT
// Calls the six functions of Ostrand.dll declared without the import
// declaration, so that the linker routes every call through a stub of the
// program's own ("jmp *slot"): the program that the check of direct library
// calls must reject.  It is built, never run.
#include "CityHash.h"

#include <cstdint>

int main(int argc, char** argv) {
    const char* const s = argv[0];
    const auto len = static_cast<size_t>(argc);
    const Uint128 u = CityHash128(s, len);
    const Uint128 v = CityHash128WithSeed(s, len, u);
    const std::uint64_t sum = CityHash32(s, len) + CityHash64(s, len) +
                              CityHash64WithSeed(s, len, 3) + CityHash64WithSeeds(s, len, 3, 4) +
                              v.low;
    return static_cast<int>(sum & 1);
}
