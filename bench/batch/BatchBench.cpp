// SPDX-License-Identifier: MIT
// BatchBench.cpp - nanoseconds per key of the batch functions of
// CityHashBatch.h (OstrandStatic, as users link it) on each code path this
// processor runs, against a loop of single calls of the same function over
// the same keys and against a loop of XXH3_64bits (xxhash.h inlined into the
// loop, the peer at its best), in a sweep over:
//   functions  CityHash32, CityHash64, CityHash64WithSeed, CityHash128
//   shapes     pointers and lengths, fixed width, 32- and 64-bit offsets
//   layouts    keys one after another, or one key at the start of every 64 B
//              (pointers only: the other shapes are contiguous by definition)
//   lengths    4, 8, 16, 64, 256 B, and 1 to 64 B drawn at random
//   counts     1, 2, 4, 10, 100 and on to 10,000,000 (as far as the keys fit
//              in the memory cap)
// Each count takes keys of one key set: small counts the next keys of its
// first 65,536 at every pass, which the previous passes left in the caches
// (and whose lengths the branch predictor cannot learn), large ones keys from
// memory, as a user's column would be.  Each round times every subject of a
// cell once, interleaved, each time over enough passes to last a millisecond;
// the figure is the median of the rounds.  Every subject's results are checked
// against the loop's before it is timed.
// Beside each path's table (the call the paths share inside the library),
// the "C entry point" subject calls the functions of CityHashBatch.h as
// users do, on the path in use.
// Output: one tab-separated line per cell and subject on stdout:
//   function  shape  layout  lengths  count  subject  ns-per-key
//   ostrand-batch-bench [ROUNDS [MAX_COUNT [MAX_MIB [ONLY]]]]
// ONLY, where given, keeps the cells whose "function shape layout lengths"
// holds it (for instance "CityHash64 pointers").
#define XXH_INLINE_ALL
#include <xxhash.h>

#include "BatchPaths.hpp"
#include "CityHash.h"
#include "CityHashBatch.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

using ostrand::batch::KeySet;
using ostrand::batch::Path;
using ostrand::batch::Shape;
using ostrand::batch::Table;

// Key sets of one layout and length mix, in every shape.
struct Keys {
    std::string layout;
    std::string lengthsName;
    std::size_t width = 0; // 0: mixed lengths
    std::vector<char> bytes;
    std::vector<const char*> keys;
    std::vector<std::size_t> lengths;
    std::vector<std::int32_t> offsets32;
    std::vector<std::int64_t> offsets64;
};

constexpr std::size_t kSpreadStride = 64;

Keys MakeKeys(std::mt19937_64& random, bool spread, std::size_t width, std::size_t count) {
    Keys k;
    k.layout = spread ? "one per 64 B" : "contiguous";
    k.width = width;
    k.lengthsName = width != 0 ? std::to_string(width) + " B" : "1-64 B";
    k.lengths.resize(count);
    for (std::size_t& len : k.lengths) {
        len = width != 0 ? width : 1 + random() % 64;
    }
    std::size_t total = 0;
    for (std::size_t len : k.lengths) {
        total += spread ? kSpreadStride : len;
    }
    k.bytes.resize(total);
    std::generate(k.bytes.begin(), k.bytes.end(), [&] { return static_cast<char>(random()); });
    std::size_t at = 0;
    k.keys.reserve(count);
    for (std::size_t len : k.lengths) {
        k.keys.push_back(k.bytes.data() + at);
        at += spread ? kSpreadStride : len;
    }
    if (!spread && total <= 0x7fffffff) {
        k.offsets64.reserve(count + 1);
        for (std::size_t i = 0; i < count; ++i) {
            k.offsets64.push_back(static_cast<std::int64_t>(k.keys[i] - k.bytes.data()));
        }
        k.offsets64.push_back(static_cast<std::int64_t>(total));
        k.offsets32.assign(k.offsets64.begin(), k.offsets64.end());
    }
    return k;
}

enum class Function { Hash32, Hash64, Hash64WithSeed, Hash128 };
constexpr std::uint64_t kSeed = 0x9e3779b97f4a7c15ULL;

// Room for count results of any function; each subject writes its own
// function's result type into it, as a user's array of that type.
using Results = std::vector<Uint128>;

