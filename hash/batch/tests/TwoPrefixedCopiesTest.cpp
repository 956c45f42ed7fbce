// SPDX-License-Identifier: MIT
// TwoPrefixedCopiesTest.cpp - two copies of the static library's sources,
// built with the prefixes first_ and second_, linked into this one program:
// each copy's batch functions give its own single calls' results, and each
// keeps its own path in use, chosen at its own first call, so that neither
// runs the other's code or reads the other's state.
#include "BatchTargets.hpp"
#include "CityHash.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" {
uint64_t first_CityHash64(const char* s, size_t len);
uint64_t second_CityHash64(const char* s, size_t len);
void first_CityHash64Many(const char* const* keys, const size_t* lengths, size_t count,
                          uint64_t* out);
void second_CityHash64Many(const char* const* keys, const size_t* lengths, size_t count,
                           uint64_t* out);
int first_CityHash64ManyOffsets32Checked(const char* data, size_t data_length,
                                         const int32_t* offsets, size_t count, uint64_t* out);
int second_CityHash64ManyOffsets32Checked(const char* data, size_t data_length,
                                          const int32_t* offsets, size_t count, uint64_t* out);
const char* first_CityHashManyPath(void);
const char* second_CityHashManyPath(void);
}

namespace {

bool RunsAvx2() {
#if OSTRAND_BATCH_X86_VECTORS
    return __builtin_cpu_supports("avx2") != 0;
#else
    return false;
#endif
}

void AskForPath(const char* path) {
#if defined(_WIN32)
    _putenv_s("OSTRAND_BATCH_PATH", path);
#else
    setenv("OSTRAND_BATCH_PATH", path, 1);
#endif
}

// The first test to run chooses both copies' paths, one after the other.
TEST(TwoPrefixedCopies, EachChoosesItsOwnPath) {
    AskForPath("scalar");
    EXPECT_STREQ(first_CityHashManyPath(), "scalar");
    AskForPath("avx2");
    const char* second = second_CityHashManyPath();
    EXPECT_STREQ(first_CityHashManyPath(), "scalar");
    if (!RunsAvx2()) {
        GTEST_SKIP() << "without AVX2 both copies run the scalar path";
    }
    EXPECT_STREQ(second, "avx2");
}

TEST(TwoPrefixedCopies, EachHashesLikeItsOwnSingleCalls) {
    std::vector<std::string> keys;
    std::string column;
    std::vector<std::int32_t> offsets{0};
    for (std::size_t i = 0; i < 1000; ++i) {
        keys.push_back(std::string(i % 70, static_cast<char>('a' + i % 26)));
        column += keys.back();
        offsets.push_back(static_cast<std::int32_t>(column.size()));
    }
    std::vector<const char*> pointers;
    std::vector<std::size_t> lengths;
    for (const std::string& key : keys) {
        pointers.push_back(key.data());
        lengths.push_back(key.size());
    }
    std::vector<std::uint64_t> first(keys.size()), second(keys.size()), firstColumn(keys.size()),
        secondColumn(keys.size());
    first_CityHash64Many(pointers.data(), lengths.data(), keys.size(), first.data());
    second_CityHash64Many(pointers.data(), lengths.data(), keys.size(), second.data());
    ASSERT_EQ(first_CityHash64ManyOffsets32Checked(column.data(), column.size(), offsets.data(),
                                                   keys.size(), firstColumn.data()),
              0);
    ASSERT_EQ(second_CityHash64ManyOffsets32Checked(column.data(), column.size(), offsets.data(),
                                                    keys.size(), secondColumn.data()),
              0);
    for (std::size_t i = 0; i < keys.size(); ++i) {
        const std::uint64_t expected = first_CityHash64(keys[i].data(), keys[i].size());
        EXPECT_EQ(second_CityHash64(keys[i].data(), keys[i].size()), expected) << "key " << i;
        EXPECT_EQ(first[i], expected) << "key " << i;
        EXPECT_EQ(second[i], expected) << "key " << i;
        EXPECT_EQ(firstColumn[i], expected) << "key " << i;
        EXPECT_EQ(secondColumn[i], expected) << "key " << i;
    }
}

} // namespace
