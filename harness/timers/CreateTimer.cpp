// SPDX-License-Identifier: MIT
#include "CreateTimer.hpp"

#include "Console.hpp"
#include "u_TimerByGetTickCount.hpp"
#include "u_TimerByNtQueryPerformanceCounter.hpp"
#include "u_TimerByQueryPerformanceCounter.hpp"

namespace harness {

// Chains the creators through one variable: a failed probe leaves `out` empty, and that alone
// decides whether a line is printed and the next source is tried.
void CreateTimer(TimerRef& out) {
    CreateTimerByQueryPerformanceCounter(out);
    if (!out) {
        WriteLine("QueryPerformanceCounter does not work");
        CreateTimerByNtQueryPerformanceCounter(out);
    }
    if (!out) {
        WriteLine("NtQueryPerformanceCounter does not work");
        CreateTimerByGetTickCount(out);
    }
}

} // namespace harness
