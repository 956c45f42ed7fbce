// SPDX-License-Identifier: MIT
// A program built with the library back-end.  The first thing main does is
// print its start marker, so the marker on standard output shows that the
// program got as far as running its own code.  It then calls all six imports
// on the single byte e4 and exits with 0 only if each returns its known value,
// which also shows that arguments and results cross the boundary intact.
#include "CityHash.h"

#include <cstdint>
#include <cstdio>

int main() {
    std::puts(OSTRAND_STARTED_MARKER);
    std::fflush(stdout);

    const char input[] = {'\xe4'};
    const std::uint64_t k0 = 0xc3a5c85c97cb3127ULL;
    const Uint128 h128 = CityHash128(input, 1);
    const Uint128 s128 = CityHash128WithSeed(input, 1, Uint128{1234567, k0});
    const bool match = CityHash32(input, 1) == 0x99929334U &&
                       CityHash64(input, 1) == 0x541150e87f415e96ULL &&
                       CityHash64WithSeed(input, 1, 1234567) == 0x1aef0d24b3148a1aULL &&
                       CityHash64WithSeeds(input, 1, 1234567, k0) == 0xbacc300e1e82345aULL &&
                       h128.low == 0xc3cdc41e1df33513ULL && h128.high == 0x2c138ff2596d42f6ULL &&
                       s128.low == 0xf58e9082aed3055fULL && s128.high == 0x162e192b2957163dULL;
    std::puts(match ? "all six results match" : "results differ");
    return match ? 0 : 1;
}
