// SPDX-License-Identifier: MIT
// OstrandModule.cpp - the compiled module ostrand._ostrand: the six hash
// functions of the inline back-end for Python, over the bytes of any
// C-contiguous object with the buffer protocol.
//
// Python users hash many short keys, so the cost of one call is what they
// feel.  The functions therefore take their arguments as METH_FASTCALL
// vectors, read bytes and short bytearray and memoryview objects in place
// without asking for a buffer, and keep the GIL for inputs below
// kReleaseGilFrom bytes, where handing it over and taking it back would cost
// more than the hash itself.
#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include "BatchFunctions.hpp"
#include "CityHash.h"
#include "GilRelease.hpp"
#include "Seeds.hpp"
#include "StreamObject.hpp"

#include <cstddef>
#include <cstdint>

#ifndef OSTRAND_VERSION_STRING
#error "the build passes the project version as OSTRAND_VERSION_STRING"
#endif

namespace {

using ostrand::python::FromUint128;
using ostrand::python::kReleaseGilFrom;
using ostrand::python::Seed128;
using ostrand::python::Seed64;

// The bytes of one data argument, valid until the object goes out of scope.
class InputBytes {
public:
    InputBytes() = default;
    InputBytes(const InputBytes&) = delete;
    InputBytes& operator=(const InputBytes&) = delete;
    ~InputBytes() {
        if (held_) {
            PyBuffer_Release(&view_);
        }
    }

    // False, with a Python exception set, when data has no usable bytes.
    bool Acquire(PyObject* data) {
        // A bytes object never changes; a bytearray cannot change while the
        // GIL is held, which it is for short inputs.
        if (PyBytes_CheckExact(data)) {
            return Take(PyBytes_AS_STRING(data), PyBytes_GET_SIZE(data));
        }
        if (PyByteArray_CheckExact(data) && PyByteArray_GET_SIZE(data) < kReleaseGilFrom) {
            return Take(PyByteArray_AS_STRING(data), PyByteArray_GET_SIZE(data));
        }
        if (PyMemoryView_Check(data)) {
            // A short view is read straight from the view, as the buffer
            // protocol would hand it out, when it is C-contiguous and still
            // holds its exporter's buffer (the flags of CPython's memoryview).
            const auto* const view = reinterpret_cast<const PyMemoryViewObject*>(data);
            const bool usable =
                (view->flags & (_Py_MEMORYVIEW_RELEASED | _Py_MEMORYVIEW_C)) == _Py_MEMORYVIEW_C &&
                (view->mbuf->flags & _Py_MANAGED_BUFFER_RELEASED) == 0;
            if (usable && view->view.len < kReleaseGilFrom) {
                return Take(static_cast<const char*>(view->view.buf), view->view.len);
            }
        }
        // Everything else through the buffer protocol, which also keeps a
        // bytearray from being resized while the GIL is released.  Strides
        // are asked for so that every exporter hands out non-contiguous
        // memory alike, and it is refused here with one error.
        if (PyObject_GetBuffer(data, &view_, PyBUF_STRIDES) != 0) {
            if (PyUnicode_Check(data)) {
                PyErr_SetString(PyExc_TypeError,
                                "a str has no bytes to hash: encode it first, e.g. text.encode()");
            }
            return false;
        }
        held_ = true;
        if (!PyBuffer_IsContiguous(&view_, 'C')) {
            PyErr_SetString(
                PyExc_BufferError,
                "data must be C-contiguous: copy a strided view first, e.g. bytes(view)");
            return false;
        }
        return Take(static_cast<const char*>(view_.buf), view_.len);
    }

    const char* bytes() const { return bytes_; }
    std::size_t size() const { return size_; }
    bool releasesGil() const { return releasesGil_; }

private:
    bool Take(const char* bytes, Py_ssize_t size) {
        bytes_ = bytes;
        size_ = static_cast<std::size_t>(size);
        releasesGil_ = size >= kReleaseGilFrom;
        return true;
    }

