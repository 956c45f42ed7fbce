// SPDX-License-Identifier: MIT
// The three back-ends agree bit for bit: random inputs at every length up to
// 4096, random alignments and random seeds.
#include "HashTestSupport.hpp"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace city::test {
namespace {

// Feeds identical random bytes, lengths and seeds to all back-ends and requires equal results. For
// each length the first back-end computes the expected values, then every entry of kAllBackends is
// checked against them, and the first mismatch ends the test.
TEST(Agreement, AllBackendsGiveTheSameBitsForRandomInputs) {
    // The fixed seed makes each run draw the same sequence, so a failing length can be reproduced.
    std::mt19937_64 random(20261222);
    // The 64 spare bytes make room for the offset: at most 63 + 4096 = 4159 of 4160 bytes are
    // used.
    std::vector<char> storage(4096 + 64);
    for (std::size_t len = 0; len <= 4096; ++len) {
        const std::size_t offset = random() % 64;
        char* s = storage.data() + offset;
        for (std::size_t i = 0; i < len; ++i) {
            s[i] = static_cast<char>(random());
        }
        const std::uint64_t seed0 = random();
        const std::uint64_t seed1 = random();
        const Uint128 seed128{random(), random()};

        const Backend& reference = kAllBackends[0];
        const std::uint32_t h32 = reference.hash32(s, len);
        const std::uint64_t h64 = reference.hash64(s, len);
        const std::uint64_t h64s = reference.hash64WithSeed(s, len, seed0);
        const std::uint64_t h64ss = reference.hash64WithSeeds(s, len, seed0, seed1);
        const Uint128 h128 = reference.hash128(s, len);
        const Uint128 h128s = reference.hash128WithSeed(s, len, seed128);
        // The reference is included, so its functions must also repeat their own results.
        for (const Backend& b : kAllBackends) {
            SCOPED_TRACE(testing::Message() << b.name << " len " << len << " offset " << offset);
            ASSERT_EQ(b.hash32(s, len), h32);
            ASSERT_EQ(b.hash64(s, len), h64);
            ASSERT_EQ(b.hash64WithSeed(s, len, seed0), h64s);
            ASSERT_EQ(b.hash64WithSeeds(s, len, seed0, seed1), h64ss);
            const Uint128 r128 = b.hash128(s, len);
            ASSERT_EQ(r128.low, h128.low);
            ASSERT_EQ(r128.high, h128.high);
            const Uint128 r128s = b.hash128WithSeed(s, len, seed128);
            ASSERT_EQ(r128s.low, h128s.low);
            ASSERT_EQ(r128s.high, h128s.high);
        }
    }
}

} // namespace
} // namespace city::test
