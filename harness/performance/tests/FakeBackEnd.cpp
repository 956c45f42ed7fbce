// SPDX-License-Identifier: MIT
#include "FakeBackEnd.hpp"

namespace harness::testing_support {

// Implements the six hash entry points with a cheap mixing function instead of real hashing, and
// logs each call. An entry point computes its result with Mix and passes it through Record, which
// appends to the two global logs and hands the result back. Tests read the logs after a run, and
// ClearRecords empties both together.
std::vector<HashCall> HashCalls;
std::string Events;

void ClearRecords() {
    HashCalls.clear();
    Events.clear();
}

namespace {

// Cheap on purpose: the generated data set is hashed 36 times per run.
std::uint64_t Mix(const char* s, std::size_t len, std::uint64_t seed) {
    // An empty block leaves the seed unchanged; s[0] and s[len - 1] below need at least one byte.
    if (s == nullptr || len == 0) {
        return seed;
    }
    std::uint64_t h = (seed ^ len) * 0x9e3779b97f4a7c15ULL;
    h ^= static_cast<unsigned char>(s[0]) + (static_cast<std::uint64_t>(s[len - 1]) << 8);
    return h ^ (h >> 29);
}

Uint128 Record(HashFunction function, const char* s, std::size_t len, Uint128 seed,
               Uint128 result) {
    Events += 'H';
    // Stores the pointer, not the bytes, so a record does not keep its block alive.
    HashCalls.push_back({function, s, len, seed, result});
    return result;
}

} // namespace

} // namespace harness::testing_support

using harness::testing_support::HashFunction;
using harness::testing_support::Mix;
using harness::testing_support::Record;

extern "C" {

uint32_t OSTRAND_CALL CityHash32(const char* s, size_t len) {
    const auto result = static_cast<uint32_t>(Mix(s, len, 32));
    Record(HashFunction::CityHash32, s, len, {0, 0}, {result, 0});
    return result;
}

uint64_t OSTRAND_CALL CityHash64(const char* s, size_t len) {
    return Record(HashFunction::CityHash64, s, len, {0, 0}, {Mix(s, len, 64), 0}).low;
}

uint64_t OSTRAND_CALL CityHash64WithSeed(const char* s, size_t len, uint64_t seed) {
    return Record(HashFunction::CityHash64WithSeed, s, len, {seed, 0}, {Mix(s, len, seed), 0}).low;
}

uint64_t OSTRAND_CALL CityHash64WithSeeds(const char* s, size_t len, uint64_t seed0,
                                          uint64_t seed1) {
    // The factor 3 makes the order of the seeds count: (1, 2) mixes with 7, (2, 1) with 5.
    return Record(HashFunction::CityHash64WithSeeds, s, len, {seed0, seed1},
                  {Mix(s, len, seed0 + 3 * seed1), 0})
        .low;
}

Uint128 OSTRAND_CALL CityHash128(const char* s, size_t len) {
    // Different seeds keep the two halves distinct, so a mix-up of low and high shows.
    return Record(HashFunction::CityHash128, s, len, {0, 0}, {Mix(s, len, 128), Mix(s, len, 129)});
}

Uint128 OSTRAND_CALL CityHash128WithSeed(const char* s, size_t len, Uint128 seed) {
    return Record(HashFunction::CityHash128WithSeed, s, len, seed,
                  {Mix(s, len, seed.low), Mix(s, len, seed.high)});
}

} // extern "C"
