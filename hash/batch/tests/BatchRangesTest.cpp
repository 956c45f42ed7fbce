// SPDX-License-Identifier: MIT
// BatchRangesTest.cpp - the range overloads of CityHash.hpp for many keys:
// which ranges they take as keys, and that each result is the single call's.
#include "CityHash.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <list>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Two 32-bit members leave no padding, so all 8 bytes of a Record are key material.
struct Record {
    std::uint32_t id;
    std::uint32_t group;
};

// What the overloads take as many keys, and what they refuse.
static_assert(ostrand::detail::kIsManyKeys<std::vector<std::string>>);
// A list has no contiguous storage, so this shows that the elements need not lie side by side.
static_assert(ostrand::detail::kIsManyKeys<std::list<std::string_view>>);
static_assert(ostrand::detail::kIsManyKeys<std::vector<std::uint64_t>>);
static_assert(ostrand::detail::kIsManyKeys<std::array<Record, 3>>);
// One key, not many one-byte keys.
static_assert(!ostrand::detail::kIsManyKeys<std::string>);
static_assert(!ostrand::detail::kIsManyKeys<std::vector<unsigned char>>);
// Padding bytes are no key material.
struct Padded {
    // Where std::uint64_t is aligned to 8 bytes, seven bytes of padding follow the tag. Their
    // content is unspecified, so two equal values could hash differently.
    std::uint8_t tag;
    std::uint64_t value;
};
static_assert(!ostrand::detail::kIsManyKeys<std::vector<Padded>>);

TEST(BatchRanges, ByteRangeElementsAreKeys) {
    std::list<std::string> names;
    for (int i = 0; i < 600; ++i) { // more than one stack chunk of pointers
        // Lengths run from 0 to 69 and start again, so empty keys are among them.
        names.push_back(
            std::string(static_cast<std::size_t>(i % 70), static_cast<char>('a' + i % 26)));
    }
    const std::vector<std::uint64_t> hashes = ostrand::CityHash64Many(names);
    const std::vector<std::uint64_t> seeded = ostrand::CityHash64WithSeedMany(names, 42);
    const std::vector<std::uint32_t> hashes32 = ostrand::CityHash32Many(names);
    const std::vector<Uint128> hashes128 = ostrand::CityHash128Many(names);
    // Stops the test here on a wrong size, because the loop below indexes the results by the
    // position of each name.
    ASSERT_EQ(hashes.size(), names.size());
    std::size_t i = 0;
    for (const std::string& name : names) {
        EXPECT_EQ(hashes[i], ostrand::CityHash64(name)) << i;
        EXPECT_EQ(seeded[i], ostrand::CityHash64WithSeed(name, 42)) << i;
        EXPECT_EQ(hashes32[i], ostrand::CityHash32(name)) << i;
        EXPECT_EQ(hashes128[i].low, ostrand::CityHash128(name).low) << i;
        EXPECT_EQ(hashes128[i].high, ostrand::CityHash128(name).high) << i;
        ++i;
    }
}

TEST(BatchRanges, FixedSizeElementsHashTheirBytes) {
    const std::vector<std::uint64_t> ids = {0, 1, 0xffffffffffffffffULL, 1234567};
    const std::array<Record, 3> records = {{{1, 2}, {3, 4}, {5, 6}}};
    const std::vector<std::uint64_t> idHashes = ostrand::CityHash64Many(ids);
    const std::vector<std::uint64_t> recordHashes = ostrand::CityHash64Many(records);
    for (std::size_t i = 0; i < ids.size(); ++i) {
        // The expected value is the hash of the integer's 8 bytes as they lie in memory, not of
        // its digits.
        EXPECT_EQ(idHashes[i], CityHash64(reinterpret_cast<const char*>(&ids[i]), 8));
    }
    for (std::size_t i = 0; i < records.size(); ++i) {
        EXPECT_EQ(recordHashes[i],
                  CityHash64(reinterpret_cast<const char*>(&records[i]), sizeof(Record)));
    }
}

// The smaller of the two sizes decides how many keys are hashed, and the return value reports it:
// 3 keys into 2 places give 2, and 3 keys into 5 places give 3.
TEST(BatchRanges, OutputRangeBoundsTheCount) {
    const std::vector<std::string> keys = {"a", "bb", "ccc"};
    std::array<std::uint64_t, 2> shorter{};
    EXPECT_EQ(ostrand::CityHash64Many(keys, shorter), 2U);
    EXPECT_EQ(shorter[1], ostrand::CityHash64(keys[1]));
    std::vector<std::uint64_t> longer(5, 7);
    EXPECT_EQ(ostrand::CityHash64Many(keys, longer), 3U);
    EXPECT_EQ(longer[2], ostrand::CityHash64(keys[2]));
    // The fill value 7 survives in the first place past the keys, so nothing was written there.
    EXPECT_EQ(longer[3], 7U);
    const std::vector<std::uint64_t> ids = {1, 2, 3};
    std::array<std::uint64_t, 1> one{};
    // The same bound holds for elements hashed by their bytes: three integers, one place, one
    // result.
    EXPECT_EQ(ostrand::CityHash64WithSeedMany(ids, 9, one), 1U);
    EXPECT_EQ(one[0], CityHash64WithSeed(reinterpret_cast<const char*>(&ids[0]), 8, 9));
}

} // namespace
