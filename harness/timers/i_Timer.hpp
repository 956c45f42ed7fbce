// SPDX-License-Identifier: MIT
// i_Timer.hpp - the timer interface of the harness.
//
// A timer is a free-running count and the rate at which it advances.  A caller
// measures an interval by reading GetCounter before and after it, then
// GetFrequency, and divides the difference of the counts by the frequency.
#pragma once

#include <cstdint>
#include <memory>

namespace harness {

class ITimer {
public:
    virtual ~ITimer() = default;

    // Counts per second of GetCounter; the same value for the whole life of
    // the timer.
    virtual std::int64_t GetFrequency() const = 0;

    // The current count.
    virtual std::int64_t GetCounter() const = 0;

protected:
    ITimer() = default;
    ITimer(const ITimer&) = default;
    ITimer& operator=(const ITimer&) = default;
};

// Timers are reference counted: the object goes with its last reference.
using TimerRef = std::shared_ptr<ITimer>;

} // namespace harness
