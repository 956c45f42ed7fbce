// SPDX-License-Identifier: MIT
// The three timers and CreateTimer's choice between them, over a fake
// platform, and a smoke run over the system's own counters.
#include "CreateTimer.hpp"
#include "FakeTimerPlatform.hpp"
#include "TimerPlatform.hpp"
#include "u_TimerByGetTickCount.hpp"
#include "u_TimerByNtQueryPerformanceCounter.hpp"
#include "u_TimerByQueryPerformanceCounter.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace harness {
namespace {

using testing_support::Fake;
using testing_support::FakeTimerPlatform;

// Checks the timers through their creation functions, mostly over the fake platform. The fixture
// resets the shared fake state and puts the fake table in force; a test then breaks a source or
// sets a reading, creates a timer and compares its type, its values, the printed lines and the
// recorded calls. State has to be broken before creation to affect the probe, and changed after it
// to affect readings. The last group runs without the fixture and so reaches the system's own
// counters.
constexpr const char* kFirstRouteFails = "QueryPerformanceCounter does not work\n";
constexpr const char* kBothRoutesFail =
    "QueryPerformanceCounter does not work\nNtQueryPerformanceCounter does not work\n";

// GoogleTest builds a new fixture object for each test, so settings made in one test don't leak
// into the next.
class FakePlatformTest : public ::testing::Test {
protected:
    FakePlatformTest() { Fake = {}; }

    // Runs CreateTimer into `timer` and returns what it printed.
    static std::string CreateTimerPrinting(TimerRef& timer) {
        ::testing::internal::CaptureStdout();
        CreateTimer(timer);
        // This also ends the capture and restores standard output; a second capture can't begin
        // before that.
        return ::testing::internal::GetCapturedStdout();
    }

private:
    // In force from the fixture's construction to its destruction, so it covers the whole test
    // body.
    ScopedTimerPlatform FOverride{FakeTimerPlatform};
};

using Create = void (*)(TimerRef&);

template <typename Timer>
bool Is(const TimerRef& timer) {
    // An empty reference yields a null pointer here, so the answer is false rather than a crash.
    return dynamic_cast<const Timer*>(timer.get()) != nullptr;
}

// --- CreateTimer: which source, which lines --------------------------------

using CreateTimerTest = FakePlatformTest;

TEST_F(CreateTimerTest, PerformanceCounterThatWorksIsTakenSilently) {
    TimerRef timer;
    EXPECT_EQ(CreateTimerPrinting(timer), "");
    ASSERT_TRUE(Is<TTimerByQueryPerformanceCounter>(timer));
    EXPECT_EQ(timer->GetFrequency(), 3'579'545);
    EXPECT_EQ(Fake.ntCalls, 0) << "the ntdll route must not be probed";
}

// One way to make a source fail. The name becomes part of the test's name, so it must be unique
// within its suite and hold only characters that GoogleTest accepts there.
struct Breakage {
    const char* name;
    std::function<void()> apply;
};

// GoogleTest finds this by argument-dependent lookup and shows the name in its messages instead of
// the object's raw bytes.
void PrintTo(const Breakage& breakage, std::ostream* os) {
    *os << breakage.name;
}

std::string BreakageName(const ::testing::TestParamInfo<Breakage>& info) {
    return info.param.name;
}

class FirstRouteFails : public FakePlatformTest, public ::testing::WithParamInterface<Breakage> {};

TEST_P(FirstRouteFails, OneLineAndTheNtdllTimerWithTheRoutinesFrequency) {
    GetParam().apply();
    // Differs from the fake's default of 10,000,000, so the check below shows that the value
    // really comes from the routine.
    Fake.ntFrequency = 24'000'000;
    TimerRef timer;
    EXPECT_EQ(CreateTimerPrinting(timer), kFirstRouteFails);
    ASSERT_TRUE(Is<TTimerByNtQueryPerformanceCounter>(timer));
    EXPECT_EQ(timer->GetFrequency(), 24'000'000);
}

// A zero frequency counts as a failure even though the call itself reports success.
INSTANTIATE_TEST_SUITE_P(
    , FirstRouteFails,
    ::testing::Values(Breakage{"FrequencyCallFails", [] { Fake.frequencySucceeds = false; }},
                      Breakage{"FrequencyIsZero", [] { Fake.frequency = 0; }},
                      Breakage{"CounterProbeFails", [] { Fake.counterSucceeds = false; }}),
    BreakageName);

class BothRoutesFail : public FakePlatformTest, public ::testing::WithParamInterface<Breakage> {};

TEST_P(BothRoutesFail, TwoLinesInOrderAndTheTickTimer) {
    // Breaks the first route for every case, so that the parameter has only the ntdll route left
    // to break.
    Fake.frequency = 0;
    GetParam().apply();
    TimerRef timer;
    EXPECT_EQ(CreateTimerPrinting(timer), kBothRoutesFail);
    ASSERT_TRUE(Is<TTimerByGetTickCount>(timer));
    EXPECT_EQ(timer->GetFrequency(), 1000);
}

// The two frequency cases leave the status at 0, which shows that success also needs a frequency
// above zero.
INSTANTIATE_TEST_SUITE_P(
    , BothRoutesFail,
    ::testing::Values(Breakage{"NtdllNotLoaded", [] { Fake.ntdllLoaded = false; }},
                      Breakage{"RoutineMissing", [] { Fake.ntdllExportsCounter = false; }},
                      Breakage{"StatusNotZero", [] { Fake.ntStatus = -1073741823; }},
                      Breakage{"FrequencyZero", [] { Fake.ntFrequency = 0; }},
                      Breakage{"FrequencyNegative", [] { Fake.ntFrequency = -1; }}),
    BreakageName);

TEST_F(CreateTimerTest, EveryCallProbesAnewAndPrintsItsLinesAgain) {
    Fake.frequency = 0;
    // A positive status; the parameterized cases use a negative one, so both signs are covered as
    // failures.
    Fake.ntStatus = 1;
    TimerRef first;
    TimerRef second;
    ::testing::internal::CaptureStdout();
    CreateTimer(first);
    CreateTimer(second);
    // One capture spans both calls, so the two-line text is expected twice, four lines in all.
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              std::string(kBothRoutesFail) + kBothRoutesFail);
    EXPECT_EQ(Fake.frequencyCalls, 2);
    EXPECT_EQ(Fake.ntCalls, 2);
    // Both timers are still alive here, so different addresses prove that they are separate
    // objects.
    EXPECT_NE(first, second);
}

