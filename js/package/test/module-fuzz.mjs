// SPDX-License-Identifier: MIT
// A stateful differential fuzzer of the package: random sequences of every
// call on one instance of the module each (the six functions with random
// seeds, allocate and free, streaming hashes held open across other calls
// and fed in random pieces, every batch form, strings, inputs of every form
// from none to tens of MiB, so that the memory grows in the middle of
// sequences and of calls), every result compared with the C library's
// through hash_cli, and every block checked to keep its bytes.
//   node module-fuzz.mjs [--seconds N] [--seed S]
// Reads OSTRAND_JS_PACKAGE and OSTRAND_HASH_CLI as the package's tests do.
// Exits 0 when all agreed; on a finding, 1 after printing the seed, the
// sequence and its last calls, which the same seed replays.
import { Buffer } from "node:buffer";

import { freshInstance, nativeResults, randomSource } from "./support.mjs";

const options = { seconds: 10, seed: 1 };
for (let i = 2; i < process.argv.length; i += 2) {
    const name = process.argv[i].replace(/^--/, "");
    if (!(name in options) || !/^\d+$/.test(process.argv[i + 1] ?? "")) {
        console.error("usage: module-fuzz.mjs [--seconds N] [--seed S]");
        process.exit(2);
    }
    options[name] = Number(process.argv[i + 1]);
}

const MASK64 = (1n << 64n) - 1n;
// Inputs up to this size; larger than the package copies into the module
// whole (8 MiB), so that the streaming path and the largest growths are met.
const LARGEST = 24 << 20;
// (The source takes odd seeds only.)
const random = randomSource(2 * options.seed + 1);
// Every input's bytes are a part of this pool (strings aside), so that the
// C library is given the same bytes without copies, and a block's contents
// are known by where in the pool they came from.
const POOL = random.bytes(LARGEST + 4096);
const ZEROS = new Uint8Array(LARGEST);
const encoder = new TextEncoder();

class Finding extends Error {}

// --- random choices ---------------------------------------------------

function below(n) {
    return n <= 1 ? 0 : random.below(n);
}
function chance(percent) {
    return below(100) < percent;
}
function pick(items) {
    return items[below(items.length)];
}
// Lengths weighted to the short paths and to the sizes where the package
// changes what it does (copied whole, in pieces, in slices).
function length(largest = LARGEST) {
    // The C library's results come through hash_cli at some 25 MB/s of
    // input: the largest sizes are rare, and met over a long run.
    const r = below(10000);
    const n = r < 4500 ? below(65)
            : r < 7500 ? below(1025)
            : r < 9850 ? below(70000)
            : r < 9960 ? below(3 << 20)
            : r < 9990 ? (8 << 20) - 64 + below(256)
            : below(LARGEST + 1);
    return Math.min(n, largest);
}
// How many keys a batch has: each is a line for hash_cli, so sets of more
// than a group (4096 keys) are rare.
function keyCount(most) {
    return chance(3) ? below(6000) : below(most + 1);
}
function seed64() {
    return pick([0n, 1n, MASK64, random.next64(), random.next64()]);
}
function poolSlice(n) {
    const off = below(POOL.length - n + 1);
    return { off, n };
}
const CHARACTERS = ["a", "Z", " ", "\u0000", "\u007f", "\u00e9", "\u00ff", "\u0800", "\u4e2d", "\uffff",
                    "\u{1f600}", "\ud800", "\udfff"];
function text(longest = 4 << 20) {
    const r = below(100);
    const n = Math.min(longest, r < 80 ? below(80) : r < 99 ? below(5000) : below(4 << 20));
    let piece = "";
    for (let i = 0; i < Math.min(n, 300); i++) {
        piece += chance(60) ? String.fromCharCode(97 + below(26)) : pick(CHARACTERS);
    }
    return n <= 300 ? piece : piece.repeat(Math.ceil(n / Math.max(piece.length, 1))).slice(0, n);
}

// --- what the C library is asked ----------------------------------------

const NAMES = ["CityHash32", "CityHash64", "CityHash64WithSeed", "CityHash64WithSeeds", "CityHash128",
               "CityHash128WithSeed"];
