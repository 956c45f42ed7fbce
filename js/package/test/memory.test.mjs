// SPDX-License-Identifier: MIT
// The module's memory: it grows as inputs need and no further, whatever the
// number of calls; freed blocks serve later ones, neighbours merged; blocks
// handed out do not overlap.
import assert from "node:assert/strict";
import { test } from "node:test";

import { esm, randomSource } from "./support.mjs";

// The module's memory size, seen through a view of it.
function memoryBytes() {
    const probe = esm.allocate(0);
    const size = probe.bytes.buffer.byteLength;
    probe.free();
    return size;
}

const random = randomSource(5);
const DATA = random.bytes(3 << 20);
const TEXT = "d\u00e9j\u00e0 \u{1f600} ".repeat(20000);
// Longer than the input area: a block of its own for the call, and the
// streaming path in slices.
const LONG_TEXT = "\u4e2d".repeat(3 << 20);
const LONG_DATA = random.bytes((8 << 20) + 4321);

// One round of everything that takes memory for a call.
function round() {
    for (let i = 0; i < 200; i++) {
        const length = random.below(70000);
        const data = DATA.subarray(i, i + length);
        esm.cityHash32(data);
        esm.cityHash64WithSeeds(data, 1n, 2n);
        esm.cityHash128WithSeed(TEXT.slice(0, length), 3n);
    }
    esm.cityHash64(DATA);
    esm.cityHash64(LONG_TEXT);
    esm.cityHash128WithSeed(LONG_DATA, 7n);
    const block = esm.allocate(1 << 20);
    block.bytes.set(DATA.subarray(0, 1 << 20));
    esm.cityHash128(block.bytes);
    block.free();
    const data = DATA.subarray(0, 100000);
    const hash = new esm.StreamingHash({ bits: 128, length: data.length, tail: data.subarray(-256) });
    hash.update(data);
    hash.digest();
}

test("many calls of every kind leave the memory as the first rounds did", () => {
    // Two rounds to settle: the input area and the long string's block take
    // each other's room once before every block has its place.
    round();
    round();
    const after = memoryBytes();
    for (let i = 0; i < 20; i++) {
        round();
    }
    assert.equal(memoryBytes(), after);
});

// Where the heap's first room is for blocks of each size a call takes (up to
// 1 KiB: the small blocks, a streaming state; and the long string's): the
// heap is first-fit, so a block that a call kept would take the room of
// its own size and move the probe of that size.
const PROBE_SIZES = [...Array.from({ length: 64 }, (_, i) => 16 * (i + 1)), 3 * LONG_TEXT.length];
function firstRoom() {
    return PROBE_SIZES.map((size) => {
        const probe = esm.allocate(size);
        const at = probe.bytes.byteOffset;
        probe.free();
        return at;
    });
}

test("every kind of call gives back every block it takes", () => {
    const data = DATA.subarray(0, 100000);
    const calls = [
        ["a short input", () => esm.cityHash64(DATA.subarray(0, 16))],
        ["a string", () => esm.cityHash128(TEXT)],
        ["a string longer than the input area", () => esm.cityHash64WithSeed(LONG_TEXT, 1n)],
        ["an input longer than the input area", () => esm.cityHash32(LONG_DATA)],
        ["a streaming hash", () => {
            const hash = new esm.StreamingHash({ bits: 64, length: data.length, tail: data.subarray(-256) });
            hash.update(data).digest();
        }],
        ["a batch", () => esm.cityHash64Many([TEXT, data, LONG_DATA])],
    ];
    for (const [name, call] of calls) {
        call();
        const before = firstRoom();
        call();
        assert.deepEqual(firstRoom(), before, name);
    }
});

test("streaming states are freed when digested", () => {
    const data = DATA.subarray(0, 4096);
    const before = memoryBytes();
    for (let i = 0; i < 100000; i++) {
        const hash = new esm.StreamingHash({ bits: 64, seed: 5n, length: data.length, tail: data.subarray(-256) });
        hash.update(data);
        hash.digest();
    }
    assert.equal(memoryBytes(), before);
});

test("freed blocks serve later requests, merged with free neighbours", () => {
    // Blocks larger than any room freed before, so that they lie one after
    // another at the heap's end; then freed in a scattered order.
    const size = 9 << 20;
    const blocks = [];
    for (let i = 0; i < 8; i++) {
        blocks.push(esm.allocate(size));
    }
    const grown = memoryBytes();
    const first = blocks[0].bytes.byteOffset;
    for (const i of [1, 6, 3, 0, 7, 2, 5, 4]) {
        blocks[i].free();
    }
    // One block as large as all of them together fits where they were.
    const whole = esm.allocate(8 * size - 4096);
    assert.equal(whole.bytes.byteOffset, first);
    assert.equal(memoryBytes(), grown);
    whole.free();
});

test("blocks do not overlap and keep their bytes", () => {
    const blocks = [];
    for (let i = 0; i < 300; i++) {
        const size = random.below(3000);
        const block = esm.allocate(size);
        assert.ok(block.bytes.every((b) => b === 0), "a new block is zeroed");
        block.bytes.fill(i & 0xff);
        blocks.push(block);
        if (random.below(3) === 0) {
            blocks.splice(random.below(blocks.length), 1)[0].free();
        }
    }
    esm.cityHash64(DATA);
    for (const block of blocks) {
        const view = block.bytes;
        assert.ok(view.every((b) => b === view[0]), "a block keeps its bytes");
        block.free();
    }
});
