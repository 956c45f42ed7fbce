// SPDX-License-Identifier: MIT
#include "u_TimerByGetTickCount.hpp"

#include "TimerPlatform.hpp"

#include <memory>

namespace harness {

// Presents the platform's millisecond tick as an ITimer; the object holds no state, and each
// reading asks the current platform anew.
std::int64_t TTimerByGetTickCount::GetFrequency() const {
    return 1000;
}

std::int64_t TTimerByGetTickCount::GetCounter() const {
    return static_cast<std::int64_t>(CurrentTimerPlatform().GetTickCount());
}

void CreateTimerByGetTickCount(TimerRef& out) {
    out = std::make_shared<TTimerByGetTickCount>();
}

} // namespace harness
