// SPDX-License-Identifier: MIT
// u_TimerByQueryPerformanceCounter.hpp - a timer over the performance counter.
#pragma once

#include "i_Timer.hpp"

#include <cstdint>

namespace harness {

class TTimerByQueryPerformanceCounter final : public ITimer {
public:
    // `frequency`: what QueryPerformanceFrequency reported when the timer was
    // made.
    explicit TTimerByQueryPerformanceCounter(std::int64_t frequency);

    std::int64_t GetFrequency() const override;
    std::int64_t GetCounter() const override;

private:
    const std::int64_t FFrequency;
};

// Stores a new timer in `out` when the performance counter reports a nonzero
// frequency and can be read; otherwise leaves `out` empty.  Prints nothing.
void CreateTimerByQueryPerformanceCounter(TimerRef& out);

} // namespace harness
