// SPDX-License-Identifier: MIT
// StreamObject.hpp - the tail-first streams of ostrand._ostrand: the type
// Stream and the six functions that begin one (StreamObject.cpp).
#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>

namespace ostrand::python {

// Adds the type Stream to the module; -1 with an exception set on failure.
int AddStreamType(PyObject* module);

// METH_FASTCALL functions of the module (self is the module).
PyObject* Hash32Stream(PyObject* module, PyObject* const* args, Py_ssize_t nargs);
PyObject* Hash64Stream(PyObject* module, PyObject* const* args, Py_ssize_t nargs);
PyObject* Hash64WithSeedStream(PyObject* module, PyObject* const* args, Py_ssize_t nargs);
PyObject* Hash64WithSeedsStream(PyObject* module, PyObject* const* args, Py_ssize_t nargs);
PyObject* Hash128Stream(PyObject* module, PyObject* const* args, Py_ssize_t nargs);
PyObject* Hash128WithSeedStream(PyObject* module, PyObject* const* args, Py_ssize_t nargs);

extern const char kHash32StreamDoc[];
extern const char kHash64StreamDoc[];
extern const char kHash64WithSeedStreamDoc[];
extern const char kHash64WithSeedsStreamDoc[];
extern const char kHash128StreamDoc[];
extern const char kHash128WithSeedStreamDoc[];

} // namespace ostrand::python
