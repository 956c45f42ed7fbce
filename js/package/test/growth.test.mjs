// SPDX-License-Identifier: MIT
// The module's memory as it grows, each case from a fresh instance: the
// calls that make the heap end on a page's edge and then grow it, thousands
// of live blocks and streaming states, sizes from none to tens of MiB in a
// random order; every result as the C library's, and a growth that cannot
// be had refused with a RangeError after which the module goes on.
import assert from "node:assert/strict";
import { test } from "node:test";

import { allSix, freshInstance, nativeResults, randomSource } from "./support.mjs";

const random = randomSource(43);
const SEED0 = 0x9e3779b97f4a7c15n;
const SEED1 = 0x0123456789abcdefn;
const DATA = random.bytes(24 << 20);

// The C library's six results for DATA's first `length` bytes.
const nativeCache = new Map();
function native(lengths) {
    const missing = [...new Set(lengths.filter((n) => !nativeCache.has(n)))];
    if (missing.length === 0) {
        return lengths.map((n) => nativeCache.get(n));
    }
    const results = nativeResults(missing.map((n) => ({ data: DATA.subarray(0, n), seed0: SEED0, seed1: SEED1 })));
    missing.forEach((n, i) => nativeCache.set(n, results[i].inline));
    return lengths.map((n) => nativeCache.get(n));
}

// All six of ostrand's results for DATA's first `length` bytes, as a view
// from outside the module and copied into a block of its own.
function checkPrefix(ostrand, length, what) {
    const [want] = native([length]);
    const data = DATA.subarray(0, length);
    assert.deepEqual(allSix(ostrand, data, SEED0, SEED1), want, `${what}: ${length} bytes`);
    const block = ostrand.allocate(length);
    try {
        block.bytes.set(data);
        assert.deepEqual(allSix(ostrand, block.bytes, SEED0, SEED1), want, `${what}: ${length} bytes in place`);
    } finally {
        block.free();
    }
}

test("inputs that leave the heap ending on a page's edge, then larger ones", () => {
    const ostrand = freshInstance();
    ostrand.cityHash64(new Uint8Array(43824));
    ostrand.cityHash64(new Uint8Array(100000));
    for (const length of [5000, 43824, 100000, 1 << 20, 20 << 20]) {
        checkPrefix(ostrand, length, "after 43,824 and 100,000 bytes");
    }
    const block = ostrand.allocate(1e6);
    assert.equal(block.bytes.length, 1e6);
    block.free();
});

test("a thousand live streaming states", () => {
    const ostrand = freshInstance();
    const lengths = Array.from({ length: 1000 }, (_, i) => 300 + 37 * i);
    const hashes = lengths.map((length) => new ostrand.StreamingHash({
        bits: 64, seeds: [SEED0, SEED1], length,
        tail: DATA.subarray(Math.max(0, length - ostrand.StreamingHash.tailSize), length),
    }));
    const want = native(lengths);
    hashes.forEach((hash, i) => {
        hash.update(DATA.subarray(0, lengths[i]));
        assert.equal(hash.digest(), want[i].CityHash64WithSeeds, `state ${i}`);
    });
    checkPrefix(ostrand, 3 << 20, "after the states");
});

test("thousands of live blocks keep their bytes", () => {
    const ostrand = freshInstance();
    const blocks = [];
    for (let i = 0; i < 4000; i++) {
        const block = ostrand.allocate(96);
        block.bytes.fill(i & 0xff);
        blocks.push(block);
    }
    const starts = new Set(blocks.map((b) => b.bytes.byteOffset));
    assert.equal(starts.size, blocks.length, "each block its own place");
    blocks.forEach((block, i) => {
        assert.ok(block.bytes.every((b) => b === (i & 0xff)), `block ${i} keeps its bytes`);
    });
    checkPrefix(ostrand, 1 << 20, "with the blocks live");
    for (const block of blocks) {
        block.free();
    }
    checkPrefix(ostrand, 20 << 20, "after the blocks");
});

test("sizes from none to tens of MiB in a random order on one instance", () => {
    const ostrand = freshInstance();
    const sizes = [0, 1, 16, 17, 64, 65, 4095, 4096, 4097, 43824, 65535, 65536, 65537, 100000,
                   (1 << 20) - 16, 1 << 20, (8 << 20) - 1, 8 << 20, (8 << 20) + 1, 20 << 20, 24 << 20];
    native(sizes);
    const live = [];
    for (let round = 0; round < 3; round++) {
        for (const size of sizes.slice().sort(() => random.below(3) - 1)) {
            checkPrefix(ostrand, size, `round ${round}`);
            // Blocks held across calls, some of them freed, so that the
            // heap's free blocks and its end move from call to call.
            live.push(ostrand.allocate(random.below(3) === 0 ? 5 << 20 : random.below(70000)));
            if (random.below(2) === 0) {
                live.splice(random.below(live.length), 1)[0].free();
            }
        }
    }
    live.forEach((block) => block.free());
});

test("a growth that cannot be had is a RangeError naming the size, and the module goes on", () => {
    const ostrand = freshInstance();
    const held = ostrand.allocate(1000);
    for (const size of [2 ** 32 - 1, 2 ** 32 - 4096]) {
        assert.throws(() => ostrand.allocate(size),
                      { name: "RangeError", message: new RegExp(`^allocate: .*cannot grow.* ${size} bytes`) });
        checkPrefix(ostrand, 100000, `after allocate(${size}) failed`);
    }
    assert.equal(held.bytes.length, 1000);
    held.free();
    checkPrefix(ostrand, 20 << 20, "after the failed growths");
});
