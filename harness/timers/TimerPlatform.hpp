// SPDX-License-Identifier: MIT
// TimerPlatform.hpp - the system counters the timers read, as a table of
// functions that tests can replace.
//
// On Windows the table holds the kernel32 functions themselves (and ntdll's
// counter, found by name at run time).  Elsewhere it holds stand-ins over the
// monotonic clock that give the same results: a performance counter in
// nanoseconds, a 32-bit millisecond tick that wraps to 0, and a module lookup
// that knows "ntdll.dll" with its entry point "NtQueryPerformanceCounter".
#pragma once

#include <cstdint>

#if defined(_WIN32)
#define HARNESS_NTAPI __stdcall
#else
#define HARNESS_NTAPI
#endif

namespace harness {

// A loaded module, or null.
using ModuleHandle = void*;

// An exported entry point of unspecified type, or null; cast it to the
// routine's own type before calling.
using EntryPoint = void (*)();

// ntdll's counter: writes the current count and the counts per second,
// returns 0 on success.
using NtQueryPerformanceCounterRoutine = std::int32_t(HARNESS_NTAPI*)(std::int64_t* counter,
                                                                      std::int64_t* frequency);

struct TimerPlatform {
    // Each writes through its argument and returns true on success.
    bool (*QueryPerformanceFrequency)(std::int64_t* frequency);
    bool (*QueryPerformanceCounter)(std::int64_t* count);

    // The handle of a module that is already loaded, by file name; loads
    // nothing.
    ModuleHandle (*GetModuleHandleA)(const char* moduleName);

    // The entry point that `module` exports under `name`.
    EntryPoint (*GetProcAddress)(ModuleHandle module, const char* name);

    // Milliseconds since the system started, wrapping to 0 after 2^32.
    std::uint32_t (*GetTickCount)();
};

// The operating system's counters.
const TimerPlatform& SystemTimerPlatform();

// The table the timers call right now: the system's, unless a
// ScopedTimerPlatform is in force.
const TimerPlatform& CurrentTimerPlatform();

// Puts another table in force for its lifetime and restores the previous one
// when it ends (tests).  Overrides nest.
class ScopedTimerPlatform {
public:
    explicit ScopedTimerPlatform(const TimerPlatform& replacement);
    ~ScopedTimerPlatform();

    ScopedTimerPlatform(const ScopedTimerPlatform&) = delete;
    ScopedTimerPlatform& operator=(const ScopedTimerPlatform&) = delete;

private:
    const TimerPlatform* FPrevious;
};

} // namespace harness
