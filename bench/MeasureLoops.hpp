// SPDX-License-Identifier: MIT
// MeasureLoops.hpp - the two ways a hash is timed, as Google Benchmark bodies.
//
// Throughput: independent calls on the same input, so the processor may
// overlap one call with the next; this is the rate at which a stream of
// unrelated keys is hashed.
// Latency: each call's input address depends on the previous result (through
// an and with a zero the compiler cannot see), so no call can start before
// the one before it has finished; this is the time from key to hash.
//
// Both report bytes per second and, where the processor has a time-stamp
// counter, its reference cycles per call and per byte.
#pragma once

#include "HashSubjects.hpp"
#include "InputBytes.hpp"
#include "TscClock.hpp"

#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>

namespace bench {

inline void ReportCounters(benchmark::State& state, std::size_t len, std::uint64_t ticks) {
    const auto calls = static_cast<std::int64_t>(state.iterations());
    state.SetBytesProcessed(calls * static_cast<std::int64_t>(len));
    if (kHaveTsc && calls > 0) {
        const double per_call = static_cast<double>(ticks) / static_cast<double>(calls);
        state.counters["tsc_per_call"] = per_call;
        if (len > 0) {
            state.counters["tsc_per_byte"] = per_call / static_cast<double>(len);
        }
    }
}

// The core's clock against the time-stamp counter, sampled among the hash
// benchmarks (they are interleaved), so that the report converts reference
// cycles with the clock the core actually ran at during the run.
inline void CoreClock(benchmark::State& state) {
    constexpr std::uint64_t kRounds = 1 << 16;
    std::uint64_t ticks = 0;
    for (auto _ : state) {
        ticks += TicksForAddChain(kRounds);
    }
    if (kHaveTsc && ticks > 0) {
        const auto cycles = static_cast<double>(state.iterations()) *
                            static_cast<double>(kRounds * kAddsPerChainRound);
        state.counters["core_cycles_per_tick"] = cycles / static_cast<double>(ticks);
    }
}

template <HashFn Hash>
void Throughput(benchmark::State& state, std::size_t len) {
    const char* const input = InputBytes();
    const std::uint64_t first = ReadTsc();
    for (auto _ : state) {
        // Opaque to the compiler on every call, so no call is hoisted or merged.
        const char* p = input;
        benchmark::DoNotOptimize(p);
        benchmark::DoNotOptimize(Hash(p, len));
    }
    ReportCounters(state, len, ReadTsc() - first);
}

template <HashFn Hash>
void Latency(benchmark::State& state, std::size_t len) {
    const char* const input = InputBytes();
    std::uintptr_t zero = 0;
    benchmark::DoNotOptimize(zero);
    std::uint64_t chained = 0;
    const std::uint64_t first = ReadTsc();
    for (auto _ : state) {
        chained = Hash(input + (chained & zero), len);
    }
    const std::uint64_t ticks = ReadTsc() - first;
    benchmark::DoNotOptimize(chained);
    ReportCounters(state, len, ticks);
}

} // namespace bench
