/* SPDX-License-Identifier: MIT */
/*
 * ostrand.c - the PostgreSQL extension ostrand: the six hash functions over
 * bytea, text, integer and bigint, and the support functions of its hash
 * operator classes.
 *
 * A bytea or a text is hashed as its bytes (a text's in the database
 * encoding), an integer or a bigint as its 4 or 8 little-endian bytes, so an
 * application that hashes the same bytes gets the same value.  PostgreSQL has
 * no unsigned types: a 32-bit result is an integer and a 64-bit result or
 * seed a bigint with the same bits (two's complement); a 128-bit result or
 * seed is a uuid whose 16 bytes are the number big-endian (high half first),
 * so that its text without the hyphens is the hexadecimal number.
 */
#include "postgres.h"

#include "fmgr.h"
#include "utils/lsyscache.h"
#include "utils/uuid.h"

#include "CityHash.h"

PG_MODULE_MAGIC;

/* The bytes one argument is hashed as. */
typedef struct KeyBytes {
    const char* data;
    size_t length;
    char little_endian[8];
} KeyBytes;

static KeyBytes KeyOfVarlena(FunctionCallInfo fcinfo) {
    struct varlena* value = PG_GETARG_VARLENA_PP(0);
    KeyBytes key;
    key.data = VARDATA_ANY(value);
    key.length = VARSIZE_ANY_EXHDR(value);
    return key;
}

static KeyBytes KeyOfWord(uint64 word, size_t length) {
    KeyBytes key;
    key.data = NULL;
    for (size_t i = 0; i < length; i++) {
        key.little_endian[i] = (char)(word >> (8 * i));
    }
    key.length = length;
    return key;
}

static KeyBytes KeyOfInt4(FunctionCallInfo fcinfo) {
    return KeyOfWord((uint32)PG_GETARG_INT32(0), 4);
}

static KeyBytes KeyOfInt8(FunctionCallInfo fcinfo) {
    return KeyOfWord((uint64)PG_GETARG_INT64(0), 8);
}

static Datum Uint128Datum(Uint128 value) {
    pg_uuid_t* uuid = palloc(sizeof(pg_uuid_t));
    for (int i = 0; i < 8; i++) {
        uuid->data[i] = (unsigned char)(value.high >> (56 - 8 * i));
        uuid->data[8 + i] = (unsigned char)(value.low >> (56 - 8 * i));
    }
    return UUIDPGetDatum(uuid);
}

static Uint128 Uint128OfUuid(const pg_uuid_t* uuid) {
    Uint128 value = {0, 0};
    for (int i = 0; i < 8; i++) {
        value.high = (value.high << 8) | uuid->data[i];
        value.low = (value.low << 8) | uuid->data[8 + i];
    }
    return value;
}

/* The hash functions, after the key: the seeds are the arguments that follow it. */
static Datum Hash32(FunctionCallInfo fcinfo, const char* data, size_t length) {
    (void)fcinfo;
    return Int32GetDatum((int32)CityHash32(data, length));
}

static Datum Hash64(FunctionCallInfo fcinfo, const char* data, size_t length) {
    (void)fcinfo;
    return Int64GetDatum((int64)CityHash64(data, length));
}

static Datum Hash64WithSeed(FunctionCallInfo fcinfo, const char* data, size_t length) {
    return Int64GetDatum((int64)CityHash64WithSeed(data, length, (uint64)PG_GETARG_INT64(1)));
}

static Datum Hash64WithSeeds(FunctionCallInfo fcinfo, const char* data, size_t length) {
    return Int64GetDatum((int64)CityHash64WithSeeds(data, length, (uint64)PG_GETARG_INT64(1),
                                                    (uint64)PG_GETARG_INT64(2)));
}

static Datum Hash128(FunctionCallInfo fcinfo, const char* data, size_t length) {
    (void)fcinfo;
    return Uint128Datum(CityHash128(data, length));
}

/* The 128-bit seed as its two halves, low then high. */
static Datum Hash128WithSeedWords(FunctionCallInfo fcinfo, const char* data, size_t length) {
    Uint128 seed;
    seed.low = (uint64)PG_GETARG_INT64(1);
    seed.high = (uint64)PG_GETARG_INT64(2);
    return Uint128Datum(CityHash128WithSeed(data, length, seed));
}

