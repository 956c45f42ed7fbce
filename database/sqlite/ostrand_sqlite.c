/* SPDX-License-Identifier: MIT */
/*
 * ostrand_sqlite.c - the SQLite loadable extension ostrand: the six hash
 * functions as SQL functions, deterministic and innocuous.
 *
 * A BLOB is hashed as its bytes, a TEXT as its UTF-8 bytes, an INTEGER as its
 * 8 little-endian bytes; a REAL has no one byte form and is refused.  A 32-bit
 * result is the INTEGER of its unsigned value, a 64-bit result or seed the
 * INTEGER with the same 64 bits (two's complement), a 128-bit result or seed a
 * 16-byte BLOB holding the number big-endian (high half first), so that hex()
 * of it is the hexadecimal number.  NULL in any argument gives NULL.
 */
#include <sqlite3ext.h>
SQLITE_EXTENSION_INIT1

#include "CityHash.h"

#include <stdint.h>
#include <string.h>

/* The bytes one argument is hashed as; zero length when it has none. */
typedef struct KeyBytes {
    const char* data;
    size_t length;
    unsigned char little_endian[8];
} KeyBytes;

/* Reads argument 0 into *key; reports an error and returns 0 when it has no bytes. */
static int ReadKey(sqlite3_context* context, sqlite3_value* value, KeyBytes* key) {
    switch (sqlite3_value_type(value)) {
    case SQLITE_BLOB:
        key->data = (const char*)sqlite3_value_blob(value);
        key->length = (size_t)sqlite3_value_bytes(value);
        break;
    case SQLITE_TEXT:
        key->data = (const char*)sqlite3_value_text(value);
        key->length = (size_t)sqlite3_value_bytes(value);
        break;
    case SQLITE_INTEGER: {
        const uint64_t word = (uint64_t)sqlite3_value_int64(value);
        for (int i = 0; i < 8; i++) {
            key->little_endian[i] = (unsigned char)(word >> (8 * i));
        }
        key->data = (const char*)key->little_endian;
        key->length = 8;
        break;
    }
    default:
        sqlite3_result_error(context, "ostrand: a REAL key has no byte form; cast it to TEXT", -1);
        return 0;
    }
    if (key->data == NULL && key->length == 0) {
        key->data = "";
    } else if (key->data == NULL) {
        sqlite3_result_error_nomem(context);
        return 0;
    }
    return 1;
}

static int ReadSeed(sqlite3_context* context, sqlite3_value* value, uint64_t* seed) {
    if (sqlite3_value_type(value) != SQLITE_INTEGER) {
        sqlite3_result_error(context, "ostrand: a 64-bit seed must be an INTEGER", -1);
        return 0;
    }
    *seed = (uint64_t)sqlite3_value_int64(value);
    return 1;
}

static int ReadSeed128(sqlite3_context* context, sqlite3_value* value, Uint128* seed) {
    const unsigned char* bytes;
    if (sqlite3_value_type(value) != SQLITE_BLOB || sqlite3_value_bytes(value) != 16) {
        sqlite3_result_error(context, "ostrand: a 128-bit seed must be a 16-byte BLOB", -1);
        return 0;
    }
    bytes = (const unsigned char*)sqlite3_value_blob(value);
    seed->high = 0;
    seed->low = 0;
    for (int i = 0; i < 8; i++) {
        seed->high = (seed->high << 8) | bytes[i];
        seed->low = (seed->low << 8) | bytes[8 + i];
    }
    return 1;
}

static void ResultUint128(sqlite3_context* context, Uint128 value) {
    unsigned char bytes[16];
    for (int i = 0; i < 8; i++) {
        bytes[i] = (unsigned char)(value.high >> (56 - 8 * i));
        bytes[8 + i] = (unsigned char)(value.low >> (56 - 8 * i));
    }
    sqlite3_result_blob(context, bytes, 16, SQLITE_TRANSIENT);
}

/* Whether any argument is NULL, and the result NULL with it. */
static int AnyNull(sqlite3_context* context, int argc, sqlite3_value** argv) {
    for (int i = 0; i < argc; i++) {
        if (sqlite3_value_type(argv[i]) == SQLITE_NULL) {
            sqlite3_result_null(context);
            return 1;
        }
    }
    return 0;
}

