// SPDX-License-Identifier: MIT
// What the batch forms share: the group's block in the module's memory (its
// offsets, then its results), the result arrays, the module's calls over a
// group or over one key, and the copy of a group's results.

import { seed64 } from "./arguments.js";
import { FUNCTION, hasSeeds, resultBits } from "./family.js";

export const GROUP = 4096;
// Up to this many bytes a loop copies a key faster than set(), whose call
// alone costs about 20 ns (measured on x86-64 V8).
export const SHORT_COPY = 16;
// Up to this many keys, whose bytes fit in the input area as it is, are
// hashed one by one by the module's one-key functions: the scalar batch
// path's fixed costs (some 200 ns in Node 20 on x86-64, with the group's
// offsets) are not yet shared by enough keys to pay.
export const EACH_MOST = 8;
// Up to this many results are copied out one by one: a view of the results
// and its set() cost more (measured on x86-64 V8).
const FEW_RESULTS = 64;
// The results' pool (see resultArray).
const ON_HEAP_MOST = 64;
const POOLED_MOST = 1024;
const POOL_SIZE = 16 << 10;

export function createBatchGroup(m, single, wasm) {
    const group = {
        // The group's offsets, a view made again after a growth of the
        // memory: read it after groupViews().
        table: null,
        groupResults: 0,
        groupViews,
        resultArray,
        hashEach,
        oneKey,
        collect,
        runOffsets,
        batchSeed,
    };
    // A group's 32-bit offsets (GROUP + 1 of them), then its results; made
    // at once, so that no batch call grows the memory under views of it that
    // it was given.
    const groupBlock = m.allocateOrThrow(4 * (GROUP + 2) + 16 * GROUP);
    const groupResults = groupBlock + 4 * (GROUP + 2);
    // Views of the group's offsets and results, made again after a growth.
    let groupBuffer = null;
    let results32 = null;
    let results64 = null;
    function groupViews() {
        m.refresh();
        if (groupBuffer !== m.buffer) {
            groupBuffer = m.buffer;
            group.table = new Int32Array(groupBuffer, groupBlock, GROUP + 1);
            results32 = new Uint32Array(groupBuffer, groupResults, GROUP);
            results64 = new BigUint64Array(groupBuffer, groupResults, 2 * GROUP);
        }
    }
    group.groupResults = groupResults;

    // A Uint32Array, or a BigUint64Array with two items per key for 128
    // bits, the low half first (as Uint128 lies in memory).  V8 makes a typed
    // array of up to 64 bytes on its own heap, in some 30 ns, and a larger
    // one with a buffer of its own, in some 250 ns, as long as hashing 10
    // short keys takes: results from there up to POOLED_MOST bytes are views
    // of a shared pool, as Node's small Buffers are.
    let pool = null;
    let poolUsed = POOL_SIZE;
    function resultArray(function_, count) {
        const bits = resultBits(function_);
        const items = bits === 128 ? 2 * count : count;
        const size = bits === 32 ? 4 * items : 8 * items;
        if (size <= ON_HEAP_MOST || size > POOLED_MOST) {
            return bits === 32 ? new Uint32Array(items) : new BigUint64Array(items);
        }
        // A caller who transferred a result's buffer (to a Worker, say)
        // detached the pool with it: the next results take a new one.
        if (poolUsed + size > POOL_SIZE || pool.byteLength === 0) {
            pool = new ArrayBuffer(POOL_SIZE);
            poolUsed = 0;
        }
        const at = poolUsed;
        // The next view starts on an 8-byte boundary, as a BigUint64Array must.
        poolUsed += (size + 7) & ~7;
        return bits === 32 ? new Uint32Array(pool, at, items) : new BigUint64Array(pool, at, items);
    }
    // The key of length bytes at address by the module's one-key function,
    // its result into out[index] (for 128 bits, out[2 * index] and the item
    // after it).  The stores wrap the module's signed results as the
    // unsigned arrays hold them, and make no BigInt of a 128-bit half.
    const resultWord = wasm.result_area() >>> 3;
    function hashEach(function_, address, length, seed, out, index) {
        if (function_ === FUNCTION.CityHash64) {
            out[index] = wasm.city_hash64(address, length);
        } else if (function_ === FUNCTION.CityHash32) {
            out[index] = wasm.city_hash32(address, length);
        } else if (function_ === FUNCTION.CityHash64WithSeed) {
            out[index] = wasm.city_hash64_with_seed(address, length, seed);
        } else {
            wasm.city_hash128(address, length);
            m.refresh();
            out[2 * index] = m.words[resultWord];
            out[2 * index + 1] = m.words[resultWord + 1];
        }
    }
    // One key by the one-key function, its result into out[index].
    function oneKey(function_, out, index, key, seed) {
        if (function_ === FUNCTION.CityHash128) {
            const h = single.cityHash128(key);
            out[2 * index] = BigInt.asUintN(64, h);
            out[2 * index + 1] = h >> 64n;
        } else if (function_ === FUNCTION.CityHash64WithSeed) {
            out[index] = single.cityHash64WithSeed(key, seed);
        } else {
            out[index] = function_ === FUNCTION.CityHash32 ? single.cityHash32(key) : single.cityHash64(key);
        }
    }
    // The module's results for keys [first, first + count) into out.  A
    // function of its own for each array type, so that the element copies
    // stay monomorphic.
    function collect(function_, out, first, count) {
        groupViews();
        if (resultBits(function_) === 32) {
            collect32(out, first, count);
        } else if (resultBits(function_) === 128) {
            collect64(out, 2 * first, 2 * count);
        } else {
            collect64(out, first, count);
        }
    }
    function collect32(out, at, n) {
        if (n <= FEW_RESULTS) {
            for (let i = 0; i < n; i++) {
                out[at + i] = results32[i];
            }
        } else {
            out.set(results32.subarray(0, n), at);
        }
    }
    function collect64(out, at, n) {
        if (n <= FEW_RESULTS) {
            for (let i = 0; i < n; i++) {
                out[at + i] = results64[i];
            }
        } else {
            out.set(results64.subarray(0, n), at);
        }
    }
    // The module's offsets form over the group's table: it checks the offsets
    // against the data's length once more, and a refusal there is a fault of
    // this file, never of the caller's arguments, which are checked before.
    function runOffsets(function_, data, length, count, seed) {
        if (wasm.many_offsets32(function_, data, length, groupBlock, count, seed, groupResults) !== 0) {
            throw new Error("ostrand: the module refused a group's offsets");
        }
    }
    function batchSeed(function_, seed, caller) {
        return hasSeeds(function_) ? seed64(seed, caller, "seed") : 0n;
    }
    return group;
}