    Py_buffer view_{};
    bool held_ = false;
    const char* bytes_ = nullptr;
    std::size_t size_ = 0;
    bool releasesGil_ = false;
};

// hash(bytes, size), without the GIL for long inputs.
template <class Hash>
auto Run(const InputBytes& input, Hash hash) {
    if (!input.releasesGil()) {
        return hash(input.bytes(), input.size());
    }
    PyThreadState* const state = PyEval_SaveThread();
    const auto result = hash(input.bytes(), input.size());
    PyEval_RestoreThread(state);
    return result;
}

bool CheckArgumentCount(const char* name, Py_ssize_t given, Py_ssize_t expected) {
    if (given == expected) {
        return true;
    }
    PyErr_Format(PyExc_TypeError, "%s() takes exactly %zd argument%s (%zd given)", name, expected,
                 expected == 1 ? "" : "s", given);
    return false;
}

PyObject* Hash32(PyObject*, PyObject* const* args, Py_ssize_t nargs) {
    InputBytes input;
    if (!CheckArgumentCount("city_hash32", nargs, 1) || !input.Acquire(args[0])) {
        return nullptr;
    }
    return PyLong_FromUnsignedLong(Run(input, CityHash32));
}

// seed=: CityHash64WithSeed.
PyObject* Hash64(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    PyObject* seedArgument = nullptr;
    std::uint64_t seed = 0;
    InputBytes input;
    if (!ostrand::python::SeedKeyword("city_hash64", args, nargs, kwnames, &seedArgument) ||
        !CheckArgumentCount("city_hash64", nargs, 1) ||
        (seedArgument != nullptr && !Seed64(seedArgument, &seed)) || !input.Acquire(args[0])) {
        return nullptr;
    }
    if (seedArgument != nullptr) {
        return PyLong_FromUnsignedLongLong(Run(input, [seed](const char* s, std::size_t len) {
            return CityHash64WithSeed(s, len, seed);
        }));
    }
    return PyLong_FromUnsignedLongLong(Run(input, CityHash64));
}

// The seeds are read before the data: their __index__ may run Python code,
// which could resize a bytearray that was already taken in place.
PyObject* Hash64WithSeed(PyObject*, PyObject* const* args, Py_ssize_t nargs) {
    std::uint64_t seed = 0;
    InputBytes input;
    if (!CheckArgumentCount("city_hash64_with_seed", nargs, 2) || !Seed64(args[1], &seed) ||
        !input.Acquire(args[0])) {
        return nullptr;
    }
    return PyLong_FromUnsignedLongLong(Run(input, [seed](const char* s, std::size_t len) {
        return CityHash64WithSeed(s, len, seed);
    }));
}

PyObject* Hash64WithSeeds(PyObject*, PyObject* const* args, Py_ssize_t nargs) {
    std::uint64_t seed0 = 0;
    std::uint64_t seed1 = 0;
    InputBytes input;
    if (!CheckArgumentCount("city_hash64_with_seeds", nargs, 3) || !Seed64(args[1], &seed0) ||
        !Seed64(args[2], &seed1) || !input.Acquire(args[0])) {
        return nullptr;
    }
    return PyLong_FromUnsignedLongLong(Run(input, [seed0, seed1](const char* s, std::size_t len) {
        return CityHash64WithSeeds(s, len, seed0, seed1);
    }));
}

// seed=: CityHash128WithSeed.
PyObject* Hash128(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    PyObject* seedArgument = nullptr;
    Uint128 seed{};
    InputBytes input;
    if (!ostrand::python::SeedKeyword("city_hash128", args, nargs, kwnames, &seedArgument) ||
        !CheckArgumentCount("city_hash128", nargs, 1) ||
        (seedArgument != nullptr && !Seed128(seedArgument, &seed)) || !input.Acquire(args[0])) {
        return nullptr;
    }
    if (seedArgument != nullptr) {
        return FromUint128(Run(input, [seed](const char* s, std::size_t len) {
            return CityHash128WithSeed(s, len, seed);
        }));
    }
    return FromUint128(Run(input, CityHash128));
}

PyObject* Hash128WithSeed(PyObject*, PyObject* const* args, Py_ssize_t nargs) {
    Uint128 seed{};
    InputBytes input;
    if (!CheckArgumentCount("city_hash128_with_seed", nargs, 2) || !Seed128(args[1], &seed) ||
        !input.Acquire(args[0])) {
        return nullptr;
    }
    return FromUint128(Run(input, [seed](const char* s, std::size_t len) {
        return CityHash128WithSeed(s, len, seed);
    }));
}

// The first lines up to "--" give inspect.signature() the parameters.
PyDoc_STRVAR(Hash32Doc, "city_hash32($module, data, /)\n--\n\n"
                        "CityHash32 of the bytes of data: an int of 32 bits.\n\n"
                        ">>> hex(ostrand.city_hash32(b\"\\xe4\"))\n"
                        "'0x99929334'\n");

PyDoc_STRVAR(Hash64Doc, "city_hash64($module, data, /, *, seed=None)\n--\n\n"
                        "CityHash64 of the bytes of data: an int of 64 bits; with a seed,\n"
                        "CityHash64WithSeed.\n\n"
                        ">>> hex(ostrand.city_hash64(b\"\"))\n"
                        "'0x9ae16a3b2f90404f'\n"
                        ">>> hex(ostrand.city_hash64(bytearray(b\"\\xe4\")))\n"
                        "'0x541150e87f415e96'\n");

PyDoc_STRVAR(Hash64WithSeedDoc,
             "city_hash64_with_seed($module, data, seed, /)\n--\n\n"
             "CityHash64WithSeed of the bytes of data and a seed from 0 to 2**64 - 1.\n\n"
             ">>> hex(ostrand.city_hash64_with_seed(b\"hello\", 42))\n"
             "'0xbfa0dde8e6ebafd7'\n");

PyDoc_STRVAR(Hash64WithSeedsDoc,
             "city_hash64_with_seeds($module, data, seed0, seed1, /)\n--\n\n"
             "CityHash64WithSeeds of the bytes of data and two seeds from 0 to 2**64 - 1.\n\n"
             ">>> hex(ostrand.city_hash64_with_seeds(memoryview(b\"hello\"), 1, 2))\n"
             "'0xcca86be086a99b9'\n");

PyDoc_STRVAR(Hash128Doc,
             "city_hash128($module, data, /, *, seed=None)\n--\n\n"
             "CityHash128 of the bytes of data: an int of 128 bits whose low 64 bits\n"
             "are the low half; with a seed (an int of 128 bits), CityHash128WithSeed.\n\n"
             ">>> h = ostrand.city_hash128(b\"\")\n"
             ">>> hex(h & 0xFFFFFFFFFFFFFFFF), hex(h >> 64)\n"
             "('0x3df09dfc64c09a2b', '0x3cb540c392e51e29')\n");

PyDoc_STRVAR(Hash128WithSeedDoc,
             "city_hash128_with_seed($module, data, seed, /)\n--\n\n"
             "CityHash128WithSeed of the bytes of data and a seed from 0 to 2**128 - 1,\n"
             "given as one int whose low 64 bits are the low half; a result of\n"
             "city_hash128 can be passed on as the seed.\n\n"
             ">>> hex(ostrand.city_hash128_with_seed(b\"hello\", 1 << 64 | 2))\n"
             "'0x7d18d01ec499b23cb65e39fa5a36d13f'\n");

template <PyObject* (*Function)(PyObject*, PyObject* const*, Py_ssize_t)>
PyCFunction AsCFunction() {
    // METH_FASTCALL functions are stored under the generic type; the cast
    // through void (*)() is the one that the language allows for that.
    return reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(Function));
}

