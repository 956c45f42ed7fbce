// SPDX-License-Identifier: MIT
// BatchTest.cpp - every batch function of CityHashBatch.h, in each of its
// three key shapes and on every code path this processor runs, gives for
// each key the single-key function's result: all lengths from 0 to 300 at
// eight alignments, counts that are no multiple of any vector width, chunk
// boundaries, zero counts.  Each key lies flush against the end of its own
// allocation, so that a sanitized build catches a read past it.
#include "BatchTable.hpp"
#include "CityHashBatch.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <ostream>
#include <random>
#include <string>
#include <vector>

namespace {

using ostrand::batch::KeySet;
using ostrand::batch::Path;
using ostrand::batch::Shape;
using ostrand::batch::Table;

bool operator==(const Uint128& a, const Uint128& b) {
    return a.low == b.low && a.high == b.high;
}

constexpr std::uint64_t kSeed = 0x0123456789abcdefULL;

// Keys, each in an allocation of its own with its last byte at the end.
class KeyStore {
public:
    void Add(const std::string& bytes, std::size_t misalignment) {
        auto block = std::make_unique<char[]>(bytes.size() + misalignment);
        char* const key = block.get() + misalignment;
        std::memcpy(key, bytes.data(), bytes.size());
        keys_.push_back(key);
        lengths_.push_back(bytes.size());
        blocks_.push_back(std::move(block));
    }
    std::size_t size() const { return keys_.size(); }
    const std::vector<const char*>& keys() const { return keys_; }
    const std::vector<std::size_t>& lengths() const { return lengths_; }

private:
    std::vector<std::unique_ptr<char[]>> blocks_;
    std::vector<const char*> keys_;
    std::vector<std::size_t> lengths_;
};

std::string RandomBytes(std::mt19937_64& random, std::size_t n) {
    std::string s(n, '\0');
    for (char& c : s) {
        c = static_cast<char>(random());
    }
    return s;
}

// The four functions' results for a key set on one path, checked against
// the single-key functions for keys (key i at keys[i], length lengths[i]).
void ExpectSingleResults(const Table& table, const KeySet& set, const char* const* keys,
                         const std::size_t* lengths, const std::string& what) {
    const std::size_t n = set.count;
    std::vector<std::uint32_t> out32(n + 1, 0xdeadbeef);
    std::vector<std::uint64_t> out64(n + 1, 0xdeadbeef);
    std::vector<std::uint64_t> outSeeded(n + 1, 0xdeadbeef);
    std::vector<Uint128> out128(n + 1, Uint128{1, 2});
    table.hash32(set, out32.data());
    table.hash64(set, out64.data());
    table.hash64WithSeed(set, kSeed, outSeeded.data());
    table.hash128(set, out128.data());
    for (std::size_t i = 0; i < n; ++i) {
        const char* const s = keys[i];
        const std::size_t len = lengths[i];
        ASSERT_EQ(out32[i], CityHash32(s, len)) << what << ", key " << i << ", length " << len;
        ASSERT_EQ(out64[i], CityHash64(s, len)) << what << ", key " << i << ", length " << len;
        ASSERT_EQ(outSeeded[i], CityHash64WithSeed(s, len, kSeed))
            << what << ", key " << i << ", length " << len;
        ASSERT_TRUE(out128[i] == CityHash128(s, len))
            << what << ", key " << i << ", length " << len;
    }
    // Nothing written past the count.
    EXPECT_EQ(out32[n], 0xdeadbeefU) << what;
    EXPECT_EQ(out64[n], 0xdeadbeefU) << what;
    EXPECT_EQ(outSeeded[n], 0xdeadbeefU) << what;
    EXPECT_TRUE(out128[n] == (Uint128{1, 2})) << what;
}

KeySet PointerSet(const KeyStore& store, std::size_t count) {
    KeySet set{};
    set.shape = Shape::Pointers;
    set.count = count;
    set.keys = store.keys().data();
    set.lengths = store.lengths().data();
    return set;
}

// The same keys as one column: a data buffer and count + 1 offsets, from a
// first offset that is not 0 (a slice).
struct Column {
    std::string data;
    std::vector<std::int32_t> offsets32;
    std::vector<std::int64_t> offsets64;
    std::vector<const char*> keys;

