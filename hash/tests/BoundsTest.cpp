// SPDX-License-Identifier: MIT
// No function reads a byte outside its input: each input sits flush against
// an inaccessible page, on its right and then on its left, and every function
// of every back-end hashes it.  A stray read faults and ends the test.
#include "GuardedBuffer.hpp"
#include "HashTestSupport.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace city::test {
namespace {

std::vector<std::size_t> LengthsToProbe() {
    std::vector<std::size_t> lengths;
    for (std::size_t len = 0; len <= 1100; ++len) {
        lengths.push_back(len);
    }
    for (std::size_t len : {4095, 4096, 4097, 65535, 65536, 65537, 1048575}) {
        lengths.push_back(len);
    }
    return lengths;
}

class Bounds : public testing::TestWithParam<Backend> {};

TEST_P(Bounds, NoByteOutsideTheInputIsRead) {
    const Backend& b = GetParam();
    const auto& source = ReferenceBuffer();
    const std::vector<std::size_t> lengths = LengthsToProbe();
    GuardedBuffer guarded(lengths.back());
    for (auto guard : {GuardedBuffer::Guard::After, GuardedBuffer::Guard::Before}) {
        for (std::size_t len : lengths) {
            const char* s = guarded.Place(source.data(), len, guard);
            // Each function against the value from an ordinary copy: the
            // guarded placement must change nothing but the address.
            for (int f = 0; f <= static_cast<int>(Fn::Hash128SeedHigh); ++f) {
                const Fn fn = static_cast<Fn>(f);
                ASSERT_EQ(Evaluate(b, fn, s, len), Evaluate(b, fn, source.data(), len))
                    << FnName(fn) << " len " << len;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(AllBackends, Bounds, testing::ValuesIn(kAllBackends), BackendName());

} // namespace
} // namespace city::test
