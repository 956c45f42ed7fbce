// SPDX-License-Identifier: MIT
// The package against the C library: random inputs and seeds, every short
// length and some long ones, as bytes and as strings, give what the inline
// and the modular back-end and the shared library give (through hash_cli).
import assert from "node:assert/strict";
import { test } from "node:test";

import { MASK64, allSix, esm, nativeResults, randomSource } from "./support.mjs";

const random = randomSource(20261224);
const BACKENDS = ["inline", "modular", "library"];

function randomSeed() {
    // The limits now and then, else any 64-bit value.
    const pick = random.below(8);
    return pick === 0 ? 0n : pick === 1 ? MASK64 : random.next64();
}

function compare(cases, hash) {
    const native = nativeResults(cases);
    cases.forEach((c, index) => {
        const mine = hash(c);
        for (const backend of BACKENDS) {
            assert.deepEqual(mine, native[index][backend], `${backend}, ${c.name}`);
        }
    });
}

test("random bytes and seeds", () => {
    const lengths = [];
    for (let length = 0; length <= 300; length++) {
        lengths.push(length);
    }
    for (let i = 0; i < 40; i++) {
        lengths.push(301 + random.below(5000));
    }
    lengths.push(65535, 65536, 100003);
    const cases = lengths.map((length) => ({
        name: `length ${length}`,
        data: random.bytes(length),
        seed0: randomSeed(),
        seed1: randomSeed(),
    }));
    compare(cases, (c) => allSix(esm, c.data, c.seed0, c.seed1));
});

test("random strings, as their UTF-8 bytes", () => {
    // Characters of one to four UTF-8 bytes, and lone surrogates.
    const pool = ["a", "Z", "~", "\u00e9", "\u07ff", "\u0800", "\u4e2d", "\uffff", "\u{10000}",
                  "\u{1f600}", "\u{10ffff}", "\ud800", "\udfff"];
    const cases = [];
    for (let i = 0; i < 200; i++) {
        let text = "";
        const count = random.below(i < 100 ? 40 : 400);
        for (let k = 0; k < count; k++) {
            text += pool[random.below(pool.length)];
        }
        cases.push({ name: JSON.stringify(text), text, data: Buffer.from(text, "utf8"),
                     seed0: randomSeed(), seed1: randomSeed() });
    }
    compare(cases, (c) => allSix(esm, c.text, c.seed0, c.seed1));
});
