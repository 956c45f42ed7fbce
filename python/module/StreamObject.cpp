// SPDX-License-Identifier: MIT
// StreamObject.cpp - the library's tail-first stream (CityHashStream.h) as a
// Python object: city_hash64_stream(length, tail) and its kin begin one,
// update(data) gives it the input's bytes in order, digest() returns the
// result.  The state lives in the object; pieces of kReleaseGilFrom bytes
// or more are hashed without the GIL, and a stream that another thread is
// updating meanwhile refuses a second update rather than race on its state.
#include "StreamObject.hpp"

#include "CityHashStream.h"
#include "GilRelease.hpp"
#include "Seeds.hpp"

#include <cstdint>

namespace ostrand::python {

namespace {

// Turns the C streaming hash into a Python type. A maker function checks its argument count and
// converts any seeds, then hands NewStream the matching init call; NewStream validates length and
// tail, creates the object and starts its state. From then on Update feeds the state and counts
// body bytes, and Digest answers once that count reaches the body's length. The flag that marks a
// running update is read and written with the GIL held, which is what lets the methods refuse each
// other. AddStreamType must have run on the module before a maker is called, since NewStream finds
// the type there.
enum class Width { Bits32, Bits64, Bits128 };

struct StreamObject {
    // The object header has to come first: the methods cast the PyObject pointer they receive
    // straight to StreamObject.
    PyObject_HEAD CityHashStream state;
    // The bytes given so far (the body's length at most: the rest is not read).
    std::uint64_t given;
    // Read by Digest alone, to choose between an int made from the low word and one made from both
    // words.
    Width width;
    // Set while an update runs without the GIL.
    bool busy;
};

// On true the caller owns the view and must release it; on false an exception is set and there is
// nothing to release. The str test comes first only to give a more helpful message, as a str
// offers no buffer anyway.
bool TakeBuffer(PyObject* object, Py_buffer* view) {
    if (PyUnicode_Check(object)) {
        PyErr_SetString(PyExc_TypeError,
                        "a str has no bytes to hash: encode it first, e.g. text.encode()");
        return false;
    }
    // Asking for strides lets a non-contiguous view through to the test below, which can then say
    // how to fix it. A plain request would fail inside the exporter with the exporter's own
    // message.
    if (PyObject_GetBuffer(object, view, PyBUF_STRIDES) != 0) {
        return false;
    }
    if (!PyBuffer_IsContiguous(view, 'C')) {
        PyBuffer_Release(view);
        PyErr_SetString(PyExc_BufferError,
                        "data must be C-contiguous: copy a strided view first, e.g. bytes(view)");
        return false;
    }
    return true;
}

PyObject* Update(PyObject* self, PyObject* data) {
    auto* const stream = reinterpret_cast<StreamObject*>(self);
    Py_buffer view;
    if (!TakeBuffer(data, &view)) {
        return nullptr;
    }
    // Tested after the buffer is taken, because taking it can run Python code, during which
    // another thread may begin an update. Between this test and the setting of the flag, nothing
    // here gives up the GIL.
    if (stream->busy) {
        PyBuffer_Release(&view);
        PyErr_SetString(PyExc_RuntimeError, "the stream is being updated by another thread");
        return nullptr;
    }
    const auto* const bytes = static_cast<const char*>(view.buf);
    const auto size = static_cast<std::size_t>(view.len);
    const std::uint64_t body = CityHashStreamBodyLength(&stream->state);
    // Cannot wrap below zero, because the next line never lets the count pass the body's length.
    // With a body of 1000 bytes and 900 given, a piece of 300 adds 100 and the count stops at
    // 1000.
    const std::uint64_t left = body - stream->given;
    stream->given += size < left ? size : left;
    if (view.len < kReleaseGilFrom) {
        CityHashStreamUpdate(&stream->state, bytes, size);
    } else {
        // Set before the GIL is released and cleared after it is taken back, so other threads see
        // the flag for the whole time the state is changing. The view stays held meanwhile, which
        // keeps the exporter from freeing or moving the bytes.
        stream->busy = true;
        PyThreadState* const thread = PyEval_SaveThread();
        CityHashStreamUpdate(&stream->state, bytes, size);
        PyEval_RestoreThread(thread);
        stream->busy = false;
    }
    PyBuffer_Release(&view);
    Py_RETURN_NONE;
}

PyObject* Digest(PyObject* self, PyObject*) {
    auto* const stream = reinterpret_cast<StreamObject*>(self);
    // The count already includes the whole piece that a running update is still hashing, so it
    // cannot show by itself that the state is ready. This test must therefore come before the one
    // on the count.
    if (stream->busy) {
        PyErr_SetString(PyExc_RuntimeError, "the stream is being updated by another thread");
        return nullptr;
    }
    const std::uint64_t body = CityHashStreamBodyLength(&stream->state);
    if (stream->given < body) {
        PyErr_Format(
            PyExc_ValueError, "the stream has been given %llu of the %llu bytes before its tail",
            static_cast<unsigned long long>(stream->given), static_cast<unsigned long long>(body));
        return nullptr;
    }
    const Uint128 hash = CityHashStreamDigest(&stream->state);
    // Both narrower widths are read from the low word; only the 128-bit functions need the high
    // one.
    if (stream->width != Width::Bits128) {
        return PyLong_FromUnsignedLongLong(hash.low);
    }
    return FromUint128(hash);
}

// Useful before the first update: a caller may stop reading its source at this offset, since
// Digest asks for no bytes beyond it.
PyObject* BodyLength(PyObject* self, void*) {
    auto* const stream = reinterpret_cast<StreamObject*>(self);
    return PyLong_FromUnsignedLongLong(CityHashStreamBodyLength(&stream->state));
}

void Deallocate(PyObject* self) {
    // Fetched before the object is freed, because the object cannot be read afterwards. An
    // instance of a heap type owns a reference to its type, and it is given back last, as the type
    // supplies the freeing function.
    PyTypeObject* const type = Py_TYPE(self);
    type->tp_free(self);
    Py_DECREF(type);
}

// CPython takes the text before the line of two dashes as the signature and shows only the rest as
// the docstring.
PyDoc_STRVAR(UpdateDoc, "update(data, /)\n--\n\n"
                        "The input's next bytes, in order from its start (any bytes-like object).");
PyDoc_STRVAR(DigestDoc, "digest()\n--\n\n"
                        "The result as an int, once the stream has been given body_length bytes.");
PyDoc_STRVAR(BodyLengthDoc, "How many bytes from the start digest() needs; the rest is the tail.");

const char kStreamDoc[] =
    "A tail-first stream of one of the six functions, begun by city_hash64_stream(length, tail)\n"
    "and its kin: the input's whole length and its last 128 bytes (all of a shorter input)\n"
    "first, then update(data) with the input's bytes in order, in pieces of any size, then\n"
    "digest().  For files, objects read by ranges and memory maps, whose length and end are\n"
    "known before the first piece; not for endless streams.";

PyMethodDef kMethods[] = {
    {"update", Update, METH_O, UpdateDoc},
    {"digest", Digest, METH_NOARGS, DigestDoc},
    {nullptr, nullptr, 0, nullptr},
};

PyGetSetDef kGetSet[] = {
    {"body_length", BodyLength, nullptr, BodyLengthDoc, nullptr},
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

PyType_Slot kSlots[] = {
    {Py_tp_dealloc, reinterpret_cast<void*>(Deallocate)},
    {Py_tp_methods, kMethods},
    {Py_tp_getset, kGetSet},
    {Py_tp_doc, const_cast<char*>(kStreamDoc)},
    {0, nullptr},
};

// Streams are made by the six functions alone (where the interpreter can
// say so; before 3.10 Stream() makes one of an empty input).
#ifndef Py_TPFLAGS_IMMUTABLETYPE
#define Py_TPFLAGS_IMMUTABLETYPE 0
#endif
#ifndef Py_TPFLAGS_DISALLOW_INSTANTIATION
// Zero adds nothing to the flags in kSpec, so the same expression compiles with headers that lack
// the flag.
#define Py_TPFLAGS_DISALLOW_INSTANTIATION 0
#endif

// Without Py_TPFLAGS_BASETYPE the type cannot be subclassed, so the methods' casts always meet
// this exact layout.
PyType_Spec kSpec = {
    "ostrand.Stream",
    sizeof(StreamObject),
    0,
    Py_TPFLAGS_DEFAULT | Py_TPFLAGS_IMMUTABLETYPE | Py_TPFLAGS_DISALLOW_INSTANTIATION,
    kSlots,
};

// A new stream of the module's type over `length` bytes whose tail is
// `tail` (exactly its last CITYHASH_STREAM_TAIL_SIZE bytes, or all of a
// shorter input), begun by `begin`.
template <class Begin>
PyObject* NewStream(PyObject* module, const char* name, PyObject* length_argument,
                    PyObject* tail_argument, Width width, Begin begin) {
    // Takes an int or any object with __index__; a float is refused with a TypeError instead of
    // being rounded.
    PyObject* const length_value = PyNumber_Index(length_argument);
    if (length_value == nullptr) {
        return nullptr;
    }
    const unsigned long long length = PyLong_AsUnsignedLongLong(length_value);
    Py_DECREF(length_value);
    // The error value equals 2**64 - 1, which is also a valid length, so only the pending
    // exception tells them apart. Negative and oversized values arrive as OverflowError and leave
    // as ValueError.
    if (length == static_cast<unsigned long long>(-1) && PyErr_Occurred()) {
        PyErr_Clear();
        PyErr_Format(PyExc_ValueError, "%s(): the length must be from 0 to 2**64 - 1", name);
        return nullptr;
    }
    Py_buffer tail;
    if (!TakeBuffer(tail_argument, &tail)) {
        return nullptr;
    }
    const std::uint64_t expected =
        length < CITYHASH_STREAM_TAIL_SIZE ? length : CITYHASH_STREAM_TAIL_SIZE;
    // The lengths must match exactly: for a length of 1000 the tail has CITYHASH_STREAM_TAIL_SIZE
    // bytes, for a length of 50 it has 50, and for 0 it is empty.
    if (static_cast<std::uint64_t>(tail.len) != expected) {
        PyBuffer_Release(&tail);
        PyErr_Format(PyExc_ValueError,
                     "%s(): the tail must be the input's last %llu bytes, not %zd bytes", name,
                     static_cast<unsigned long long>(expected), tail.len);
        return nullptr;
    }
    // Looked up on the module because AddStreamType stores the type nowhere else.
    PyObject* const type = PyObject_GetAttrString(module, "Stream");
    if (type == nullptr) {
        PyBuffer_Release(&tail);
        return nullptr;
    }
    auto* const stream = PyObject_New(StreamObject, reinterpret_cast<PyTypeObject*>(type));
    // The new object holds its own reference to the type, which Deallocate drops, so the one from
    // the lookup can go whether or not the allocation succeeded.
    Py_DECREF(type);
    if (stream == nullptr) {
        PyBuffer_Release(&tail);
        return nullptr;
    }
    // PyObject_New sets up the header only. The state and the other three fields hold garbage
    // until assigned here, and a field added to StreamObject needs its own line too.
    begin(&stream->state, length, static_cast<const char*>(tail.buf));
    PyBuffer_Release(&tail);
    stream->given = 0;
    stream->width = width;
    stream->busy = false;
    return reinterpret_cast<PyObject*>(stream);
}

// METH_FASTCALL passes a bare array with no count check, so this must succeed before a maker reads
// any element of args.
bool CheckCount(const char* name, Py_ssize_t given, Py_ssize_t expected) {
    if (given == expected) {
        return true;
    }
    PyErr_Format(PyExc_TypeError, "%s() takes exactly %zd arguments (%zd given)", name, expected,
                 given);
    return false;
}

} // namespace

// The signatures first, as inspect.signature reads them.
#define OSTRAND_STREAM_MAKER_DOC(signature, function)                                              \
    signature "\n--\n\n"                                                                           \
              "A Stream of " function " over an input of length bytes, whose last 128 bytes\n"     \
              "(all of a shorter input) are tail."
const char kHash32StreamDoc[] =
    OSTRAND_STREAM_MAKER_DOC("city_hash32_stream(length, tail, /)", "CityHash32");
const char kHash64StreamDoc[] =
    OSTRAND_STREAM_MAKER_DOC("city_hash64_stream(length, tail, /)", "CityHash64");
const char kHash64WithSeedStreamDoc[] = OSTRAND_STREAM_MAKER_DOC(
    "city_hash64_with_seed_stream(length, tail, seed, /)", "CityHash64WithSeed");
const char kHash64WithSeedsStreamDoc[] = OSTRAND_STREAM_MAKER_DOC(
    "city_hash64_with_seeds_stream(length, tail, seed0, seed1, /)", "CityHash64WithSeeds");
const char kHash128StreamDoc[] =
    OSTRAND_STREAM_MAKER_DOC("city_hash128_stream(length, tail, /)", "CityHash128");
const char kHash128WithSeedStreamDoc[] = OSTRAND_STREAM_MAKER_DOC(
    "city_hash128_with_seed_stream(length, tail, seed, /)", "CityHash128WithSeed");
#undef OSTRAND_STREAM_MAKER_DOC

int AddStreamType(PyObject* module) {
    PyObject* const type = PyType_FromSpec(&kSpec);
    if (type == nullptr) {
        return -1;
    }
    // The module takes over the reference only on success; on failure it is still ours to drop.
    if (PyModule_AddObject(module, "Stream", type) != 0) {
        Py_DECREF(type);
        return -1;
    }
    return 0;
}

PyObject* Hash32Stream(PyObject* module, PyObject* const* args, Py_ssize_t nargs) {
    if (!CheckCount("city_hash32_stream", nargs, 2)) {
        return nullptr;
    }
    // An unseeded init function already has the parameters NewStream calls with, so it is passed
    // as it is.
    return NewStream(module, "city_hash32_stream", args[0], args[1], Width::Bits32,
                     CityHash32StreamInit);
}

PyObject* Hash64Stream(PyObject* module, PyObject* const* args, Py_ssize_t nargs) {
    if (!CheckCount("city_hash64_stream", nargs, 2)) {
        return nullptr;
    }
    return NewStream(module, "city_hash64_stream", args[0], args[1], Width::Bits64,
                     CityHash64StreamInit);
}

PyObject* Hash64WithSeedStream(PyObject* module, PyObject* const* args, Py_ssize_t nargs) {
    std::uint64_t seed = 0;
    // The || stops at a wrong count, so args[2] is read only when it exists. A bad seed is
    // reported before a bad length or tail.
    if (!CheckCount("city_hash64_with_seed_stream", nargs, 3) || !Seed64(args[2], &seed)) {
        return nullptr;
    }
    // The lambda carries the seed, which keeps NewStream's call the same for seeded and unseeded
    // functions.
    return NewStream(module, "city_hash64_with_seed_stream", args[0], args[1], Width::Bits64,
                     [seed](CityHashStream* s, std::uint64_t n, const char* t) {
                         CityHash64WithSeedStreamInit(s, n, t, seed);
                     });
}

PyObject* Hash64WithSeedsStream(PyObject* module, PyObject* const* args, Py_ssize_t nargs) {
    std::uint64_t seed0 = 0;
    std::uint64_t seed1 = 0;
    // Converted left to right, so when both seeds are bad the error is about seed0.
    if (!CheckCount("city_hash64_with_seeds_stream", nargs, 4) || !Seed64(args[2], &seed0) ||
        !Seed64(args[3], &seed1)) {
        return nullptr;
    }
    return NewStream(module, "city_hash64_with_seeds_stream", args[0], args[1], Width::Bits64,
                     [seed0, seed1](CityHashStream* s, std::uint64_t n, const char* t) {
                         CityHash64WithSeedsStreamInit(s, n, t, seed0, seed1);
                     });
}

PyObject* Hash128Stream(PyObject* module, PyObject* const* args, Py_ssize_t nargs) {
    if (!CheckCount("city_hash128_stream", nargs, 2)) {
        return nullptr;
    }
    return NewStream(module, "city_hash128_stream", args[0], args[1], Width::Bits128,
                     CityHash128StreamInit);
}

PyObject* Hash128WithSeedStream(PyObject* module, PyObject* const* args, Py_ssize_t nargs) {
    Uint128 seed{0, 0};
    if (!CheckCount("city_hash128_with_seed_stream", nargs, 3) || !Seed128(args[2], &seed)) {
        return nullptr;
    }
    return NewStream(module, "city_hash128_with_seed_stream", args[0], args[1], Width::Bits128,
                     [seed](CityHashStream* s, std::uint64_t n, const char* t) {
                         CityHash128WithSeedStreamInit(s, n, t, seed);
                     });
}

} // namespace ostrand::python
