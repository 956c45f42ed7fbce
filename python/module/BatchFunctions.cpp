// SPDX-License-Identifier: MIT
// BatchFunctions.cpp - the batch functions of ostrand._ostrand:
// city_hash32_many, city_hash64_many and city_hash128_many over a sequence of
// keys or over the fixed-width rows of one buffer, by the batch functions of
// CityHashBatch.h; and the seed keyword of city_hash64 and city_hash128.
//
// The keys of a sequence are collected into a table of pointers and
// lengths a chunk at a time, and each chunk is hashed as soon as it is
// collected.  Collecting reads Python objects, so it holds the GIL.  The
// hashing gives the GIL away only where another thread of the interpreter
// might want it, since what keeps the keys' bytes in place meanwhile costs
// a lone caller more than it gains: a reference to every key of the
// caller's list (which another thread may change), its write to every key
// object included.  With the GIL held throughout, nothing can change a list
// while its keys are hashed, except Python code that a key runs while it is
// read (a codec, a buffer exporter): before such a key, the keys collected
// so far are hashed, and the keys after it are held until their table is
// hashed.  Held in any case: a buffer on every key that is neither bytes
// nor str (so that a bytearray cannot be resized), the UTF-8 form of a str
// (cached in the str, which lives as long as its reference), an encoded
// str, and for the fixed-width form the buffer on the whole input, which is
// hashed without the GIL from 64 KiB on.
#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include "BatchFunctions.hpp"
#include "GilRelease.hpp"

#include "CityHashBatch.h"
#include "Seeds.hpp"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace ostrand::python {
namespace {

// Reads the keyword arguments of a METH_FASTCALL | METH_KEYWORDS call into
// values (each stays null where it is not given); names are the keywords in
// order.  False, with TypeError set, for an unknown or repeated keyword.
bool Keywords(const char* function, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames,
              const char* const* names, PyObject** values, int count) {
    if (kwnames == nullptr) {
        return true;
    }
    const Py_ssize_t given = PyTuple_GET_SIZE(kwnames);
    for (Py_ssize_t i = 0; i < given; ++i) {
        PyObject* const name = PyTuple_GET_ITEM(kwnames, i);
        int found = -1;
        for (int k = 0; k < count; ++k) {
            if (PyUnicode_CompareWithASCIIString(name, names[k]) == 0) {
                found = k;
            }
        }
        if (found < 0) {
            PyErr_Format(PyExc_TypeError, "%s() got an unexpected keyword argument '%S'", function,
                         name);
            return false;
        }
        if (values[found] != nullptr) {
            PyErr_Format(PyExc_TypeError, "%s() got multiple values for argument '%s'", function,
                         names[found]);
            return false;
        }
        values[found] = args[nargs + i];
    }
    return true;
}

// What the module keeps for its batch functions: a one-item array of each
// result type, which a result array is repeated from (the array module has
// no C interface, and looking it up and calling it costs more than hashing
// a few keys).
struct BatchState {
    PyObject* words32;
    PyObject* words64;
};

BatchState* State(PyObject* module) {
    return static_cast<BatchState*>(PyModule_GetState(module));
}

enum class Function { Hash32, Hash64, Hash128 };

// What the keys of one call are hashed by, and where their results go.
struct Hashing {
    Function function;
    bool withSeed;
    std::uint64_t seed;
    void* results;
};

// The n keys of a table into the results of the keys first to first + n.
void HashKeys(const Hashing& h, const char* const* keys, const std::size_t* lengths, std::size_t n,
              std::size_t first) {
    switch (h.function) {
    case Function::Hash32:
        CityHash32Many(keys, lengths, n, static_cast<std::uint32_t*>(h.results) + first);
        return;
    case Function::Hash64:
        if (h.withSeed) {
            CityHash64WithSeedMany(keys, lengths, n, h.seed,
                                   static_cast<std::uint64_t*>(h.results) + first);
        } else {
            CityHash64Many(keys, lengths, n, static_cast<std::uint64_t*>(h.results) + first);
        }
        return;
    case Function::Hash128:
        CityHash128Many(keys, lengths, n, static_cast<Uint128*>(h.results) + first);
        return;
    }
}

// Whether the interpreter runs another thread than the caller's, which may
// want the GIL while this one hashes.  Only the caller's own thread state
// is read: another thread's may be deleted meanwhile.  (Threads of other
// interpreters that share the GIL are not seen: they wait for the call, as
// for any other that keeps the GIL.)
bool OtherThreads() {
    PyThreadState* const self = PyThreadState_Get();
#if PY_VERSION_HEX >= 0x03090000
    PyInterpreterState* const interpreter = PyThreadState_GetInterpreter(self);
#else
    PyInterpreterState* const interpreter = self->interp;
#endif
    // Where the caller's state is not the list's first, another is; where
    // it is, any other follows it.
    return PyInterpreterState_ThreadHead(interpreter) != self ||
           PyThreadState_Next(self) != nullptr;
}

// How many keys of a sequence are collected into the table and hashed at a
// time: the table (pointers and lengths, 64 KiB) stays in the second-level
// cache between its collection and its hashing, no memory in proportion to
// the whole sequence is needed besides the results, and where the GIL is
// given away for the hashing, a handover costs little beside the hashing
// of so many keys.
constexpr std::size_t kChunk = 4096;

// From how many keys a table is hashed without the GIL (where the call
// gives it away at all): fewer are hashed in a few microseconds.
constexpr std::size_t kReleaseGilFromKeys = 256;

// The keys of a sequence, collected a chunk at a time into a table of
// pointers and lengths and hashed (see the top of the file for when
// without the GIL).
class KeyList {
public:
    KeyList() = default;
    KeyList(const KeyList&) = delete;
    KeyList& operator=(const KeyList&) = delete;
    ~KeyList() {
        Release();
        Py_XDECREF(sequence_);
        PyMem_Free(keys_);
        PyMem_Free(lengths_);
        PyMem_Free(references_);
        PyMem_Free(views_);
    }