// Results waiting for the C library's: one case per bytes and seeds, each
// with the results the package gave for it.
let pending = new Map();
let pendingBytes = 0;
function expect(source, seed0, seed1, name, result, what) {
    const key = typeof source === "string" ? `s${source}|${seed0}|${seed1}`
                                           : `${source.off}:${source.n}|${seed0}|${seed1}`;
    let entry = pending.get(key);
    if (entry === undefined) {
        const data = typeof source === "string" ? encoder.encode(source)
                                                : POOL.subarray(source.off, source.off + source.n);
        entry = { data, seed0, seed1, checks: [] };
        pending.set(key, entry);
        pendingBytes += data.length;
    }
    entry.checks.push([name, result, what]);
    if (pendingBytes > (96 << 20) || pending.size > 20000) {
        flush();
    }
}
function flush() {
    const entries = [...pending.values()];
    pending = new Map();
    pendingBytes = 0;
    if (entries.length === 0) {
        return;
    }
    const native = nativeResults(entries);
    entries.forEach((entry, i) => {
        for (const [name, result, what] of entry.checks) {
            const want = native[i].inline[name];
            if (result !== want) {
                throw new Finding(`${what}: ${name} of ${entry.data.length} bytes (seeds ${entry.seed0}, ` +
                                  `${entry.seed1}) gave ${result}, the C library ${want}`);
            }
        }
    });
}

const SIX = [
    (o, x) => o.cityHash32(x),
    (o, x) => o.cityHash64(x),
    (o, x, s0) => o.cityHash64WithSeed(x, s0),
    (o, x, s0, s1) => o.cityHash64WithSeeds(x, s0, s1),
    (o, x) => o.cityHash128(x),
    (o, x, s0, s1) => o.cityHash128WithSeed(x, (s1 << 64n) | s0),
];

// --- one sequence on one instance ----------------------------------------

