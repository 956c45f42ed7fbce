// SPDX-License-Identifier: MIT
// hash_cli: the six functions of the in-process back-ends and of the shared
// library, over inputs read from standard input, for tests written in other
// languages.
//
// Each input line is "<bytes in hex, or -> <seed0> <seed1>", the seeds in hex.
// For each line and each back-end (inline, modular, then the library) it prints
// one line:
//   <back-end> CityHash32 CityHash64 CityHash64WithSeed(seed0)
//   CityHash64WithSeeds(seed0, seed1) CityHash128 (low high)
//   CityHash128WithSeed({seed0, seed1}) (low high)
// all in hex without prefix.  Malformed input ends the program with exit code 2.
#include "ThreeBackends.hpp"

#include <charconv>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

namespace {

// The whole of [first, last) as one hexadecimal number (no sign, no prefix);
// nothing when any character is no hexadecimal digit or the value overflows.
template <typename Value>
std::optional<Value> ParseHex(const char* first, const char* last) {
    Value value = 0;
    const auto [end, error] = std::from_chars(first, last, value, 16);
    if (first == last || error != std::errc() || end != last) {
        return std::nullopt;
    }
    return value;
}

std::optional<std::vector<char>> ParseBytes(const std::string& hex) {
    std::vector<char> bytes;
    if (hex == "-") {
        return bytes;
    }
    if (hex.size() % 2 != 0) {
        return std::nullopt;
    }
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        const auto byte = ParseHex<unsigned char>(hex.data() + i, hex.data() + i + 2);
        if (!byte) {
            return std::nullopt;
        }
        bytes.push_back(static_cast<char>(*byte));
    }
    return bytes;
}

std::optional<std::uint64_t> ParseWord(const std::string& hex) {
    return ParseHex<std::uint64_t>(hex.data(), hex.data() + hex.size());
}

void PrintResults(const city::Backend& backend, const std::vector<char>& bytes, std::uint64_t seed0,
                  std::uint64_t seed1) {
    const char* const s = bytes.data();
    const std::size_t n = bytes.size();
    const Uint128 u = backend.hash128(s, n);
    const Uint128 v = backend.hash128WithSeed(s, n, Uint128{seed0, seed1});
    std::printf("%s %" PRIx32 " %" PRIx64 " %" PRIx64 " %" PRIx64 " %" PRIx64 " %" PRIx64
                " %" PRIx64 " %" PRIx64 "\n",
                backend.name, backend.hash32(s, n), backend.hash64(s, n),
                backend.hash64WithSeed(s, n, seed0), backend.hash64WithSeeds(s, n, seed0, seed1),
                u.low, u.high, v.low, v.high);
}

} // namespace

int main() {
    std::string line;
    while (std::getline(std::cin, line)) {
        std::istringstream fields(line);
        std::string hex;
        std::string seed0Text;
        std::string seed1Text;
        std::string extra;
        fields >> hex >> seed0Text >> seed1Text;
        const auto bytes = ParseBytes(hex);
        const auto seed0 = ParseWord(seed0Text);
        const auto seed1 = ParseWord(seed1Text);
        if (!bytes || !seed0 || !seed1 || (fields >> extra)) {
            std::fprintf(stderr, "hash_cli: malformed line: %s\n", line.c_str());
            return 2;
        }
        for (const city::Backend& backend : city::kAllBackends) {
            PrintResults(backend, *bytes, *seed0, *seed1);
        }
    }
    return 0;
}
