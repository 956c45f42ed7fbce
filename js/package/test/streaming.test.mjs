// SPDX-License-Identifier: MIT
// StreamingHash against the one-shot functions: every length up to past the
// shortest streamed input, the lengths about each function's block sizes, in
// random pieces, one piece and byte by byte; and every option it refuses.
import assert from "node:assert/strict";
import { test } from "node:test";

import { MASK64, esm, randomSource } from "./support.mjs";

const { StreamingHash } = esm;
const SEED = 0x0123456789abcdefn;
const SEED2 = 0xfedcba9876543210n;
const SEED128 = (SEED2 << 64n) | SEED;

// Each function as options and its one-shot form.
const FUNCTIONS = [
    ["CityHash32", { bits: 32 }, (d) => esm.cityHash32(d)],
    ["CityHash64", { bits: 64 }, (d) => esm.cityHash64(d)],
    ["CityHash64WithSeed", { bits: 64, seed: SEED }, (d) => esm.cityHash64WithSeed(d, SEED)],
    ["CityHash64WithSeeds", { bits: 64, seeds: [SEED, SEED2] },
     (d) => esm.cityHash64WithSeeds(d, SEED, SEED2)],
    ["CityHash128", { bits: 128 }, (d) => esm.cityHash128(d)],
    ["CityHash128WithSeed", { bits: 128, seed: SEED128 }, (d) => esm.cityHash128WithSeed(d, SEED128)],
];

// The way a file is read: its tail first, then bodyLength bytes from the
// start, in the pieces that `cut` gives.
function streamed(options, data, cut) {
    const tail = data.subarray(data.length - Math.min(data.length, StreamingHash.tailSize));
    const hash = new StreamingHash({ ...options, length: data.length, tail });
    assert.ok(hash.bodyLength <= data.length);
    for (let at = 0; at < hash.bodyLength;) {
        const size = Math.min(cut(), hash.bodyLength - at);
        hash.update(data.subarray(at, at + size));
        at += size;
    }
    return hash.digest();
}

const random = randomSource(99);
const DATA = random.bytes(70000);

test("the tail and the shortest length", () => {
    assert.equal(StreamingHash.tailSize, 256);
    assert.equal(StreamingHash.shortest, 256);
    const short = new StreamingHash({ bits: 64, length: 255, tail: DATA.subarray(0, 255) });
    assert.equal(short.bodyLength, 0);
    assert.equal(short.digest(), esm.cityHash64(DATA.subarray(0, 255)));
});

test("every length up to 600 in random pieces, as one shot", () => {
    for (const [name, options, oneShot] of FUNCTIONS) {
        for (let length = 0; length <= 600; length++) {
            const data = DATA.subarray(1000 - length, 1000);
            assert.equal(streamed(options, data, () => 1 + random.below(150)), oneShot(data),
                         `${name}, length ${length}`);
        }
    }
});

test("lengths about the block sizes, in one piece and byte by byte", () => {
    const lengths = [];
    for (const base of [640, 1280, 1300, 4096, 65536]) {
        for (let d = -3; d <= 3; d++) {
            lengths.push(base + d);
        }
    }
    for (const [name, options, oneShot] of FUNCTIONS) {
        for (const length of lengths) {
            const data = DATA.subarray(0, length);
            const expected = oneShot(data);
            assert.equal(streamed(options, data, () => Infinity), expected, `${name}, ${length}, whole`);
            if (length < 5000) {
                assert.equal(streamed(options, data, () => 1), expected, `${name}, ${length}, bytes`);
            }
            assert.equal(streamed(options, data, () => 1 + random.below(5000)), expected,
                         `${name}, ${length}, random`);
        }
    }
});

