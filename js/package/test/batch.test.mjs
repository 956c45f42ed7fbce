// SPDX-License-Identifier: MIT
// The batch forms against the one-key functions: every shape, every
// function, sets that span several groups and keys longer than a group's
// bytes, keys in the module's memory; and every argument they refuse.
import assert from "node:assert/strict";
import { test } from "node:test";

import { esm, freshInstance, randomSource } from "./support.mjs";

const random = randomSource(31);
const SEED = 0x0123456789abcdefn;

// Each batch function's name stem, with the one-key function as the batch
// lays out its results (128 bits: low half, then high half).
const FUNCTIONS = [
    ["cityHash32", (k) => [BigInt(esm.cityHash32(k))], false],
    ["cityHash64", (k) => [esm.cityHash64(k)], false],
    ["cityHash64WithSeed", (k) => [esm.cityHash64WithSeed(k, SEED)], true],
    ["cityHash128", (k) => { const h = esm.cityHash128(k); return [h & ((1n << 64n) - 1n), h >> 64n]; }, false],
];

function expected(one, keys) {
    return keys.flatMap((k) => one(k));
}
function asBigInts(results) {
    return Array.from(results, (v) => BigInt(v));
}
function extra(seeded) {
    return seeded ? [SEED] : [];
}

// Keys and the same bytes as one buffer with their offsets.
function keySet(lengths) {
    const keys = lengths.map((n) => random.bytes(n));
    const offsets = [0];
    for (const k of keys) {
        offsets.push(offsets[offsets.length - 1] + k.length);
    }
    const data = new Uint8Array(offsets[offsets.length - 1]);
    keys.forEach((k, i) => data.set(k, offsets[i]));
    return { keys, data, offsets };
}

const SHORT = keySet(Array.from({ length: 400 }, (_, i) => i % 301));

// First in the file, while the module's memory is still small: short keys
// in the module's memory before a key whose room grows the memory, which
// would leave them empty if they were copied after it; each key hashes as
// on its own.
test("short keys in the module's memory before a key that grows the memory", () => {
    const memory = () => esm.allocate(0).bytes.buffer;
    const block = esm.allocate(64);
    try {
        const before = memory();
        block.bytes.set(random.bytes(64));
        const view = block.bytes;
        const text = "x".repeat(2 << 20);
        const keys = [view.subarray(0, 10), view.subarray(10, 30), view.subarray(30, 31), text];
        const want = keys.map((k) => (typeof k === "string" ? k : Uint8Array.from(k)));
        const got = esm.cityHash64Many(keys);
        assert.notEqual(memory(), before, "the batch grew the memory");
        assert.deepEqual(Array.from(got), want.map((k) => esm.cityHash64(k)));
    } finally {
        block.free();
    }
});

test("every shape of every function, as the one-key function", () => {
    for (const [name, one, seeded] of FUNCTIONS) {
        const want = expected(one, SHORT.keys);
        const s = extra(seeded);
        assert.deepEqual(asBigInts(esm[`${name}Many`](SHORT.keys, ...s)), want, `${name}Many`);
        assert.deepEqual(asBigInts(esm[`${name}ManyOffsets`](SHORT.data, new Int32Array(SHORT.offsets), ...s)),
                         want, `${name}ManyOffsets, 32-bit offsets`);
        assert.deepEqual(asBigInts(esm[`${name}ManyOffsets`](SHORT.data, new BigInt64Array(SHORT.offsets.map(BigInt)), ...s)),
                         want, `${name}ManyOffsets, 64-bit offsets`);
        for (const width of [1, 8, 16, 33, 200]) {
            const data = SHORT.data.subarray(0, Math.floor(SHORT.data.length / width) * width);
            const keys = [];
            for (let at = 0; at < data.length; at += width) {
                keys.push(data.subarray(at, at + width));
            }
            assert.deepEqual(asBigInts(esm[`${name}ManyFixed`](data, width, ...s)), expected(one, keys),
                             `${name}ManyFixed, width ${width}`);
        }
    }
});

