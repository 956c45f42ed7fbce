// SPDX-License-Identifier: MIT
// The package measured in Node beside xxHash's packages and the native
// inline CityHash64: one call on 16 bytes, a 16-character string, and 1 MiB
// from an ordinary Uint8Array and from a buffer in the module's memory.
// Subjects take turns, one pass each per round, so that a drift of the
// machine's speed falls on all of them alike; each figure is the median
// over the rounds.  Prints a JSON record.
//   node bench/js/bench.mjs --package DIR --native PROGRAM --modules DIR [--rounds N]
import { execFileSync } from "node:child_process";
import { createRequire } from "node:module";
import path from "node:path";
import { pathToFileURL } from "node:url";
import { parseArgs } from "node:util";

import { importPackage } from "./import-package.mjs";

const { values: args } = parseArgs({
    options: {
        package: { type: "string" },
        native: { type: "string" },
        modules: { type: "string" },
        rounds: { type: "string", default: "41" },
    },
});
const rounds = Number(args.rounds);

const ostrand = await importPackage(path.resolve(args.package));
const requirePeer = createRequire(path.resolve(args.modules, "package.json"));
const { default: xxhashWasm } = await import(pathToFileURL(requirePeer.resolve("xxhash-wasm")).href);
const { h64Raw, h64 } = await xxhashWasm();
let nodeRs = null;
try {
    nodeRs = requirePeer("@node-rs/xxhash");
} catch (error) {
    console.error(`@node-rs/xxhash is not installed here (${error.message}): left out`);
}

// The bytes of the native yardstick's generator (bench/js/NativeCityHash64.cpp).
function generated(size) {
    const bytes = new Uint8Array(size);
    let state = 1n;
    for (let i = 0; i < size; ++i) {
        state = BigInt.asUintN(64, state * 6364136223846793005n + 1442695040888963407n);
        bytes[i] = Number(state >> 56n);
    }
    return bytes;
}

const small = generated(16);
const text = "0123456789abcdef";
const MiB = 1024 * 1024;
const large = generated(MiB);
const inModule = ostrand.allocate(MiB);
inModule.bytes.set(large);

// Each pass's last result is folded into a sink printed at the end.
let sink = 0n;
const fold = (value) => {
    sink = BigInt.asUintN(64, sink + BigInt(value));
};
const subjects = [
    { group: "16 bytes", name: "ostrand cityHash64(Uint8Array)", calls: 100_000, run: () => ostrand.cityHash64(small) },
    { group: "16 bytes", name: "xxhash-wasm h64Raw(Uint8Array)", calls: 100_000, run: () => h64Raw(small) },
    ...(nodeRs ? [{ group: "16 bytes", name: "@node-rs/xxhash xxh64(Uint8Array)", calls: 100_000, run: () => nodeRs.xxh64(small) }] : []),
    { group: "16-character string", name: "ostrand cityHash64(string)", calls: 100_000, run: () => ostrand.cityHash64(text) },
    { group: "16-character string", name: "xxhash-wasm h64(string)", calls: 100_000, run: () => h64(text) },
    { group: "1 MiB", name: "ostrand cityHash64(Uint8Array), copied in", calls: 20, bytes: MiB, run: () => ostrand.cityHash64(large) },
    { group: "1 MiB", name: "ostrand cityHash64(allocate(...).bytes), in place (a fresh view each call)", calls: 20, bytes: MiB, run: () => ostrand.cityHash64(inModule.bytes) },
    { group: "1 MiB", name: "xxhash-wasm h64Raw(Uint8Array), copied in", calls: 20, bytes: MiB, run: () => h64Raw(large) },
];

function pass(subject) {
    const { run, calls } = subject;
    let last;
    const start = process.hrtime.bigint();
    for (let i = 0; i < calls; ++i) {
        last = run();
    }
    const elapsed = Number(process.hrtime.bigint() - start);
    fold(last);
    return elapsed / calls;
}

function median(values) {
    const sorted = [...values].sort((a, b) => a - b);
    return sorted[Math.floor(sorted.length / 2)];
}

// Warm-up: every subject compiled by the JIT before any pass counts.
for (const subject of subjects) {
    for (let i = 0; i < 5; ++i) {
        pass(subject);
    }
}
// The native inline CityHash64 on the same bytes, in the same run: a burst
// of its passes after every tenth of the rounds, so that the machine's
// changes of speed (it is shared) fall on it as on the rest.
function native(bytes, calls, passes) {
    const out = execFileSync(path.resolve(args.native), [String(bytes), String(calls), String(passes)], {
        encoding: "utf8",
    });
    return Number(out.split(" ")[0]);
}
const bursts = 10;
const native1MiBTimes = [];
const native16Times = [];
const times = subjects.map(() => []);
for (let round = 0; round < rounds; ++round) {
    subjects.forEach((subject, index) => times[index].push(pass(subject)));
    if ((round + 1) % Math.ceil(rounds / bursts) === 0 || round === rounds - 1) {
        native1MiBTimes.push(native(MiB, 20, 11));
        native16Times.push(native(16, 100_000, 11));
    }
}
const native1MiB = median(native1MiBTimes);
const native16 = median(native16Times);

const results = subjects.map((subject, index) => ({
    group: subject.group,
    name: subject.name,
    ns: median(times[index]),
    ...(subject.bytes ? { gbPerS: subject.bytes / median(times[index]) } : {}),
}));
results.push({ group: "16 bytes", name: "native inline CityHash64 (C++)", ns: native16 });
results.push({ group: "1 MiB", name: "native inline CityHash64 (C++)", ns: native1MiB, gbPerS: MiB / native1MiB });

console.log(
    JSON.stringify(
        {
            node: process.version,
            v8: process.versions.v8,
            ostrand: ostrand.version,
            rounds,
            results,
            sink: sink.toString(16),
        },
        null,
        2,
    ),
);
