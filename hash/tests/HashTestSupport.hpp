// SPDX-License-Identifier: MIT
// HashTestSupport.hpp - what the hash tests share: the reference buffer, the
// seeds of the published vectors, and one way to call any of the six
// functions of any back-end by name.
#pragma once

#include "ThreeBackends.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace city::test {

inline constexpr std::uint64_t kSeed = 1234567;
inline constexpr std::uint64_t kSeedHigh = 0xc3a5c85c97cb3127ULL;

// The 1 MiB pseudo-random buffer the published vectors were made from, by the
// reference test's own sequence.
const std::vector<char>& ReferenceBuffer();

// The eight results the published vectors give for one input.
enum class Fn {
    Hash32,
    Hash64,
    Hash64WithSeed,
    Hash64WithSeeds,
    Hash128Low,
    Hash128High,
    Hash128SeedLow,
    Hash128SeedHigh,
};

const char* FnName(Fn fn);

// The value `fn` of `backend` gives for (s, len), with the published seeds.
std::uint64_t Evaluate(const Backend& backend, Fn fn, const char* s, std::size_t len);

// The function whose result a reference table column holds; false for the
// columns this system does not compute.
bool FnOfColumn(std::size_t column, Fn& fn);

// The slice of the reference buffer that reference table row `row` hashes.
std::vector<char> RowInput(int row);

// GoogleTest parameter names.
struct BackendName {
    std::string operator()(const testing::TestParamInfo<Backend>& info) const {
        return info.param.name;
    }
};

} // namespace city::test

namespace city {
// Names a back-end in test listings instead of dumping its function pointers.
inline void PrintTo(const Backend& backend, std::ostream* os) {
    *os << backend.name;
}
} // namespace city