test("the result arrays' types", () => {
    assert.ok(esm.cityHash32Many(["a"]) instanceof Uint32Array);
    assert.ok(esm.cityHash64Many(["a"]) instanceof BigUint64Array);
    assert.equal(esm.cityHash128Many(["a", "b"]).length, 4);
    assert.equal(esm.cityHash64Many([]).length, 0);
    assert.equal(esm.cityHash64ManyFixed(new Uint8Array(0), 8).length, 0);
    assert.equal(esm.cityHash64ManyOffsets(new Uint8Array(0), new Int32Array([0])).length, 0);
});

// Every count from 0 to 300 (the few keys hashed one by one, results of
// every size, many results sharing one pool of memory), each form and
// function, all results kept until the last call is made: no result may
// change after it is returned, nor overlap another.
test("every count from 0 to 300, every result kept", () => {
    const kept = [];
    for (let count = 0; count <= 300; count++) {
        const set = keySet(Array.from({ length: count }, () => random.below(40)));
        const fixed = set.data.subarray(0, set.data.length - (set.data.length % 4));
        for (const [name, one, seeded] of FUNCTIONS) {
            const s = extra(seeded);
            kept.push([esm[`${name}Many`](set.keys, ...s), expected(one, set.keys), `${name}Many, ${count} keys`]);
            kept.push([esm[`${name}ManyOffsets`](set.data, new Int32Array(set.offsets), ...s),
                       expected(one, set.keys), `${name}ManyOffsets, ${count} keys`]);
            const rows = Array.from({ length: fixed.length / 4 }, (_, i) => fixed.subarray(4 * i, 4 * i + 4));
            kept.push([esm[`${name}ManyFixed`](fixed, 4, ...s), expected(one, rows),
                       `${name}ManyFixed, ${rows.length} keys`]);
        }
    }
    for (const [got, want, what] of kept) {
        assert.deepEqual(asBigInts(got), want, what);
    }
});

// A result of up to 1 KiB shares its buffer with others; a caller who
// transfers that buffer instead of a copy detaches them all, and the calls
// after it must still give results of their own.
test("calls after a result's shared buffer was transferred", () => {
    const set = keySet(Array.from({ length: 20 }, () => random.below(40)));
    for (const [name, one, seeded] of FUNCTIONS) {
        const s = extra(seeded);
        const first = esm[`${name}Many`](set.keys, ...s);
        const moved = structuredClone(first, { transfer: [first.buffer] });
        assert.deepEqual(asBigInts(moved), expected(one, set.keys), `${name}Many, the transferred result`);
        for (let call = 0; call < 3; call++) {
            assert.deepEqual(asBigInts(esm[`${name}Many`](set.keys, ...s)), expected(one, set.keys),
                             `${name}Many, call ${call} after the transfer`);
        }
    }
});

// A few keys of every kind, each on either side of the length up to which
// a few keys are hashed one by one, as the one-key functions hash them.
test("a few keys of every kind and length", () => {
    const bytes = random.bytes(200);
    const kinds = [
        (n) => bytes.slice(0, n),
        (n) => Buffer.from(bytes.subarray(0, n)),
        (n) => new DataView(bytes.buffer, 3, n),
        (n) => new Uint16Array(bytes.slice(0, 2 * Math.ceil(n / 2)).buffer),
        (n) => bytes.slice(0, n).buffer,
        (n) => "\u00e9".repeat(n),
        (n) => "a".repeat(n),
    ];
    for (const n of [0, 1, 16, 17, 64, 65, 100]) {
        for (let count = 1; count <= 9; count++) {
            const keys = Array.from({ length: count }, (_, i) => kinds[(i + n) % kinds.length](n));
            for (const [name, one, seeded] of FUNCTIONS) {
                assert.deepEqual(asBigInts(esm[`${name}Many`](keys, ...extra(seeded))), expected(one, keys),
                                 `${name}Many, ${count} keys of ${n}`);
            }
        }
    }
});

