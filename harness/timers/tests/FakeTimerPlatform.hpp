// SPDX-License-Identifier: MIT
// A timer platform whose every answer a test sets, and which records what it
// was asked.
#pragma once

#include "TimerPlatform.hpp"

#include <cstdint>
#include <string>

namespace harness::testing_support {

struct FakeTimerPlatformState {
    bool frequencySucceeds = true;
    std::int64_t frequency = 3'579'545;
    bool counterSucceeds = true;
    std::int64_t counter = 1'000;
    int frequencyCalls = 0;
    int counterCalls = 0;

    bool ntdllLoaded = true;
    bool ntdllExportsCounter = true;
    std::int32_t ntStatus = 0;
    std::int64_t ntCounter = 5'000;
    std::int64_t ntFrequency = 10'000'000;
    int ntCalls = 0;
    std::string requestedModule;
    std::string requestedEntryPoint;

    std::uint32_t tick = 0;
    int tickCalls = 0;
};

// What the fake platform answers; tests reset and set it.
extern FakeTimerPlatformState Fake;

extern const TimerPlatform FakeTimerPlatform;

} // namespace harness::testing_support
