// SPDX-License-Identifier: MIT
// GilRelease.hpp - from how many bytes on the module's functions hash
// without the GIL: one size for the single-key, streaming and fixed-width
// batch functions alike.
#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>

namespace ostrand::python {

// From this many bytes on, the hash runs without the GIL, so that other
// threads go on meanwhile (64 KiB take some microseconds to hash); below,
// handing the GIL over and taking it back would cost more than the hash.
constexpr Py_ssize_t kReleaseGilFrom = 64 * 1024;

} // namespace ostrand::python
