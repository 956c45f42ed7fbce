// SPDX-License-Identifier: MIT
// u_TimerByNtQueryPerformanceCounter.hpp - a timer over the counter that
// ntdll's NtQueryPerformanceCounter reports, found by name at run time.
#pragma once

#include "TimerPlatform.hpp"
#include "i_Timer.hpp"

#include <cstdint>

namespace harness {

class TTimerByNtQueryPerformanceCounter final : public ITimer {
public:
    // `frequency`: what the routine reported when the timer was made.
    TTimerByNtQueryPerformanceCounter(NtQueryPerformanceCounterRoutine ntQueryPerformanceCounter,
                                      std::int64_t frequency);

    std::int64_t GetFrequency() const override;

    // The routine's counter, or 0 when its status is not 0.
    std::int64_t GetCounter() const override;

private:
    const NtQueryPerformanceCounterRoutine FNtQueryPerformanceCounter;
    const std::int64_t FFrequency;
};

// Stores a new timer in `out` when ntdll is already loaded, exports the
// routine, and the routine succeeds with a frequency above 0; otherwise leaves
// `out` empty.  Loads nothing and prints nothing.
void CreateTimerByNtQueryPerformanceCounter(TimerRef& out);

} // namespace harness
