// SPDX-License-Identifier: MIT
// An input above 4 GiB, hashed by every function of every back-end: the
// lengths, offsets and block counts of the long paths must not wrap at 32
// bits on a 64-bit build.  The three back-ends must agree, and the result
// must differ from that of the input cut to the length a 32-bit wrap would
// leave.
//
// The input is an anonymous mapping that reserves no memory: untouched pages
// read as zeros from one shared page, so only the few patterned pages cost
// memory.  Where the address space cannot be had, the cases skip.
#include "ThreeBackends.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <ostream>
#include <string>

#include <sys/mman.h>
#include <unistd.h>

namespace city::test {
namespace {

constexpr std::uint64_t kGiB = std::uint64_t{1} << 30;
constexpr std::uint64_t kInputLength = 4 * kGiB + kGiB / 2 + 4093;

// A read-only view of kInputLength bytes: zeros, except a pattern on the
// first page, on the pages around the 4 GiB mark and on the last two pages,
// so that the start, the last 64 bytes and the blocks across 2^32 all carry
// data.
class HugeInput {
public:
    HugeInput() {
        if constexpr (sizeof(std::size_t) < 8) {
            return;
        }
        const auto length = static_cast<std::size_t>(kInputLength);
        void* mapping = mmap(nullptr, length, PROT_READ | PROT_WRITE,
                             MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (mapping == MAP_FAILED) {
            return;
        }
        data_ = static_cast<char*>(mapping);
        // Huge zero pages, where the kernel has them, spare about a million
        // page faults per case; the result is the same either way.
        madvise(mapping, length, MADV_HUGEPAGE);
        const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
        const std::size_t fourGiB = static_cast<std::size_t>(4 * kGiB);
        Pattern(0, page, 1);
        Pattern(fourGiB - page, 2 * page, 2);
        Pattern(length - 2 * page, 2 * page, 3);
    }
    ~HugeInput() {
        if (data_ != nullptr) {
            munmap(data_, static_cast<std::size_t>(kInputLength));
        }
    }
    HugeInput(const HugeInput&) = delete;
    HugeInput& operator=(const HugeInput&) = delete;

    const char* Data() const { return data_; }

private:
    void Pattern(std::size_t from, std::size_t count, unsigned salt) {
        for (std::size_t i = 0; i < count; ++i) {
            data_[from + i] = static_cast<char>((i * 131 + salt * 17) >> 3);
        }
    }

    char* data_ = nullptr;
};

struct HugeCase {
    const char* name;
    // The function's result as text, for one back-end.
    std::function<std::string(const Backend&, const char*, std::size_t)> hash;
};

std::string AsText(std::uint64_t v) {
    return std::to_string(v);
}
std::string AsText(Uint128 v) {
    return AsText(v.high) + ":" + AsText(v.low);
}

constexpr std::uint64_t kSeed0 = 0x0123456789abcdefULL;
constexpr std::uint64_t kSeed1 = 0xfedcba9876543210ULL;

void PrintTo(const HugeCase& c, std::ostream* out) {
    *out << c.name;
}

class HugeInputHashing : public testing::TestWithParam<HugeCase> {};

TEST_P(HugeInputHashing, AllBackEndsAgreeAndNoLengthWraps) {
    if constexpr (sizeof(std::size_t) < 8) {
        GTEST_SKIP() << "lengths above 4 GiB need a 64-bit size_t";
    }
    const HugeInput input;
    if (input.Data() == nullptr) {
        GTEST_SKIP() << "no room in the address space for " << kInputLength << " bytes";
    }
    const auto length = static_cast<std::size_t>(kInputLength);
    const auto wrappedLength = static_cast<std::size_t>(kInputLength & 0xffffffffU);
    const std::string expected = GetParam().hash(kInlineBackend, input.Data(), length);
    for (const Backend& b : kAllBackends) {
        EXPECT_EQ(GetParam().hash(b, input.Data(), length), expected) << b.name;
    }
    EXPECT_NE(GetParam().hash(kInlineBackend, input.Data(), wrappedLength), expected);
}

INSTANTIATE_TEST_SUITE_P(
    SixFunctions, HugeInputHashing,
    testing::Values(HugeCase{"CityHash32", [](const Backend& b, const char* s,
                                              std::size_t n) { return AsText(b.hash32(s, n)); }},
                    HugeCase{"CityHash64", [](const Backend& b, const char* s,
                                              std::size_t n) { return AsText(b.hash64(s, n)); }},
                    HugeCase{"CityHash64WithSeed",
                             [](const Backend& b, const char* s, std::size_t n) {
                                 return AsText(b.hash64WithSeed(s, n, kSeed0));
                             }},
                    HugeCase{"CityHash64WithSeeds",
                             [](const Backend& b, const char* s, std::size_t n) {
                                 return AsText(b.hash64WithSeeds(s, n, kSeed0, kSeed1));
                             }},
                    HugeCase{"CityHash128", [](const Backend& b, const char* s,
                                               std::size_t n) { return AsText(b.hash128(s, n)); }},
                    HugeCase{"CityHash128WithSeed",
                             [](const Backend& b, const char* s, std::size_t n) {
                                 return AsText(b.hash128WithSeed(s, n, Uint128{kSeed0, kSeed1}));
                             }}),
    [](const testing::TestParamInfo<HugeCase>& info) { return info.param.name; });

} // namespace
} // namespace city::test
