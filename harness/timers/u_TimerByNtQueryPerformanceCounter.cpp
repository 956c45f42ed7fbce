// SPDX-License-Identifier: MIT
#include "u_TimerByNtQueryPerformanceCounter.hpp"

#include <memory>

namespace harness {

// The factory looks up the routine, calls it once as a probe, and hands the pointer and the
// reported frequency to the timer, which from then on calls the routine directly for each reading.
TTimerByNtQueryPerformanceCounter::TTimerByNtQueryPerformanceCounter(
    NtQueryPerformanceCounterRoutine ntQueryPerformanceCounter, std::int64_t frequency)
    : FNtQueryPerformanceCounter(ntQueryPerformanceCounter), FFrequency(frequency) {}

std::int64_t TTimerByNtQueryPerformanceCounter::GetFrequency() const {
    return FFrequency;
}

std::int64_t TTimerByNtQueryPerformanceCounter::GetCounter() const {
    std::int64_t counter = 0;
    std::int64_t frequency = 0; // written by the routine, not used
    if (FNtQueryPerformanceCounter(&counter, &frequency) != 0) {
        return 0;
    }
    return counter;
}

void CreateTimerByNtQueryPerformanceCounter(TimerRef& out) {
    out.reset();
    const TimerPlatform& platform = CurrentTimerPlatform();
    // The handle is borrowed: GetModuleHandleA adds no reference, so the early returns have
    // nothing to release.
    const ModuleHandle ntdll = platform.GetModuleHandleA("ntdll.dll");
    if (ntdll == nullptr) {
        return;
    }
    const EntryPoint entry = platform.GetProcAddress(ntdll, "NtQueryPerformanceCounter");
    if (entry == nullptr) {
        return;
    }
    const auto routine = reinterpret_cast<NtQueryPerformanceCounterRoutine>(entry);
    std::int64_t counter = 0;
    std::int64_t frequency = 0;
    // The call must come first, since it fills `frequency`; a status of 0 with frequency 0 is
    // still refused.
    if (routine(&counter, &frequency) != 0 || frequency <= 0) {
        return;
    }
    out = std::make_shared<TTimerByNtQueryPerformanceCounter>(routine, frequency);
}

} // namespace harness