template <PyObject* (*Function)(PyObject*, PyObject* const*, Py_ssize_t, PyObject*)>
PyCFunction AsCFunction() {
    return reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(Function));
}

PyMethodDef kFunctions[] = {
    {"city_hash32", AsCFunction<Hash32>(), METH_FASTCALL, Hash32Doc},
    {"city_hash64", AsCFunction<Hash64>(), METH_FASTCALL | METH_KEYWORDS, Hash64Doc},
    {"city_hash64_with_seed", AsCFunction<Hash64WithSeed>(), METH_FASTCALL, Hash64WithSeedDoc},
    {"city_hash64_with_seeds", AsCFunction<Hash64WithSeeds>(), METH_FASTCALL, Hash64WithSeedsDoc},
    {"city_hash128", AsCFunction<Hash128>(), METH_FASTCALL | METH_KEYWORDS, Hash128Doc},
    {"city_hash128_with_seed", AsCFunction<Hash128WithSeed>(), METH_FASTCALL, Hash128WithSeedDoc},
    {"city_hash32_many", AsCFunction<ostrand::python::Hash32Many>(), METH_FASTCALL | METH_KEYWORDS,
     ostrand::python::kHash32ManyDoc},
    {"city_hash64_many", AsCFunction<ostrand::python::Hash64Many>(), METH_FASTCALL | METH_KEYWORDS,
     ostrand::python::kHash64ManyDoc},
    {"city_hash128_many", AsCFunction<ostrand::python::Hash128Many>(),
     METH_FASTCALL | METH_KEYWORDS, ostrand::python::kHash128ManyDoc},
    {"batch_path", ostrand::python::BatchPath, METH_NOARGS, ostrand::python::kBatchPathDoc},
    {"city_hash32_stream", AsCFunction<ostrand::python::Hash32Stream>(), METH_FASTCALL,
     ostrand::python::kHash32StreamDoc},
    {"city_hash64_stream", AsCFunction<ostrand::python::Hash64Stream>(), METH_FASTCALL,
     ostrand::python::kHash64StreamDoc},
    {"city_hash64_with_seed_stream", AsCFunction<ostrand::python::Hash64WithSeedStream>(),
     METH_FASTCALL, ostrand::python::kHash64WithSeedStreamDoc},
    {"city_hash64_with_seeds_stream", AsCFunction<ostrand::python::Hash64WithSeedsStream>(),
     METH_FASTCALL, ostrand::python::kHash64WithSeedsStreamDoc},
    {"city_hash128_stream", AsCFunction<ostrand::python::Hash128Stream>(), METH_FASTCALL,
     ostrand::python::kHash128StreamDoc},
    {"city_hash128_with_seed_stream", AsCFunction<ostrand::python::Hash128WithSeedStream>(),
     METH_FASTCALL, ostrand::python::kHash128WithSeedStreamDoc},
    {nullptr, nullptr, 0, nullptr},
};

