// SPDX-License-Identifier: MIT
#include "TimerPlatform.hpp"

namespace harness {
namespace {

// Keeps the table in force as one global pointer, where null selects the system's table; scoped
// overrides must end in reverse order of creation.
const TimerPlatform* ActivePlatform = nullptr;

} // namespace

const TimerPlatform& CurrentTimerPlatform() {
    return ActivePlatform != nullptr ? *ActivePlatform : SystemTimerPlatform();
}

ScopedTimerPlatform::ScopedTimerPlatform(const TimerPlatform& replacement)
    : FPrevious(ActivePlatform) {
    // Only the address is kept, so `replacement` must outlive this object.
    ActivePlatform = &replacement;
}

ScopedTimerPlatform::~ScopedTimerPlatform() {
    ActivePlatform = FPrevious;
}

} // namespace harness