    Column(const KeyStore& store, std::size_t count) {
        data = "slice";
        for (std::size_t i = 0; i < count; ++i) {
            offsets32.push_back(static_cast<std::int32_t>(data.size()));
            data.append(store.keys()[i], store.lengths()[i]);
        }
        offsets32.push_back(static_cast<std::int32_t>(data.size()));
        offsets64.assign(offsets32.begin(), offsets32.end());
        for (std::size_t i = 0; i < count; ++i) {
            keys.push_back(data.data() + offsets32[i]);
        }
    }
};

// A code path under test: its name and where its table comes from (null
// where this build or processor lacks it).
struct PathCase {
    const char* name;
    const Table* (*table)();
};

void PrintTo(const PathCase& path, std::ostream* os) {
    *os << path.name;
}

class BatchPaths : public ::testing::TestWithParam<PathCase> {
protected:
    const Table& table() {
        const Table* t = GetParam().table();
        if (t == nullptr) {
            ADD_FAILURE() << "not built or not run here";
        }
        return *t;
    }
    void SetUp() override {
        if (GetParam().table() == nullptr) {
            GTEST_SKIP() << "this build or processor lacks the path";
        }
    }
};

// Every shape at once for one key store and count.
void ExpectAllShapes(const Table& table, const KeyStore& store, std::size_t count,
                     const std::string& what) {
    ExpectSingleResults(table, PointerSet(store, count), store.keys().data(),
                        store.lengths().data(), what + ", pointers");
    const Column column(store, count);
    KeySet set{};
    set.count = count;
    set.data = column.data.data();
    set.shape = Shape::Offsets32;
    set.offsets32 = column.offsets32.data();
    ExpectSingleResults(table, set, column.keys.data(), store.lengths().data(),
                        what + ", 32-bit offsets");
    set.shape = Shape::Offsets64;
    set.offsets64 = column.offsets64.data();
    ExpectSingleResults(table, set, column.keys.data(), store.lengths().data(),
                        what + ", 64-bit offsets");
}

TEST_P(BatchPaths, EveryLengthAndAlignment) {
    std::mt19937_64 random(21);
    KeyStore store;
    for (std::size_t len = 0; len <= 300; ++len) {
        for (std::size_t misalignment = 0; misalignment < 8; ++misalignment) {
            store.Add(RandomBytes(random, len), misalignment);
        }
    }
    ExpectAllShapes(table(), store, store.size(), "lengths 0 to 300");
}

TEST_P(BatchPaths, MixedLengthsAtAwkwardCounts) {
    std::mt19937_64 random(64);
    KeyStore store;
    for (int i = 0; i < 1200; ++i) {
        // Mostly short keys, some long ones, in no order.
        const std::size_t len = random() % 8 == 0 ? random() % 300 : random() % 65;
        store.Add(RandomBytes(random, len), random() % 8);
    }
    // 0 and 1, around the vector widths, around the 512-key chunks.
    for (std::size_t count : {0, 1, 3, 4, 5, 7, 8, 9, 15, 16, 17, 511, 512, 513, 1025, 1200}) {
        ExpectAllShapes(table(), store, count, "count " + std::to_string(count));
    }
}

// Long runs of one length (hashed in order where sorting does not pay) that
// end inside a chunk, at its edge and beyond it, between keys of mixed lengths.
TEST_P(BatchPaths, RunsOfOneLengthBetweenMixedLengths) {
    std::mt19937_64 random(3);
    KeyStore store;
    const struct {
        std::size_t keys;
        std::size_t length; // 0: mixed lengths up to 100
    } runs[] = {{600, 8}, {300, 0},  {512, 40}, {5, 0}, {1030, 3},
                {1, 0},   {700, 70}, {64, 0},   {9, 16}};
    for (const auto& run : runs) {
        for (std::size_t i = 0; i < run.keys; ++i) {
            const std::size_t len = run.length != 0 ? run.length : random() % 101;
            store.Add(RandomBytes(random, len), random() % 8);
        }
    }
    for (std::size_t count : {store.size(), std::size_t{1500}, std::size_t{1024}, std::size_t{63},
                              std::size_t{64}, std::size_t{65}}) {
        ExpectAllShapes(table(), store, count, "count " + std::to_string(count));
    }
}

// A column as large as those whose results lie beyond the caches (the
// passes ask for the results' lines ahead there): every key's result, none
// past the count.
// Long runs of one path, each begun by one key of another, at strides about
// the size of the sorted chunks: the count of one path within a chunk as
// high as it goes, for each short path and the long one.
TEST_P(BatchPaths, LongRunsOfOnePathBehindAnotherKey) {
    std::mt19937_64 random(5);
    for (const std::size_t length : {0, 2, 5, 12, 20, 40, 64, 65}) {
        for (const std::size_t stride : {255, 256, 500, 503, 504, 505, 511, 512, 513}) {
            KeyStore store;
            for (std::size_t i = 0; i < 2100; ++i) {
                const std::size_t len = i % stride == 0 ? (length == 5 ? 40 : 5) : length;
                store.Add(RandomBytes(random, len), random() % 8);
            }
            for (const std::size_t count : {std::size_t{2}, std::size_t{200}, store.size()}) {
                ExpectAllShapes(table(), store, count,
                                "length " + std::to_string(length) + ", stride " +
                                    std::to_string(stride) + ", count " + std::to_string(count));
            }
        }
    }
}

TEST_P(BatchPaths, ColumnBeyondTheCaches) {
    std::mt19937_64 random(19);
    KeyStore store;
    for (std::size_t i = 0; i < (std::size_t{1} << 19) + 777; ++i) {
        store.Add(RandomBytes(random, random() % 80), random() % 8);
    }
    ExpectAllShapes(table(), store, store.size(), "count " + std::to_string(store.size()));
}

TEST_P(BatchPaths, FixedWidths) {
    std::mt19937_64 random(8);
    const std::string data = RandomBytes(random, 40 * 301 + 1);
    for (std::size_t width : {0,  1,  2,  3,  4,  5,  7,  8,  9,   12,  15,  16, 17,
                              24, 31, 32, 33, 48, 63, 64, 65, 100, 128, 200, 300}) {
        for (std::size_t count : {0, 1, 7, 9, 17, 40}) {
            for (std::size_t misalignment : {0, 1}) {
                // The rows flush against the end of an allocation of their own.
                std::vector<char> rows(width * count + misalignment);
                if (width * count != 0) {
                    std::memcpy(rows.data() + misalignment, data.data(), width * count);
                }
                KeySet set{};
                set.shape = Shape::Fixed;
                set.count = count;
                set.data = rows.data() + misalignment;
                set.width = width;
                std::vector<const char*> keys;
                std::vector<std::size_t> lengths(count, width);
                for (std::size_t i = 0; i < count; ++i) {
                    keys.push_back(set.data + i * width);
                }
                ExpectSingleResults(table(), set, keys.data(), lengths.data(),
                                    "width " + std::to_string(width) + ", count " +
                                        std::to_string(count));
            }
        }
    }
}

std::string PathName(const ::testing::TestParamInfo<PathCase>& info) {
    return info.param.name;
}

#if defined(OSTRAND_BATCH_EMULATED)
// The vector paths' kernels over the emulation of their instructions, which
// every x86-64 processor runs (the public functions are tested natively).
INSTANTIATE_TEST_SUITE_P(, BatchPaths,
                         ::testing::Values(PathCase{"Avx2", ostrand::batch::EmulatedAvx2Table},
                                           PathCase{"Avx512", ostrand::batch::EmulatedAvx512Table}),
                         PathName);
#else
template <Path P>
const Table* Native() {
    return ostrand::batch::TableFor(P);
}

INSTANTIATE_TEST_SUITE_P(, BatchPaths,
                         ::testing::Values(PathCase{"Scalar", Native<Path::Scalar>},
                                           PathCase{"Avx2", Native<Path::Avx2>},
                                           PathCase{"Avx512", Native<Path::Avx512>}),
                         PathName);

// The public functions, through the path chosen for this process.
TEST(BatchFunctions, PublicEntryPointsAgreeWithSingleCalls) {
    const std::string a = "a";
    const std::string b = "hello, world";
    const std::string c(100, 'x');
    const char* keys[] = {a.data(), nullptr, b.data(), c.data()};
    const std::size_t lengths[] = {a.size(), 0, b.size(), c.size()};
    std::uint64_t out64[4];
    std::uint64_t seeded[4];
    std::uint32_t out32[4];
    Uint128 out128[4];
    CityHash64Many(keys, lengths, 4, out64);
    CityHash64WithSeedMany(keys, lengths, 4, kSeed, seeded);
    CityHash32Many(keys, lengths, 4, out32);
    CityHash128Many(keys, lengths, 4, out128);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(out64[i], CityHash64(keys[i], lengths[i]));
        EXPECT_EQ(seeded[i], CityHash64WithSeed(keys[i], lengths[i], kSeed));
        EXPECT_EQ(out32[i], CityHash32(keys[i], lengths[i]));
        EXPECT_TRUE(out128[i] == CityHash128(keys[i], lengths[i]));
    }