    // False, with a Python exception set, when keys is no sequence.
    // encoding is null (a str is refused), "utf-8" or another codec's name.
    bool Open(PyObject* keys, const char* encoding) {
        sequence_ = PySequence_Fast(keys, "keys must be a sequence of bytes-like objects or str, "
                                          "or a buffer with width=");
        if (sequence_ == nullptr) {
            return false;
        }
        count_ = static_cast<std::size_t>(PySequence_Fast_GET_SIZE(sequence_));
        // Only the caller's list can change while its keys are read or
        // hashed; a tuple cannot, nor the list that PySequence_Fast made of
        // another iterable, and either keeps its keys alive.
        shared_ = sequence_ == keys && PyList_Check(keys);
        encoding_ = encoding;
        utf8_ = encoding != nullptr && IsUtf8(encoding);
        releasesGil_ = count_ >= kReleaseGilFromKeys && OtherThreads();
        // A shared list's keys are held while the GIL is away.
        holdAll_ = shared_ && releasesGil_;
        holding_ = holdAll_;
        // A table no larger than the keys: a call on a few keys stays cheap.
        capacity_ = count_ < kChunk ? count_ : kChunk;
        if (capacity_ == 0) {
            return true;
        }
        keys_ = static_cast<const char**>(PyMem_Malloc(capacity_ * sizeof *keys_));
        lengths_ = static_cast<std::size_t*>(PyMem_Malloc(capacity_ * sizeof *lengths_));
        if (keys_ == nullptr || lengths_ == nullptr) {
            PyErr_NoMemory();
            return false;
        }
        return true;
    }

    std::size_t count() const { return count_; }

    // Every key hashed into h's results.  False, with an exception set, when
    // a key has no bytes to hash or a shared list changed its size.
    bool HashAll(const Hashing& h) {
        std::size_t index = 0;
        while (index < count_) {
            if (pending_ == capacity_) {
                Flush(h);
            }
            // Read afresh after any key that may have run Python code.
            if (static_cast<std::size_t>(PySequence_Fast_GET_SIZE(sequence_)) != count_) {
                PyErr_SetString(PyExc_RuntimeError, "the list of keys changed size while hashed");
                return false;
            }
            PyObject* const* const items = PySequence_Fast_ITEMS(sequence_);
            const std::size_t room = capacity_ - pending_;
            const std::size_t limit = count_ - index < room ? count_ : index + room;
            index = holding_ ? CollectPlain<true>(items, index, limit)
                             : CollectPlain<false>(items, index, limit);
            if (index == kFailed) {
                return false;
            }
            if (index == limit) {
                continue;
            }
            // A key that may run Python code, which may drop the list's
            // references to the keys in the table: those are hashed first,
            // unless the table holds its keys already.
            if (shared_ && !holding_) {
                if (pending_ != 0) {
                    Flush(h);
                }
                holding_ = true;
            }
            if (!Other(items[index], index)) {
                return false;
            }
            ++index;
        }
        Flush(h);
        return true;
    }

private:
    static constexpr std::size_t kFailed = static_cast<std::size_t>(-1);

