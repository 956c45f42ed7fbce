-- SPDX-License-Identifier: MIT
-- ostrand 1.0: the six hash functions over bytea, text, integer and bigint,
-- the conversions of their results, and the hash operator classes.
\echo Use "CREATE EXTENSION ostrand" to load this file. \quit

-- A bytea or a text is hashed as its bytes (a text's in the database
-- encoding), an integer or a bigint as its 4 or 8 little-endian bytes.
CREATE FUNCTION city_hash32(bytea) RETURNS integer
    AS 'MODULE_PATHNAME', 'ostrand_city_hash32_varlena' LANGUAGE C IMMUTABLE STRICT PARALLEL SAFE;
CREATE FUNCTION city_hash32(text) RETURNS integer
    AS 'MODULE_PATHNAME', 'ostrand_city_hash32_varlena' LANGUAGE C IMMUTABLE STRICT PARALLEL SAFE;
CREATE FUNCTION city_hash32(integer) RETURNS integer
    AS 'MODULE_PATHNAME', 'ostrand_city_hash32_int4' LANGUAGE C IMMUTABLE STRICT PARALLEL SAFE;
CREATE FUNCTION city_hash32(bigint) RETURNS integer
    AS 'MODULE_PATHNAME', 'ostrand_city_hash32_int8' LANGUAGE C IMMUTABLE STRICT PARALLEL SAFE;

CREATE FUNCTION city_hash64(bytea) RETURNS bigint
    AS 'MODULE_PATHNAME', 'ostrand_city_hash64_varlena' LANGUAGE C IMMUTABLE STRICT PARALLEL SAFE;
CREATE FUNCTION city_hash64(text) RETURNS bigint
    AS 'MODULE_PATHNAME', 'ostrand_city_hash64_varlena' LANGUAGE C IMMUTABLE STRICT PARALLEL SAFE;
CREATE FUNCTION city_hash64(integer) RETURNS bigint
    AS 'MODULE_PATHNAME', 'ostrand_city_hash64_int4' LANGUAGE C IMMUTABLE STRICT PARALLEL SAFE;
CREATE FUNCTION city_hash64(bigint) RETURNS bigint
    AS 'MODULE_PATHNAME', 'ostrand_city_hash64_int8' LANGUAGE C IMMUTABLE STRICT PARALLEL SAFE;

CREATE FUNCTION city_hash64_with_seed(bytea, seed bigint) RETURNS bigint
    AS 'MODULE_PATHNAME', 'ostrand_city_hash64_with_seed_varlena'
    LANGUAGE C IMMUTABLE STRICT PARALLEL SAFE;
CREATE FUNCTION city_hash64_with_seed(text, seed bigint) RETURNS bigint
    AS 'MODULE_PATHNAME', 'ostrand_city_hash64_with_seed_varlena'
    LANGUAGE C IMMUTABLE STRICT PARALLEL SAFE;
CREATE FUNCTION city_hash64_with_seed(integer, seed bigint) RETURNS bigint
    AS 'MODULE_PATHNAME', 'ostrand_city_hash64_with_seed_int4'
    LANGUAGE C IMMUTABLE STRICT PARALLEL SAFE;
CREATE FUNCTION city_hash64_with_seed(bigint, seed bigint) RETURNS bigint
    AS 'MODULE_PATHNAME', 'ostrand_city_hash64_with_seed_int8'
    LANGUAGE C IMMUTABLE STRICT PARALLEL SAFE;

CREATE FUNCTION city_hash64_with_seeds(bytea, seed0 bigint, seed1 bigint) RETURNS bigint
    AS 'MODULE_PATHNAME', 'ostrand_city_hash64_with_seeds_varlena'
    LANGUAGE C IMMUTABLE STRICT PARALLEL SAFE;
CREATE FUNCTION city_hash64_with_seeds(text, seed0 bigint, seed1 bigint) RETURNS bigint
    AS 'MODULE_PATHNAME', 'ostrand_city_hash64_with_seeds_varlena'
    LANGUAGE C IMMUTABLE STRICT PARALLEL SAFE;
CREATE FUNCTION city_hash64_with_seeds(integer, seed0 bigint, seed1 bigint) RETURNS bigint
    AS 'MODULE_PATHNAME', 'ostrand_city_hash64_with_seeds_int4'
    LANGUAGE C IMMUTABLE STRICT PARALLEL SAFE;
CREATE FUNCTION city_hash64_with_seeds(bigint, seed0 bigint, seed1 bigint) RETURNS bigint
    AS 'MODULE_PATHNAME', 'ostrand_city_hash64_with_seeds_int8'
    LANGUAGE C IMMUTABLE STRICT PARALLEL SAFE;

