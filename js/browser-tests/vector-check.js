// SPDX-License-Identifier: MIT
// Every row of the reference vectors through every function of the package,
// one-shot and streamed (tail first, then the body in pieces of a size that
// changes from row to row), wherever this module is loaded: a page or a
// Worker.  Returns the count of checks and the first failures.
const FUNCTIONS = [
    ["CityHash32", 32, (m, bytes) => m.cityHash32(bytes), {}],
    ["CityHash64", 64, (m, bytes) => m.cityHash64(bytes), {}],
    ["CityHash64WithSeed", 64, (m, bytes, s) => m.cityHash64WithSeed(bytes, s), (s) => ({ seed: s })],
    ["CityHash64WithSeeds", 64, (m, bytes, s) => m.cityHash64WithSeeds(bytes, s[0], s[1]), (s) => ({ seeds: s })],
    ["CityHash128", 128, (m, bytes) => m.cityHash128(bytes), {}],
    ["CityHash128WithSeed", 128, (m, bytes, s) => m.cityHash128WithSeed(bytes, s), (s) => ({ seed: s })],
];

// A table value as the package has it: 128-bit ones are [low, high].
function tableValue(value) {
    return Array.isArray(value) ? (BigInt(value[1]) << 64n) | BigInt(value[0]) : BigInt(value);
}

// A row's seed for a function, as the package takes it.
function tableSeed(name, value) {
    if (name === "CityHash64WithSeeds") {
        return value.map((v) => BigInt(v));
    }
    return tableValue(value);
}

function streamed(m, bits, bytes, seedOptions, piece) {
    const tailSize = Math.min(bytes.length, m.StreamingHash.tailSize);
    const hash = new m.StreamingHash({
        bits,
        length: bytes.length,
        tail: bytes.subarray(bytes.length - tailSize),
        ...seedOptions,
    });
    const body = Number(hash.bodyLength);
    for (let at = 0; at < body; at += piece) {
        hash.update(bytes.subarray(at, Math.min(body, at + piece)));
    }
    return hash.digest();
}

export function checkVectors(m, table, buffer) {
    let checks = 0;
    const failures = [];
    const fail = (text) => {
        if (failures.length < 20) {
            failures.push(text);
        }
    };
    table.rows.forEach((row, index) => {
        const bytes = buffer.subarray(row.offset, row.offset + row.length);
        // From one byte to a few blocks, so that pieces end inside a block and on its edges.
        const piece = 1 + ((index * 97) % 449);
        for (const [name, bits, call, seedOptionsOf] of FUNCTIONS) {
            const want = tableValue(row[name]);
            const seed = name in row.seeds ? tableSeed(name, row.seeds[name]) : undefined;
            const seedOptions = typeof seedOptionsOf === "function" ? seedOptionsOf(seed) : seedOptionsOf;
            const got = call(m, bytes, seed);
            const gotStreamed = streamed(m, bits, bytes, seedOptions, piece);
            const wantHex = want.toString(16).padStart(bits / 4, "0");
            for (const [how, value] of [["one-shot", got], ["streamed", gotStreamed]]) {
                ++checks;
                const hex = m.toHex(value, bits);
                if (BigInt(value) !== want || hex !== wantHex) {
                    fail(`row ${index} (offset ${row.offset}, length ${row.length}) ${name} ${how}: ${hex}, want ${wantHex}`);
                }
            }
        }
    });
    return { rows: table.rows.length, checks, failures };
}