    // How far ahead the next keys' objects are fetched into the cache: the
    // objects of a list lie anywhere in the heap, and their type and size
    // are what collecting a key waits for.
    static constexpr std::size_t kAhead = 64;

    // The keys from index on that are bytes, or str whose UTF-8 form is
    // asked for, up to the first other key or limit: these run no Python
    // code, so the list stays as it is meanwhile.  Returns the index of that
    // other key, or limit; kFailed with an exception set for a str without
    // a UTF-8 form (a lone surrogate).  Holding: whether each key is held.
    template <bool Holding>
    std::size_t CollectPlain(PyObject* const* items, std::size_t index, std::size_t limit) {
        for (; index < limit; ++index) {
            if (index + kAhead < limit) {
                __builtin_prefetch(items[index + kAhead]);
            }
            PyObject* const item = items[index];
            if (PyBytes_CheckExact(item)) {
                keys_[pending_] = PyBytes_AS_STRING(item);
                lengths_[pending_] = static_cast<std::size_t>(PyBytes_GET_SIZE(item));
            } else if (utf8_ && PyUnicode_Check(item)) {
                if (PyUnicode_IS_COMPACT_ASCII(item)) {
                    // ASCII text is its own UTF-8 form, in the str itself.
                    keys_[pending_] = static_cast<const char*>(PyUnicode_DATA(item));
                    lengths_[pending_] = static_cast<std::size_t>(PyUnicode_GET_LENGTH(item));
                } else {
                    // Made once and cached in the str, which owns it.
                    Py_ssize_t size = 0;
                    const char* const bytes = PyUnicode_AsUTF8AndSize(item, &size);
                    if (bytes == nullptr) {
                        return kFailed;
                    }
                    keys_[pending_] = bytes;
                    lengths_[pending_] = static_cast<std::size_t>(size);
                }
            } else {
                return index;
            }
            if (Holding && !Keep(item)) {
                return kFailed;
            }
            ++pending_;
        }
        return limit;
    }

    // A key that is neither bytes nor str in UTF-8, into the table, held
    // until the table is hashed.
    bool Other(PyObject* item, std::size_t index) {
        if (shared_ && !Keep(item)) {
            return false;
        }
        if (PyUnicode_Check(item)) {
            if (!Text(item, index)) {
                return false;
            }
        } else if (!Buffer(item, index)) {
            return false;
        }
        ++pending_;
        return true;
    }

    // The keys in the table hashed into the results, then let go.
    void Flush(const Hashing& h) {
        if (releasesGil_ && pending_ >= kReleaseGilFromKeys) {
            PyThreadState* const thread = PyEval_SaveThread();
            HashKeys(h, keys_, lengths_, pending_, first_);
            PyEval_RestoreThread(thread);
        } else {
            HashKeys(h, keys_, lengths_, pending_, first_);
        }
        first_ += pending_;
        pending_ = 0;
        Release();
    }

    static bool IsUtf8(const char* encoding) {
        return std::strcmp(encoding, "utf-8") == 0 || std::strcmp(encoding, "utf8") == 0 ||
               std::strcmp(encoding, "UTF-8") == 0;
    }

    // Lets the keys held for the table go.
    void Release() {
        for (std::size_t i = 0; i < viewCount_; ++i) {
            PyBuffer_Release(&views_[i]);
        }
        viewCount_ = 0;
        for (std::size_t i = 0; i < referenced_; ++i) {
            Py_DECREF(references_[i]);
        }
        referenced_ = 0;
        holding_ = holdAll_;
    }