TEST_F(CreateTimerTest, AsksForNtdllAndTheRoutineByTheirNames) {
    Fake.frequency = 0;
    TimerRef timer;
    // The call is used for its probes; the printed lines are captured and dropped.
    CreateTimerPrinting(timer);
    EXPECT_EQ(Fake.requestedModule, "ntdll.dll");
    EXPECT_EQ(Fake.requestedEntryPoint, "NtQueryPerformanceCounter");
}

// --- Creation operations: the output variable ------------------------------

using CreationTest = FakePlatformTest;

TEST_F(CreationTest, FailedProbeEmptiesTheOutputAndReleasesWhatItHeld) {
    struct Case {
        const char* name;
        Create create;
        std::function<void()> breakIt;
    };
    const Case cases[] = {
        {"performance counter", CreateTimerByQueryPerformanceCounter, [] { Fake.frequency = 0; }},
        {"ntdll counter", CreateTimerByNtQueryPerformanceCounter, [] { Fake.ntStatus = 1; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the previous case's breakage, which would otherwise still be set when the next
        // creator runs.
        Fake = {};
        c.breakIt();
        TimerRef out = std::make_shared<TTimerByGetTickCount>();
        // A weak reference doesn't keep the timer alive, so it expires exactly when `out` lets go
        // of the object.
        const std::weak_ptr<ITimer> previous = out;
        c.create(out);
        EXPECT_EQ(out, nullptr);
        EXPECT_TRUE(previous.expired());
    }
}

// The fake keeps its defaults here, so all three creators succeed and each has to replace the
// timer that `out` already holds.
TEST_F(CreationTest, StoringATimerReleasesThePreviousOne) {
    const Create creators[] = {CreateTimerByQueryPerformanceCounter,
                               CreateTimerByNtQueryPerformanceCounter, CreateTimerByGetTickCount};
    for (const Create create : creators) {
        TimerRef out = std::make_shared<TTimerByGetTickCount>();
        const std::weak_ptr<ITimer> previous = out;
        create(out);
        EXPECT_NE(out, nullptr);
        EXPECT_TRUE(previous.expired());
    }
}

// --- Readings ----------------------------------------------------------------

using ReadingTest = FakePlatformTest;

TEST_F(ReadingTest, PerformanceCounterTimerReadsTheCounterOnceAndTheFrequencyNever) {
    TimerRef timer;
    CreateTimerByQueryPerformanceCounter(timer);
    ASSERT_NE(timer, nullptr);
    // The probe makes calls of its own, so the counts are taken after it and the checks below look
    // only at what the readings add.
    const int frequencyCallsAfterProbe = Fake.frequencyCalls;
    const int counterCallsAfterProbe = Fake.counterCalls;
    Fake.frequency = 1;
    // This is 4294967297, one more than 2^32; a reading cut to 32 bits would give 1.
    Fake.counter = 0x1'0000'0001;

    EXPECT_EQ(timer->GetFrequency(), 3'579'545);
    EXPECT_EQ(timer->GetCounter(), 0x1'0000'0001);
    EXPECT_EQ(Fake.frequencyCalls, frequencyCallsAfterProbe);
    EXPECT_EQ(Fake.counterCalls, counterCallsAfterProbe + 1);
}

TEST_F(ReadingTest, NtdllTimerKeepsTheProbedFrequencyAndReadsZeroOnFailure) {
    TimerRef timer;
    CreateTimerByNtQueryPerformanceCounter(timer);
    ASSERT_NE(timer, nullptr);
    // The fake hands out this new frequency with every reading, yet the timer must go on reporting
    // the probed 10,000,000.
    Fake.ntFrequency = 1;
    Fake.ntCounter = 123'456'789'012;
    const int callsAfterProbe = Fake.ntCalls;

    EXPECT_EQ(timer->GetFrequency(), 10'000'000);
    EXPECT_EQ(timer->GetCounter(), 123'456'789'012);
    Fake.ntStatus = static_cast<std::int32_t>(0xC0000005u);
    // The fake still writes 123,456,789,012 before it returns the failing status, so the 0 comes
    // from the timer's check of the status.
    EXPECT_EQ(timer->GetCounter(), 0);
    EXPECT_EQ(Fake.ntCalls, callsAfterProbe + 2) << "one call per reading, none for the frequency";
}

TEST_F(ReadingTest, TickIsWidenedWithoutSignExtension) {
    // The values lie on both sides of the 32-bit sign bit: 0x80000000 must read as 2147483648, not
    // -2147483648, and the last one as 4294967295, not -1.
    const std::uint32_t ticks[] = {0u, 1000u, 0x7fff'ffffu, 0x8000'0000u, 4294967295u};
    TimerRef timer;
    CreateTimerByGetTickCount(timer);
    EXPECT_EQ(timer->GetFrequency(), 1000);
    for (const std::uint32_t tick : ticks) {
        Fake.tick = tick;
        EXPECT_EQ(timer->GetCounter(), static_cast<std::int64_t>(tick));
    }
    Fake.tick = 4294967295u;
    EXPECT_EQ(timer->GetCounter(), INT64_C(4294967295));
}

TEST_F(ReadingTest, IntervalOverTheTickWrapStaysNegative) {
    TimerRef timer;
    CreateTimerByGetTickCount(timer);
    Fake.tick = 4294967290u;
    const std::int64_t before = timer->GetCounter();
    Fake.tick = 5u;
    const std::int64_t after = timer->GetCounter();
    // The tick moves on by 11 through the wrap, but the counts are subtracted as they stand: 5 -
    // 4294967290 = -4294967285.
    EXPECT_EQ(after - before, INT64_C(-4294967285));
}

// --- The system's own counters ---------------------------------------------

TEST(SystemTimers, EverySourceWorksAndCountsForward) {
    // No override is in force in this test, so the creators use the system's table.
    const Create creators[] = {CreateTimerByQueryPerformanceCounter,
                               CreateTimerByNtQueryPerformanceCounter, CreateTimerByGetTickCount};
    for (const Create create : creators) {
        TimerRef timer;
        create(timer);
        ASSERT_NE(timer, nullptr);
        EXPECT_GT(timer->GetFrequency(), 0);
        const std::int64_t first = timer->GetCounter();
        const std::int64_t second = timer->GetCounter();
        EXPECT_GE(first, 0);
        // Equal readings are allowed, since two calls can fall within the same millisecond of the
        // tick.
        EXPECT_GE(second, first);
    }
}

TEST(SystemTimers, CreateTimerTakesThePerformanceCounterSilently) {
    TimerRef timer;
    ::testing::internal::CaptureStdout();
    CreateTimer(timer);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    EXPECT_TRUE(Is<TTimerByQueryPerformanceCounter>(timer));
}

#if !defined(_WIN32)
TEST(SystemTimers, StandInModuleLookupKnowsOnlyNtdllAndItsCounter) {
    const TimerPlatform& platform = SystemTimerPlatform();
    // Upper case on purpose: the lookup has to ignore case, as the Windows one does.
    const ModuleHandle ntdll = platform.GetModuleHandleA("NTDLL.DLL");
    ASSERT_NE(ntdll, nullptr);
    EXPECT_EQ(platform.GetModuleHandleA("kernel32.dll"), nullptr);
    EXPECT_EQ(platform.GetProcAddress(ntdll, "NtQuerySystemTime"), nullptr);
    // The right name isn't enough; the handle must be the one that the lookup returned.
    EXPECT_EQ(platform.GetProcAddress(nullptr, "NtQueryPerformanceCounter"), nullptr);

    // The table returns a generic function pointer, which must be cast back to the routine's real
    // type before the call.
    const auto routine = reinterpret_cast<NtQueryPerformanceCounterRoutine>(
        platform.GetProcAddress(ntdll, "NtQueryPerformanceCounter"));
    ASSERT_NE(routine, nullptr);
    // Starting at -1 lets the checks below show that the routine wrote both values.
    std::int64_t counter = -1;
    std::int64_t frequency = -1;
    EXPECT_EQ(routine(&counter, &frequency), 0);
    EXPECT_EQ(frequency, 1'000'000'000);
    EXPECT_GE(counter, 0);
}
#endif

} // namespace
} // namespace harness
