// SPDX-License-Identifier: MIT
// What the functions take and refuse: every form of the same bytes hashes
// alike, strings as their UTF-8 bytes, inputs larger than the package copies
// whole as those in the module's memory, seeds at and beyond their limits,
// and the hexadecimal form.
import assert from "node:assert/strict";
import { test } from "node:test";

import { MASK64, allSix, esm, randomSource } from "./support.mjs";

const SEED0 = 0x0123456789abcdefn;
const SEED1 = 0xfedcba9876543210n;
const DATA = randomSource(7).bytes(777);

test("every view of the same bytes hashes alike", () => {
    const expected = allSix(esm, DATA, SEED0, SEED1);
    const padded = new Uint8Array(DATA.length + 11);
    padded.set(DATA, 5);
    const shared = new SharedArrayBuffer(DATA.length);
    new Uint8Array(shared).set(DATA);
    const aligned = new ArrayBuffer(DATA.length + 3);
    new Uint8Array(aligned).set(DATA);
    const forms = [
        ["a Buffer", Buffer.from(DATA)],
        ["a subarray at an odd offset", padded.subarray(5, 5 + DATA.length)],
        ["a DataView", new DataView(padded.buffer, 5, DATA.length)],
        ["an ArrayBuffer", DATA.slice().buffer],
        ["a SharedArrayBuffer", shared],
        ["a Uint8Array over a SharedArrayBuffer", new Uint8Array(shared)],
        ["a Uint8ClampedArray", new Uint8ClampedArray(DATA)],
    ];
    for (const [name, data] of forms) {
        assert.deepEqual(allSix(esm, data, SEED0, SEED1), expected, name);
    }
    // A wider element type counts its bytes, not its elements.
    const words = new Uint32Array(aligned, 0, Math.floor(DATA.length / 4));
    assert.deepEqual(allSix(esm, words, SEED0, SEED1),
                     allSix(esm, DATA.subarray(0, words.byteLength), SEED0, SEED1), "a Uint32Array");
});

test("empty inputs of every form", () => {
    const expected = allSix(esm, new Uint8Array(0), SEED0, SEED1);
    for (const data of ["", new ArrayBuffer(0), DATA.subarray(3, 3), Buffer.alloc(0)]) {
        assert.deepEqual(allSix(esm, data, SEED0, SEED1), expected);
    }
    assert.equal(esm.cityHash64(""), 0x9ae16a3b2f90404fn);
});

test("strings are hashed as TextEncoder's UTF-8 bytes", () => {
    const encoder = new TextEncoder();
    const cases = [
        ["ASCII", "hello, world"],
        ["Latin-1", "d\u00e9j\u00e0 vu \u00ff"],
        ["three-byte characters", "\u65e5\u672c\u8a9e\u306e\u30c6\u30ad\u30b9\u30c8"],
        ["a surrogate pair", "a\u{1f600}b"],
        ["a lone high surrogate", "x\ud800y"],
        ["a lone low surrogate at the end", "abc\udfff"],
        ["a pair in the wrong order", "\udc00\ud800"],
        ["a NUL", "a\u0000b"],
        ["long, mixed", "\u00e9\u4e2d\u{1f600}x".repeat(500)],
    ];
    for (const [name, text] of cases) {
        assert.deepEqual(allSix(esm, text, SEED0, SEED1),
                         allSix(esm, encoder.encode(text), SEED0, SEED1), name);
    }
    // A lone surrogate is U+FFFD's three bytes.
    assert.equal(esm.cityHash64("\ud800"), esm.cityHash64(new Uint8Array([0xef, 0xbf, 0xbd])));
});

// Bytes from a fast generator: enough of them to pass the size up to which
// the package copies an input into the module whole.
function manyBytes(length, seed) {
    const out = new Uint8Array(length);
    let x = seed | 1;
    for (let i = 0; i < length; i++) {
        x ^= x << 13;
        x ^= x >>> 17;
        x ^= x << 5;
        out[i] = x >>> 24;
    }
    return out;
}