test("pieces that run on to the input's end, and pieces in the module's memory", () => {
    const data = DATA.subarray(0, 10007);
    for (const [name, options, oneShot] of FUNCTIONS) {
        const tail = data.subarray(data.length - StreamingHash.tailSize);
        const hash = new StreamingHash({ ...options, length: BigInt(data.length), tail });
        hash.update(data.subarray(0, 333)).update(data.subarray(333));
        assert.equal(hash.digest(), oneShot(data), `${name}, to the end`);
        assert.equal(hash.digest(), oneShot(data), `${name}, digested again`);

        const block = esm.allocate(data.length);
        block.bytes.set(data);
        const inPlace = new StreamingHash({ ...options, length: data.length,
                                            tail: block.bytes.subarray(data.length - 256) });
        inPlace.update(block.bytes.subarray(0, 4000));
        inPlace.update(block.bytes.subarray(4000, inPlace.bodyLength));
        assert.equal(inPlace.digest(), oneShot(data), `${name}, in place`);
        block.free();
    }
});

test("results have the one-shot functions' types", () => {
    const data = DATA.subarray(0, 1000);
    const tail = data.subarray(1000 - 256);
    assert.equal(typeof streamed({ bits: 32 }, data, () => 100), "number");
    const h128 = new StreamingHash({ bits: 128, length: 1000, tail }).update(data).digest();
    assert.equal(typeof h128, "bigint");
    assert.ok(h128 > MASK64);
});

test("options it refuses, naming the option", () => {
    const tail = DATA.subarray(0, 256);
    const cases = [
        [null, "TypeError", /^StreamingHash: options must be an object/],
        [{ bits: 16, length: 256, tail }, "RangeError", /bits must be 32, 64 or 128/],
        [{ length: 256, tail }, "RangeError", /bits must be/],
        [{ bits: 32, seed: 1n, length: 256, tail }, "TypeError", /takes no seed/],
        [{ bits: 64, seed: 1n, seeds: [1n, 2n], length: 256, tail }, "TypeError", /seed or seeds, not both/],
        [{ bits: 64, seeds: [1n], length: 256, tail }, "TypeError", /seeds must be an Array of two BigInts/],
        [{ bits: 64, seeds: [1n, 2], length: 256, tail }, "TypeError", /seeds\[1\] must be a BigInt/],
        [{ bits: 64, seed: 1n << 64n, length: 256, tail }, "RangeError", /seed must be from 0n/],
        [{ bits: 128, seeds: [1n, 2n], length: 256, tail }, "TypeError", /one 128-bit seed/],
        [{ bits: 128, seed: -1n, length: 256, tail }, "RangeError", /seed must be from 0n/],
        [{ bits: 64, length: -1, tail }, "RangeError", /length must be from 0 to 2 \*\* 53/],
        [{ bits: 64, length: 2 ** 53 + 2, tail }, "RangeError", /length must be/],
        [{ bits: 64, length: (1n << 53n) + 1n, tail }, "RangeError", /length must be/],
        [{ bits: 64, length: 1.5, tail }, "TypeError", /length must be an integer number or a BigInt/],
        [{ bits: 64, length: "256", tail }, "TypeError", /length must be/],
        [{ bits: 64, length: 256, tail: "x" }, "TypeError", /tail must be a Uint8Array/],
        [{ bits: 64, length: 1000, tail: tail.subarray(1) }, "RangeError", /tail must hold the input's last 256 bytes, not 255/],
        [{ bits: 64, length: 10, tail }, "RangeError", /last 10 bytes, not 256/],
    ];
    for (const [options, name, message] of cases) {
        assert.throws(() => new StreamingHash(options), { name, message }, JSON.stringify(options, (k, v) => typeof v === "bigint" ? `${v}n` : v));
    }
});

test("calls out of order are refused", () => {
    const data = DATA.subarray(0, 1000);
    const tail = data.subarray(1000 - 256);
    const early = new StreamingHash({ bits: 64, length: 1000, tail });
    early.update(data.subarray(0, 10));
    assert.throws(() => early.digest(), { name: "RangeError", message: /10 of the first 960 bytes given/ });
    assert.throws(() => early.update(data), { name: "RangeError", message: /more bytes than the input's length/ });
    assert.throws(() => early.update(42), { name: "TypeError", message: /chunk must be/ });
    early.update(data.subarray(10));
    assert.equal(early.digest(), esm.cityHash64(data));
    assert.throws(() => early.update(data.subarray(0, 0)), /already digested/);
});