std::size_t ResultSize(Function f) {
    switch (f) {
    case Function::Hash32:
        return sizeof(std::uint32_t);
    case Function::Hash64:
    case Function::Hash64WithSeed:
        return sizeof(std::uint64_t);
    case Function::Hash128:
        return sizeof(Uint128);
    }
    return 0;
}

template <class Offset, class Out, class Hash>
void LoopOverOffsets(const char* data, const Offset* offsets, std::size_t count, Out* out,
                     Hash hash) {
    for (std::size_t i = 0; i < count; ++i) {
        out[i] = hash(data + offsets[i], static_cast<std::size_t>(offsets[i + 1] - offsets[i]));
    }
}

template <class Out, class Hash>
void LoopOver(const Keys& k, Shape shape, std::size_t from, std::size_t count, Out* out,
              Hash hash) {
    switch (shape) {
    case Shape::Pointers: {
        const char* const* keys = k.keys.data() + from;
        const std::size_t* lengths = k.lengths.data() + from;
        for (std::size_t i = 0; i < count; ++i) {
            out[i] = hash(keys[i], lengths[i]);
        }
        return;
    }
    case Shape::Fixed: {
        const std::size_t width = k.width;
        const char* data = k.bytes.data() + from * width;
        for (std::size_t i = 0; i < count; ++i) {
            out[i] = hash(data + i * width, width);
        }
        return;
    }
    case Shape::Offsets32:
        LoopOverOffsets(k.bytes.data(), k.offsets32.data() + from, count, out, hash);
        return;
    case Shape::Offsets64:
        LoopOverOffsets(k.bytes.data(), k.offsets64.data() + from, count, out, hash);
        return;
    }
}

// The loop of single calls a user would write.
void SingleLoop(Function f, const Keys& k, Shape shape, std::size_t from, std::size_t count,
                Results& out) {
    switch (f) {
    case Function::Hash32:
        LoopOver(k, shape, from, count, reinterpret_cast<std::uint32_t*>(out.data()),
                 [](const char* s, std::size_t n) { return CityHash32(s, n); });
        return;
    case Function::Hash64:
        LoopOver(k, shape, from, count, reinterpret_cast<std::uint64_t*>(out.data()),
                 [](const char* s, std::size_t n) { return CityHash64(s, n); });
        return;
    case Function::Hash64WithSeed:
        LoopOver(k, shape, from, count, reinterpret_cast<std::uint64_t*>(out.data()),
                 [](const char* s, std::size_t n) { return CityHash64WithSeed(s, n, kSeed); });
        return;
    case Function::Hash128:
        LoopOver(k, shape, from, count, out.data(),
                 [](const char* s, std::size_t n) { return CityHash128(s, n); });
        return;
    }
}

void Xxh3Loop(const Keys& k, Shape shape, std::size_t from, std::size_t count, Results& out) {
    LoopOver(k, shape, from, count, reinterpret_cast<std::uint64_t*>(out.data()),
             [](const char* s, std::size_t n) { return XXH3_64bits(s, n); });
}

// The batch function of one path.
void Batch(const Table& table, Function f, const Keys& k, Shape shape, std::size_t from,
           std::size_t count, Results& out) {
    KeySet set{};
    set.shape = shape;
    set.count = count;
    set.keys = k.keys.data() + from;
    set.lengths = k.lengths.data() + from;
    set.data = k.bytes.data() + (shape == Shape::Fixed ? from * k.width : 0);
    set.width = k.width;
    set.offsets32 = k.offsets32.data() + (k.offsets32.empty() ? 0 : from);
    set.offsets64 = k.offsets64.data() + (k.offsets64.empty() ? 0 : from);
    switch (f) {
    case Function::Hash32:
        table.hash32(set, reinterpret_cast<std::uint32_t*>(out.data()));
        return;
    case Function::Hash64:
        table.hash64(set, reinterpret_cast<std::uint64_t*>(out.data()));
        return;
    case Function::Hash64WithSeed:
        table.hash64WithSeed(set, kSeed, reinterpret_cast<std::uint64_t*>(out.data()));
        return;
    case Function::Hash128:
        table.hash128(set, out.data());
        return;
    }
}