test("inputs copied in pieces, or larger than the package copies whole, as in place", () => {
    const piece = 256 << 10;
    const slice = 8 << 20;
    // Lengths about those sizes, with ends that fall in each place of the
    // functions' last blocks (20, 64 and 128 bytes); the copied ones from a
    // view that starts inside its buffer.
    for (const length of [piece + 1, 3 * piece + 64 + 7, slice + 1, slice + 127, 2 * slice + 3 * 64 + 17]) {
        const data = manyBytes(length + 3, length).subarray(3);
        const block = esm.allocate(length);
        try {
            block.bytes.set(data);
            assert.deepEqual(allSix(esm, data, SEED0, SEED1), allSix(esm, block.bytes, SEED0, SEED1),
                             `length ${length}`);
        } finally {
            block.free();
        }
    }
});

test("strings longer than the input area", () => {
    const encoder = new TextEncoder();
    for (const text of ["z".repeat(3 << 20), "\u4e2d".repeat(1 << 20) + "tail"]) {
        assert.deepEqual(allSix(esm, text, SEED0, SEED1),
                         allSix(esm, encoder.encode(text), SEED0, SEED1), `${text.length} characters`);
    }
});

test("a view of the module's memory from before it grew is refused", () => {
    const block = esm.allocate(64);
    const stale = block.bytes;
    const large = esm.allocate(64 << 20);
    try {
        assert.equal(stale.byteLength, 0);
        for (const hash of [esm.cityHash32, esm.cityHash64, esm.cityHash128]) {
            assert.throws(() => hash(stale), { name: "TypeError", message: /input is a view of the module's memory/ });
        }
        assert.equal(esm.cityHash64(block.bytes), esm.cityHash64(new Uint8Array(64)));
    } finally {
        large.free();
        block.free();
    }
});

// A buffer, and views of it, after it was transferred: it holds no bytes.
function detached() {
    const buffer = new ArrayBuffer(64);
    const views = [new Uint8Array(buffer, 8, 16), new Uint32Array(buffer), new DataView(buffer, 4)];
    structuredClone(buffer, { transfer: [buffer] });
    return { buffer, views };
}

test("a detached buffer or a view of one is refused wherever bytes are taken, naming the argument", () => {
    const { buffer, views } = detached();
    const calls = [
        ["cityHash32", "input", (x) => esm.cityHash32(x)],
        ["cityHash64", "input", (x) => esm.cityHash64(x)],
        ["cityHash64WithSeed", "input", (x) => esm.cityHash64WithSeed(x, 1n)],
        ["cityHash64WithSeeds", "input", (x) => esm.cityHash64WithSeeds(x, 1n, 2n)],
        ["cityHash128", "input", (x) => esm.cityHash128(x)],
        ["cityHash128WithSeed", "input", (x) => esm.cityHash128WithSeed(x, 1n)],
        ["cityHash64Many", "keys\\[2\\]", (x) => esm.cityHash64Many(["a", DATA, x])],
        ["cityHash128ManyFixed", "data", (x) => esm.cityHash128ManyFixed(x, 1)],
        ["cityHash32ManyOffsets", "data", (x) => esm.cityHash32ManyOffsets(x, new Int32Array([0]))],
        ["StreamingHash", "tail", (x) => new esm.StreamingHash({ bits: 64, length: 0, tail: x })],
        ["StreamingHash.update", "chunk", (x) => {
            const data = DATA.subarray(0, 300);
            new esm.StreamingHash({ bits: 128, length: 300, tail: data.subarray(-256) }).update(x);
        }],
    ];
    for (const [caller, name, call] of calls) {
        assert.throws(() => call(buffer), {
            name: "TypeError",
            message: new RegExp(`^${caller}: ${name} is a detached ArrayBuffer, which holds no bytes$`),
        }, `${caller}, an ArrayBuffer`);
        for (const view of views) {
            assert.throws(() => call(view), {
                name: "TypeError",
                message: new RegExp(`^${caller}: ${name} is a view of a detached ArrayBuffer, which holds no bytes$`),
            }, `${caller}, a ${view.constructor.name}`);
        }
    }
    // Empty views and buffers that are not detached are the empty input.
    const empty = esm.cityHash64(new Uint8Array(0));
    for (const input of [new ArrayBuffer(0), new Uint8Array(new ArrayBuffer(8), 8), new DataView(new ArrayBuffer(0))]) {
        assert.equal(esm.cityHash64(input), empty);
    }
});

test("messages name what was given with the article that reads right", () => {
    class Key {}
    const cases = [
        [() => esm.cityHash64WithSeed(DATA, undefined), "seed must be a BigInt, not undefined"],
        [() => esm.cityHash64WithSeed(DATA, Object(1n)), "seed must be a BigInt, not a BigInt object"],
        [() => esm.cityHash64WithSeed(DATA, new Int32Array(2)), "seed must be a BigInt, not an Int32Array"],
        [() => esm.cityHash64WithSeed(DATA, 1), "seed must be a BigInt, not a number"],
        [() => esm.cityHash64({}), "or a string, not an object"],
        [() => esm.cityHash64(Object.create(null)), "or a string, not an object"],
        [() => esm.cityHash64(Object("abc")), "or a string, not a String object"],
        [() => esm.cityHash64(new Map()), "or a string, not a Map"],
        [() => esm.cityHash64(new Key()), "or a string, not a Key"],
        [() => esm.cityHash64(new Error("e")), "or a string, not an Error"],
        [() => esm.cityHash64([1]), "or a string, not an Array"],
        [() => esm.cityHash64(() => 0), "or a string, not a function"],
        [() => esm.cityHash64(Symbol("s")), "or a string, not a symbol"],
        [() => esm.cityHash64(true), "or a string, not a boolean"],
        [() => esm.allocate(8n), "size must be an integer number, not a BigInt"],
        [() => esm.allocate(Object(8)), "size must be an integer number, not a Number object"],
    ];
    for (const [call, text] of cases) {
        assert.throws(call, (error) => error instanceof TypeError && error.message.endsWith(text), text);
    }
});

const ONE_ARGUMENT = ["cityHash32", "cityHash64", "cityHash128"];

test("inputs that are no bytes or string are refused, naming the argument", () => {
    for (const input of [42, null, undefined, true, 1n, {}, [1, 2], Symbol("s"), () => 0]) {
        for (const name of ONE_ARGUMENT) {
            assert.throws(() => esm[name](input), { name: "TypeError", message: new RegExp(`^${name}: input must be`) });
        }
        assert.throws(() => esm.cityHash64WithSeed(input, 1n), { name: "TypeError", message: /input/ });
        assert.throws(() => esm.cityHash64WithSeeds(input, 1n, 2n), { name: "TypeError", message: /input/ });
        assert.throws(() => esm.cityHash128WithSeed(input, 1n), { name: "TypeError", message: /input/ });
    }
});

test("seeds at their limits are taken whole", () => {
    const data = DATA.subarray(0, 40);
    const results = new Set();
    for (const seed of [0n, 1n, MASK64 - 1n, MASK64]) {
        results.add(esm.cityHash64WithSeed(data, seed));
    }
    assert.equal(results.size, 4);
    const seeds128 = [0n, 1n, MASK64, 1n << 64n, MASK64 << 64n, (1n << 128n) - 1n];
    const results128 = new Set(seeds128.map((seed) => esm.cityHash128WithSeed(data, seed)));
    assert.equal(results128.size, seeds128.length);
    // The 128-bit seed's low half is its low 64 bits: a result passes on as a seed.
    const h = esm.cityHash128(data);
    assert.equal(typeof esm.cityHash128WithSeed(data, h), "bigint");
});

test("seeds of the wrong type or out of range are refused, naming the argument", () => {
    const cases = [
        [() => esm.cityHash64WithSeed(DATA, 1), "TypeError", /^cityHash64WithSeed: seed must be a BigInt, not a number/],
        [() => esm.cityHash64WithSeed(DATA, "1"), "TypeError", /seed must be a BigInt/],
        [() => esm.cityHash64WithSeed(DATA), "TypeError", /seed must be a BigInt, not undefined$/],
        [() => esm.cityHash64WithSeed(DATA, -1n), "RangeError", /^cityHash64WithSeed: seed must be from 0n/],
        [() => esm.cityHash64WithSeed(DATA, 1n << 64n), "RangeError", /seed must be from 0n to 2n \*\* 64n - 1n, not 18446744073709551616$/],
        [() => esm.cityHash64WithSeeds(DATA, 1n, null), "TypeError", /^cityHash64WithSeeds: seed1 must be a BigInt, not null/],
        [() => esm.cityHash64WithSeeds(DATA, 1.5, 1n), "TypeError", /seed0 must be a BigInt/],
        [() => esm.cityHash64WithSeeds(DATA, -1n, 0n), "RangeError", /seed0 must be from 0n/],
        [() => esm.cityHash64WithSeeds(DATA, 0n, 1n << 64n), "RangeError", /seed1 must be from 0n/],
        [() => esm.cityHash128WithSeed(DATA, 1n << 128n), "RangeError", /^cityHash128WithSeed: seed must be from 0n to 2n \*\* 128n - 1n/],
        [() => esm.cityHash128WithSeed(DATA, -(1n << 64n)), "RangeError", /seed must be from 0n/],
        [() => esm.cityHash128WithSeed(DATA, null), "TypeError", /seed must be a BigInt, not null/],
        [() => esm.cityHash128WithSeed(DATA, 5), "TypeError", /seed must be a BigInt/],
    ];
    for (const [call, name, message] of cases) {
        assert.throws(call, { name, message });
    }
});

test("toHex gives ostrandsum's digits", () => {
    const cases = [
        [0, 32, "00000000"],
        [0x99929334, 32, "99929334"],
        [0xffffffffn, 32, "ffffffff"],
        [0x9ae16a3b2f90404fn, 64, "9ae16a3b2f90404f"],
        [1n, 64, "0000000000000001"],
        [(0x0123n << 64n) | 0xabcdn, 128, "0000000000000123000000000000abcd"],
        [(1n << 128n) - 1n, 128, "f".repeat(32)],
    ];
    for (const [value, bits, text] of cases) {
        assert.equal(esm.toHex(value, bits), text);
    }
    const data = "Hello, world\n";
    assert.equal(esm.toHex(esm.cityHash128(data), 128).length, 32);
    assert.equal(esm.toHex(esm.cityHash32(data), 32), esm.cityHash32(data).toString(16).padStart(8, "0"));
});

test("toHex refuses what it cannot print", () => {
    const cases = [
        [() => esm.toHex(1n, 16), "RangeError", /^toHex: bits must be 32, 64 or 128/],
        [() => esm.toHex(1n, "64"), "RangeError", /bits must be/],
        [() => esm.toHex(1, 64), "TypeError", /^toHex: value must be a BigInt, not a number/],
        [() => esm.toHex(1.5, 32), "TypeError", /value must be a BigInt or an integer number/],
        [() => esm.toHex(null, 32), "TypeError", /value must be/],
        [() => esm.toHex(-1n, 64), "RangeError", /does not fit in 64 bits/],
        [() => esm.toHex(2 ** 32, 32), "RangeError", /does not fit in 32 bits/],
        [() => esm.toHex(1n << 128n, 128), "RangeError", /does not fit in 128 bits/],
    ];
    for (const [call, name, message] of cases) {
        assert.throws(call, { name, message });
    }
});

test("allocate refuses sizes that are no sizes, and freed buffers", () => {
    for (const [size, name] of [[-1, "RangeError"], [2 ** 32, "RangeError"], [1.5, "TypeError"],
                                ["8", "TypeError"], [8n, "TypeError"], [null, "TypeError"]]) {
        assert.throws(() => esm.allocate(size), { name, message: /^allocate: size must be/ });
    }
    assert.throws(() => esm.allocate(2 ** 32 - 1), { name: "RangeError", message: /cannot grow/ });
    const block = esm.allocate(16);
    assert.equal(block.size, 16);
    block.free();
    block.free();
    assert.throws(() => block.bytes, /freed/);
});