    const std::uint64_t ids[3] = {1, 2, 0xffffffffffffffffULL};
    CityHash64ManyFixed(reinterpret_cast<const char*>(ids), 8, 3, out64);
    CityHash64WithSeedManyFixed(reinterpret_cast<const char*>(ids), 8, 3, kSeed, seeded);
    CityHash32ManyFixed(reinterpret_cast<const char*>(ids), 8, 3, out32);
    CityHash128ManyFixed(reinterpret_cast<const char*>(ids), 8, 3, out128);
    for (int i = 0; i < 3; ++i) {
        const char* const id = reinterpret_cast<const char*>(&ids[i]);
        EXPECT_EQ(out64[i], CityHash64(id, 8));
        EXPECT_EQ(seeded[i], CityHash64WithSeed(id, 8, kSeed));
        EXPECT_EQ(out32[i], CityHash32(id, 8));
        EXPECT_TRUE(out128[i] == CityHash128(id, 8));
    }

    const char data[] = "xxonetwothree";
    const std::int32_t offsets32[] = {2, 5, 8, 13};
    const std::int64_t offsets64[] = {2, 5, 8, 13};
    std::uint64_t from32[3];
    std::uint64_t from64[3];
    CityHash64ManyOffsets32(data, offsets32, 3, from32);
    CityHash64ManyOffsets64(data, offsets64, 3, from64);
    for (int i = 0; i < 3; ++i) {
        const std::size_t len = static_cast<std::size_t>(offsets32[i + 1] - offsets32[i]);
        EXPECT_EQ(from32[i], CityHash64(data + offsets32[i], len));
        EXPECT_EQ(from64[i], from32[i]);
    }
    std::uint64_t seededFrom32[3];
    std::uint64_t seededFrom64[3];
    std::uint32_t hash32From32[3];
    std::uint32_t hash32From64[3];
    Uint128 hash128From32[3];
    Uint128 hash128From64[3];
    CityHash64WithSeedManyOffsets32(data, offsets32, 3, kSeed, seededFrom32);
    CityHash64WithSeedManyOffsets64(data, offsets64, 3, kSeed, seededFrom64);
    CityHash32ManyOffsets32(data, offsets32, 3, hash32From32);
    CityHash32ManyOffsets64(data, offsets64, 3, hash32From64);
    CityHash128ManyOffsets32(data, offsets32, 3, hash128From32);
    CityHash128ManyOffsets64(data, offsets64, 3, hash128From64);
    for (int i = 0; i < 3; ++i) {
        const char* const s = data + offsets32[i];
        const std::size_t len = static_cast<std::size_t>(offsets32[i + 1] - offsets32[i]);
        EXPECT_EQ(seededFrom32[i], CityHash64WithSeed(s, len, kSeed));
        EXPECT_EQ(seededFrom64[i], seededFrom32[i]);
        EXPECT_EQ(hash32From32[i], CityHash32(s, len));
        EXPECT_EQ(hash32From64[i], hash32From32[i]);
        EXPECT_TRUE(hash128From32[i] == CityHash128(s, len));
        EXPECT_TRUE(hash128From64[i] == hash128From32[i]);
    }

