// SPDX-License-Identifier: MIT
// What the package's tests share: the package from the build tree through
// both entry points and on fresh instances, the vector file with its test
// buffer, a seeded random source, and the C library's results through
// hash_cli.
import { execFileSync } from "node:child_process";
import { readFileSync } from "node:fs";
import { createRequire } from "node:module";
import { dirname, join } from "node:path";
import { fileURLToPath, pathToFileURL } from "node:url";

const here = dirname(fileURLToPath(import.meta.url));
export const repository = join(here, "..", "..", "..");

export const packageDir = process.env.OSTRAND_JS_PACKAGE;
if (!packageDir) {
    throw new Error("OSTRAND_JS_PACKAGE must name the built package's folder");
}
export const esm = await import(pathToFileURL(join(packageDir, "index.mjs")).href);
export const cjs = createRequire(import.meta.url)(join(packageDir, "index.cjs"));
const { bindModule } = await import(pathToFileURL(join(packageDir, "bind.mjs")).href);
const compiled = new WebAssembly.Module(readFileSync(join(packageDir, "ostrand.wasm")));

// The package's functions over an instance of its own, whose memory no
// earlier test has grown: for what happens from the first call on.
export function freshInstance() {
    return bindModule(compiled);
}

export const MASK64 = (1n << 64n) - 1n;

// The six functions by their C names, over data and the seeds of a vector row
// (or of hash_cli: seed0 and seed1, and the 128-bit seed made of the two).
export function allSix(ostrand, data, seed0, seed1) {
    return {
        CityHash32: ostrand.cityHash32(data),
        CityHash64: ostrand.cityHash64(data),
        CityHash64WithSeed: ostrand.cityHash64WithSeed(data, seed0),
        CityHash64WithSeeds: ostrand.cityHash64WithSeeds(data, seed0, seed1),
        CityHash128: ostrand.cityHash128(data),
        CityHash128WithSeed: ostrand.cityHash128WithSeed(data, (seed1 << 64n) | seed0),
    };
}

export function loadVectors() {
    const file = join(repository, "docs", "vectors", "CityHashVectors.json");
    return JSON.parse(readFileSync(file, "utf8"));
}

// The test buffer as the vector file describes it.
export function testBuffer(description) {
    const p = description.parameters;
    const multiplier = BigInt(p.multiplier);
    const xorShift = BigInt(p.xor_shift);
    const byteShift = BigInt(p.byte_shift);
    let a = BigInt(p.a);
    let b = BigInt(p.b);
    const buffer = new Uint8Array(description.size);
    for (let i = 0; i < description.size; i++) {
        a = (a + b) & MASK64;
        b = (b + a) & MASK64;
        a = ((a ^ (a >> xorShift)) * multiplier) & MASK64;
        b = (((b ^ (b >> xorShift)) * multiplier) + BigInt(i)) & MASK64;
        buffer[i] = Number((b >> byteShift) & 0xffn);
    }
    return buffer;
}

// A 128-bit value from the file's [low, high].
export function pair([low, high]) {
    return (BigInt(high) << 64n) | BigInt(low);
}

// xorshift64*: the same cases on every run.
export function randomSource(seed) {
    let state = BigInt(seed) | 1n;
    const next64 = () => {
        state ^= state >> 12n;
        state ^= (state << 25n) & MASK64;
        state ^= state >> 27n;
        return (state * 0x2545f4914f6cdd1dn) & MASK64;
    };
    return {
        next64,
        below: (n) => Number(next64() % BigInt(n)),
        // From a 32-bit xorshift seeded by the source: fast enough for megabytes.
        bytes(length) {
            const out = new Uint8Array(length);
            let x = Number(next64() >> 32n) | 1;
            for (let i = 0; i < length; i++) {
                x ^= x << 13;
                x ^= x >>> 17;
                x ^= x << 5;
                out[i] = x >>> 24;
            }
            return out;
        },
    };
}

function hex(bytes) {
    return bytes.length === 0 ? "-" : Buffer.from(bytes).toString("hex");
}

// hash_cli's results for each case ({data, seed0, seed1}), as allSix gives
// them, for each of its back-ends: [{inline: {...}, modular: {...}, library: {...}}].
export function nativeResults(cases) {
    const program = process.env.OSTRAND_HASH_CLI;
    const request = cases.map((c) => `${hex(c.data)} ${c.seed0.toString(16)} ${c.seed1.toString(16)}\n`);
    const output = execFileSync(program, [], {
        input: request.join(""),
        encoding: "utf8",
        maxBuffer: 1 << 30,
    });
    const lines = output.trim().split("\n");
    const results = cases.map(() => ({}));
    const perCase = lines.length / cases.length;
    lines.forEach((line, index) => {
        const [backend, ...values] = line.split(" ");
        const v = values.map((text) => BigInt(`0x${text}`));
        results[Math.floor(index / perCase)][backend] = {
            CityHash32: Number(v[0]),
            CityHash64: v[1],
            CityHash64WithSeed: v[2],
            CityHash64WithSeeds: v[3],
            CityHash128: (v[5] << 64n) | v[4],
            CityHash128WithSeed: (v[7] << 64n) | v[6],
        };
    });
    return results;
}