    // A new reference kept until the table is hashed: there is room for one
    // key of a shared list and one encoded str per key of the table.
    bool Keep(PyObject* object) {
        if (references_ == nullptr) {
            references_ =
                static_cast<PyObject**>(PyMem_Malloc(2 * capacity_ * sizeof *references_));
            if (references_ == nullptr) {
                PyErr_NoMemory();
                return false;
            }
        }
        Py_INCREF(object);
        references_[referenced_++] = object;
        return true;
    }

    bool Text(PyObject* item, std::size_t index) {
        if (encoding_ == nullptr) {
            PyErr_Format(PyExc_TypeError,
                         "key %zu is a str, which has no bytes to hash: pass encoding=\"utf-8\"",
                         index);
            return false;
        }
        PyObject* const bytes = PyUnicode_AsEncodedString(item, encoding_, "strict");
        if (bytes == nullptr) {
            return false;
        }
        const bool kept = Keep(bytes);
        Py_DECREF(bytes);
        if (!kept) {
            return false;
        }
        if (!PyBytes_Check(bytes)) {
            PyErr_Format(PyExc_TypeError, "encoding %s does not give bytes", encoding_);
            return false;
        }
        keys_[pending_] = PyBytes_AS_STRING(bytes);
        lengths_[pending_] = static_cast<std::size_t>(PyBytes_GET_SIZE(bytes));
        return true;
    }

    bool Buffer(PyObject* item, std::size_t index) {
        if (views_ == nullptr) {
            views_ = static_cast<Py_buffer*>(PyMem_Malloc(capacity_ * sizeof *views_));
            if (views_ == nullptr) {
                PyErr_NoMemory();
                return false;
            }
        }
        Py_buffer* const view = &views_[viewCount_];
        if (PyObject_GetBuffer(item, view, PyBUF_STRIDES) != 0) {
            PyErr_Clear();
            PyErr_Format(PyExc_TypeError, "key %zu is a %s, not a bytes-like object or str", index,
                         Py_TYPE(item)->tp_name);
            return false;
        }
        ++viewCount_;
        if (!PyBuffer_IsContiguous(view, 'C')) {
            PyErr_Format(PyExc_BufferError, "key %zu must be C-contiguous", index);
            return false;
        }
        keys_[pending_] = static_cast<const char*>(view->buf);
        lengths_[pending_] = static_cast<std::size_t>(view->len);
        return true;
    }

    PyObject* sequence_ = nullptr;
    std::size_t count_ = 0;
    bool shared_ = false;
    const char* encoding_ = nullptr;
    bool utf8_ = false;
    bool releasesGil_ = false;
    // The table: capacity_ keys, pending_ of them collected, which are the
    // sequence's keys first_ to first_ + pending_.
    const char** keys_ = nullptr;
    std::size_t* lengths_ = nullptr;
    std::size_t capacity_ = 0;
    std::size_t pending_ = 0;
    std::size_t first_ = 0;
    // Whether each key put into the table is held: always (holdAll_) for a
    // shared list hashed without the GIL, else from a key that may run
    // Python code to the table's end.
    bool holdAll_ = false;
    bool holding_ = false;
    PyObject** references_ = nullptr;
    std::size_t referenced_ = 0;
    Py_buffer* views_ = nullptr;
    std::size_t viewCount_ = 0;
};

// The rows of one C-contiguous buffer, width bytes each.
class FixedRows {
public:
    FixedRows() = default;
    FixedRows(const FixedRows&) = delete;
    FixedRows& operator=(const FixedRows&) = delete;
    ~FixedRows() {
        if (held_) {
            PyBuffer_Release(&view_);
        }
    }

