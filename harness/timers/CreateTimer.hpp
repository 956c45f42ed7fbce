// SPDX-License-Identifier: MIT
// CreateTimer.hpp - picks the first timer source that works.
#pragma once

#include "i_Timer.hpp"

namespace harness {

// Tries the performance counter, then ntdll's counter, then the millisecond
// tick, and stores the first timer that works in `out`: there always is one.
// Each source that fails prints its line ("QueryPerformanceCounter does not
// work", "NtQueryPerformanceCounter does not work").  Every call probes anew.
void CreateTimer(TimerRef& out);

} // namespace harness
