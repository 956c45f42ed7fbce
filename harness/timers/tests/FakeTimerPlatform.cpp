// SPDX-License-Identifier: MIT
#include "FakeTimerPlatform.hpp"

namespace harness::testing_support {

// Answers the timer platform's calls from one global state, which the functions read anew on each
// call, so a test can change an answer after a timer exists. The calls also leave counts or
// requested names there for the test to check.
FakeTimerPlatformState Fake;

namespace {

// Serves as the module handle by its address alone.
char FakeNtdll;

bool FakeQueryFrequency(std::int64_t* frequency) {
    ++Fake.frequencyCalls;
    *frequency = Fake.frequency;
    return Fake.frequencySucceeds;
}

bool FakeQueryCounter(std::int64_t* count) {
    ++Fake.counterCalls;
    *count = Fake.counter;
    return Fake.counterSucceeds;
}

std::int32_t HARNESS_NTAPI FakeNtQueryPerformanceCounter(std::int64_t* counter,
                                                         std::int64_t* frequency) {
    ++Fake.ntCalls;
    *counter = Fake.ntCounter;
    *frequency = Fake.ntFrequency;
    // Both outputs are written even when the status reports failure, so a caller has to go by the
    // status.
    return Fake.ntStatus;
}

ModuleHandle FakeGetModuleHandle(const char* moduleName) {
    Fake.requestedModule = moduleName;
    return Fake.ntdllLoaded ? &FakeNtdll : nullptr;
}

EntryPoint FakeGetProcAddress(ModuleHandle module, const char* name) {
    Fake.requestedEntryPoint = name;
    // The name is recorded but not compared, so a test of the name must look at
    // requestedEntryPoint.
    if (module != &FakeNtdll || !Fake.ntdllExportsCounter) {
        return nullptr;
    }
    return reinterpret_cast<EntryPoint>(&FakeNtQueryPerformanceCounter);
}

std::uint32_t FakeGetTickCount() {
    ++Fake.tickCalls;
    return Fake.tick;
}

} // namespace

const TimerPlatform FakeTimerPlatform = {FakeQueryFrequency, FakeQueryCounter, FakeGetModuleHandle,
                                         FakeGetProcAddress, FakeGetTickCount};

} // namespace harness::testing_support
