-- The SQL functions: every published vector, NULL and empty inputs, every
-- input type and seed form, the conversions, and bad input.
CREATE EXTENSION ostrand;
SELECT extversion FROM pg_extension WHERE extname = 'ostrand';
SELECT source, target, path FROM pg_extension_update_paths('ostrand') ORDER BY 1, 2;

-- Every function is immutable, strict and parallel safe.
SELECT proname, count(*) FROM pg_proc p JOIN pg_depend d ON d.objid = p.oid
 WHERE d.refobjid = (SELECT oid FROM pg_extension WHERE extname = 'ostrand')
   AND (p.provolatile <> 'i' OR NOT p.proisstrict OR p.proparallel <> 's')
 GROUP BY proname;

-- The published vectors: slices of the test buffer, written by the test as hex.
CREATE TABLE vectors (
    input text,
    h32 text, h64 text, seed text, h64_seed text, seed0 text, seed1 text, h64_seeds text,
    h128_low text, h128_high text, seed128_low text, seed128_high text,
    h128_seed_low text, h128_seed_high text);
\copy vectors FROM 'vectors.csv' WITH (FORMAT csv, FORCE_NOT_NULL (input))
CREATE FUNCTION word(text) RETURNS bigint LANGUAGE sql IMMUTABLE
    RETURN ('x' || $1)::bit(64)::bigint;
CREATE FUNCTION seed128(text, text) RETURNS uuid LANGUAGE sql IMMUTABLE
    RETURN ($2 || $1)::uuid;
SELECT count(*) AS rows,
       count(*) FILTER (WHERE ostrand_hex(city_hash32(decode(input, 'hex'))) IS DISTINCT FROM h32) AS h32,
       count(*) FILTER (WHERE ostrand_hex(city_hash64(decode(input, 'hex'))) IS DISTINCT FROM h64) AS h64,
       count(*) FILTER (WHERE ostrand_hex(city_hash64_with_seed(decode(input, 'hex'), word(seed)))
                              IS DISTINCT FROM h64_seed) AS h64_seed,
       count(*) FILTER (WHERE ostrand_hex(city_hash64_with_seeds(decode(input, 'hex'), word(seed0),
                                                                 word(seed1))) IS DISTINCT FROM h64_seeds)
           AS h64_seeds,
       count(*) FILTER (WHERE ostrand_hex(city_hash128(decode(input, 'hex')))
                              IS DISTINCT FROM h128_high || h128_low) AS h128,
       count(*) FILTER (WHERE ostrand_hex(city_hash128_with_seed(decode(input, 'hex'),
                                              word(seed128_low), word(seed128_high)))
                              IS DISTINCT FROM h128_seed_high || h128_seed_low) AS h128_seed_words,
       count(*) FILTER (WHERE ostrand_hex(city_hash128_with_seed(decode(input, 'hex'),
                                              seed128(seed128_low, seed128_high)))
                              IS DISTINCT FROM h128_seed_high || h128_seed_low) AS h128_seed_uuid
  FROM vectors;
-- A text is hashed as its bytes in the database encoding (UTF8 here).
SELECT city_hash64('héllo 中') = city_hash64(convert_to('héllo 中', 'UTF8')) AS utf8,
       city_hash128('héllo') = city_hash128('\x68c3a96c6c6f'::bytea) AS utf8_bytes;

-- A stored value is hashed as its bytes whether it is kept inline, compressed
-- or out of line uncompressed.
CREATE TABLE stored (how text, k text, b bytea);
CREATE TABLE stored_external (how text, k text, b bytea);
ALTER TABLE stored_external ALTER COLUMN k SET STORAGE EXTERNAL, ALTER COLUMN b SET STORAGE EXTERNAL;
INSERT INTO stored SELECT 'compressed', repeat('abc', 400000), convert_to(repeat('abc', 400000), 'UTF8');
INSERT INTO stored_external SELECT 'external', repeat('xyz', 400000), convert_to(repeat('xyz', 400000), 'UTF8');
SELECT how, pg_column_compression(k) IS NOT NULL AS compressed,
       city_hash64(k) = city_hash64(repeat(substr(k, 1, 3), 400000)) AS text_same,
       city_hash128(b) = city_hash128(convert_to(repeat(substr(k, 1, 3), 400000), 'UTF8')) AS bytea_same,
       city_hash64(k) = city_hash64(b) AS text_is_bytes
  FROM (SELECT * FROM stored UNION ALL SELECT * FROM stored_external) s ORDER BY how;

-- The empty input, for each type that has one, against the published row 0.
SELECT ostrand_hex(city_hash32(''::text)) AS text32, ostrand_hex(city_hash32(''::bytea)) AS bytea32,
       ostrand_hex(city_hash64('')) AS h64, ostrand_hex(city_hash128('')) AS h128,
       (SELECT h32 || ' ' || h64 || ' ' || h128_high || h128_low FROM vectors WHERE input = '') AS published;

