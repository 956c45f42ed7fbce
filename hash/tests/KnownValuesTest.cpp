// Every published result, checked against every back-end.
#include "HashTestSupport.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <iterator>

namespace city::test {
namespace {

struct KnownValue {
    const char* input;
    Fn fn;
    std::uint64_t expected;
};

constexpr KnownValue kKnownValues[] = {
#include "known_values.inc"
};

class KnownValues : public testing::TestWithParam<Backend> {};

TEST_P(KnownValues, EveryPublishedResultIsReproduced) {
    for (const KnownValue& known : kKnownValues) {
        const std::vector<char> input = ResolveInput(known.input);
        const std::uint64_t actual = Evaluate(GetParam(), known.fn, input.data(), input.size());
        EXPECT_EQ(actual, known.expected) << FnName(known.fn) << " of " << known.input;
    }
}

TEST(ReferenceBuffer, MatchesItsPublishedBytes) {
    const auto& buffer = ReferenceBuffer();
    const unsigned char head[] = {0x6a, 0xe4, 0x4a, 0x82, 0x3b, 0xe7, 0xaa, 0x66};
    const unsigned char tail[] = {0x88, 0xa3, 0xa9, 0x83};
    for (std::size_t i = 0; i < std::size(head); ++i) {
        EXPECT_EQ(static_cast<unsigned char>(buffer[i]), head[i]) << "byte " << i;
    }
    for (std::size_t i = 0; i < std::size(tail); ++i) {
        EXPECT_EQ(static_cast<unsigned char>(buffer[buffer.size() - std::size(tail) + i]), tail[i]);
    }
}

INSTANTIATE_TEST_SUITE_P(AllBackends, KnownValues, testing::ValuesIn(kAllBackends), BackendName());

} // namespace
} // namespace city::test