function runSequence(steps, deadline, log) {
    const o = freshInstance();
    // Blocks from allocate, each filled from the pool at `off`.
    const blocks = [];
    // Streaming hashes held open: the bytes they hash, how many given.
    const streams = [];
    // Crowds of blocks or streaming hashes of one size, made at once.
    const crowds = [];

    function newBlock(n, into = blocks) {
        const block = o.allocate(n);
        const view = block.bytes;
        if (view.length !== n || !Buffer.from(view.buffer, view.byteOffset, n).equals(ZEROS.subarray(0, n))) {
            throw new Finding(`allocate(${n}) gave ${view.length} bytes, or bytes that are not zero`);
        }
        const source = poolSlice(n);
        view.set(POOL.subarray(source.off, source.off + n));
        const record = { block, off: source.off, n };
        into.push(record);
        return record;
    }
    function checkBlock(record) {
        const view = record.block.bytes;
        const want = POOL.subarray(record.off, record.off + record.n);
        if (!Buffer.from(view.buffer, view.byteOffset, view.length).equals(want)) {
            throw new Finding(`a block of ${record.n} bytes does not hold what was written into it`);
        }
    }
    function freeBlock(index, from = blocks) {
        const [record] = from.splice(index, 1);
        checkBlock(record);
        record.block.free();
    }
    function digest(stream) {
        let result = stream.hash.digest();
        if (stream.which === 0) {
            result = Number(result);
        }
        expect(stream.source, stream.s0, stream.s1, NAMES[stream.which], result, "StreamingHash");
    }
    // A crowd's blocks freed, or its streaming hashes fed and digested, in a
    // random order.
    function disbandCrowd(crowd) {
        const members = crowd.blocks ?? crowd.streams;
        while (members.length > 0) {
            const index = below(members.length);
            if (crowd.blocks) {
                freeBlock(index, members);
            } else {
                const [stream] = members.splice(index, 1);
                stream.hash.update(stream.data.subarray(stream.given, stream.end));
                digest(stream);
            }
        }
    }

    // A streaming hash of one of the six functions over `n` bytes of the pool.
    function openStream(n, into = streams) {
        const source = poolSlice(n);
        const data = POOL.subarray(source.off, source.off + n);
        const s0 = seed64();
        const s1 = seed64();
        const forms = [{ bits: 32 }, { bits: 64 }, { bits: 64, seed: s0 }, { bits: 64, seeds: [s0, s1] },
                       { bits: 128 }, { bits: 128, seed: (s1 << 64n) | s0 }];
        const which = below(6);
        const tailSize = Math.min(n, o.StreamingHash.tailSize);
        const hash = new o.StreamingHash({ ...forms[which], length: n, tail: data.subarray(n - tailSize) });
        // The body's bytes only, or every byte up to the input's length.
        const end = chance(50) ? hash.bodyLength : n;
        const stream = { hash, data, source, s0, s1, which, given: 0, end };
        into.push(stream);
        return stream;
    }

    // An input of `n` bytes in one of the forms the functions take, read
    // lazily (a view of the module taken just before the call), and where its
    // bytes are in the pool.
    function input(n) {
        const r = below(100);
        const record = blocks.length > 0 ? pick(blocks) : null;
        if (r < 20 && record !== null && record.n >= n) {
            const start = below(record.n - n + 1);
            return { source: { off: record.off + start, n }, form: "a block's view",
                     take: () => record.block.bytes.subarray(start, start + n) };
        }
        const source = poolSlice(n);
        const { off } = source;
        if (r < 60) {
            return { source, form: "a Uint8Array", take: () => POOL.subarray(off, off + n) };
        }
        if (r < 70) {
            return { source, form: "a Buffer", take: () => Buffer.from(POOL.buffer, off, n) };
        }
        if (r < 80) {
            return { source, form: "a DataView", take: () => new DataView(POOL.buffer, off, n) };
        }
        if (r < 85 && n <= 1 << 20) {
            const copy = POOL.slice(off, off + n).buffer;
            return { source, form: "an ArrayBuffer", take: () => copy };
        }
        const form = "a block allocated for the call";
        return { source, form, own: true, take: () => newBlock(n) };
    }
    // The input's value for a call, and what to do after it: a block of the
    // call's own is freed, its bytes checked.
    function taken(item) {
        const value = item.take();
        if (item.own) {
            item.source = { off: value.off, n: value.n };
            return [value.block.bytes, () => freeBlock(blocks.indexOf(value))];
        }
        return [value, () => {}];
    }

    const ops = [
        [30, function oneShot() {
            const useText = chance(15);
            const item = useText ? null : input(length());
            const s0 = seed64();
            const s1 = seed64();
            const which = SIX.map((_, i) => i).filter(() => chance(50));
            if (which.length === 0) {
                which.push(below(6));
            }
            let value;
            let after = () => {};
            let source;
            let form;
            if (useText) {
                value = text();
                source = value;
                form = `a string of ${value.length} characters`;
            } else {
                [value, after] = taken(item);
                source = item.source;
                form = item.form;
            }
            log(`one-shot ${which.map((i) => NAMES[i]).join(", ")} of ${form}, ${source.n ?? value.length}`);
            for (const i of which) {
                expect(source, s0, s1, NAMES[i], SIX[i](o, value, s0, s1), `one-shot of ${form}`);
            }
            after();
        }],
        [8, function allocateBlock() {
            const n = chance(5) ? (5 << 20) + below(15 << 20) : length(1 << 20);
            log(`allocate(${n})`);
            newBlock(n);
        }],
        [7, function freeOne() {
            if (blocks.length > 0) {
                log("free a block");
                freeBlock(below(blocks.length));
            }
        }],
        [3, function checkOne() {
            if (blocks.length > 0) {
                log("check a block's bytes");
                checkBlock(pick(blocks));
            }
        }],
        [2, function crowd() {
            // Hundreds to thousands of live blocks or streaming states of one
            // size: the heap's end steps through every place in a page.
            // They stay live across other calls until disbanded.
            const count = 200 + below(3500);
            const members = [];
            if (chance(50)) {
                const n = 1 + below(200);
                log(`${count} blocks of ${n} bytes`);
                for (let i = 0; i < count; i++) {
                    newBlock(n, members);
                }
                crowds.push({ blocks: members });
            } else {
                const n = 300 + below(1000);
                log(`${count} streaming hashes of ${n} bytes`);
                for (let i = 0; i < count; i++) {
                    openStream(n, members);
                }
                crowds.push({ streams: members });
            }
        }],
        [3, function disband() {
            if (crowds.length > 0) {
                log("a crowd disbanded");
                disbandCrowd(crowds.splice(below(crowds.length), 1)[0]);
            }
        }],
        [6, function newStream() {
            const n = below(200) === 0 ? (8 << 20) + below(9 << 20) : length();
            log(`new StreamingHash of ${n} bytes`);
            openStream(n);
        }],
        [12, function feedStream() {
            if (streams.length === 0) {
                return;
            }
            const stream = pick(streams);
            const left = stream.end - stream.given;
            const r = below(10);
            const piece = Math.min(left, r < 5 ? below(65) : r < 8 ? below(5000) : below(3 << 20));
            const chunk = stream.data.subarray(stream.given, stream.given + piece);
            if (chance(20)) {
                // The piece in the module's memory, hashed there.
                log(`update of ${piece} bytes at ${stream.given} of ${stream.data.length}, from a block`);
                const block = o.allocate(piece);
                block.bytes.set(chunk);
                stream.hash.update(block.bytes);
                block.free();
            } else {
                log(`update of ${piece} bytes at ${stream.given} of ${stream.data.length}`);
                stream.hash.update(chunk);
            }
            stream.given += piece;
        }],
        [5, function digestStream() {
            const index = streams.findIndex((s) => s.given === s.end);
            if (index < 0) {
                return;
            }
            const [stream] = streams.splice(index, 1);
            log(`digest of ${stream.data.length} bytes`);
            digest(stream);
        }],
        [1, function abandonStream() {
            if (streams.length > 0) {
                log("a streaming hash let go undigested");
                streams.splice(below(streams.length), 1);
            }
        }],
        [6, function many() {
            const [stem, name] = pick(BATCH);
            const count = keyCount(20);
            const seed = seed64();
            const keys = [];
            const items = [];
            for (let i = 0; i < count; i++) {
                if (chance(15)) {
                    // Now and then a string long enough to take a block of its
                    // own (three bytes a character, over 8 MiB), which grows
                    // the memory in the middle of the call.
                    const value = count <= 20 && chance(2) ? "a".repeat(2796203 + below(1 << 20))
                                                           : text(count <= 20 ? 4 << 20 : 300);
                    keys.push(() => value);
                    items.push({ source: value });
                } else {
                    // Now and then a key of MiB, for which the call makes
                    // room in the middle of its keys.
                    const n = count > 100 ? below(300)
                            : chance(1) ? (1 << 20) + below(5 << 20)
                            : chance(10) ? length() : below(1025);
                    const item = input(n);
                    if (item.own) {
                        // The call's own blocks are made before it, and their
                        // views taken with the others just before the call.
                        const record = item.take();
                        keys.push(() => record.block.bytes);
                        items.push({ source: { off: record.off, n: record.n },
                                     after: () => freeBlock(blocks.indexOf(record)) });
                    } else {
                        keys.push(item.take);
                        items.push(item);
                    }
                }
            }
            log(`${stem}Many of ${count} keys`);
            const values = keys.map((take) => take());
            const results = o[`${stem}Many`](values, ...(name === "CityHash64WithSeed" ? [seed] : []));
            items.forEach((item, i) => {
                expect(item.source, seed, 0n, name, batchResult(results, name, i), `${stem}Many, key ${i}`);
            });
            items.forEach((item) => item.after?.());
        }],
        [4, function manyFixed() {
            const [stem, name] = pick(BATCH);
            const width = below(200) === 0 ? (8 << 20) + below(64) : 1 + below(chance(20) ? 5000 : 64);
            const count = width > 1 << 20 ? below(3) : Math.min(keyCount(200), Math.floor(200000 / width));
            const item = input(width * count);
            const seed = seed64();
            log(`${stem}ManyFixed of ${count} keys of ${width} bytes, ${item.form}`);
            const [value, after] = taken(item);
            const results = o[`${stem}ManyFixed`](value, width, ...(name === "CityHash64WithSeed" ? [seed] : []));
            for (let i = 0; i < count; i++) {
                expect({ off: item.source.off + i * width, n: width }, seed, 0n, name, batchResult(results, name, i),
                       `${stem}ManyFixed, key ${i}`);
            }
            after();
        }],
        [4, function manyOffsets() {
            const [stem, name] = pick(BATCH);
            const item = input(chance(5) ? length() : below(100000));
            const n = item.source.n;
            const count = keyCount(50);
            const points = Array.from({ length: count + 1 }, () => below(n + 1)).sort((a, b) => a - b);
            const offsets = chance(50) ? new Int32Array(points) : new BigInt64Array(points.map(BigInt));
            const seed = seed64();
            log(`${stem}ManyOffsets of ${count} keys over ${n} bytes, ${item.form}`);
            const [value, after] = taken(item);
            const results = o[`${stem}ManyOffsets`](value, offsets, ...(name === "CityHash64WithSeed" ? [seed] : []));
            for (let i = 0; i < count; i++) {
                expect({ off: item.source.off + points[i], n: points[i + 1] - points[i] }, seed, 0n, name,
                       batchResult(results, name, i), `${stem}ManyOffsets, key ${i}`);
            }
            after();
        }],
        [1, function staleView() {
            if (blocks.length === 0) {
                return;
            }
            const record = pick(blocks);
            const view = record.block.bytes;
            log("a view kept while the memory grows");
            const grown = newBlock((16 << 20) + below(8 << 20));
            if (view.byteLength === record.n) {
                return; // The memory had room: the view holds.
            }
            for (const call of SIX) {
                let refused = false;
                try {
                    call(o, view, 1n, 2n);
                } catch (error) {
                    refused = error instanceof TypeError;
                }
                if (!refused) {
                    throw new Finding("a view of the module's memory from before it grew was not refused");
                }
            }
            freeBlock(blocks.indexOf(grown));
        }],
    ];
    const total = ops.reduce((sum, [weight]) => sum + weight, 0);
    for (let step = 0; step < steps && (step % 64 !== 0 || Date.now() < deadline); step++) {
        let r = below(total);
        const [, op] = ops.find(([weight]) => (r -= weight) < 0);
        try {
            op();
        } catch (error) {
            throw error instanceof Finding ? error : new Finding(`${error.name}: ${error.message}`);
        }
    }
    for (const stream of streams) {
        stream.hash.update(stream.data.subarray(stream.given, stream.end));
        stream.given = stream.end;
    }
    while (streams.length > 0) {
        digest(streams.pop());
    }
    while (crowds.length > 0) {
        disbandCrowd(crowds.pop());
    }
    while (blocks.length > 0) {
        freeBlock(blocks.length - 1);
    }
    flush();
}

const BATCH = [["cityHash32", "CityHash32"], ["cityHash64", "CityHash64"],
               ["cityHash64WithSeed", "CityHash64WithSeed"], ["cityHash128", "CityHash128"]];
function batchResult(results, name, i) {
    if (name === "CityHash128") {
        return (results[2 * i + 1] << 64n) | results[2 * i];
    }
    return results[i];
}

// --- the run ---------------------------------------------------------------

const deadline = Date.now() + options.seconds * 1000;
let sequences = 0;
let calls = 0;
const recent = [];
try {
    do {
        const steps = 50 + below(chance(20) ? 4000 : 400);
        recent.length = 0;
        runSequence(steps, deadline, (line) => {
            calls++;
            recent.push(line);
            if (recent.length > 30) {
                recent.shift();
            }
        });
        sequences++;
    } while (Date.now() < deadline);
} catch (error) {
    if (!(error instanceof Finding)) {
        throw error;
    }
    console.log(`finding in sequence ${sequences + 1} (seed ${options.seed}): ${error.message}`);
    console.log("its last calls:");
    for (const line of recent) {
        console.log(`  ${line}`);
    }
    process.exit(1);
}
console.log(`${sequences} sequences, ${calls} calls, seed ${options.seed}: every result as the C library's`);
