// SPDX-License-Identifier: MIT
#include "TscClock.hpp"

#include <algorithm>
#include <chrono>
#include <cstdint>

namespace bench {

// Relates the time-stamp counter to wall time and to the core's own clock. The first figure comes
// from spinning on the steady clock for at least 50 ms and dividing by the time that really
// passed, the second from timing a chain of additions whose length in cycles is known. Without a
// counter the functions return 0.
double TscTicksPerSecond() {
    if (!kHaveTsc) {
        return 0.0;
    }
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    const std::uint64_t first = ReadTsc();
    Clock::time_point now;
    do {
        now = Clock::now();
    } while (now - start < std::chrono::milliseconds(50));
    const std::uint64_t last = ReadTsc();
    const double seconds = std::chrono::duration<double>(now - start).count();
    return static_cast<double>(last - first) / seconds;
}

// Needs at least one round: the count is decremented before it is tested, so 0 would wrap round
// and run on.
std::uint64_t TicksForAddChain(std::uint64_t rounds) {
#if BENCH_HAVE_TSC
    std::uintptr_t chain = 0;
    // Register-wide like the other operands, so the same add and dec assemble for 32-bit and
    // 64-bit x86.
    auto count = static_cast<std::uintptr_t>(rounds);
    const std::uint64_t first = ReadTsc();
    // Sixteen additions into one register per round: the loop control runs
    // beside the chain, so a round takes sixteen cycles.
    asm volatile("1:\n\t"
                 "add %2, %0\n\tadd %2, %0\n\tadd %2, %0\n\tadd %2, %0\n\t"
                 "add %2, %0\n\tadd %2, %0\n\tadd %2, %0\n\tadd %2, %0\n\t"
                 "add %2, %0\n\tadd %2, %0\n\tadd %2, %0\n\tadd %2, %0\n\t"
                 "add %2, %0\n\tadd %2, %0\n\tadd %2, %0\n\tadd %2, %0\n\t"
                 "dec %1\n\t"
                 "jnz 1b"
                 : "+r"(chain), "+r"(count)
                 : "r"(std::uintptr_t{1})
                 : "cc");
    return ReadTsc() - first;
#else
    (void)rounds;
    return 0;
#endif
}

double CoreCyclesPerTscTick() {
    if (!kHaveTsc) {
        return 0.0;
    }
    constexpr std::uint64_t kRounds = 1 << 20;
    double best = 0.0;
    for (int attempt = 0; attempt < 5; ++attempt) {
        const auto ticks = static_cast<double>(TicksForAddChain(kRounds));
        // Fewer ticks give a larger ratio, so the maximum keeps the least disturbed attempt. For
        // example, 1048576 x 16 = 16777216 cycles in 12582912 ticks is about 1.33.
        best = std::max(best, static_cast<double>(kRounds * kAddsPerChainRound) / ticks);
    }
    return best;
}

} // namespace bench
