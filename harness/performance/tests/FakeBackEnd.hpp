// SPDX-License-Identifier: MIT
// A stand-in for the hash back-end, linked into the test program in place of
// a real one: it records every call and returns values that depend on the
// block and the seeds, so that seed chaining can be checked.
#pragma once

#include "CityHash.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace harness::testing_support {

enum class HashFunction {
    CityHash32,
    CityHash64,
    CityHash64WithSeed,
    CityHash64WithSeeds,
    CityHash128,
    CityHash128WithSeed
};

struct HashCall {
    HashFunction function;
    const char* data;
    std::size_t length;
    Uint128 seed;   // 64-bit seeds in `low`, a second one in `high`; 0 when unseeded
    Uint128 result; // 64-bit and 32-bit results in `low`
};

// Every call since the last ClearRecords, in order.
extern std::vector<HashCall> HashCalls;

// One letter per event, shared with the fake timers: 'H' for a hash call,
// 'C' for a counter reading, 'F' for a frequency reading.
extern std::string Events;

void ClearRecords();

} // namespace harness::testing_support
