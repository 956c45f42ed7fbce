// SPDX-License-Identifier: MIT
// Properties every back-end must have beyond the published values: the
// relations between the seeded and unseeded functions, path boundaries,
// alignment independence, and the byte readings that tell the paths apart.
#include "HashTestSupport.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace city::test {
namespace {

// Checks relations between the functions of a back-end, most of them without stored results, so a
// fault can show at lengths and addresses the published table does not cover. Each test runs once
// per back-end and takes its input from the shared reference buffer, mostly at the lengths where a
// function changes path. The constants are written out here rather than taken from the
// implementation, so a wrong constant there cannot also alter the expectation. Only the
// empty-input test compares with literal hashes.
constexpr std::uint64_t kK0 = 0xc3a5c85c97cb3127ULL;
constexpr std::uint64_t kK1 = 0xb492b66fbe98f273ULL;
constexpr std::uint64_t kK2 = 0x9ae16a3b2f90404fULL;

// Every length at which some function changes path, with its neighbours.
constexpr std::size_t kBoundaryLengths[] = {0,   1,   3,   4,   5,   7,   8,   12,   13,   16,  17,
                                            24,  25,  32,  33,  64,  65,  127, 128,  129,  143, 144,
                                            160, 161, 192, 193, 255, 256, 257, 1023, 1024, 1025};

class Properties : public testing::TestWithParam<Backend> {
protected:
    // A reference, not a copy: GoogleTest builds a new fixture for each test, and all of them
    // share the one buffer.
    const std::vector<char>& buffer = ReferenceBuffer();
};

TEST_P(Properties, SingleSeedIsTheSeedPairWithK2First) {
    const Backend& b = GetParam();
    for (std::size_t len : kBoundaryLengths) {
        // The offset of 3 makes the input start at an odd position in the buffer, so word loads
        // are not helped by alignment.
        const char* s = buffer.data() + 3;
        // Zero and all ones are the extremes of the seed range, where a lost carry or a special
        // case for zero would show.
        for (std::uint64_t seed : {std::uint64_t{0}, kSeed, ~std::uint64_t{0}}) {
            EXPECT_EQ(b.hash64WithSeed(s, len, seed), b.hash64WithSeeds(s, len, kK2, seed))
                << "len " << len << " seed " << seed;
        }
    }
}

// Rebuilds the unseeded 128-bit hash from the seeded one. At length 17, for example, bytes 0 to 15
// become the seed and just one byte is hashed; at 16 the seeded call gets length zero; below 16
// the whole input is hashed with the fixed pair K0, K1.
TEST_P(Properties, Hash128TakesItsSeedFromTheFirst16BytesOrFromK0K1) {
    const Backend& b = GetParam();
    const char* s = buffer.data() + 11;
    for (std::size_t len : kBoundaryLengths) {
        const Uint128 actual = b.hash128(s, len);
        Uint128 expected;
        if (len >= 16) {
            std::uint64_t w0;
            std::uint64_t w1;
            // memcpy reads the words at any alignment. It gives them in host order, so a
            // big-endian host has to swap them to get the little-endian values the hash uses.
            std::memcpy(&w0, s, 8);
            std::memcpy(&w1, s + 8, 8);
            if constexpr (std::endian::native == std::endian::big) {
                w0 = __builtin_bswap64(w0);
                w1 = __builtin_bswap64(w1);
            }
            // Only the second word has K0 added, and the sum wraps modulo 2^64.
            expected = b.hash128WithSeed(s + 16, len - 16, Uint128{w0, w1 + kK0});
        } else {
            expected = b.hash128WithSeed(s, len, Uint128{kK0, kK1});
        }
        EXPECT_EQ(actual.low, expected.low) << "len " << len;
        EXPECT_EQ(actual.high, expected.high) << "len " << len;
    }
}

TEST_P(Properties, ResultsDoNotDependOnAlignment) {
    const Backend& b = GetParam();
    // The longest case, 1025 bytes at offset 15, ends at 1040, well inside these 2064 bytes.
    std::vector<char> shifted(2048 + 16);
    for (std::size_t len : kBoundaryLengths) {
        const char* source = buffer.data() + 1000;
        const std::uint64_t h64 = b.hash64(source, len);
        const std::uint32_t h32 = b.hash32(source, len);
        const Uint128 h128 = b.hash128WithSeed(source, len, Uint128{kSeed, kSeedHigh});
        // Sixteen consecutive offsets cover each position relative to a 16-byte boundary, whatever
        // address the vector itself has. The bytes stay the same, so a difference can come only
        // from the address or from what lies around the input.
        for (std::size_t offset = 0; offset < 16; ++offset) {
            if (len > 0) {
                std::memcpy(shifted.data() + offset, source, len);
            }
            const char* s = shifted.data() + offset;
            EXPECT_EQ(b.hash64(s, len), h64) << "len " << len << " offset " << offset;
            EXPECT_EQ(b.hash32(s, len), h32) << "len " << len << " offset " << offset;
            const Uint128 moved = b.hash128WithSeed(s, len, Uint128{kSeed, kSeedHigh});
            EXPECT_EQ(moved.low, h128.low) << "len " << len << " offset " << offset;
            EXPECT_EQ(moved.high, h128.high) << "len " << len << " offset " << offset;
        }
    }
}

// The short paths read each byte of their input (the 1-to-3-byte case of the
// 64-bit family only the first, middle and last): a path that loads the wrong
// word, or drops bits of one, leaves some flipped bit without effect.  The
// signed and unsigned byte readings are pinned by the published values of e4.
TEST_P(Properties, EveryBitOfAShortInputMatters) {
    const Backend& b = GetParam();
    // Stops at 24, so that each bit of each input can be flipped in turn.
    for (std::size_t len = 1; len <= 24; ++len) {
        // The vector holds exactly len bytes, so a memory checker can notice a read past the end.
        std::vector<char> input(buffer.begin() + 500,
                                buffer.begin() + 500 + static_cast<long>(len));
        const std::uint64_t h64 = b.hash64(input.data(), len);
        const std::uint32_t h32 = b.hash32(input.data(), len);
        for (std::size_t byte = 0; byte < len; ++byte) {
            for (int bit = 0; bit < 8; ++bit) {
                std::vector<char> flipped = input;
                flipped[byte] = static_cast<char>(flipped[byte] ^ (1 << bit));
                // Lengths 1 to 3 of the 64-bit family read only three bytes.
                const bool read64 = len > 3 || byte == 0 || byte == len / 2 || byte == len - 1;
                if (read64) {
                    // Unequal inputs may collide in principle, but these inputs are fixed, so the
                    // outcome is the same on each run.
                    EXPECT_NE(b.hash64(flipped.data(), len), h64)
                        << "len " << len << " byte " << byte << " bit " << bit;
                }
                EXPECT_NE(b.hash32(flipped.data(), len), h32)
                    << "len " << len << " byte " << byte << " bit " << bit;
            }
        }
    }
}

// Callers may pass a null pointer for empty input, so no path may read through it or depend on it.
// The literal results also pin what the empty input hashes to; for the plain 64-bit function that
// is K2 itself.
TEST_P(Properties, NullPointerWithZeroLengthIsAccepted) {
    const Backend& b = GetParam();
    EXPECT_EQ(b.hash64(nullptr, 0), kK2);
    EXPECT_EQ(b.hash32(nullptr, 0), 0xdc56d17aU);
    EXPECT_EQ(b.hash64WithSeed(nullptr, 0, kSeed), 0x75106db890237a4aULL);
    EXPECT_EQ(b.hash64WithSeeds(nullptr, 0, kSeed, kSeedHigh), 0x3feac5f636039766ULL);
    EXPECT_EQ(b.hash128(nullptr, 0).low, 0x3df09dfc64c09a2bULL);
    EXPECT_EQ(b.hash128WithSeed(nullptr, 0, Uint128{kSeed, kSeedHigh}).high, 0x5b7bc50fd8e8ad92ULL);
}

INSTANTIATE_TEST_SUITE_P(AllBackends, Properties, testing::ValuesIn(kAllBackends), BackendName());

} // namespace
} // namespace city::test
