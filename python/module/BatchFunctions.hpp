// SPDX-License-Identifier: MIT
// BatchFunctions.hpp - the batch functions of ostrand._ostrand and the seed
// keyword of its single-key functions (BatchFunctions.cpp).
#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>

namespace ostrand::python {

// METH_FASTCALL | METH_KEYWORDS functions.
PyObject* Hash32Many(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames);
PyObject* Hash64Many(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames);
PyObject* Hash128Many(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames);
// METH_NOARGS.
PyObject* BatchPath(PyObject*, PyObject*);

extern const char kHash32ManyDoc[];
extern const char kHash64ManyDoc[];
extern const char kHash128ManyDoc[];
extern const char kBatchPathDoc[];

// The module's state, which the batch functions read: its size, and its
// setting up (from the module's exec slot), traversal and clearing.
extern const Py_ssize_t kBatchStateSize;
int InitBatchState(PyObject* module);
int TraverseBatchState(PyObject* module, visitproc visit, void* arg);
int ClearBatchState(PyObject* module);

// The keyword arguments of a single-key function that takes seed= only:
// *seed is the seed given, or null for none (or None).  False, with
// TypeError set, for any other keyword.
bool SeedKeyword(const char* function, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames,
                 PyObject** seed);

} // namespace ostrand::python