-- A 128-bit value is a uuid whose bytes are the number big-endian.
CREATE FUNCTION city_hash128(bytea) RETURNS uuid
    AS 'MODULE_PATHNAME', 'ostrand_city_hash128_varlena' LANGUAGE C IMMUTABLE STRICT PARALLEL SAFE;
CREATE FUNCTION city_hash128(text) RETURNS uuid
    AS 'MODULE_PATHNAME', 'ostrand_city_hash128_varlena' LANGUAGE C IMMUTABLE STRICT PARALLEL SAFE;
CREATE FUNCTION city_hash128(integer) RETURNS uuid
    AS 'MODULE_PATHNAME', 'ostrand_city_hash128_int4' LANGUAGE C IMMUTABLE STRICT PARALLEL SAFE;
CREATE FUNCTION city_hash128(bigint) RETURNS uuid
    AS 'MODULE_PATHNAME', 'ostrand_city_hash128_int8' LANGUAGE C IMMUTABLE STRICT PARALLEL SAFE;

-- The 128-bit seed as a uuid, or as its two halves, low then high.
CREATE FUNCTION city_hash128_with_seed(bytea, seed uuid) RETURNS uuid
    AS 'MODULE_PATHNAME', 'ostrand_city_hash128_with_seed_uuid_varlena'
    LANGUAGE C IMMUTABLE STRICT PARALLEL SAFE;
CREATE FUNCTION city_hash128_with_seed(text, seed uuid) RETURNS uuid
    AS 'MODULE_PATHNAME', 'ostrand_city_hash128_with_seed_uuid_varlena'
    LANGUAGE C IMMUTABLE STRICT PARALLEL SAFE;
CREATE FUNCTION city_hash128_with_seed(integer, seed uuid) RETURNS uuid
    AS 'MODULE_PATHNAME', 'ostrand_city_hash128_with_seed_uuid_int4'
    LANGUAGE C IMMUTABLE STRICT PARALLEL SAFE;
CREATE FUNCTION city_hash128_with_seed(bigint, seed uuid) RETURNS uuid
    AS 'MODULE_PATHNAME', 'ostrand_city_hash128_with_seed_uuid_int8'
    LANGUAGE C IMMUTABLE STRICT PARALLEL SAFE;
CREATE FUNCTION city_hash128_with_seed(bytea, seed_low bigint, seed_high bigint) RETURNS uuid
    AS 'MODULE_PATHNAME', 'ostrand_city_hash128_with_seed_words_varlena'
    LANGUAGE C IMMUTABLE STRICT PARALLEL SAFE;
CREATE FUNCTION city_hash128_with_seed(text, seed_low bigint, seed_high bigint) RETURNS uuid
    AS 'MODULE_PATHNAME', 'ostrand_city_hash128_with_seed_words_varlena'
    LANGUAGE C IMMUTABLE STRICT PARALLEL SAFE;
CREATE FUNCTION city_hash128_with_seed(integer, seed_low bigint, seed_high bigint) RETURNS uuid
    AS 'MODULE_PATHNAME', 'ostrand_city_hash128_with_seed_words_int4'
    LANGUAGE C IMMUTABLE STRICT PARALLEL SAFE;
CREATE FUNCTION city_hash128_with_seed(bigint, seed_low bigint, seed_high bigint) RETURNS uuid
    AS 'MODULE_PATHNAME', 'ostrand_city_hash128_with_seed_words_int8'
    LANGUAGE C IMMUTABLE STRICT PARALLEL SAFE;

-- The hexadecimal form ostrandsum prints: 8, 16 or 32 digits, leading zeros kept.
CREATE FUNCTION ostrand_hex(integer) RETURNS text
    LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE
    RETURN pg_catalog.lpad(pg_catalog.to_hex($1), 8, '0');
CREATE FUNCTION ostrand_hex(bigint) RETURNS text
    LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE
    RETURN pg_catalog.lpad(pg_catalog.to_hex($1), 16, '0');
CREATE FUNCTION ostrand_hex(uuid) RETURNS text
    LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE
    RETURN pg_catalog.replace(pg_catalog.textin(pg_catalog.uuid_out($1)), '-', '');

-- The unsigned value of a result, as other languages give it.
CREATE FUNCTION ostrand_unsigned(integer) RETURNS bigint
    LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE
    RETURN $1::bigint OPERATOR(pg_catalog.&) 4294967295;
CREATE FUNCTION ostrand_unsigned(bigint) RETURNS numeric
    LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE
    RETURN CASE WHEN $1 OPERATOR(pg_catalog.<) 0
                THEN $1::numeric OPERATOR(pg_catalog.+) 18446744073709551616
                ELSE $1::numeric END;

