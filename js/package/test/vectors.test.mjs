// SPDX-License-Identifier: MIT
// The published values: every row of the vector file through every function,
// through both entry points, from an ordinary array and in place in the
// module's memory.
import assert from "node:assert/strict";
import { test } from "node:test";

import { allSix, cjs, esm, loadVectors, pair, testBuffer } from "./support.mjs";

const vectors = loadVectors();
const buffer = testBuffer(vectors.buffer);

function expected(row) {
    return {
        CityHash32: Number(BigInt(row.CityHash32)),
        CityHash64: BigInt(row.CityHash64),
        CityHash64WithSeed: BigInt(row.CityHash64WithSeed),
        CityHash64WithSeeds: BigInt(row.CityHash64WithSeeds),
        CityHash128: pair(row.CityHash128),
        CityHash128WithSeed: pair(row.CityHash128WithSeed),
    };
}

// The same 128-bit seed halves feed hash_cli and the rows, so a row's seeds
// are seed0, seed1 in allSix's sense only when they agree; they do in the file.
function seeds(row) {
    const s = row.seeds;
    const [seed0, seed1] = s.CityHash64WithSeeds.map(BigInt);
    assert.equal(BigInt(s.CityHash64WithSeed), seed0);
    assert.deepEqual(s.CityHash128WithSeed.map(BigInt), [seed0, seed1]);
    return [seed0, seed1];
}

test("the test buffer starts and ends as the file says", () => {
    assert.equal(Buffer.from(buffer.subarray(0, 8)).toString("hex"), vectors.buffer.first_bytes);
    assert.equal(Buffer.from(buffer.subarray(-4)).toString("hex"), vectors.buffer.last_bytes);
});

test("a few values that other tools print", () => {
    assert.equal(esm.cityHash64(""), 0x9ae16a3b2f90404fn);
    assert.equal(esm.cityHash32(new Uint8Array([0xe4])), 0x99929334);
    assert.equal(esm.toHex(esm.cityHash64("Hello, world\n"), 64), "652fb54d17f44844");
});

for (const [entry, ostrand] of [["ESM", esm], ["CommonJS", cjs]]) {
    test(`every row through every function (${entry})`, () => {
        for (const row of vectors.rows) {
            const data = buffer.subarray(row.offset, row.offset + row.length);
            const [seed0, seed1] = seeds(row);
            assert.deepEqual(allSix(ostrand, data, seed0, seed1), expected(row),
                             `offset ${row.offset}, length ${row.length}`);
        }
    });
}

test("every row in place in the module's memory", () => {
    const block = esm.allocate(buffer.length);
    try {
        block.bytes.set(buffer);
        for (const row of vectors.rows) {
            const data = block.bytes.subarray(row.offset, row.offset + row.length);
            const [seed0, seed1] = seeds(row);
            assert.deepEqual(allSix(esm, data, seed0, seed1), expected(row),
                             `offset ${row.offset}, length ${row.length}`);
        }
    } finally {
        block.free();
    }
});
