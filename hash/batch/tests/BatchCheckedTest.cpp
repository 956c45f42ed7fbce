// SPDX-License-Identifier: MIT
// BatchCheckedTest.cpp - the checked offsets forms of CityHashBatch.h: offsets
// that decrease, start below 0 or run past the data are refused with
// OSTRAND_BATCH_BAD_OFFSETS before a byte is read or a result written (the
// data lies flush against the end of its allocation, so that a sanitized
// build catches any read past it), and offsets that pass give the results of
// the single-key functions, on the path in use.
#include "CityHashBatch.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr std::uint64_t kSeed = 0x0123456789abcdefULL;
// Fills every result before a call, so that a refused call can be shown to have written nothing.
// The 32-bit results use its low half, 0x5a5a5a5a.
constexpr std::uint64_t kUntouched = 0x5a5a5a5a5a5a5a5aULL;

bool operator==(const Uint128& a, const Uint128& b) {
    return a.low == b.low && a.high == b.high;
}

// The data of a column in an allocation of exactly its size.
class Column {
public:
    // An empty string still gets a non-null block of zero length, so the copy of 0 bytes has valid
    // pointers on both sides.
    explicit Column(const std::string& bytes)
        : size_(bytes.size()), block_(std::make_unique<char[]>(bytes.size())) {
        std::memcpy(block_.get(), bytes.data(), bytes.size());
    }
    // An empty column gives null rather than its zero-length block, so the cases without data also
    // cover a null data pointer with length 0, which the check accepts.
    const char* data() const { return size_ == 0 ? nullptr : block_.get(); }
    std::size_t size() const { return size_; }

private:
    std::size_t size_;
    std::unique_ptr<char[]> block_;
};

// Left undefined on purpose of the two specializations below: any other offset type fails to
// compile instead of picking a wrong function.
template <class Offset>
struct CheckedFunctions;

template <>
struct CheckedFunctions<std::int32_t> {
    static constexpr auto hash32 = CityHash32ManyOffsets32Checked;
    static constexpr auto hash64 = CityHash64ManyOffsets32Checked;
    static constexpr auto hash64WithSeed = CityHash64WithSeedManyOffsets32Checked;
    static constexpr auto hash128 = CityHash128ManyOffsets32Checked;
};

template <>
struct CheckedFunctions<std::int64_t> {
    static constexpr auto hash32 = CityHash32ManyOffsets64Checked;
    static constexpr auto hash64 = CityHash64ManyOffsets64Checked;
    static constexpr auto hash64WithSeed = CityHash64WithSeedManyOffsets64Checked;
    static constexpr auto hash128 = CityHash128ManyOffsets64Checked;
};

// The eight checked functions over one column and its offsets, each with
// the data's length given: their status, and whether each result is the
// single call's for its key (or, on a refusal, untouched).
template <class Offset>
void ExpectEveryFunction(const Column& column, std::size_t dataLength,
                         const std::vector<Offset>& offsets, int expected) {
    using Functions = CheckedFunctions<Offset>;
    // There is one more offset than there are keys, so offsets must not be empty: the subtraction
    // would wrap to a huge count.
    const std::size_t count = offsets.size() - 1;
    std::vector<std::uint32_t> out32(count, static_cast<std::uint32_t>(kUntouched));
    std::vector<std::uint64_t> out64(count, kUntouched);
    std::vector<std::uint64_t> outSeeded(count, kUntouched);
    std::vector<Uint128> out128(count, Uint128{kUntouched, kUntouched});
    const char* data = column.data();
    EXPECT_EQ(Functions::hash32(data, dataLength, offsets.data(), count, out32.data()), expected);
    EXPECT_EQ(Functions::hash64(data, dataLength, offsets.data(), count, out64.data()), expected);
    EXPECT_EQ(
        Functions::hash64WithSeed(data, dataLength, offsets.data(), count, kSeed, outSeeded.data()),
        expected);
    EXPECT_EQ(Functions::hash128(data, dataLength, offsets.data(), count, out128.data()), expected);
    for (std::size_t i = 0; i < count; ++i) {
        // A refused column must leave every result at its fill value. The loop then moves on
        // before forming a key pointer, since these offsets may be negative or lie past the data.
        if (expected != OSTRAND_BATCH_OK) {
            EXPECT_EQ(out32[i], static_cast<std::uint32_t>(kUntouched)) << "key " << i;
            EXPECT_EQ(out64[i], kUntouched) << "key " << i;
            EXPECT_EQ(outSeeded[i], kUntouched) << "key " << i;
            EXPECT_TRUE(out128[i] == (Uint128{kUntouched, kUntouched})) << "key " << i;
            continue;
        }
        // Null data passes only with offsets that are all 0, so each key is empty and null stands
        // for it without arithmetic on a null pointer.
        const char* key = data == nullptr ? nullptr : data + offsets[i];
        // Accepted offsets never decrease, so the difference is not negative and the cast is
        // exact. In whole_column, key 1 runs from 5 to 11: 6 bytes.
        const auto length = static_cast<std::size_t>(offsets[i + 1] - offsets[i]);
        EXPECT_EQ(out32[i], CityHash32(key, length)) << "key " << i;
        EXPECT_EQ(out64[i], CityHash64(key, length)) << "key " << i;
        EXPECT_EQ(outSeeded[i], CityHash64WithSeed(key, length, kSeed)) << "key " << i;
        EXPECT_TRUE(out128[i] == CityHash128(key, length)) << "key " << i;
    }
}

