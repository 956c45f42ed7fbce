// SPDX-License-Identifier: MIT
// BatchFunctions.cpp - the batch functions of ostrand._ostrand:
// city_hash32_many, city_hash64_many and city_hash128_many over a sequence of
// keys or over the fixed-width rows of one buffer, by the batch functions of
// CityHashBatch.h; and the seed keyword of city_hash64 and city_hash128.
//
// Every key's bytes are found first, with the GIL; then the GIL is given away
// for the hashing.  What keeps the bytes in place meanwhile: a reference to
// every key of a list (which another thread may change), a buffer held on
// every key that is neither bytes nor str (so that a bytearray cannot be
// resized), the cached UTF-8 form of a str (which lives as long as the str),
// and, for the fixed-width form, the buffer held on the whole input.
#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include "BatchFunctions.hpp"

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

// How many keys of a sequence are found, hashed without the GIL and let go
// at a time: their pointers, lengths and references stay in the caches, and
// no memory in proportion to the whole sequence is needed besides the
// results.
constexpr std::size_t kChunk = 4096;

// The keys of a sequence, a chunk at a time, as pointers and lengths, kept in
// place until the next chunk (see the top of the file).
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
        // The caller's list may change while the GIL is away; a tuple cannot,
        // nor a list that PySequence_Fast made of another iterable.
        shared_ = sequence_ == keys && PyList_Check(keys);
        encoding_ = encoding;
        utf8_ = encoding != nullptr && IsUtf8(encoding);
        keys_ = static_cast<const char**>(PyMem_Malloc(kChunk * sizeof *keys_));
        lengths_ = static_cast<std::size_t*>(PyMem_Malloc(kChunk * sizeof *lengths_));
        references_ = static_cast<PyObject**>(PyMem_Malloc(2 * kChunk * sizeof *references_));
        if (keys_ == nullptr || lengths_ == nullptr || references_ == nullptr) {
            PyErr_NoMemory();
            return false;
        }
        return true;
    }

    // Keys start to start + n (n at most kChunk) into keys() and lengths(),
    // after letting the previous chunk go.  False, with an exception set,
    // when a key has no bytes to hash or a shared list changed its size.
    bool Collect(std::size_t start, std::size_t n) {
        Release();
        std::size_t i = 0;
        while (i < n) {
            // Read afresh after any key that may run Python code (an
            // encoding, a buffer exporter), which may change the list.
            if (static_cast<std::size_t>(PySequence_Fast_GET_SIZE(sequence_)) != count_) {
                PyErr_SetString(PyExc_RuntimeError, "the list of keys changed size while hashed");
                return false;
            }
            PyObject* const* const items = PySequence_Fast_ITEMS(sequence_) + start;
            i = CollectPlain(items, i, n);
            if (i == n) {
                break;
            }
            PyObject* const item = items[i];
            if (shared_) {
                Py_INCREF(item);
                Keep(item);
            }
            if (PyUnicode_Check(item)) {
                if (!Text(item, start + i, i)) {
                    return false;
                }
            } else if (!Buffer(item, start + i, i)) {
                return false;
            }
            ++i;
        }
        return true;
    }

    const char* const* keys() const { return keys_; }
    const std::size_t* lengths() const { return lengths_; }
    std::size_t count() const { return count_; }

