-- The hash operator classes: hash indexes, hash partitions, and parallel
-- queries over the functions (the extension made by the functions test).

-- Function 1 is the low 32 bits of function 2 with seed 0, which is city_hash64.
SELECT count(*) FILTER (WHERE ostrand_hash(k) <> (ostrand_hash_extended(k, 0) & 4294967295)::bit(32)::integer)
           AS text_mismatch,
       count(*) FILTER (WHERE ostrand_hash_extended(k, 0) <> city_hash64(k)) AS seed0_mismatch,
       count(*) FILTER (WHERE ostrand_hash_extended(k, 7) <> city_hash64_with_seed(k, 7)) AS seed7_mismatch,
       count(*) FILTER (WHERE ostrand_hash(i) <> (city_hash64(i) & 4294967295)::bit(32)::integer
                           OR ostrand_hash(i::bigint) <> (city_hash64(i::bigint) & 4294967295)::bit(32)::integer
                           OR ostrand_hash(convert_to(k, 'UTF8')) <> ostrand_hash(k)) AS other_types
  FROM (SELECT i, 'key ' || i AS k FROM generate_series(-500, 500) i) keys;

-- A hash index by this family finds every row.
CREATE TABLE indexed (k text, b bytea, i integer, j bigint);
INSERT INTO indexed SELECT 'row ' || i, convert_to('row ' || i, 'UTF8'), i, i * 1000003
  FROM generate_series(1, 2000) i;
CREATE INDEX ON indexed USING hash (k ostrand_text_ops);
CREATE INDEX ON indexed USING hash (b ostrand_bytea_ops);
CREATE INDEX ON indexed USING hash (i ostrand_int4_ops);
CREATE INDEX ON indexed USING hash (j ostrand_int8_ops);
SET enable_seqscan = off;
SET enable_bitmapscan = off;
EXPLAIN (COSTS OFF) SELECT * FROM indexed WHERE k = 'row 17';
SELECT count(*) FILTER (WHERE (SELECT count(*) FROM indexed x WHERE x.k = 'row ' || g) = 1) AS by_text,
       count(*) FILTER (WHERE (SELECT count(*) FROM indexed x WHERE x.b = convert_to('row ' || g, 'UTF8')) = 1)
           AS by_bytea,
       count(*) FILTER (WHERE (SELECT count(*) FROM indexed x WHERE x.i = g) = 1) AS by_int4,
       count(*) FILTER (WHERE (SELECT count(*) FROM indexed x WHERE x.j = g::bigint * 1000003) = 1) AS by_int8
  FROM generate_series(1, 2000) g;
SELECT count(*) AS absent FROM indexed WHERE k = 'row 0';
RESET enable_seqscan;
RESET enable_bitmapscan;

-- Hash partitions route by this family: each row sits in the partition whose
-- remainder the formula gives, and satisfies_hash_partition agrees.
CREATE TABLE parted (k text) PARTITION BY HASH (k ostrand_text_ops);
CREATE TABLE parted_0 PARTITION OF parted FOR VALUES WITH (MODULUS 4, REMAINDER 0);
CREATE TABLE parted_1 PARTITION OF parted FOR VALUES WITH (MODULUS 4, REMAINDER 1);
CREATE TABLE parted_2 PARTITION OF parted FOR VALUES WITH (MODULUS 4, REMAINDER 2);
CREATE TABLE parted_3 PARTITION OF parted FOR VALUES WITH (MODULUS 4, REMAINDER 3);
INSERT INTO parted SELECT 'key ' || i FROM generate_series(1, 1000) i;
INSERT INTO parted VALUES (NULL);
CREATE FUNCTION remainder_of(text, integer) RETURNS integer LANGUAGE sql IMMUTABLE
    RETURN ((ostrand_unsigned(city_hash64_with_seed($1, x'7A5B22367996DCFD'::bigint))
             + 5305509591434766563) % 18446744073709551616 % $2)::integer;
SELECT tableoid::regclass AS partition, count(*) AS rows,
       count(*) FILTER (WHERE remainder_of(k, 4) <> substr(tableoid::regclass::text, 8)::integer)
           AS misrouted
  FROM parted GROUP BY 1 ORDER BY 1;
SELECT count(*) FILTER (WHERE NOT satisfies_hash_partition('parted'::regclass, 4, remainder_of(k, 4), k))
           AS disagree
  FROM parted WHERE k IS NOT NULL;
-- A nondeterministic collation would make equal texts of different bytes.
CREATE COLLATION case_insensitive (provider = icu, locale = 'und-u-ks-level2', deterministic = false);
CREATE TABLE folded (k text COLLATE case_insensitive) PARTITION BY HASH (k ostrand_text_ops);
CREATE TABLE folded_0 PARTITION OF folded FOR VALUES WITH (MODULUS 1, REMAINDER 0);
INSERT INTO folded VALUES ('A');
DROP TABLE folded;

-- Parallel workers compute the same values as the leader alone.
CREATE TABLE many AS SELECT i, 'text ' || i AS k FROM generate_series(1, 200000) i;
ANALYZE many;
SET max_parallel_workers_per_gather = 0;
CREATE TABLE serial AS
    SELECT sum(city_hash32(k)::numeric) AS s32, sum(city_hash64(k)::numeric) AS s64,
           sum(city_hash64_with_seeds(i, 3, 4)::numeric) AS s64s,
           count(DISTINCT city_hash128(k)) AS d128 FROM many;
SET max_parallel_workers_per_gather = 4;
SET parallel_setup_cost = 0;
SET parallel_tuple_cost = 0;
SET min_parallel_table_scan_size = 0;
EXPLAIN (COSTS OFF) SELECT sum(city_hash64(k)::numeric) FROM many;
CREATE FUNCTION workers_launched(query text) RETURNS integer LANGUAGE plpgsql AS $$
DECLARE
    line text;
BEGIN
    FOR line IN EXECUTE 'EXPLAIN (ANALYZE, COSTS OFF, TIMING OFF, SUMMARY OFF) ' || query LOOP
        IF line ~ 'Workers Launched: ' THEN
            RETURN substring(line FROM 'Workers Launched: (\d+)')::integer;
        END IF;
    END LOOP;
    RETURN 0;
END $$;
SELECT workers_launched('SELECT sum(city_hash64(k)::numeric) FROM many') > 0 AS parallel;
SELECT s.s32 = p.s32 AS same32, s.s64 = p.s64 AS same64, s.s64s = p.s64s AS same64s, s.d128 = p.d128 AS same128
  FROM serial s,
       (SELECT sum(city_hash32(k)::numeric) AS s32, sum(city_hash64(k)::numeric) AS s64,
               sum(city_hash64_with_seeds(i, 3, 4)::numeric) AS s64s,
               count(DISTINCT city_hash128(k)) AS d128 FROM many) p;