-- NULL in any argument gives NULL.
SELECT city_hash32(NULL::text) IS NULL AS a, city_hash64(NULL::bytea) IS NULL AS b,
       city_hash64_with_seed('x', NULL) IS NULL AS c, city_hash64_with_seeds('x', 1, NULL) IS NULL AS d,
       city_hash128(NULL::bigint) IS NULL AS e, city_hash128_with_seed('x', NULL::uuid) IS NULL AS f,
       city_hash128_with_seed('x', 1, NULL) IS NULL AS g, ostrand_hex(NULL::bigint) IS NULL AS h;

-- Text, bytea and integers, with their published-width hex; an integer is
-- hashed as its little-endian bytes.
SELECT ostrand_hex(city_hash64('hello')) AS text, ostrand_hex(city_hash64('\x68656c6c6f'::bytea)) AS bytea;
SELECT city_hash64(1) = city_hash64('\x01000000'::bytea) AS int4,
       city_hash64(1::bigint) = city_hash64('\x0100000000000000'::bytea) AS int8,
       city_hash64(-2) = city_hash64('\xfeffffff'::bytea) AS negative_int4,
       city_hash32(x'01020304'::integer) = city_hash32('\x04030201'::bytea) AS byte_order,
       city_hash128_with_seed(258::bigint, 1, 2)
           = city_hash128_with_seed('\x0201000000000000'::bytea, 1, 2) AS int8_128;

-- Every seed form: the 64-bit seeds as bigint, the 128-bit seed as two bigints
-- (low, high) or as the uuid of the number, each the same bits.
SELECT city_hash64_with_seed('abc', -1) = city_hash64_with_seed('abc', ostrand_signed(18446744073709551615))
           AS unsigned_seed,
       city_hash64_with_seeds('abc', 1, 2) <> city_hash64_with_seeds('abc', 2, 1) AS seed_order,
       city_hash128_with_seed('abc', 1, 2) = city_hash128_with_seed('abc', '00000000-0000-0002-0000-000000000001')
           AS seed_halves,
       city_hash128_with_seed('abc', 0, 0) <> city_hash128('abc') AS zero_seed;
SELECT ostrand_hex(city_hash64_with_seed('abc', 0)) AS seed_zero,
       ostrand_hex(city_hash64_with_seeds('abc', 0, 0)) AS seeds_zero,
       ostrand_hex(city_hash128_with_seed('abc', '00000000-0000-0000-0000-000000000000')) AS seed128_zero;

-- The conversions: hex with leading zeros, the unsigned value, and seeds
-- given as unsigned numbers.
SELECT ostrand_hex(0) AS i0, ostrand_hex(-1) AS i_minus1, ostrand_hex(0::bigint) AS b0,
       ostrand_hex(-2::bigint) AS b_minus2, ostrand_hex('00000000-0000-0000-0000-00000000000a'::uuid) AS u10;
SELECT ostrand_unsigned(-1) AS u32, ostrand_unsigned(-1::bigint) AS u64,
       ostrand_unsigned(9223372036854775807) AS max_signed;
SELECT ostrand_signed(0) AS zero, ostrand_signed(9223372036854775808) AS two63,
       ostrand_signed(18446744073709551615) AS max, ostrand_signed(-5) AS negative;
SELECT ostrand_unsigned(city_hash64('hello')) = ('x' || ostrand_hex(city_hash64('hello')))::bit(64)::bigint::numeric
           + CASE WHEN city_hash64('hello') < 0 THEN 18446744073709551616 ELSE 0 END AS unsigned_matches_hex;

-- Bad input is a clear SQL error.
SELECT city_hash64_with_seed('abc', 1.5);
SELECT city_hash64_with_seed('abc', 'seed'::text);
SELECT city_hash64_with_seeds('abc', 1);
SELECT city_hash128_with_seed('abc', 'not a uuid');
SELECT city_hash64(1.5);
SELECT city_hash64_with_seed('abc', 18446744073709551615);
SELECT ostrand_signed(18446744073709551616);
SELECT ostrand_signed(-9223372036854775809);
SELECT ostrand_signed(1.5);

-- In a database of another encoding a text is hashed as its bytes in that
-- encoding: here LATIN1, where e-acute is the one byte e9.
CREATE DATABASE ostrand_latin1 ENCODING 'LATIN1' LC_COLLATE 'C' LC_CTYPE 'C' TEMPLATE template0;
\set regress_database :DBNAME
\c ostrand_latin1
SET client_encoding = 'UTF8';
CREATE EXTENSION ostrand;
SELECT city_hash64('été') = city_hash64('\xe974e9'::bytea) AS latin1_bytes,
       city_hash64('été') <> city_hash64('\xc3a974c3a9'::bytea) AS not_utf8;
\c :regress_database
DROP DATABASE ostrand_latin1;
