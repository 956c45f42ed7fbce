// SPDX-License-Identifier: MIT
#include "u_TimerByQueryPerformanceCounter.hpp"

#include "TimerPlatform.hpp"

#include <memory>

namespace harness {

TTimerByQueryPerformanceCounter::TTimerByQueryPerformanceCounter(std::int64_t frequency)
    : FFrequency(frequency) {}

std::int64_t TTimerByQueryPerformanceCounter::GetFrequency() const {
    return FFrequency;
}

std::int64_t TTimerByQueryPerformanceCounter::GetCounter() const {
    // The probe at creation has shown that the counter works, so the success
    // flag is not examined here.
    std::int64_t count = 0;
    CurrentTimerPlatform().QueryPerformanceCounter(&count);
    return count;
}

void CreateTimerByQueryPerformanceCounter(TimerRef& out) {
    out.reset();
    const TimerPlatform& platform = CurrentTimerPlatform();
    std::int64_t frequency = 0;
    if (!platform.QueryPerformanceFrequency(&frequency) || frequency == 0) {
        return;
    }
    std::int64_t probe = 0;
    if (!platform.QueryPerformanceCounter(&probe)) {
        return;
    }
    out = std::make_shared<TTimerByQueryPerformanceCounter>(frequency);
}

} // namespace harness
