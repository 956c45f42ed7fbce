// SPDX-License-Identifier: MIT
// BatchFuzz.cpp - the batch functions against the single calls, from the
// fuzz case's input:
//   pointers   every suffix of the input that starts at a multiple of the
//              step (1 to 16 from the seed, more for long inputs), so that every key
//              ends flush against the allocation's end and the lengths fall
//              on many paths in one batch;
//   offsets    the input cut into consecutive keys at cut points drawn from
//              the seeds, as a column with 32- and 64-bit offsets;
//   fixed      the input's last bytes as rows of a width drawn from the
//              seeds, 0 to 80.
#include "BatchFuzz.hpp"

#include "BatchPaths.hpp"
#include "ThreeBackends.hpp"

#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace city::fuzz {
namespace {

using ostrand::batch::KeySet;
using ostrand::batch::Path;
using ostrand::batch::Shape;
using ostrand::batch::Table;

[[noreturn]] void ReportBatchDisagreement(const FuzzCase& c, const Table& table, const char* shape,
                                          const char* function, std::size_t key,
                                          std::size_t keyLength) {
    std::fprintf(stderr,
                 "batch disagrees with the single call: path %s, %s, %s, key %zu of length %zu; "
                 "case length %zu, misalignment %zu, seed %016" PRIx64 "\n",
                 table.name, shape, function, key, keyLength, c.input.size(), c.misalignment,
                 c.seed);
    std::abort();
}

void CheckSet(const Table& table, const KeySet& set, const std::vector<const char*>& keys,
              const std::vector<std::size_t>& lengths, const FuzzCase& c, const char* shape) {
    const std::size_t n = set.count;
    std::vector<std::uint32_t> out32(n);
    std::vector<std::uint64_t> out64(n);
    std::vector<std::uint64_t> seeded(n);
    std::vector<Uint128> out128(n);
    table.hash32(set, out32.data());
    table.hash64(set, out64.data());
    table.hash64WithSeed(set, c.seed, seeded.data());
    table.hash128(set, out128.data());
    for (std::size_t i = 0; i < n; ++i) {
        const char* const s = keys[i];
        const std::size_t len = lengths[i];
        if (out32[i] != Inline_CityHash32(s, len)) {
            ReportBatchDisagreement(c, table, shape, "CityHash32", i, len);
        }
        if (out64[i] != Inline_CityHash64(s, len)) {
            ReportBatchDisagreement(c, table, shape, "CityHash64", i, len);
        }
        if (seeded[i] != Inline_CityHash64WithSeed(s, len, c.seed)) {
            ReportBatchDisagreement(c, table, shape, "CityHash64WithSeed", i, len);
        }
        const Uint128 single = Inline_CityHash128(s, len);
        if (out128[i].low != single.low || out128[i].high != single.high) {
            ReportBatchDisagreement(c, table, shape, "CityHash128", i, len);
        }
    }
}

void CheckPath(const Table& table, const char* input, std::size_t len, const FuzzCase& c) {
    // Suffixes, by pointer and length.
    // At most about 64 keys, so that long cases cost what short ones do.
    const std::size_t small = 1 + (c.seed & 15);
    const std::size_t step = len / 64 > small ? len / 64 : small;
    std::vector<const char*> keys;
    std::vector<std::size_t> lengths;
    for (std::size_t start = 0; start <= len; start += step) {
        keys.push_back(len == 0 ? nullptr : input + start);
        lengths.push_back(len - start);
    }
    KeySet set{};
    set.shape = Shape::Pointers;
    set.count = keys.size();
    set.keys = keys.data();
    set.lengths = lengths.data();
    CheckSet(table, set, keys, lengths, c, "pointers");

    // Consecutive keys between offsets; the cuts come from the seeds' bits,
    // a key of 0 to 63 bytes each, the last one up to the end.
    std::vector<std::int32_t> offsets32{0};
    std::uint64_t bits = c.seed0 ^ (c.seed1 << 1);
    while (static_cast<std::size_t>(offsets32.back()) < len) {
        const std::size_t next = static_cast<std::size_t>(offsets32.back()) + (bits & 63);
        offsets32.push_back(static_cast<std::int32_t>(next < len ? next : len));
        bits = bits * 0x9e3779b97f4a7c15ULL + 1;
    }
    const std::vector<std::int64_t> offsets64(offsets32.begin(), offsets32.end());
    keys.clear();
    lengths.clear();
    for (std::size_t i = 0; i + 1 < offsets32.size(); ++i) {
        keys.push_back(input + offsets32[i]);
        lengths.push_back(static_cast<std::size_t>(offsets32[i + 1] - offsets32[i]));
    }
    set = KeySet{};
    set.shape = Shape::Offsets32;
    set.count = keys.size();
    set.data = input;
    set.offsets32 = offsets32.data();
    CheckSet(table, set, keys, lengths, c, "32-bit offsets");
    set.shape = Shape::Offsets64;
    set.offsets64 = offsets64.data();
    CheckSet(table, set, keys, lengths, c, "64-bit offsets");

    // Rows of one width, the last one ending at the input's end.
    const std::size_t width = c.seed128.low % 81;
    const std::size_t rows = width == 0 ? c.seed128.high % 20 : len / width;
    const char* const first = input + len - rows * width;
    keys.assign(rows, nullptr);
    lengths.assign(rows, width);
    for (std::size_t i = 0; i < rows; ++i) {
        keys[i] = first + i * width;
    }
    set = KeySet{};
    set.shape = Shape::Fixed;
    set.count = rows;
    set.data = first;
    set.width = width;
    CheckSet(table, set, keys, lengths, c, "fixed width");
}

} // namespace

void CheckBatches(const char* input, std::size_t len, const FuzzCase& c) {
    for (const Path path : {Path::Scalar, Path::Avx2, Path::Avx512}) {
        if (const Table* table = ostrand::batch::TableFor(path)) {
            CheckPath(*table, input, len, c);
        }
    }
}

} // namespace city::fuzz