-- A 64-bit seed given as an unsigned number (up to 2^64 - 1), as the bigint
-- with the same bits; a negative bigint is taken as it is.
CREATE FUNCTION ostrand_signed(numeric) RETURNS bigint
    LANGUAGE plpgsql IMMUTABLE STRICT PARALLEL SAFE
    SET search_path = pg_catalog
AS $$
BEGIN
    IF $1 <> trunc($1) OR $1 < -9223372036854775808 OR $1 > 18446744073709551615 THEN
        RAISE EXCEPTION USING
            ERRCODE = 'numeric_value_out_of_range',
            MESSAGE = format('%s is no 64-bit seed', $1),
            HINT = 'A seed is a whole number from -9223372036854775808 to 18446744073709551615.';
    END IF;
    IF $1 > 9223372036854775807 THEN
        RETURN ($1 - 18446744073709551616)::bigint;
    END IF;
    RETURN $1::bigint;
END
$$;

-- Hash operator classes: hash indexes and PARTITION BY HASH (k ostrand_<type>_ops).
-- Function 1 is the low 32 bits of city_hash64, function 2 city_hash64_with_seed
-- (city_hash64 itself for seed 0); a hash partition's remainder is therefore
--   (city_hash64_with_seed(k, 0x7A5B22367996DCFD) + 0x49A0F4DD15E5A8E3) mod modulus
-- in unsigned 64-bit arithmetic, for a key of one column.
CREATE FUNCTION ostrand_hash(bytea) RETURNS integer
    AS 'MODULE_PATHNAME', 'ostrand_index_hash_varlena' LANGUAGE C IMMUTABLE STRICT PARALLEL SAFE;
CREATE FUNCTION ostrand_hash(text) RETURNS integer
    AS 'MODULE_PATHNAME', 'ostrand_index_hash_text' LANGUAGE C IMMUTABLE STRICT PARALLEL SAFE;
CREATE FUNCTION ostrand_hash(integer) RETURNS integer
    AS 'MODULE_PATHNAME', 'ostrand_index_hash_int4' LANGUAGE C IMMUTABLE STRICT PARALLEL SAFE;
CREATE FUNCTION ostrand_hash(bigint) RETURNS integer
    AS 'MODULE_PATHNAME', 'ostrand_index_hash_int8' LANGUAGE C IMMUTABLE STRICT PARALLEL SAFE;
CREATE FUNCTION ostrand_hash_extended(bytea, bigint) RETURNS bigint
    AS 'MODULE_PATHNAME', 'ostrand_index_hash_extended_varlena'
    LANGUAGE C IMMUTABLE STRICT PARALLEL SAFE;
CREATE FUNCTION ostrand_hash_extended(text, bigint) RETURNS bigint
    AS 'MODULE_PATHNAME', 'ostrand_index_hash_text_extended'
    LANGUAGE C IMMUTABLE STRICT PARALLEL SAFE;
CREATE FUNCTION ostrand_hash_extended(integer, bigint) RETURNS bigint
    AS 'MODULE_PATHNAME', 'ostrand_index_hash_extended_int4'
    LANGUAGE C IMMUTABLE STRICT PARALLEL SAFE;
CREATE FUNCTION ostrand_hash_extended(bigint, bigint) RETURNS bigint
    AS 'MODULE_PATHNAME', 'ostrand_index_hash_extended_int8'
    LANGUAGE C IMMUTABLE STRICT PARALLEL SAFE;

CREATE OPERATOR CLASS ostrand_bytea_ops FOR TYPE bytea USING hash AS
    OPERATOR 1 pg_catalog.= (bytea, bytea),
    FUNCTION 1 ostrand_hash(bytea),
    FUNCTION 2 ostrand_hash_extended(bytea, bigint);
CREATE OPERATOR CLASS ostrand_text_ops FOR TYPE text USING hash AS
    OPERATOR 1 pg_catalog.= (text, text),
    FUNCTION 1 ostrand_hash(text),
    FUNCTION 2 ostrand_hash_extended(text, bigint);
CREATE OPERATOR CLASS ostrand_int4_ops FOR TYPE integer USING hash AS
    OPERATOR 1 pg_catalog.= (integer, integer),
    FUNCTION 1 ostrand_hash(integer),
    FUNCTION 2 ostrand_hash_extended(integer, bigint);
CREATE OPERATOR CLASS ostrand_int8_ops FOR TYPE bigint USING hash AS
    OPERATOR 1 pg_catalog.= (bigint, bigint),
    FUNCTION 1 ostrand_hash(bigint),
    FUNCTION 2 ostrand_hash_extended(bigint, bigint);