// A group of one byte key before a string too long for the group: the
// string, left to the next group, must not make the group one of strings
// alone (whose keys would be encoded as text).
test("a key before a string too long for its group", () => {
    const bytes = random.bytes(100);
    const long = "a".repeat(3 << 20);
    for (const key of [bytes, new DataView(bytes.buffer), Buffer.from(bytes)]) {
        const keys = [key, long, "b"];
        for (const [name, one, seeded] of FUNCTIONS) {
            assert.deepEqual(asBigInts(esm[`${name}Many`](keys, ...extra(seeded))), expected(one, keys),
                             `${name}Many, ${key.constructor.name}`);
        }
    }
});

test("strings and arrays mixed, as their UTF-8 bytes", () => {
    const keys = ["apple", new Uint8Array([1, 2, 3]), "d\u00e9j\u00e0 \u{1f600}", "", "\ud800", Buffer.from("x")];
    for (const [name, one, seeded] of FUNCTIONS) {
        assert.deepEqual(asBigInts(esm[`${name}Many`](keys, ...extra(seeded))), expected(one, keys), name);
    }
});

test("sets of several groups, and keys longer than a group's bytes", () => {
    const slice = 8 << 20;
    // 5000 keys of 2 KiB: more keys and more bytes than one group.
    const many = keySet(Array.from({ length: 5000 }, () => 2048 + random.below(64)));
    // A key longer than a group's bytes between short ones.
    const long = keySet([10, slice + 5, 20, 300]);
    const fixedData = random.bytes(8 * 10000);
    const fixedKeys = Array.from({ length: 10000 }, (_, i) => fixedData.subarray(8 * i, 8 * i + 8));
    for (const [name, one, seeded] of FUNCTIONS) {
        const s = extra(seeded);
        for (const set of [many, long]) {
            const want = expected(one, set.keys);
            assert.deepEqual(asBigInts(esm[`${name}Many`](set.keys, ...s)), want, `${name}Many`);
            assert.deepEqual(asBigInts(esm[`${name}ManyOffsets`](set.data, new Int32Array(set.offsets), ...s)),
                             want, `${name}ManyOffsets`);
        }
        assert.deepEqual(asBigInts(esm[`${name}ManyFixed`](fixedData, 8, ...s)), expected(one, fixedKeys),
                         `${name}ManyFixed, 10000 keys`);
    }
    const wide = random.bytes(2 * (slice + 1));
    assert.deepEqual(asBigInts(esm.cityHash64ManyFixed(wide, slice + 1)),
                     expected(FUNCTIONS[1][1], [wide.subarray(0, slice + 1), wide.subarray(slice + 1)]),
                     "keys wider than a group's bytes");
});

test("keys and data in the module's memory", () => {
    const block = esm.allocate(SHORT.data.length);
    try {
        block.bytes.set(SHORT.data);
        const keys = SHORT.keys.map((k, i) => block.bytes.subarray(SHORT.offsets[i], SHORT.offsets[i + 1]));
        for (const [name, one, seeded] of FUNCTIONS) {
            const s = extra(seeded);
            const want = expected(one, SHORT.keys);
            assert.deepEqual(asBigInts(esm[`${name}Many`](keys, ...s)), want, `${name}Many`);
            assert.deepEqual(asBigInts(esm[`${name}ManyOffsets`](block.bytes, new Int32Array(SHORT.offsets), ...s)),
                             want, `${name}ManyOffsets`);
            const fixed = block.bytes.subarray(0, 1600);
            assert.deepEqual(asBigInts(esm[`${name}ManyFixed`](fixed, 16, ...s)),
                             expected(one, Array.from({ length: 100 }, (_, i) => SHORT.data.subarray(16 * i, 16 * i + 16))),
                             `${name}ManyFixed`);
        }
    } finally {
        block.free();
    }
});

