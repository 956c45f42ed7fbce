// SPDX-License-Identifier: MIT
// u_TimerByGetTickCount.hpp - a timer over the 32-bit millisecond tick.  It
// cannot fail, so it is the last resort of CreateTimer.
#pragma once

#include "i_Timer.hpp"

#include <cstdint>

namespace harness {

class TTimerByGetTickCount final : public ITimer {
public:
    TTimerByGetTickCount() = default;

    // Always 1000.
    std::int64_t GetFrequency() const override;

    // The tick widened without sign extension: a reading taken after the tick
    // wrapped is smaller than one taken before, and stays so.
    std::int64_t GetCounter() const override;
};

// Stores a new tick timer in `out`.  There is no probe.
void CreateTimerByGetTickCount(TimerRef& out);

} // namespace harness
