// SPDX-License-Identifier: MIT
// The selection's function and seeds, to the library stream's beginning.
#include "StreamingHash.hpp"

namespace ostrandsum {

// Begins the library's stream for the selected function, then reads its digest back out of the
// same state. Length and tail go in at the start, since the stream needs the end of the input
// before its first byte. Update calls belong between construction and Finish.
StreamingHash::StreamingHash(const Selection& selection, std::uint64_t length, const char* tail) {
    const Seeds& seeds = selection.seeds;
    switch (selection.function) {
    case Function::City32:
        CityHash32StreamInit(&state_, length, tail);
        return;
    case Function::City64:
        CityHash64StreamInit(&state_, length, tail);
        return;
    case Function::City64WithSeed:
        // Seeds reach only the seeded functions; the others ignore whatever the selection holds.
        CityHash64WithSeedStreamInit(&state_, length, tail, seeds.seed0);
        return;
    case Function::City64WithSeeds:
        CityHash64WithSeedsStreamInit(&state_, length, tail, seeds.seed0, seeds.seed1);
        return;
    case Function::City128:
        CityHash128StreamInit(&state_, length, tail);
        return;
    case Function::City128WithSeed:
        CityHash128WithSeedStreamInit(&state_, length, tail, seeds.seed128);
        return;
    }
}

RawResult StreamingHash::Finish() const {
    const Uint128 hash = CityHashStreamDigest(&state_);
    return {.low = hash.low, .high = hash.high};
}

} // namespace ostrandsum