test("keys in the module's memory stay valid when the call itself grows the memory", () => {
    const slice = 8 << 20;
    // Before, between and after the keys in the module, keys for which the
    // call takes more memory: a group of 5 MiB, a string with a block of its
    // own, a key hashed through the streaming state.
    const growing = [random.bytes(5 << 20), "\u4e2d".repeat(3 << 20), random.bytes(slice + 3)];
    for (const [name, one, seeded] of FUNCTIONS) {
        for (const large of growing) {
            const ostrand = freshInstance();
            const blocks = [100, 1, 5000].map((size) => {
                const block = ostrand.allocate(size);
                block.bytes.set(random.bytes(size));
                return block;
            });
            const [a, b, c] = blocks.map((block) => block.bytes);
            const keys = [large, a, "x", b, new DataView(c.buffer, c.byteOffset + 7, 900), large, c];
            const copies = keys.map((k) => (typeof k === "string" ? k : new Uint8Array(k.buffer, k.byteOffset, k.byteLength).slice()));
            assert.deepEqual(asBigInts(ostrand[`${name}Many`](keys, ...extra(seeded))), expected(one, copies),
                             `${name}Many, ${typeof large === "string" ? "a long string" : `${large.length} bytes`}`);
            blocks.forEach((block) => block.free());
        }
    }
});

test("repeated batches leave the memory as the first did", () => {
    const size = () => esm.allocate(0).bytes.buffer.byteLength;
    const run = () => {
        esm.cityHash64Many(SHORT.keys);
        esm.cityHash128ManyOffsets(SHORT.data, new Int32Array(SHORT.offsets));
        esm.cityHash32ManyFixed(SHORT.data.subarray(0, 8000), 8);
    };
    run();
    const after = size();
    for (let i = 0; i < 200; i++) {
        run();
    }
    assert.equal(size(), after);
});

test("arguments they refuse, naming the argument", () => {
    const data = new Uint8Array(16);
    const cases = [
        [() => esm.cityHash64Many("abc"), "TypeError", /^cityHash64Many: keys must be an Array, not a string/],
        [() => esm.cityHash64Many(["a", 5]), "TypeError", /^cityHash64Many: keys\[1\] must be a Uint8Array/],
        [() => esm.cityHash32Many([null]), "TypeError", /keys\[0\] must be/],
        [() => esm.cityHash64WithSeedMany(["a"], 1), "TypeError", /^cityHash64WithSeedMany: seed must be a BigInt/],
        [() => esm.cityHash64WithSeedMany(["a"], -1n), "RangeError", /seed must be from 0n/],
        [() => esm.cityHash64ManyFixed("abc", 1), "TypeError", /^cityHash64ManyFixed: data must be a Uint8Array/],
        [() => esm.cityHash64ManyFixed(data, 0), "RangeError", /width must be at least 1 and divide data's length, 16, not 0/],
        [() => esm.cityHash64ManyFixed(data, 3), "RangeError", /not 3/],
        [() => esm.cityHash64ManyFixed(data, 1.5), "TypeError", /width must be an integer number/],
        [() => esm.cityHash64ManyFixed(data), "TypeError", /width must be/],
        [() => esm.cityHash64WithSeedManyFixed(data, 8), "TypeError", /seed must be a BigInt, not undefined$/],
        [() => esm.cityHash64ManyOffsets(data, [0, 16]), "TypeError", /offsets must be an Int32Array or a BigInt64Array/],
        [() => esm.cityHash64ManyOffsets(data, new Int32Array(0)), "RangeError", /one more offset than there are keys/],
        [() => esm.cityHash64ManyOffsets(data, new Int32Array([0, 8, 4])), "RangeError", /offsets\[2\] is 4: offsets must not decrease/],
        [() => esm.cityHash64ManyOffsets(data, new Int32Array([-1, 4])), "RangeError", /offsets\[0\] is -1/],
        [() => esm.cityHash128ManyOffsets(data, new Int32Array([0, 17])), "RangeError", /offsets\[1\] is 17.*data's length, 16/],
        [() => esm.cityHash32ManyOffsets(data, new BigInt64Array([0n, 1n << 60n])), "RangeError", /offsets\[1\]/],
        [() => esm.cityHash32ManyOffsets(data, new BigInt64Array([-2n, 0n])), "RangeError", /offsets\[0\] is -2/],
    ];
    for (const [call, name, message] of cases) {
        assert.throws(call, { name, message });
    }
});