    // width: the width argument, or null for the buffer's item size.
    bool Acquire(PyObject* keys, PyObject* width) {
        if (PyObject_GetBuffer(keys, &view_, PyBUF_STRIDES) != 0) {
            return false;
        }
        held_ = true;
        if (!PyBuffer_IsContiguous(&view_, 'C')) {
            PyErr_SetString(PyExc_BufferError, "keys must be C-contiguous");
            return false;
        }
        Py_ssize_t w = view_.itemsize;
        if (width != nullptr) {
            w = PyNumber_AsSsize_t(width, PyExc_OverflowError);
            if (w == -1 && PyErr_Occurred()) {
                return false;
            }
        } else if (w <= 1) {
            PyErr_SetString(PyExc_TypeError,
                            "a buffer of bytes is one key: give width= to cut it into keys of "
                            "width bytes, or pass a sequence of keys");
            return false;
        }
        if (w < 1) {
            PyErr_Format(PyExc_ValueError, "width must be 1 or more, not %zd", w);
            return false;
        }
        if (view_.len % w != 0) {
            PyErr_Format(PyExc_ValueError,
                         "the buffer's %zd bytes are no whole number of keys "
                         "of width %zd",
                         view_.len, w);
            return false;
        }
        width_ = static_cast<std::size_t>(w);
        count_ = static_cast<std::size_t>(view_.len / w);
        return true;
    }

