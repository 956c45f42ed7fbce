// SPDX-License-Identifier: MIT
// The timer platform where there is no kernel32: stand-ins over the monotonic
// clock that give the results the timers rely on.
#include "TimerPlatform.hpp"

#include <chrono>
#include <cstring>
#include <strings.h>

namespace harness {
namespace {

constexpr std::int64_t kNanosecondsPerSecond = 1'000'000'000;

std::int64_t MonotonicNanoseconds() {
    const auto sinceStart = std::chrono::steady_clock::now().time_since_epoch();
    return std::chrono::duration_cast<std::chrono::nanoseconds>(sinceStart).count();
}

bool QueryFrequency(std::int64_t* frequency) {
    *frequency = kNanosecondsPerSecond;
    return true;
}

bool QueryCounter(std::int64_t* count) {
    *count = MonotonicNanoseconds();
    return true;
}

std::int32_t HARNESS_NTAPI QueryNtCounter(std::int64_t* counter, std::int64_t* frequency) {
    constexpr std::int32_t kAccessViolation = static_cast<std::int32_t>(0xC0000005u);
    if (counter == nullptr) {
        return kAccessViolation;
    }
    *counter = MonotonicNanoseconds();
    if (frequency != nullptr) {
        *frequency = kNanosecondsPerSecond;
    }
    return 0;
}

// The one "module" this platform knows; only its address matters.
char NtdllModule;

ModuleHandle FindLoadedModule(const char* moduleName) {
    // Module file names compare without regard to case, as on Windows.
    if (moduleName != nullptr && ::strcasecmp(moduleName, "ntdll.dll") == 0) {
        return &NtdllModule;
    }
    return nullptr;
}

EntryPoint FindEntryPoint(ModuleHandle module, const char* name) {
    if (module == &NtdllModule && name != nullptr &&
        std::strcmp(name, "NtQueryPerformanceCounter") == 0) {
        return reinterpret_cast<EntryPoint>(&QueryNtCounter);
    }
    return nullptr;
}

std::uint32_t ReadTickCount() {
    const auto sinceStart = std::chrono::steady_clock::now().time_since_epoch();
    const auto milliseconds = std::chrono::duration_cast<std::chrono::milliseconds>(sinceStart);
    // Conversion to an unsigned type keeps the count modulo 2^32: the wrap.
    return static_cast<std::uint32_t>(milliseconds.count());
}

} // namespace

const TimerPlatform& SystemTimerPlatform() {
    static const TimerPlatform platform = {QueryFrequency, QueryCounter, FindLoadedModule,
                                           FindEntryPoint, ReadTickCount};
    return platform;
}

} // namespace harness