// The batch function as users call it: the C entry point of
// CityHashBatch.h, which takes its own path for few keys before it hands the
// rest to the path in use.
template <class Out, class Pointers, class Fixed, class Offsets32, class Offsets64>
void Entry(const Keys& k, Shape shape, std::size_t from, std::size_t count, Out* out,
           Pointers pointers, Fixed fixed, Offsets32 offsets32, Offsets64 offsets64) {
    switch (shape) {
    case Shape::Pointers:
        pointers(k.keys.data() + from, k.lengths.data() + from, count, out);
        return;
    case Shape::Fixed:
        fixed(k.bytes.data() + from * k.width, k.width, count, out);
        return;
    case Shape::Offsets32:
        offsets32(k.bytes.data(), k.offsets32.data() + from, count, out);
        return;
    case Shape::Offsets64:
        offsets64(k.bytes.data(), k.offsets64.data() + from, count, out);
        return;
    }
}

void PublicEntry(Function f, const Keys& k, Shape shape, std::size_t from, std::size_t count,
                 Results& out) {
    auto* out32 = reinterpret_cast<std::uint32_t*>(out.data());
    auto* out64 = reinterpret_cast<std::uint64_t*>(out.data());
    switch (f) {
    case Function::Hash32:
        Entry(k, shape, from, count, out32, CityHash32Many, CityHash32ManyFixed,
              CityHash32ManyOffsets32, CityHash32ManyOffsets64);
        return;
    case Function::Hash64:
        Entry(k, shape, from, count, out64, CityHash64Many, CityHash64ManyFixed,
              CityHash64ManyOffsets32, CityHash64ManyOffsets64);
        return;
    case Function::Hash64WithSeed:
        Entry(
            k, shape, from, count, out64,
            [](const char* const* s, const std::size_t* n, std::size_t c, std::uint64_t* o) {
                CityHash64WithSeedMany(s, n, c, kSeed, o);
            },
            [](const char* d, std::size_t w, std::size_t c, std::uint64_t* o) {
                CityHash64WithSeedManyFixed(d, w, c, kSeed, o);
            },
            [](const char* d, const std::int32_t* at, std::size_t c, std::uint64_t* o) {
                CityHash64WithSeedManyOffsets32(d, at, c, kSeed, o);
            },
            [](const char* d, const std::int64_t* at, std::size_t c, std::uint64_t* o) {
                CityHash64WithSeedManyOffsets64(d, at, c, kSeed, o);
            });
        return;
    case Function::Hash128:
        Entry(k, shape, from, count, out.data(), CityHash128Many, CityHash128ManyFixed,
              CityHash128ManyOffsets32, CityHash128ManyOffsets64);
        return;
    }
}

enum class Kind { Loop, Xxh3Loop, PathTable, PublicEntry };

struct Subject {
    std::string name;
    Kind kind;
    const Table* table; // PathTable only
};

// The keys that the passes of a small count walk through: more than the
// branch predictor can learn, few enough to stay in the second-level cache
// (about 2 MB of keys of 1 to 64 bytes).
constexpr std::size_t kWindow = 65536;

double NsPerKey(const Subject& s, Function f, const Keys& k, Shape shape, std::size_t count,
                Results& out) {
    using Clock = std::chrono::steady_clock;
    const std::size_t passes = std::max<std::size_t>(1, 200000 / count);
    // Each pass takes the next keys of a window of kWindow keys (or of all
    // there are), as calls on fresh keys would: passes over the same few
    // keys again and again would let the branch predictor learn their
    // lengths, which no user's loop over new keys enjoys.
    const std::size_t window = std::min(k.keys.size(), std::max(kWindow, count));
    const std::size_t starts = window - count + 1;
    const Clock::time_point start = Clock::now();
    for (std::size_t p = 0; p < passes; ++p) {
        const std::size_t from = (p * count) % starts;
        switch (s.kind) {
        case Kind::Loop:
            SingleLoop(f, k, shape, from, count, out);
            break;
        case Kind::Xxh3Loop:
            Xxh3Loop(k, shape, from, count, out);
            break;
        case Kind::PathTable:
            Batch(*s.table, f, k, shape, from, count, out);
            break;
        case Kind::PublicEntry:
            PublicEntry(f, k, shape, from, count, out);
            break;
        }
    }
    const double ns = std::chrono::duration<double, std::nano>(Clock::now() - start).count();
    return ns / static_cast<double>(passes * count);
}

// Names in the order of the enumerations.
const char* FunctionName(Function f) {
    const char* const names[] = {"CityHash32", "CityHash64", "CityHash64WithSeed", "CityHash128"};
    return names[static_cast<int>(f)];
}