    const char* data() const { return static_cast<const char*>(view_.buf); }
    std::size_t width() const { return width_; }
    std::size_t count() const { return count_; }

private:
    Py_buffer view_{};
    bool held_ = false;
    std::size_t width_ = 0;
    std::size_t count_ = 0;
};

// A new array.array of count items like the one-item array template, and
// its memory; null with an exception set on failure.  The array module
// repeats an array's bytes by doubling copies, at the speed of memset.
PyObject* NewArray(PyObject* template_, std::size_t count, void** memory) {
    PyObject* const array = PySequence_Repeat(template_, static_cast<Py_ssize_t>(count));
    if (array == nullptr) {
        return nullptr;
    }
    Py_buffer view;
    if (PyObject_GetBuffer(array, &view, PyBUF_WRITABLE) != 0) {
        Py_DECREF(array);
        return nullptr;
    }
    // The array is nobody else's yet, so its memory stays where it is.
    *memory = view.buf;
    PyBuffer_Release(&view);
    return array;
}

void HashRows(Function function, const FixedRows& rows, bool withSeed, std::uint64_t seed,
              void* memory) {
    switch (function) {
    case Function::Hash32:
        CityHash32ManyFixed(rows.data(), rows.width(), rows.count(),
                            static_cast<std::uint32_t*>(memory));
        return;
    case Function::Hash64:
        if (withSeed) {
            CityHash64WithSeedManyFixed(rows.data(), rows.width(), rows.count(), seed,
                                        static_cast<std::uint64_t*>(memory));
        } else {
            CityHash64ManyFixed(rows.data(), rows.width(), rows.count(),
                                static_cast<std::uint64_t*>(memory));
        }
        return;
    case Function::Hash128:
        CityHash128ManyFixed(rows.data(), rows.width(), rows.count(),
                             static_cast<Uint128*>(memory));
        return;
    }
}

struct ManyArguments {
    PyObject* keys = nullptr;
    PyObject* seed = nullptr;
    PyObject* encoding = nullptr;
    PyObject* width = nullptr;
    PyObject* out = nullptr;
};

// A caller's writable buffer for the results: C-contiguous, exactly items
// items of itemSize bytes.  Held while the results are written.
class ResultBuffer {
public:
    ResultBuffer() = default;
    ResultBuffer(const ResultBuffer&) = delete;
    ResultBuffer& operator=(const ResultBuffer&) = delete;
    ~ResultBuffer() {
        if (held_) {
            PyBuffer_Release(&view_);
        }
    }
    bool Acquire(PyObject* out, std::size_t items, std::size_t itemSize) {
        if (PyObject_GetBuffer(out, &view_, PyBUF_WRITABLE | PyBUF_STRIDES) != 0) {
            return false;
        }
        held_ = true;
        if (!PyBuffer_IsContiguous(&view_, 'C')) {
            PyErr_SetString(PyExc_BufferError, "out must be C-contiguous");
            return false;
        }
        if (static_cast<std::size_t>(view_.len) != items * itemSize) {
            PyErr_Format(PyExc_ValueError, "out has %zd bytes, not the %zu of %zu results",
                         view_.len, items * itemSize, items);
            return false;
        }
        return true;
    }
    void* memory() const { return view_.buf; }

private:
    Py_buffer view_{};
    bool held_ = false;
};

PyObject* Many(PyObject* module, Function function, const char* name, PyObject* const* args,
               Py_ssize_t nargs, PyObject* kwnames) {
    const bool seeded = function == Function::Hash64;
    const Py_ssize_t maxPositional = seeded ? 2 : 1;
    if (nargs < 1 || nargs > maxPositional) {
        PyErr_Format(PyExc_TypeError, "%s() takes %s positional argument%s (%zd given)", name,
                     seeded ? "1 or 2" : "exactly 1", seeded ? "s" : "", nargs);
        return nullptr;
    }
    ManyArguments a;
    a.keys = args[0];
    a.seed = nargs > 1 ? args[1] : nullptr;
    const char* const names[] = {"seed", "encoding", "width", "out"};
    PyObject* values[4] = {a.seed, nullptr, nullptr, nullptr};
    // Only city_hash64_many takes a seed.
    const int first = seeded ? 0 : 1;
    if (!Keywords(name, args, nargs, kwnames, names + first, values + first, 4 - first)) {
        return nullptr;
    }
    a.seed = values[0];
    a.encoding = values[1];
    a.width = values[2];
    a.out = values[3] == Py_None ? nullptr : values[3];
    std::uint64_t seed = 0;
    const bool withSeed = a.seed != nullptr && a.seed != Py_None;
    if (withSeed && !Seed64(a.seed, &seed)) {
        return nullptr;
    }
    const char* encoding = nullptr;
    if (a.encoding != nullptr && a.encoding != Py_None) {
        encoding = PyUnicode_AsUTF8(a.encoding);
        if (encoding == nullptr) {
            return nullptr;
        }
    }
    // A buffer is rows of one width; anything else a sequence of keys.
    const bool fixed = (a.width != nullptr && a.width != Py_None) || PyObject_CheckBuffer(a.keys);
    PyObject* const width = a.width == Py_None ? nullptr : a.width;

    KeyList list;
    FixedRows rows;
    std::size_t count = 0;
    if (fixed) {
        if (!rows.Acquire(a.keys, width)) {
            return nullptr;
        }
        count = rows.count();
    } else {
        if (!list.Open(a.keys, encoding)) {
            return nullptr;
        }
        count = list.count();
    }

    void* memory = nullptr;
    const std::size_t items = function == Function::Hash128 ? 2 * count : count;
    ResultBuffer given;
    PyObject* result = nullptr;
    if (a.out != nullptr) {
        if (!given.Acquire(a.out, items, function == Function::Hash32 ? 4 : 8)) {
            return nullptr;
        }
        memory = given.memory();
        Py_INCREF(a.out);
        result = a.out;
    } else {
        const BatchState* const state = State(module);
        PyObject* const template_ = function == Function::Hash32 ? state->words32 : state->words64;
        if ((result = NewArray(template_, items, &memory)) == nullptr) {
            return nullptr;
        }
    }
    if (fixed) {
        // A few rows are hashed in less time than the GIL takes to hand over.
        if (rows.count() * rows.width() < static_cast<std::size_t>(kReleaseGilFrom)) {
            HashRows(function, rows, withSeed, seed, memory);
        } else {
            PyThreadState* const thread = PyEval_SaveThread();
            HashRows(function, rows, withSeed, seed, memory);
            PyEval_RestoreThread(thread);
        }
        return result;
    }
    if (!list.HashAll(Hashing{function, withSeed, seed, memory})) {
        Py_DECREF(result);
        return nullptr;
    }
    return result;
}

} // namespace

const Py_ssize_t kBatchStateSize = sizeof(BatchState);

int InitBatchState(PyObject* module) {
    BatchState* const state = State(module);
    PyObject* const arrays = PyImport_ImportModule("array");
    if (arrays == nullptr) {
        return -1;
    }
    state->words32 = PyObject_CallMethod(arrays, "array", "s[i]", "I", 0);
    state->words64 = PyObject_CallMethod(arrays, "array", "s[i]", "Q", 0);
    Py_DECREF(arrays);
    return state->words32 != nullptr && state->words64 != nullptr ? 0 : -1;
}

