// WindowsTimingLoop.cpp - the Windows figures of the benchmark suite, without
// Google Benchmark: the in-process back-ends and the xxHash peers timed with
// the performance counter, in the suite's two modes, median of repetitions.
//
// Prints one tab-separated line per figure:
//   mode  function  implementation  length  ns_per_call  bytes_per_second
#include "Backends.hpp"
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
#include <vector>

namespace {

using HashFn = std::uint64_t (*)(const char*, std::size_t);

constexpr std::array<std::size_t, 6> kLengths{16, 64, 256, 4096, 256 * 1024, 1024 * 1024};
constexpr std::size_t kLongest = 1024 * 1024;
constexpr int kRepetitions = 9;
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

[[gnu::always_inline]] inline std::uint64_t InlineHash32(const char* s, std::size_t len) {
    return Inline_CityHash32(s, len);
}
[[gnu::always_inline]] inline std::uint64_t InlineHash64(const char* s, std::size_t len) {
    return Inline_CityHash64(s, len);
}
[[gnu::always_inline]] inline std::uint64_t InlineHash128(const char* s, std::size_t len) {
    return Inline_CityHash128(s, len).low;
}
[[gnu::always_inline]] inline std::uint64_t ModularHash32(const char* s, std::size_t len) {
    return Modular_CityHash32(s, len);
}
[[gnu::always_inline]] inline std::uint64_t ModularHash64(const char* s, std::size_t len) {
    return Modular_CityHash64(s, len);
}
[[gnu::always_inline]] inline std::uint64_t ModularHash128(const char* s, std::size_t len) {
    return Modular_CityHash128(s, len).low;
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

const std::array<Subject, 10> kSubjects{
    MakeSubject<InlineHash32>("CityHash32", "inline"),
    MakeSubject<InlineHash64>("CityHash64", "inline"),
    MakeSubject<InlineHash128>("CityHash128", "inline"),
    MakeSubject<ModularHash32>("CityHash32", "modular"),
    MakeSubject<ModularHash64>("CityHash64", "modular"),
    MakeSubject<ModularHash128>("CityHash128", "modular"),
    MakeSubject<peers::Xxh32>("XXH32", "xxhash"),
    MakeSubject<peers::Xxh64>("XXH64", "xxhash"),
    MakeSubject<peers::Xxh3_64>("XXH3_64bits", "xxhash"),
    MakeSubject<peers::Xxh3_128>("XXH3_128bits", "xxhash"),
};

// Median seconds per call: the call count is doubled until one repetition
// lasts long enough to dwarf the counter's resolution, then repeated.
double MedianSecondsPerCall(TimingFn timing, const char* input, std::size_t len) {
    std::uint64_t calls = 1;
    while (timing(input, len, calls) < kSecondsPerRepetition) {
        calls *= 2;
    }
    std::array<double, kRepetitions> per_call{};
    for (double& figure : per_call) {
        figure = timing(input, len, calls) / static_cast<double>(calls);
    }
    std::nth_element(per_call.begin(), per_call.begin() + kRepetitions / 2, per_call.end());
    return per_call[kRepetitions / 2];
}

void Report(const char* mode, const Subject& subject, std::size_t len, double seconds) {
    std::printf("%s\t%s\t%s\t%zu\t%.3f\t%.0f\n", mode, subject.function, subject.implementation,
                len, seconds * 1e9, static_cast<double>(len) / seconds);
}

} // namespace

int main() {
    std::vector<char> input(kLongest);
    std::mt19937 generator(0x5eedf00dU);
    for (char& byte : input) {
        byte = static_cast<char>(generator() & 0xff);
    }
    std::printf("# compiler\t%s\n", __VERSION__);
    for (const std::size_t len : kLengths) {
        for (const Subject& subject : kSubjects) {
            Report("throughput", subject, len,
                   MedianSecondsPerCall(subject.throughput, input.data(), len));
            Report("latency", subject, len,
                   MedianSecondsPerCall(subject.latency, input.data(), len));
        }
        std::fflush(stdout);
    }
    return 0;
}