struct OffsetsCase {
    const char* name;
    std::string data;
    // May be less than data.size() but must not be more, or accepted offsets could lead past the
    // allocation.
    std::size_t dataLength;            // as the caller gives it
    std::vector<std::int64_t> offsets; // converted to 32 bits where they fit
    int expected;
};

// The letters a to z over and over, so Text(28) ends in "ab".
std::string Text(std::size_t n) {
    std::string s(n, '\0');
    for (std::size_t i = 0; i < n; ++i) {
        s[i] = static_cast<char>('a' + i % 26);
    }
    return s;
}

// The 32-bit limits are held as 64-bit values, so that they can stand among the offsets below and
// be compared with them without conversion.
constexpr std::int64_t kMin32 = std::numeric_limits<std::int32_t>::min();
constexpr std::int64_t kMax32 = std::numeric_limits<std::int32_t>::max();
constexpr std::int64_t kMin64 = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t kMax64 = std::numeric_limits<std::int64_t>::max();

const std::vector<OffsetsCase>& Cases() {
    // The refused cases separate the two rules of the check. In decreasing_at_the_end the last
    // offset, 19, is within the 20 bytes, so only the drop from 20 gives it away. In
    // int32_max_alone the offsets rise, so only the comparison with the length does.
    // past_a_shorter_length has 13 inside the 20 bytes allocated but beyond the 12 declared: the
    // length given is what counts.
    static const std::vector<OffsetsCase> cases = {
        {"whole_column", Text(100), 100, {0, 5, 11, 17, 17, 60, 100}, OSTRAND_BATCH_OK},
        {"slice_of_a_column", Text(100), 100, {7, 20, 33, 90}, OSTRAND_BATCH_OK},
        {"last_key_ends_at_the_data", Text(64), 64, {0, 64}, OSTRAND_BATCH_OK},
        {"empty_keys_at_the_end", Text(10), 10, {10, 10, 10}, OSTRAND_BATCH_OK},
        {"no_data_empty_keys", "", 0, {0, 0, 0}, OSTRAND_BATCH_OK},
        {"decreasing", Text(20), 20, {0, 10, 5, 20}, OSTRAND_BATCH_BAD_OFFSETS},
        {"decreasing_at_the_end", Text(20), 20, {0, 10, 20, 19}, OSTRAND_BATCH_BAD_OFFSETS},
        {"one_past_the_data", Text(20), 20, {0, 10, 21}, OSTRAND_BATCH_BAD_OFFSETS},
        {"past_a_shorter_length", Text(20), 12, {0, 10, 13}, OSTRAND_BATCH_BAD_OFFSETS},
        {"negative_first", Text(20), 20, {-1, 10, 20}, OSTRAND_BATCH_BAD_OFFSETS},
        {"int32_extremes", Text(20), 20, {kMin32, kMax32}, OSTRAND_BATCH_BAD_OFFSETS},
        {"int32_max_alone", Text(20), 20, {0, kMax32}, OSTRAND_BATCH_BAD_OFFSETS},
        {"int64_extremes", Text(20), 20, {kMin64, kMax64}, OSTRAND_BATCH_BAD_OFFSETS},
        {"int64_max_alone", Text(20), 20, {0, kMax64}, OSTRAND_BATCH_BAD_OFFSETS},
        {"no_data_but_an_offset", "", 0, {0, 1}, OSTRAND_BATCH_BAD_OFFSETS},
    };
    return cases;
}