const char* ShapeName(Shape shape) {
    const char* const names[] = {"pointers", "fixed", "offsets32", "offsets64"};
    return names[static_cast<int>(shape)];
}

} // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 5;
    const std::size_t maxCount = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 10000000;
    const std::size_t maxBytes = (argc > 3 ? std::strtoull(argv[3], nullptr, 10) : 1024) << 20;
    const std::string only = argc > 4 ? argv[4] : "";

    std::vector<Subject> subjects = {{"loop", Kind::Loop, nullptr},
                                     {"XXH3 loop", Kind::Xxh3Loop, nullptr},
                                     {"C entry point", Kind::PublicEntry, nullptr}};
    const char* const pathNames[] = {"scalar", "avx2", "avx512"};
    for (int p = 0; p < ostrand::batch::kPathCount; ++p) {
        if (const Table* table = ostrand::batch::TableFor(static_cast<Path>(p))) {
            subjects.push_back({std::string("batch ") + pathNames[p], Kind::PathTable, table});
        }
    }
    const std::size_t counts[] = {1,     2,     4,      10,      100,     1000,
                                  10000, 65536, 100000, 1048576, 8388608, 10000000};
    const Function functions[] = {Function::Hash32, Function::Hash64, Function::Hash64WithSeed,
                                  Function::Hash128};
    std::mt19937_64 random(2027);
    for (const bool spread : {false, true}) {
        for (const std::size_t width : {std::size_t{4}, std::size_t{8}, std::size_t{16},
                                        std::size_t{64}, std::size_t{256}, std::size_t{0}}) {
            if (spread && width > kSpreadStride) {
                continue;
            }
            const std::size_t stride = spread ? kSpreadStride : (width != 0 ? width : 33);
            // The keys and the widest result of every key within the cap.
            const std::size_t fit = maxBytes / (stride + sizeof(Uint128) + 40);
            std::size_t largest = 0;
            for (std::size_t count : counts) {
                if (count <= maxCount && count <= fit) {
                    largest = count;
                }
            }
            const Keys k = MakeKeys(random, spread, width, largest);
            Results expected(largest);
            Results got(largest);
            std::vector<Shape> shapes = {Shape::Pointers};
            if (!spread) {
                shapes.push_back(Shape::Fixed);
                shapes.push_back(Shape::Offsets32);
                shapes.push_back(Shape::Offsets64);
            }
            for (std::size_t count : counts) {
                if (count > largest) {
                    continue;
                }
                for (const Function f : functions) {
                    for (const Shape shape : shapes) {
                        if (shape == Shape::Fixed && width == 0) {
                            continue;
                        }
                        const std::string label = std::string(FunctionName(f)) + " " +
                                                  ShapeName(shape) + " " + k.layout + " " +
                                                  k.lengthsName;
                        if (label.find(only) == std::string::npos) {
                            continue;
                        }
                        SingleLoop(f, k, shape, 0, count, expected);
                        for (const Subject& s : subjects) {
                            if (s.kind == Kind::PathTable) {
                                Batch(*s.table, f, k, shape, 0, count, got);
                            } else if (s.kind == Kind::PublicEntry) {
                                PublicEntry(f, k, shape, 0, count, got);
                            } else {
                                continue;
                            }
                            if (std::memcmp(expected.data(), got.data(), count * ResultSize(f)) !=
                                0) {
                                std::fprintf(stderr, "%s of %s disagrees with its loop\n",
                                             s.name.c_str(), FunctionName(f));
                                return 1;
                            }
                        }
                        std::vector<std::vector<double>> samples(subjects.size());
                        const int cellRounds = count >= 1000000 ? std::min(rounds, 3) : rounds;
                        for (int r = 0; r < cellRounds; ++r) {
                            for (std::size_t si = 0; si < subjects.size(); ++si) {
                                samples[si].push_back(
                                    NsPerKey(subjects[si], f, k, shape, count, got));
                            }
                        }
                        for (std::size_t si = 0; si < subjects.size(); ++si) {
                            std::vector<double>& v = samples[si];
                            std::sort(v.begin(), v.end());
                            std::printf("%s\t%s\t%s\t%s\t%zu\t%s\t%.3f\n", FunctionName(f),
                                        ShapeName(shape), k.layout.c_str(), k.lengthsName.c_str(),
                                        count, subjects[si].name.c_str(), v[v.size() / 2]);
                        }
                        std::fflush(stdout);
                    }
                }
            }
        }
    }
    return 0;
}
