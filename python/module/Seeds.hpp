// SPDX-License-Identifier: MIT
// Seeds.hpp - the seed arguments of ostrand._ostrand's functions as the
// words the hash functions take, one conversion for the single-key, batch
// and streaming functions alike, and a 128-bit result back to one int.
#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include "CityHash.h"

#include <cstdint>

namespace ostrand::python {

// ValueError for a seed out of range, naming it where it can be printed: an
// int of more digits than the interpreter converts to text (4300 by default)
// is described by its size instead.
inline void SetSeedRangeError(const char* range, PyObject* value) {
    PyObject* const text = PyObject_Str(value);
    if (text == nullptr) {
        PyErr_Clear();
        PyErr_Format(PyExc_ValueError, "a %s, not an int of more digits than str() prints", range);
        return;
    }
    PyErr_Format(PyExc_ValueError, "a %s, not %U", range, text);
    Py_DECREF(text);
}

// A seed as an unsigned 64-bit word; ints out of range raise ValueError,
// other objects are taken through __index__ (TypeError without it).
inline bool Seed64(PyObject* object, std::uint64_t* seed) {
    PyObject* const value = PyNumber_Index(object);
    if (value == nullptr) {
        return false;
    }
    const unsigned long long word = PyLong_AsUnsignedLongLong(value);
    const bool ok = !(word == static_cast<unsigned long long>(-1) && PyErr_Occurred());
    if (!ok && PyErr_ExceptionMatches(PyExc_OverflowError)) {
        PyErr_Clear();
        SetSeedRangeError("64-bit seed must be from 0 to 2**64 - 1", value);
    }
    Py_DECREF(value);
    *seed = word;
    return ok;
}

// A 128-bit seed: one int whose low 64 bits are the low half.
inline bool Seed128(PyObject* object, Uint128* seed) {
    PyObject* const value = PyNumber_Index(object);
    if (value == nullptr) {
        return false;
    }
    bool ok = false;
    seed->low = PyLong_AsUnsignedLongLong(value);
    seed->high = 0;
    if (!PyErr_Occurred()) {
        ok = true;
    } else if (PyErr_ExceptionMatches(PyExc_OverflowError)) {
        // Negative, or wider than 64 bits: the high half decides.
        PyErr_Clear();
        seed->low = PyLong_AsUnsignedLongLongMask(value);
        PyObject* const shift = PyLong_FromLong(64);
        PyObject* const high = shift == nullptr ? nullptr : PyNumber_Rshift(value, shift);
        Py_XDECREF(shift);
        if (high != nullptr) {
            seed->high = PyLong_AsUnsignedLongLong(high);
            ok = !PyErr_Occurred();
            Py_DECREF(high);
            if (!ok && PyErr_ExceptionMatches(PyExc_OverflowError)) {
                PyErr_Clear();
                SetSeedRangeError("128-bit seed must be from 0 to 2**128 - 1", value);
            }
        }
    }
    Py_DECREF(value);
    return ok;
}

// high << 64 | low as one int.
inline PyObject* FromUint128(Uint128 value) {
    if (value.high == 0) {
        return PyLong_FromUnsignedLongLong(value.low);
    }
    PyObject* const high = PyLong_FromUnsignedLongLong(value.high);
    PyObject* const low = PyLong_FromUnsignedLongLong(value.low);
    PyObject* const shift = PyLong_FromLong(64);
    PyObject* const shifted =
        high && low && shift ? PyNumber_Lshift(high, shift) : static_cast<PyObject*>(nullptr);
    PyObject* const result = shifted ? PyNumber_Or(shifted, low) : static_cast<PyObject*>(nullptr);
    Py_XDECREF(high);
    Py_XDECREF(low);
    Py_XDECREF(shift);
    Py_XDECREF(shifted);
    return result;
}

} // namespace ostrand::python