class CheckedOffsets : public testing::TestWithParam<OffsetsCase> {};

TEST_P(CheckedOffsets, RefusesBadOffsetsAndHashesGoodOnes) {
    const OffsetsCase& c = GetParam();
    const Column column(c.data);
    ExpectEveryFunction(column, c.dataLength, c.offsets, c.expected);
    // One offset outside the 32-bit range clears this for the whole case. The narrowed copy is
    // still filled, but then not used.
    bool fits32 = true;
    std::vector<std::int32_t> offsets32;
    for (const std::int64_t offset : c.offsets) {
        fits32 = fits32 && offset >= kMin32 && offset <= kMax32;
        offsets32.push_back(static_cast<std::int32_t>(offset));
    }
    // Narrowing could turn a case into a different one: kMax64 becomes -1, so int64_max_alone
    // would test a decrease instead of an offset past the data.
    if (fits32) {
        ExpectEveryFunction(column, c.dataLength, offsets32, c.expected);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, CheckedOffsets, testing::ValuesIn(Cases()),
                         [](const testing::TestParamInfo<OffsetsCase>& info) {
                             // GoogleTest builds the test's name from this, so each case name must
                             // be unique and hold only letters, digits and underscores.
                             return std::string(info.param.name);
                         });

// A zero count is accepted before the pointers are looked at: the second call has null data with
// length 5, which a count of 1 would have refused.
TEST(CheckedOffsetsArguments, CountZeroReadsNothing) {
    EXPECT_EQ(CityHash64ManyOffsets32Checked(nullptr, 0, nullptr, 0, nullptr), OSTRAND_BATCH_OK);
    EXPECT_EQ(CityHash128ManyOffsets64Checked(nullptr, 5, nullptr, 0, nullptr), OSTRAND_BATCH_OK);
}

// Each call has a single null among otherwise valid arguments, so the status can come from that
// one alone. Null data is refused because its length is 8; with length 0 it would pass.
TEST(CheckedOffsetsArguments, NullPointersAreRefused) {
    const Column column(Text(8));
    const std::int32_t offsets[] = {0, 4, 8};
    std::uint64_t out[2] = {kUntouched, kUntouched};
    EXPECT_EQ(CityHash64ManyOffsets32Checked(column.data(), 8, nullptr, 2, out),
              OSTRAND_BATCH_NULL_ARGUMENT);
    EXPECT_EQ(CityHash64ManyOffsets32Checked(column.data(), 8, offsets, 2, nullptr),
              OSTRAND_BATCH_NULL_ARGUMENT);
    EXPECT_EQ(CityHash64ManyOffsets32Checked(nullptr, 8, offsets, 2, out),
              OSTRAND_BATCH_NULL_ARGUMENT);
    EXPECT_EQ(out[0], kUntouched);
    EXPECT_EQ(out[1], kUntouched);
}

// Many keys past the batch's chunks and vector widths, with one bad offset
// at each of several places: refused wherever it is.
TEST(CheckedOffsetsLong, OneBadOffsetAnywhereIsRefused) {
    constexpr std::size_t kKeys = 3000;
    std::vector<std::int64_t> offsets(kKeys + 1);
    for (std::size_t i = 0; i <= kKeys; ++i) {
        // Every key is 7 bytes long, so the last offset is 21000, exactly the size of the data.
        offsets[i] = static_cast<std::int64_t>(i * 7);
    }
    const std::string bytes = Text(kKeys * 7);
    const Column column(bytes);
    ExpectEveryFunction(column, bytes.size(), offsets, OSTRAND_BATCH_OK);
    // The last place is kKeys - 1, because the loop reads the offset after it and must leave the
    // final one as it is.
    for (const std::size_t at :
         {std::size_t{1}, std::size_t{511}, std::size_t{512}, std::size_t{1999}, kKeys - 1}) {
        std::vector<std::int64_t> bad = offsets;
        // Raises one offset to just above its successor. At 1 the offsets become 0, 15, 14: a
        // single drop, of one. The last offset remains 21000, within the data, so the length
        // comparison cannot catch it and the test depends on the drop being noticed.
        bad[at] = bad[at + 1] + 1;
        ExpectEveryFunction(column, bytes.size(), bad, OSTRAND_BATCH_BAD_OFFSETS);
    }
}

} // namespace