static Datum Hash128WithSeedUuid(FunctionCallInfo fcinfo, const char* data, size_t length) {
    return Uint128Datum(CityHash128WithSeed(data, length, Uint128OfUuid(PG_GETARG_UUID_P(1))));
}

/*
 * The hash operator classes' support functions.  Function 1 is the low 32
 * bits of CityHash64; function 2 is CityHash64WithSeed, except that seed 0
 * gives CityHash64 itself, whose low 32 bits function 1 must equal.
 */
static Datum IndexHash32(FunctionCallInfo fcinfo, const char* data, size_t length) {
    (void)fcinfo;
    return Int32GetDatum((int32)(uint32)CityHash64(data, length));
}

static Datum IndexHash64(FunctionCallInfo fcinfo, const char* data, size_t length) {
    const uint64 seed = (uint64)PG_GETARG_INT64(1);
    return Int64GetDatum(
        (int64)(seed == 0 ? CityHash64(data, length) : CityHash64WithSeed(data, length, seed)));
}

/*
 * A text is equal to another under a nondeterministic collation although their
 * bytes differ: the byte hash would send them to different buckets.
 */
static void RequireDeterministicCollation(FunctionCallInfo fcinfo) {
    const Oid collation = PG_GET_COLLATION();
    if (OidIsValid(collation) && !get_collation_isdeterministic(collation)) {
        ereport(ERROR, (errcode(ERRCODE_FEATURE_NOT_SUPPORTED),
                        errmsg("ostrand_text_ops does not support nondeterministic collations"),
                        errhint("Use a deterministic collation for the key, such as \"C\".")));
    }
}

/*
 * One SQL-callable function: the key read by KeyOf<kind>, hashed by <hash>.
 * A word's bytes are addressed in the function's own copy of the key, since
 * the copy KeyOfWord returns is gone with its statement.
 */
#define OSTRAND_FUNCTION(sql_name, kind, hash, check)                                              \
    PG_FUNCTION_INFO_V1(sql_name);                                                                 \
    Datum sql_name(PG_FUNCTION_ARGS) {                                                             \
        KeyBytes key;                                                                              \
        check;                                                                                     \
        key = KeyOf##kind(fcinfo);                                                                 \
        return hash(fcinfo, kind##_DATA(key), key.length);                                         \
    }

#define Varlena_DATA(key) ((key).data)
#define Int4_DATA(key) ((key).little_endian)
#define Int8_DATA(key) ((key).little_endian)

/* Each hash function for the three kinds of key (bytea and text share one). */
#define OSTRAND_FUNCTIONS(sql_name, hash)                                                          \
    OSTRAND_FUNCTION(sql_name##_varlena, Varlena, hash, (void)0)                                   \
    OSTRAND_FUNCTION(sql_name##_int4, Int4, hash, (void)0)                                         \
    OSTRAND_FUNCTION(sql_name##_int8, Int8, hash, (void)0)

OSTRAND_FUNCTIONS(ostrand_city_hash32, Hash32)
OSTRAND_FUNCTIONS(ostrand_city_hash64, Hash64)
OSTRAND_FUNCTIONS(ostrand_city_hash64_with_seed, Hash64WithSeed)
OSTRAND_FUNCTIONS(ostrand_city_hash64_with_seeds, Hash64WithSeeds)
OSTRAND_FUNCTIONS(ostrand_city_hash128, Hash128)
OSTRAND_FUNCTIONS(ostrand_city_hash128_with_seed_words, Hash128WithSeedWords)
OSTRAND_FUNCTIONS(ostrand_city_hash128_with_seed_uuid, Hash128WithSeedUuid)
OSTRAND_FUNCTIONS(ostrand_index_hash, IndexHash32)
OSTRAND_FUNCTIONS(ostrand_index_hash_extended, IndexHash64)
OSTRAND_FUNCTION(ostrand_index_hash_text, Varlena, IndexHash32,
                 RequireDeterministicCollation(fcinfo))
OSTRAND_FUNCTION(ostrand_index_hash_text_extended, Varlena, IndexHash64,
                 RequireDeterministicCollation(fcinfo))
