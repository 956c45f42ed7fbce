// SPDX-License-Identifier: MIT
// The timer platform of Windows: the kernel32 functions behind the table.
#include "TimerPlatform.hpp"

#include <windows.h>

namespace harness {
namespace {

bool QueryFrequency(std::int64_t* frequency) {
    LARGE_INTEGER value{};
    const bool succeeded = ::QueryPerformanceFrequency(&value) != 0;
    *frequency = value.QuadPart;
    return succeeded;
}

bool QueryCounter(std::int64_t* count) {
    LARGE_INTEGER value{};
    const bool succeeded = ::QueryPerformanceCounter(&value) != 0;
    *count = value.QuadPart;
    return succeeded;
}

ModuleHandle FindLoadedModule(const char* moduleName) {
    return static_cast<ModuleHandle>(::GetModuleHandleA(moduleName));
}

EntryPoint FindEntryPoint(ModuleHandle module, const char* name) {
    // FARPROC to the generic entry point type; the caller casts it on to the
    // routine's real type.
    return reinterpret_cast<EntryPoint>(::GetProcAddress(static_cast<HMODULE>(module), name));
}

std::uint32_t ReadTickCount() {
    return static_cast<std::uint32_t>(::GetTickCount());
}

} // namespace

const TimerPlatform& SystemTimerPlatform() {
    static const TimerPlatform platform = {QueryFrequency, QueryCounter, FindLoadedModule,
                                           FindEntryPoint, ReadTickCount};
    return platform;
}

} // namespace harness
