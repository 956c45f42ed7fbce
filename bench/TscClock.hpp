// SPDX-License-Identifier: MIT
// TscClock.hpp - the processor's time-stamp counter, for cycles-per-byte
// figures where no core cycle counter can be read.
//
// The TSC ticks at a fixed reference rate, not at the core's current clock, so
// its "cycles" are reference cycles.  CoreCyclesPerTscTick() measures how many
// core cycles pass per tick, so that a report can convert one into the other.
#pragma once

#include <cstdint>

#if defined(__x86_64__) || defined(__i386__)
#include <x86intrin.h>
#define BENCH_HAVE_TSC 1
#else
#define BENCH_HAVE_TSC 0
#endif

namespace bench {

inline constexpr bool kHaveTsc = BENCH_HAVE_TSC != 0;

// The counter's current value; 0 where there is none.
inline std::uint64_t ReadTsc() {
#if BENCH_HAVE_TSC
    return __rdtsc();
#else
    return 0;
#endif
}

// Ticks per second, measured against the steady clock over a short interval.
double TscTicksPerSecond();

// Runs a chain of `rounds` x 16 dependent one-cycle additions and returns the
// ticks it took; 0 where there is no counter.  The chain's length in core
// cycles is known, so chain length / ticks is core cycles per tick.  Only
// meaningful on a core whose integer add has a latency of one cycle, which
// holds for every current x86 core.
inline constexpr std::uint64_t kAddsPerChainRound = 16;
std::uint64_t TicksForAddChain(std::uint64_t rounds);

// Core cycles per tick, the best of a few chains: an interrupt only ever adds
// ticks.
double CoreCyclesPerTscTick();

} // namespace bench