private:
    // How far ahead the next keys' objects are fetched into the cache: the
    // objects of a list lie anywhere in the heap, and their type and size
    // are what collecting a key waits for.
    static constexpr std::size_t kAhead = 16;

    // The keys from i on that are bytes, or str whose UTF-8 form is asked
    // for, up to the first other key: these run no Python code, so the list
    // stays as it is meanwhile.  Returns the index of that other key, or n.
    std::size_t CollectPlain(PyObject* const* items, std::size_t i, std::size_t n) {
        for (; i < n; ++i) {
            if (i + kAhead < n) {
                __builtin_prefetch(items[i + kAhead]);
            }
            PyObject* const item = items[i];
            if (PyBytes_CheckExact(item)) {
                keys_[i] = PyBytes_AS_STRING(item);
                lengths_[i] = static_cast<std::size_t>(PyBytes_GET_SIZE(item));
            } else if (utf8_ && PyUnicode_CheckExact(item) && PyUnicode_IS_COMPACT_ASCII(item)) {
                // ASCII text is its own UTF-8 form, in the str itself.
                keys_[i] = static_cast<const char*>(PyUnicode_DATA(item));
                lengths_[i] = static_cast<std::size_t>(PyUnicode_GET_LENGTH(item));
            } else {
                return i;
            }
            if (shared_) {
                Py_INCREF(item);
                Keep(item);
            }
        }
        return n;
    }

    static bool IsUtf8(const char* encoding) {
        return std::strcmp(encoding, "utf-8") == 0 || std::strcmp(encoding, "utf8") == 0 ||
               std::strcmp(encoding, "UTF-8") == 0;
    }

    // Lets the keys of the last chunk go.
    void Release() {
        for (std::size_t i = 0; i < viewCount_; ++i) {
            PyBuffer_Release(&views_[i]);
        }
        viewCount_ = 0;
        for (std::size_t i = 0; i < referenced_; ++i) {
            Py_DECREF(references_[i]);
        }
        referenced_ = 0;
    }

    // A reference kept until the chunk is let go: there is room for one key
    // of a shared list and one encoded str per key.
    void Keep(PyObject* object) { references_[referenced_++] = object; }

    bool Text(PyObject* item, std::size_t index, std::size_t slot) {
        if (encoding_ == nullptr) {
            PyErr_Format(PyExc_TypeError,
                         "key %zu is a str, which has no bytes to hash: pass encoding=\"utf-8\"",
                         index);
            return false;
        }
        if (utf8_) {
            // Cached in the str, which lives while its reference is held.
            Py_ssize_t size = 0;
            const char* const bytes = PyUnicode_AsUTF8AndSize(item, &size);
            if (bytes == nullptr) {
                return false;
            }
            keys_[slot] = bytes;
            lengths_[slot] = static_cast<std::size_t>(size);
            return true;
        }
        PyObject* const bytes = PyUnicode_AsEncodedString(item, encoding_, "strict");
        if (bytes == nullptr) {
            return false;
        }
        Keep(bytes);
        if (!PyBytes_Check(bytes)) {
            PyErr_Format(PyExc_TypeError, "encoding %s does not give bytes", encoding_);
            return false;
        }
        keys_[slot] = PyBytes_AS_STRING(bytes);
        lengths_[slot] = static_cast<std::size_t>(PyBytes_GET_SIZE(bytes));
        return true;
    }

    bool Buffer(PyObject* item, std::size_t index, std::size_t slot) {
        if (views_ == nullptr) {
            views_ = static_cast<Py_buffer*>(PyMem_Malloc(kChunk * sizeof *views_));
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
        keys_[slot] = static_cast<const char*>(view->buf);
        lengths_[slot] = static_cast<std::size_t>(view->len);
        return true;
    }

    PyObject* sequence_ = nullptr;
    bool shared_ = false;
    const char* encoding_ = nullptr;
    bool utf8_ = false;
    PyObject** references_ = nullptr;
    std::size_t referenced_ = 0;
    Py_buffer* views_ = nullptr;
    std::size_t viewCount_ = 0;
    const char** keys_ = nullptr;
    std::size_t* lengths_ = nullptr;
    std::size_t count_ = 0;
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

// A new array.array of count items of typecode, and its memory; null with an
// exception set on failure.  Made by repeating a block of items (the array
// module repeats one item at a time), then adding the rest, which grows the
// memory in place.
PyObject* NewArray(const char* typecode, std::size_t count, void** memory) {
    constexpr std::size_t kBlock = 4096;
    PyObject* const module = PyImport_ImportModule("array");
    if (module == nullptr) {
        return nullptr;
    }
    PyObject* const one = PyObject_CallMethod(module, "array", "s[i]", typecode, 0);
    Py_DECREF(module);
    if (one == nullptr) {
        return nullptr;
    }
    const std::size_t blockItems = count < kBlock ? count : kBlock;
    PyObject* const block = PySequence_Repeat(one, static_cast<Py_ssize_t>(blockItems));
    Py_DECREF(one);
    if (block == nullptr) {
        return nullptr;
    }
    PyObject* array = block;
    if (count > kBlock) {
        array = PySequence_Repeat(block, static_cast<Py_ssize_t>(count / kBlock));
        const std::size_t rest = count % kBlock;
        if (array != nullptr && rest != 0) {
            PyObject* const tail = PySequence_GetSlice(block, 0, static_cast<Py_ssize_t>(rest));
            PyObject* const grown = tail ? PySequence_InPlaceConcat(array, tail) : nullptr;
            Py_XDECREF(tail);
            Py_DECREF(array);
            array = grown;
        }
        Py_DECREF(block);
        if (array == nullptr) {
            return nullptr;
        }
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

enum class Function { Hash32, Hash64, Hash128 };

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

// The n keys of the list's current chunk, the keys start to start + n.
void HashKeys(Function function, const KeyList& list, std::size_t n, bool withSeed,
              std::uint64_t seed, void* memory, std::size_t start) {
    switch (function) {
    case Function::Hash32:
        CityHash32Many(list.keys(), list.lengths(), n, static_cast<std::uint32_t*>(memory) + start);
        return;
    case Function::Hash64:
        if (withSeed) {
            CityHash64WithSeedMany(list.keys(), list.lengths(), n, seed,
                                   static_cast<std::uint64_t*>(memory) + start);
        } else {
            CityHash64Many(list.keys(), list.lengths(), n,
                           static_cast<std::uint64_t*>(memory) + start);
        }
        return;
    case Function::Hash128:
        CityHash128Many(list.keys(), list.lengths(), n, static_cast<Uint128*>(memory) + start);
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

PyObject* Many(Function function, const char* name, PyObject* const* args, Py_ssize_t nargs,
               PyObject* kwnames) {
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
    const char* const typecode = function == Function::Hash32 ? "I" : "Q";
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
    } else if ((result = NewArray(typecode, items, &memory)) == nullptr) {
        return nullptr;
    }
    if (fixed) {
        PyThreadState* const state = PyEval_SaveThread();
        HashRows(function, rows, withSeed, seed, memory);
        PyEval_RestoreThread(state);
        return result;
    }
    for (std::size_t start = 0; start < count; start += kChunk) {
        const std::size_t n = count - start < kChunk ? count - start : kChunk;
        if (!list.Collect(start, n)) {
            Py_DECREF(result);
            return nullptr;
        }
        PyThreadState* const state = PyEval_SaveThread();
        HashKeys(function, list, n, withSeed, seed, memory, start);
        PyEval_RestoreThread(state);
    }
    return result;
}

} // namespace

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

PyObject* Hash32Many(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    return Many(Function::Hash32, "city_hash32_many", args, nargs, kwnames);
}

PyObject* Hash64Many(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    return Many(Function::Hash64, "city_hash64_many", args, nargs, kwnames);
}

PyObject* Hash128Many(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    return Many(Function::Hash128, "city_hash128_many", args, nargs, kwnames);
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
    "are collected with the GIL, 4096 at a time, and hashed without it; a\n"
    "buffer is hashed wholly without the GIL.\n\n"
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
    "are collected with the GIL, 4096 at a time, and hashed without it; a\n"
    "buffer is hashed wholly without the GIL.  out: a writable C-contiguous buffer of\n"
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
