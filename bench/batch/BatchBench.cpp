// SPDX-License-Identifier: MIT
// BatchBench.cpp - core cycles per key of the batch functions of
// CityHashBatch.h on each code path, against one call of the single-key
// function per key and against loops of XXH3_64bits and XXH64 compiled in
// (xxhash.h inlined into the loop, the peers at their best).
//
// Cases: 65,536 keys of 4, 8, 16, 32, 64 and 200 bytes, rows one after
// another, and 65,536 keys of 1 to 64 bytes whose lengths are drawn at random
// (too long a sequence for the branch predictor to learn).  Each round times
// one pass of every subject over every case, interleaved, and the figure is
// the median of the rounds, in core cycles (time-stamp counter ticks
// converted with the core clock measured by a chain of dependent additions).
// Output: one tab-separated line per case and subject on stdout:
//   case  subject  cycles-per-key
#define XXH_INLINE_ALL
#include <xxhash.h>

#include "BatchTable.hpp"
#include "CityHash.h"
#include "CityHashBatch.h"
#include "TscClock.hpp"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace {

std::size_t kKeys = 65536;

struct Case {
    std::string name;
    std::vector<char> bytes;
    std::vector<const char*> keys;
    std::vector<std::size_t> lengths;
    std::size_t width = 0; // 0: mixed lengths
};

Case MakeCase(std::mt19937_64& random, std::size_t width, std::size_t minLen, std::size_t maxLen) {
    Case c;
    c.width = width;
    c.name = width != 0 ? std::to_string(width) + " B"
                        : std::to_string(minLen) + "-" + std::to_string(maxLen) + " B";
    for (std::size_t i = 0; i < kKeys; ++i) {
        c.lengths.push_back(width != 0 ? width : minLen + random() % (maxLen - minLen + 1));
    }
    std::size_t total = 0;
    for (std::size_t len : c.lengths) {
        total += len;
    }
    c.bytes.resize(total);
    for (char& b : c.bytes) {
        b = static_cast<char>(random());
    }
    std::size_t at = 0;
    for (std::size_t len : c.lengths) {
        c.keys.push_back(c.bytes.data() + at);
        at += len;
    }
    return c;
}

struct Subject {
    std::string name;
    std::function<void(const Case&, std::uint64_t*)> run;
    bool fixedOnly = false;
};

template <class Hash>
void Loop(const Case& c, std::uint64_t* out, Hash hash) {
    const char* const* keys = c.keys.data();
    const std::size_t* lengths = c.lengths.data();
    for (std::size_t i = 0; i < kKeys; ++i) {
        out[i] = hash(keys[i], lengths[i]);
    }
}

std::vector<Subject> Subjects() {
    using ostrand::batch::KeySet;
    using ostrand::batch::Path;
    using ostrand::batch::Shape;
    std::vector<Subject> subjects;
    subjects.push_back(
        {"CityHash64 loop", [](const Case& c, std::uint64_t* out) { Loop(c, out, CityHash64); }});
    subjects.push_back({"XXH3_64bits loop (inlined)", [](const Case& c, std::uint64_t* out) {
                            Loop(c, out,
                                 [](const char* s, std::size_t n) { return XXH3_64bits(s, n); });
                        }});
    subjects.push_back({"XXH64 loop (inlined)", [](const Case& c, std::uint64_t* out) {
                            Loop(c, out,
                                 [](const char* s, std::size_t n) { return XXH64(s, n, 0); });
                        }});
    const char* const names[] = {"scalar", "avx2", "avx512"};
    for (int p = 0; p < ostrand::batch::kPathCount; ++p) {
        const ostrand::batch::Table* table = ostrand::batch::TableFor(static_cast<Path>(p));
        if (table == nullptr) {
            continue;
        }
        subjects.push_back({std::string("CityHash64Many, ") + names[p],
                            [table](const Case& c, std::uint64_t* out) {
                                KeySet set{};
                                set.shape = Shape::Pointers;
                                set.count = kKeys;
                                set.keys = c.keys.data();
                                set.lengths = c.lengths.data();
                                table->hash64(set, out);
                            }});
        subjects.push_back({std::string("CityHash64ManyFixed, ") + names[p],
                            [table](const Case& c, std::uint64_t* out) {
                                KeySet set{};
                                set.shape = Shape::Fixed;
                                set.count = kKeys;
                                set.data = c.bytes.data();
                                set.width = c.width;
                                table->hash64(set, out);
                            },
                            true});
    }
    return subjects;
}

} // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 15;
    if (argc > 2) {
        kKeys = static_cast<std::size_t>(std::atol(argv[2]));
    }
    std::mt19937_64 random(2026);
    std::vector<Case> cases;
    for (std::size_t width : {4, 8, 16, 32, 64, 200}) {
        cases.push_back(MakeCase(random, width, 0, 0));
    }
    cases.push_back(MakeCase(random, 0, 1, 64));
    const std::vector<Subject> subjects = Subjects();

    // Every subject must give the single calls' results before it is timed.
    std::vector<std::uint64_t> out(kKeys);
    for (const Case& c : cases) {
        for (const Subject& s : subjects) {
            if ((s.fixedOnly && c.width == 0) || s.name.find("CityHash64") != 0) {
                continue;
            }
            s.run(c, out.data());
            for (std::size_t i = 0; i < kKeys; ++i) {
                if (out[i] != CityHash64(c.keys[i], c.lengths[i])) {
                    std::fprintf(stderr, "%s disagrees with CityHash64 on %s, key %zu\n",
                                 s.name.c_str(), c.name.c_str(), i);
                    return 1;
                }
            }
        }
    }

    const double cyclesPerTick = bench::CoreCyclesPerTscTick();
    std::vector<std::vector<std::vector<double>>> samples(
        cases.size(), std::vector<std::vector<double>>(subjects.size()));
    for (int r = 0; r < rounds; ++r) {
        for (std::size_t ci = 0; ci < cases.size(); ++ci) {
            for (std::size_t si = 0; si < subjects.size(); ++si) {
                if (subjects[si].fixedOnly && cases[ci].width == 0) {
                    continue;
                }
                const std::uint64_t first = bench::ReadTsc();
                subjects[si].run(cases[ci], out.data());
                const std::uint64_t ticks = bench::ReadTsc() - first;
                samples[ci][si].push_back(static_cast<double>(ticks) * cyclesPerTick /
                                          static_cast<double>(kKeys));
            }
        }
    }
    std::printf("# core cycles per TSC tick\t%.4f\n", cyclesPerTick);
    for (std::size_t ci = 0; ci < cases.size(); ++ci) {
        for (std::size_t si = 0; si < subjects.size(); ++si) {
            std::vector<double>& v = samples[ci][si];
            if (v.empty()) {
                continue;
            }
            std::sort(v.begin(), v.end());
            std::printf("%s\t%s\t%.2f\n", cases[ci].name.c_str(), subjects[si].name.c_str(),
                        v[v.size() / 2]);
        }
    }
    return 0;
}
