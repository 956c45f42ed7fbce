// SPDX-License-Identifier: MIT
#include "VectorFile.hpp"

#include <cinttypes>
#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace harness {

namespace {

// The parameters of FillTestSequence, as the file describes them.
constexpr int kStartA = 9;
constexpr int kStartB = 777;
constexpr int kXorShift = 41;
constexpr int kByteShift = 37;
constexpr std::size_t kFirstBytes = 8;
constexpr std::size_t kLastBytes = 4;

constexpr const char* kHead = R"({
  "title": "CityHash 1.1 reference vectors",
  "generated": "From vectors/published_cells.inc by harness/reference/generator/GenerateReferenceTable.cpp; do not edit.",
  "description": "Each row gives the results of the six functions for the `length` bytes of the test buffer that start at `offset`, with the row's seeds.",
  "values": "Hexadecimal strings: 64-bit values with 16 digits, 32-bit values with 8. A 128-bit value, result or seed, is [low, high], its two 64-bit halves.",
  "buffer": {
    "size": %zu,
    "parameters": {"a": %d, "b": %d, "multiplier": "%s", "xor_shift": %d, "byte_shift": %d},
    "algorithm": [
      "Two unsigned 64-bit words start as a and b; all arithmetic wraps modulo 2^64.",
      "For i = 0, 1, ..., size - 1 in order:",
      "  a = a + b;",
      "  b = b + a, with the new a;",
      "  a = (a XOR (a >> xor_shift)) * multiplier;",
      "  b = (b XOR (b >> xor_shift)) * multiplier + i;",
      "  byte i of the buffer = the low 8 bits of (b >> byte_shift)."
    ],
    "first_bytes": "%s",
    "last_bytes": "%s"
  },
  "rows": [
)";

constexpr const char* kRow = R"(    {"offset": %d, "length": %d,
     "seeds": {"CityHash64WithSeed": "%s", "CityHash64WithSeeds": ["%s", "%s"], "CityHash128WithSeed": ["%s", "%s"]},
     "CityHash32": "%s", "CityHash64": "%s", "CityHash64WithSeed": "%s", "CityHash64WithSeeds": "%s",
     "CityHash128": ["%s", "%s"], "CityHash128WithSeed": ["%s", "%s"]}%s
)";

constexpr const char* kTail = R"(  ]
}
)";

// printf into a std::string; every caller's text has a known bound.
template <typename... Args>
std::string Format(const char* format, Args... args) {
    const int size = std::snprintf(nullptr, 0, format, args...);
    std::string text(static_cast<std::size_t>(size) + 1, '\0');
    std::snprintf(text.data(), text.size(), format, args...);
    text.pop_back();
    return text;
}

std::string Hex64(std::uint64_t value) {
    return Format("0x%016" PRIx64, value);
}

std::string Hex32(std::uint64_t value) {
    return Format("0x%08" PRIx32, static_cast<std::uint32_t>(value));
}

std::string HexBytes(std::span<const char> bytes) {
    std::string text;
    for (const char byte : bytes) {
        text += Format("%02x", static_cast<unsigned>(static_cast<unsigned char>(byte)));
    }
    return text;
}

} // namespace

std::string VectorFileJson(std::span<const TReferenceRow> rows, std::span<const char> buffer) {
    std::string json = Format(kHead, buffer.size(), kStartA, kStartB, Hex64(k0).c_str(), kXorShift,
                              kByteShift, HexBytes(buffer.first(kFirstBytes)).c_str(),
                              HexBytes(buffer.last(kLastBytes)).c_str());

    const std::string seed = Hex64(TestSeed);
    const std::string seed0 = Hex64(TestSeed);
    const std::string seed1 = Hex64(k0);
    const std::string seed128Low = Hex64(TestSeed128.low);
    const std::string seed128High = Hex64(TestSeed128.high);
    for (std::size_t r = 0; r < rows.size(); ++r) {
        const TReferenceRow& row = rows[r];
        const TReferenceSlice slice = ReferenceSliceOf(static_cast<int>(r));
        json += Format(
            kRow, static_cast<int>(slice.Offset), static_cast<int>(slice.Length), seed.c_str(),
            seed0.c_str(), seed1.c_str(), seed128Low.c_str(), seed128High.c_str(),
            Hex32(row[ColumnHash32]).c_str(), Hex64(row[ColumnHash64]).c_str(),
            Hex64(row[ColumnHash64WithSeed]).c_str(), Hex64(row[ColumnHash64WithSeeds]).c_str(),
            Hex64(row[ColumnHash128Low]).c_str(), Hex64(row[ColumnHash128High]).c_str(),
            Hex64(row[ColumnHash128WithSeedLow]).c_str(),
            Hex64(row[ColumnHash128WithSeedHigh]).c_str(), r + 1 < rows.size() ? "," : "");
    }
    return json + kTail;
}

} // namespace harness