int TraverseBatchState(PyObject* module, visitproc visit, void* arg) {
    BatchState* const state = State(module);
    if (state != nullptr) {
        Py_VISIT(state->words32);
        Py_VISIT(state->words64);
    }
    return 0;
}

int ClearBatchState(PyObject* module) {
    BatchState* const state = State(module);
    if (state != nullptr) {
        Py_CLEAR(state->words32);
        Py_CLEAR(state->words64);
    }
    return 0;
}

bool SeedKeyword(const char* function, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames,
                 PyObject** seed) {
    const char* const names[] = {"seed"};
    *seed = nullptr;
    if (!Keywords(function, args, nargs, kwnames, names, seed, 1)) {
        return false;
    }
    if (*seed == Py_None) {
        *seed = nullptr;
    }
    return true;
}

PyObject* Hash32Many(PyObject* module, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    return Many(module, Function::Hash32, "city_hash32_many", args, nargs, kwnames);
}

PyObject* Hash64Many(PyObject* module, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    return Many(module, Function::Hash64, "city_hash64_many", args, nargs, kwnames);
}

PyObject* Hash128Many(PyObject* module, PyObject* const* args, Py_ssize_t nargs,
                      PyObject* kwnames) {
    return Many(module, Function::Hash128, "city_hash128_many", args, nargs, kwnames);
}

PyObject* BatchPath(PyObject*, PyObject*) {
    return PyUnicode_FromString(CityHashManyPath());
}

const char kHash32ManyDoc[] =
    "city_hash32_many($module, keys, /, *, encoding=None, width=None, out=None)\n--\n\n"
    "CityHash32 of every key, as an array.array('I').\n\n"
    "keys is a sequence of bytes-like objects (str too, with encoding=), or\n"
    "a C-contiguous buffer cut into keys of width bytes (width defaults to the\n"
    "buffer's item size: 8 for a numpy uint64 array).  The keys of a sequence\n"
    "are collected with the GIL, 4096 at a time, and hashed without it only\n"
    "while other threads run; a buffer of 64 KiB or more is hashed wholly\n"
    "without the GIL.\n\n"
    ">>> list(ostrand.city_hash32_many([b\"\", b\"\\xe4\"]))\n"
    "[3696677242, 2576519988]\n";

const char kHash64ManyDoc[] =
    "city_hash64_many($module, keys, /, seed=None, *, encoding=None, width=None, out=None)\n--\n\n"
    "CityHash64 of every key, or CityHash64WithSeed with the one seed for every\n"
    "key, as an array.array('Q'); numpy.frombuffer(result, numpy.uint64) views\n"
    "it without a copy.\n\n"
    "keys is a sequence of bytes-like objects (str too, with encoding=), or\n"
    "a C-contiguous buffer cut into keys of width bytes (width defaults to the\n"
    "buffer's item size: 8 for a numpy uint64 array).  The keys of a sequence\n"
    "are collected with the GIL, 4096 at a time, and hashed without it only\n"
    "while other threads run; a buffer of 64 KiB or more is hashed wholly\n"
    "without the GIL.  out: a writable C-contiguous buffer of\n"
    "exactly one 64-bit result per key to write into (and return) instead.\n\n"
    ">>> [hex(h) for h in ostrand.city_hash64_many([\"\", \"hello\"], encoding=\"utf-8\")]\n"
    "['0x9ae16a3b2f90404f', '0xb48be5a931380ce8']\n";

const char kHash128ManyDoc[] =
    "city_hash128_many($module, keys, /, *, encoding=None, width=None, out=None)\n--\n\n"
    "CityHash128 of every key, as an array.array('Q') of two items per key,\n"
    "the low half first (numpy: .reshape(-1, 2), column 0 low, column 1 high).\n\n"
    "keys as for city_hash64_many.\n\n"
    ">>> low, high = ostrand.city_hash128_many([b\"\"])\n"
    ">>> hex(low), hex(high)\n"
    "('0x3df09dfc64c09a2b', '0x3cb540c392e51e29')\n";

const char kBatchPathDoc[] =
    "batch_path($module, /)\n--\n\n"
    "The code path of the *_many functions on this processor: \"avx512\",\n"
    "\"avx2\" or \"scalar\" (OSTRAND_BATCH_PATH chooses another).\n";

} // namespace ostrand::python