    // No keys: nothing read, nothing written.
    CityHash64Many(nullptr, nullptr, 0, nullptr);
    CityHash64ManyFixed(nullptr, 8, 0, nullptr);
    CityHash64ManyOffsets32(nullptr, offsets32, 0, nullptr);
}

// The public functions at the counts where they change their form (few keys
// hashed at the entry, the scalar path's keys in order, the path in use), in
// every shape, over one contiguous buffer of keys of 0 to 80 bytes.
TEST(BatchFunctions, PublicEntryPointsAgreeAcrossCountsWhereTheirFormChanges) {
    std::mt19937_64 random(26);
    constexpr std::size_t kMost = 600;
    std::vector<std::int64_t> offsets64{0};
    for (std::size_t i = 0; i < kMost; ++i) {
        offsets64.push_back(offsets64.back() + static_cast<std::int64_t>(random() % 81));
    }
    const std::vector<std::int32_t> offsets32(offsets64.begin(), offsets64.end());
    const std::string data = RandomBytes(random, static_cast<std::size_t>(offsets64.back()) + 8);
    std::vector<const char*> keys;
    std::vector<std::size_t> lengths;
    for (std::size_t i = 0; i < kMost; ++i) {
        keys.push_back(data.data() + offsets64[i]);
        lengths.push_back(static_cast<std::size_t>(offsets64[i + 1] - offsets64[i]));
    }
    constexpr std::size_t kWidth = 8;
    for (const std::size_t count : {1, 2, 15, 16, 17, 255, 256, 257, 600}) {
        SCOPED_TRACE(count);
        std::vector<std::uint32_t> h32(count), h32Fixed(count), h32At32(count), h32At64(count);
        std::vector<std::uint64_t> h64(count), h64Fixed(count), h64At32(count), h64At64(count);
        std::vector<std::uint64_t> s64(count), s64Fixed(count), s64At32(count), s64At64(count);
        std::vector<Uint128> h128(count), h128Fixed(count), h128At32(count), h128At64(count);
        CityHash32Many(keys.data(), lengths.data(), count, h32.data());
        CityHash32ManyFixed(data.data(), kWidth, count, h32Fixed.data());
        CityHash32ManyOffsets32(data.data(), offsets32.data(), count, h32At32.data());
        CityHash32ManyOffsets64(data.data(), offsets64.data(), count, h32At64.data());
        CityHash64Many(keys.data(), lengths.data(), count, h64.data());
        CityHash64ManyFixed(data.data(), kWidth, count, h64Fixed.data());
        CityHash64ManyOffsets32(data.data(), offsets32.data(), count, h64At32.data());
        CityHash64ManyOffsets64(data.data(), offsets64.data(), count, h64At64.data());
        CityHash64WithSeedMany(keys.data(), lengths.data(), count, kSeed, s64.data());
        CityHash64WithSeedManyFixed(data.data(), kWidth, count, kSeed, s64Fixed.data());
        CityHash64WithSeedManyOffsets32(data.data(), offsets32.data(), count, kSeed,
                                        s64At32.data());
        CityHash64WithSeedManyOffsets64(data.data(), offsets64.data(), count, kSeed,
                                        s64At64.data());
        CityHash128Many(keys.data(), lengths.data(), count, h128.data());
        CityHash128ManyFixed(data.data(), kWidth, count, h128Fixed.data());
        CityHash128ManyOffsets32(data.data(), offsets32.data(), count, h128At32.data());
        CityHash128ManyOffsets64(data.data(), offsets64.data(), count, h128At64.data());
        for (std::size_t i = 0; i < count; ++i) {
            const char* const row = data.data() + i * kWidth;
            EXPECT_EQ(h32[i], CityHash32(keys[i], lengths[i])) << i;
            EXPECT_EQ(h32Fixed[i], CityHash32(row, kWidth)) << i;
            EXPECT_EQ(h32At32[i], h32[i]) << i;
            EXPECT_EQ(h32At64[i], h32[i]) << i;
            EXPECT_EQ(h64[i], CityHash64(keys[i], lengths[i])) << i;
            EXPECT_EQ(h64Fixed[i], CityHash64(row, kWidth)) << i;
            EXPECT_EQ(h64At32[i], h64[i]) << i;
            EXPECT_EQ(h64At64[i], h64[i]) << i;
            EXPECT_EQ(s64[i], CityHash64WithSeed(keys[i], lengths[i], kSeed)) << i;
            EXPECT_EQ(s64Fixed[i], CityHash64WithSeed(row, kWidth, kSeed)) << i;
            EXPECT_EQ(s64At32[i], s64[i]) << i;
            EXPECT_EQ(s64At64[i], s64[i]) << i;
            EXPECT_TRUE(h128[i] == CityHash128(keys[i], lengths[i])) << i;
            EXPECT_TRUE(h128Fixed[i] == CityHash128(row, kWidth)) << i;
            EXPECT_TRUE(h128At32[i] == h128[i]) << i;
            EXPECT_TRUE(h128At64[i] == h128[i]) << i;
        }
    }
}

// Run with OSTRAND_BATCH_PATH set (see CMakeLists.txt): the path asked for
// is the one in use where the processor runs it, else a slower one.
TEST(BatchDispatch, ForcedPathIsTaken) {
    const char* const asked = std::getenv("OSTRAND_BATCH_PATH");
    const std::string inUse = CityHashManyPath();
    const char* const names[] = {"scalar", "avx2", "avx512"};
    int askedIndex = 2;
    int inUseIndex = -1;
    for (int p = 0; p < 3; ++p) {
        if (asked != nullptr && inUse.empty() == false && std::strcmp(asked, names[p]) == 0) {
            askedIndex = p;
        }
        if (inUse == names[p]) {
            inUseIndex = p;
        }
    }
    ASSERT_GE(inUseIndex, 0) << inUse;
    // The fastest path that the processor runs, up to the one asked for.
    int expected = 0;
    for (int p = askedIndex; p > 0; --p) {
        if (ostrand::batch::TableFor(static_cast<Path>(p)) != nullptr) {
            expected = p;
            break;
        }
    }
    EXPECT_EQ(inUse, names[expected]) << "asked for " << (asked ? asked : "(nothing)");
}
#endif

} // namespace