int Execute(PyObject* module) {
    if (ostrand::python::InitBatchState(module) != 0) {
        return -1;
    }
    if (ostrand::python::AddStreamType(module) != 0) {
        return -1;
    }
    return PyModule_AddStringConstant(module, "__version__", OSTRAND_VERSION_STRING);
}

void FreeModule(void* module) {
    ostrand::python::ClearBatchState(static_cast<PyObject*>(module));
}

PyModuleDef_Slot kSlots[] = {
    {Py_mod_exec, reinterpret_cast<void*>(Execute)},
#ifdef Py_mod_multiple_interpreters
    // The module keeps its state in the module object (no globals), so each
    // interpreter, one with its own GIL included, may load it.  (A free-threaded interpreter still
    // takes the GIL for it: the in-place reads of bytearray and memoryview
    // objects count on it.)
    {Py_mod_multiple_interpreters, Py_MOD_PER_INTERPRETER_GIL_SUPPORTED},
#endif
    {0, nullptr},
};

PyDoc_STRVAR(ModuleDoc, "The compiled core of the package ostrand: the six hash functions.");

PyModuleDef kModule = {
    PyModuleDef_HEAD_INIT,
    "ostrand._ostrand",
    ModuleDoc,
    ostrand::python::kBatchStateSize,
    kFunctions,
    kSlots,
    ostrand::python::TraverseBatchState,
    ostrand::python::ClearBatchState,
    FreeModule,
};

} // namespace

// The one exported symbol of a module built with hidden visibility: Python
// 3.8's PyMODINIT_FUNC does not export it by itself.
#if defined(__GNUC__) && !defined(_WIN32)
#pragma GCC visibility push(default)
#endif
PyMODINIT_FUNC PyInit__ostrand() {
    return PyModuleDef_Init(&kModule);
}
#if defined(__GNUC__) && !defined(_WIN32)
#pragma GCC visibility pop
#endif