static void Hash32(sqlite3_context* context, int argc, sqlite3_value** argv) {
    KeyBytes key;
    if (AnyNull(context, argc, argv) || !ReadKey(context, argv[0], &key)) {
        return;
    }
    sqlite3_result_int64(context, (sqlite3_int64)CityHash32(key.data, key.length));
}

static void Hash64(sqlite3_context* context, int argc, sqlite3_value** argv) {
    KeyBytes key;
    if (AnyNull(context, argc, argv) || !ReadKey(context, argv[0], &key)) {
        return;
    }
    sqlite3_result_int64(context, (sqlite3_int64)CityHash64(key.data, key.length));
}

static void Hash64WithSeed(sqlite3_context* context, int argc, sqlite3_value** argv) {
    KeyBytes key;
    uint64_t seed;
    if (AnyNull(context, argc, argv) || !ReadSeed(context, argv[1], &seed) ||
        !ReadKey(context, argv[0], &key)) {
        return;
    }
    sqlite3_result_int64(context, (sqlite3_int64)CityHash64WithSeed(key.data, key.length, seed));
}

static void Hash64WithSeeds(sqlite3_context* context, int argc, sqlite3_value** argv) {
    KeyBytes key;
    uint64_t seed0;
    uint64_t seed1;
    if (AnyNull(context, argc, argv) || !ReadSeed(context, argv[1], &seed0) ||
        !ReadSeed(context, argv[2], &seed1) || !ReadKey(context, argv[0], &key)) {
        return;
    }
    sqlite3_result_int64(context,
                         (sqlite3_int64)CityHash64WithSeeds(key.data, key.length, seed0, seed1));
}

static void Hash128(sqlite3_context* context, int argc, sqlite3_value** argv) {
    KeyBytes key;
    if (AnyNull(context, argc, argv) || !ReadKey(context, argv[0], &key)) {
        return;
    }
    ResultUint128(context, CityHash128(key.data, key.length));
}

/* The 128-bit seed as a 16-byte BLOB, or as two INTEGER halves, low then high. */
static void Hash128WithSeed(sqlite3_context* context, int argc, sqlite3_value** argv) {
    KeyBytes key;
    Uint128 seed;
    if (AnyNull(context, argc, argv)) {
        return;
    }
    if (argc == 2
            ? !ReadSeed128(context, argv[1], &seed)
            : !ReadSeed(context, argv[1], &seed.low) || !ReadSeed(context, argv[2], &seed.high)) {
        return;
    }
    if (!ReadKey(context, argv[0], &key)) {
        return;
    }
    ResultUint128(context, CityHash128WithSeed(key.data, key.length, seed));
}

static const struct {
    const char* name;
    int arguments;
    void (*function)(sqlite3_context*, int, sqlite3_value**);
} functions[] = {
    {"city_hash32", 1, Hash32},
    {"city_hash64", 1, Hash64},
    {"city_hash64_with_seed", 2, Hash64WithSeed},
    {"city_hash64_with_seeds", 3, Hash64WithSeeds},
    {"city_hash128", 1, Hash128},
    {"city_hash128_with_seed", 2, Hash128WithSeed},
    {"city_hash128_with_seed", 3, Hash128WithSeed},
};

/*
 * The entry point SQLite derives from the file name libostrand_sqlite, so
 * that ".load libostrand_sqlite" needs no entry point named.
 */
#if defined(_WIN32)
__declspec(dllexport)
#else
__attribute__((visibility("default")))
#endif
    int sqlite3_ostrandsqlite_init(sqlite3* db, char** error, const sqlite3_api_routines* api) {
    SQLITE_EXTENSION_INIT2(api);
    (void)error;
    for (size_t i = 0; i < sizeof functions / sizeof functions[0]; i++) {
        const int status =
            sqlite3_create_function(db, functions[i].name, functions[i].arguments,
                                    SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS, NULL,
                                    functions[i].function, NULL, NULL);
        if (status != SQLITE_OK) {
            return status;
        }
    }
    return SQLITE_OK;
}
