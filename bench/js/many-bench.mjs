// SPDX-License-Identifier: MIT
// Every batch form of the package against its own loop of one-key calls:
// each function's ...Many over strings and over Buffers, ...ManyOffsets and
// ...ManyFixed, at 1 to 100,000 keys, the keys 1 to 32 bytes long (8 bytes
// for the fixed form).  A loop is what a user writes without the batch
// form: keys.map(k => cityHash64(k)), or one call per subarray of the
// buffer.  Batch and loop take turns, one pass each per round, and each
// figure is the median over the rounds.  Prints a JSON record.
//   node bench/js/many-bench.mjs --package DIR [--rounds N] [--counts 1,10,...]
import path from "node:path";
import { parseArgs } from "node:util";

import { importPackage } from "./import-package.mjs";

const { values: args } = parseArgs({
    options: {
        package: { type: "string" },
        rounds: { type: "string", default: "15" },
        counts: { type: "string", default: "1,10,100,1000,10000,100000" },
        functions: { type: "string", default: "" },
        forms: { type: "string", default: "" },
    },
});
const rounds = Number(args.rounds);
const counts = args.counts.split(",").map(Number);

const ostrand = await importPackage(path.resolve(args.package));

// A fixed generator, so that every run hashes the same keys.
let state = 0x9e3779b9;
function next() {
    state ^= state << 13;
    state ^= state >>> 17;
    state ^= state << 5;
    return state >>> 0;
}
const ALPHABET = "abcdefghijklmnopqrstuvwxyz0123456789-_";
function keyText(length) {
    let text = "";
    for (let i = 0; i < length; i++) {
        text += ALPHABET[next() % ALPHABET.length];
    }
    return text;
}

const SEED = 0x0123456789abcdefn;
const FIXED_WIDTH = 8;
const FUNCTIONS = [
    { name: "cityHash32", one: (k) => ostrand.cityHash32(k), seed: [] },
    { name: "cityHash64", one: (k) => ostrand.cityHash64(k), seed: [] },
    { name: "cityHash64WithSeed", one: (k) => ostrand.cityHash64WithSeed(k, SEED), seed: [SEED] },
    { name: "cityHash128", one: (k) => ostrand.cityHash128(k), seed: [] },
].filter((f) => args.functions === "" || args.functions.split(",").includes(f.name));

// The inputs of one count, in every layout the forms take.
function inputs(count) {
    const texts = Array.from({ length: count }, () => keyText(1 + (next() % 32)));
    const buffers = texts.map((t) => Buffer.from(t));
    const offsets = new Int32Array(count + 1);
    for (let i = 0; i < count; i++) {
        offsets[i + 1] = offsets[i] + buffers[i].length;
    }
    const data = Buffer.concat(buffers);
    const fixed = new Uint8Array(count * FIXED_WIDTH);
    for (let i = 0; i < fixed.length; i++) {
        fixed[i] = next() & 0xff;
    }
    return { texts, buffers, data, offsets, fixed };
}

// Each form: its batch call and the loop a user would write instead.
function forms(f, input) {
    const many = ostrand[`${f.name}Many`];
    const manyOffsets = ostrand[`${f.name}ManyOffsets`];
    const manyFixed = ostrand[`${f.name}ManyFixed`];
    const { texts, buffers, data, offsets, fixed } = input;
    const count = texts.length;
    return [
        { form: "Many(strings)", batch: () => many(texts, ...f.seed), loop: () => texts.map(f.one) },
        { form: "Many(Buffers)", batch: () => many(buffers, ...f.seed), loop: () => buffers.map(f.one) },
        {
            form: "ManyOffsets",
            batch: () => manyOffsets(data, offsets, ...f.seed),
            loop: () => {
                const out = new Array(count);
                for (let i = 0; i < count; i++) {
                    out[i] = f.one(data.subarray(offsets[i], offsets[i + 1]));
                }
                return out;
            },
        },
        {
            form: "ManyFixed",
            batch: () => manyFixed(fixed, FIXED_WIDTH, ...f.seed),
            loop: () => {
                const out = new Array(count);
                for (let i = 0; i < count; i++) {
                    out[i] = f.one(fixed.subarray(i * FIXED_WIDTH, (i + 1) * FIXED_WIDTH));
                }
                return out;
            },
        },
    ].filter((s) => args.forms === "" || args.forms.split(",").includes(s.form));
}

let sink = 0;
// ns per key of one pass: enough calls for about 200,000 keys.
function pass(run, count) {
    const calls = Math.max(1, Math.floor(200_000 / count));
    let last;
    const start = process.hrtime.bigint();
    for (let i = 0; i < calls; i++) {
        last = run();
    }
    const elapsed = Number(process.hrtime.bigint() - start);
    sink = (sink + last.length) | 0;
    return elapsed / (calls * count);
}
function median(values) {
    const sorted = [...values].sort((a, b) => a - b);
    return sorted[Math.floor(sorted.length / 2)];
}

const results = [];
for (const f of FUNCTIONS) {
    for (const count of counts) {
        const subjects = forms(f, inputs(count));
        for (const s of subjects) {
            for (let i = 0; i < 3; i++) {
                pass(s.batch, count);
                pass(s.loop, count);
            }
            const batch = [];
            const loop = [];
            for (let round = 0; round < rounds; round++) {
                batch.push(pass(s.batch, count));
                loop.push(pass(s.loop, count));
            }
            const b = median(batch);
            const l = median(loop);
            results.push({ function: f.name, form: s.form, count, batchNs: b, loopNs: l, speedup: l / b });
            console.error(`${f.name} ${s.form} ${count}: batch ${b.toFixed(1)} ns/key, loop ${l.toFixed(1)}, ` +
                          `${(l / b).toFixed(2)}x`);
        }
    }
}
console.log(JSON.stringify({ node: process.version, v8: process.versions.v8, ostrand: ostrand.version, rounds,
                             keyLengths: "1 to 32 bytes (fixed: 8)", results, sink }, null, 2));
