// SPDX-License-Identifier: MIT
// WindowsTimingLoop.cpp - the Windows figures of the benchmark suite, without
// Google Benchmark: the in-process back-ends and the xxHash peers timed with
// the performance counter, in the suite's two modes, median of repetitions.
//
// Prints one tab-separated line per figure:
//   mode  function  implementation  length  ns_per_call  bytes_per_second
#include "HashSubjects.hpp"
#include "ThreeBackends.hpp"
#include "XxhashPeers.hpp"

#include <windows.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <utility>
#include <vector>

namespace {

using bench::HashFn;

constexpr std::array<std::size_t, 6> kLengths{16, 64, 256, 4096, 256 * 1024, 1024 * 1024};
constexpr std::size_t kLongest = 1024 * 1024;
constexpr int kRepetitions = 15;
constexpr double kSecondsPerRepetition = 0.01;

// The compiler may assume nothing about a value passed through here.
template <typename T>
inline void Opaque(T& value) {
    asm volatile("" : "+r"(value));
}

template <typename T>
inline void Consume(T value) {
    asm volatile("" : : "g"(value) : "memory");
}

double Now() {
    LARGE_INTEGER counter;
    LARGE_INTEGER frequency;
    QueryPerformanceCounter(&counter);
    QueryPerformanceFrequency(&frequency);
    return static_cast<double>(counter.QuadPart) / static_cast<double>(frequency.QuadPart);
}

// Independent calls on the same input.
template <HashFn Hash>
double TimeThroughput(const char* input, std::size_t len, std::uint64_t calls) {
    const double start = Now();
    for (std::uint64_t i = 0; i < calls; ++i) {
        const char* p = input;
        Opaque(p);
        Consume(Hash(p, len));
    }
    return Now() - start;
}

// Each call's input address depends on the previous result.
template <HashFn Hash>
double TimeLatency(const char* input, std::size_t len, std::uint64_t calls) {
    std::uintptr_t zero = 0;
    Opaque(zero);
    std::uint64_t chained = 0;
    const double start = Now();
    for (std::uint64_t i = 0; i < calls; ++i) {
        chained = Hash(input + (static_cast<std::uintptr_t>(chained) & zero), len);
    }
    const double seconds = Now() - start;
    Consume(chained);
    return seconds;
}

using TimingFn = double (*)(const char*, std::size_t, std::uint64_t);

struct Subject {
    const char* function;
    const char* implementation;
    TimingFn throughput;
    TimingFn latency;
};

template <HashFn Hash>
constexpr Subject MakeSubject(const char* function, const char* implementation) {
    return Subject{function, implementation, TimeThroughput<Hash>, TimeLatency<Hash>};
}

// The modular back-end's seeded functions are not timed: no table of the
// report shows them.
const std::array<Subject, 13> kSubjects{
    MakeSubject<bench::Hash32<Inline_CityHash32>>("CityHash32", "inline"),
    MakeSubject<bench::Hash64<Inline_CityHash64>>("CityHash64", "inline"),
    MakeSubject<bench::Hash64WithSeed<Inline_CityHash64WithSeed>>("CityHash64WithSeed", "inline"),
    MakeSubject<bench::Hash64WithSeeds<Inline_CityHash64WithSeeds>>("CityHash64WithSeeds",
                                                                    "inline"),
    MakeSubject<bench::Hash128<Inline_CityHash128>>("CityHash128", "inline"),
    MakeSubject<bench::Hash128WithSeed<Inline_CityHash128WithSeed>>("CityHash128WithSeed",
                                                                    "inline"),
    MakeSubject<bench::Hash32<Modular_CityHash32>>("CityHash32", "modular"),
    MakeSubject<bench::Hash64<Modular_CityHash64>>("CityHash64", "modular"),
    MakeSubject<bench::Hash128<Modular_CityHash128>>("CityHash128", "modular"),
    MakeSubject<peers::Xxh32>("XXH32", "xxhash"),
    MakeSubject<peers::Xxh64>("XXH64", "xxhash"),
    MakeSubject<peers::Xxh3_64>("XXH3_64bits", "xxhash"),
    MakeSubject<peers::Xxh3_128>("XXH3_128bits", "xxhash"),
};

// The call count that makes one repetition last long enough to dwarf the
// counter's resolution: doubled until it does.
std::uint64_t CallsPerRepetition(TimingFn timing, const char* input, std::size_t len) {
    std::uint64_t calls = 1;
    while (timing(input, len, calls) < kSecondsPerRepetition) {
        calls *= 2;
    }
    return calls;
}

struct Measurement {
    const Subject* subject;
    const char* mode;
    TimingFn timing;
    std::uint64_t calls;
    std::array<double, kRepetitions> seconds_per_call;
};

void Report(const Measurement& m, std::size_t len) {
    std::array<double, kRepetitions> sorted = m.seconds_per_call;
    std::nth_element(sorted.begin(), sorted.begin() + kRepetitions / 2, sorted.end());
    const double seconds = sorted[kRepetitions / 2];
    std::printf("%s\t%s\t%s\t%zu\t%.3f\t%.0f\n", m.mode, m.subject->function,
                m.subject->implementation, len, seconds * 1e9, static_cast<double>(len) / seconds);
}

} // namespace

int main() {
    std::vector<char> input(kLongest);
    std::mt19937 generator(0x5eedf00dU);
    for (char& byte : input) {
        byte = static_cast<char>(generator() & 0xff);
    }
    std::printf("# compiler\t%s\n", __VERSION__);
    // Per length, the repetitions go round all subjects in turn, so that a
    // slow spell of the machine hits every subject alike and the ratios of
    // the medians stay fair.
    for (const std::size_t len : kLengths) {
        std::vector<Measurement> measurements;
        for (const Subject& subject : kSubjects) {
            for (const auto& [mode, timing] : {std::pair{"throughput", subject.throughput},
                                               std::pair{"latency", subject.latency}}) {
                measurements.push_back(Measurement{
                    &subject, mode, timing, CallsPerRepetition(timing, input.data(), len), {}});
            }
        }
        for (int repetition = 0; repetition < kRepetitions; ++repetition) {
            for (Measurement& m : measurements) {
                m.seconds_per_call[static_cast<std::size_t>(repetition)] =
                    m.timing(input.data(), len, m.calls) / static_cast<double>(m.calls);
            }
        }
        for (const Measurement& m : measurements) {
            Report(m, len);
        }
        std::fflush(stdout);
    }
    return 0;
}
