// SPDX-License-Identifier: MIT
// Many keys per call: the batch functions' scalar path in the module, over
// groups of at most GROUP keys and SLICE bytes copied in at a time (a key
// longer than SLICE is hashed on its own), so a set of any size needs no
// more of the module's memory than one group.  A call's fixed costs (its
// result array, the module's call, the copy of the results) are kept to a
// few tens of nanoseconds, so that a batch of any count costs no more than
// the loop of one-key calls it stands for.

import { describe, seed64 } from "./arguments.js";
import { FUNCTION, batchEntries, hasSeeds, resultBits } from "./family.js";
import { SMALL } from "./input.js";
import { SLICE } from "./memory.js";

const GROUP = 4096;
// Up to this many results are copied out one by one: a view of the results
// and its set() cost more (measured on x86-64 V8).
const FEW_RESULTS = 64;
// Up to this many bytes a loop copies a key faster than set(), whose call
// alone costs about 20 ns (measured on x86-64 V8).
const SHORT_COPY = 16;
// Up to this many keys, whose bytes fit in the input area as it is, are
// hashed one by one by the module's one-key functions: the scalar batch
// path's fixed costs (some 200 ns in Node 20 on x86-64, with the group's
// offsets) are not yet shared by enough keys to pay.
const EACH_MOST = 8;
// An Array of strings is hashed key by key up to this many; more are
// encoded as one string by the groups, which costs less from there on.
const EACH_STRINGS_MOST = 16;
// The results' pool (see resultArray).
const ON_HEAP_MOST = 64;
const POOLED_MOST = 1024;
const POOL_SIZE = 16 << 10;

export function createBatch(m, views, input, single, wasm) {
    const { asBytes, checkAttached } = views;
    const encoder = new TextEncoder();
    // A group's 32-bit offsets (GROUP + 1 of them), then its results; made
    // at once, so that no batch call grows the memory under views of it that
    // it was given.
    const groupBlock = m.allocateOrThrow(4 * (GROUP + 2) + 16 * GROUP);
    const groupResults = groupBlock + 4 * (GROUP + 2);
    // Views of the group's offsets and results, made again after a growth.
    let groupBuffer = null;
    let table = null;
    let results32 = null;
    let results64 = null;
    function groupViews() {
        m.refresh();
        if (groupBuffer !== m.buffer) {
            groupBuffer = m.buffer;
            table = new Int32Array(groupBuffer, groupBlock, GROUP + 1);
            results32 = new Uint32Array(groupBuffer, groupResults, GROUP);
            results64 = new BigUint64Array(groupBuffer, groupResults, 2 * GROUP);
        }
    }
    // A group's keys (byte views and strings), kept from call to call and
    // emptied after each group, so that it holds no caller's key.
    const groupKeys = [];
    let groupKeysUsed = 0;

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
        if (poolUsed + size > POOL_SIZE) {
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
    function batchData(data, caller) {
        const view = asBytes(data);
        if (view === null) {
            throw new TypeError(`${caller}: data must be a Uint8Array or another view of an ` +
                                `ArrayBuffer, not ${describe(data)}`);
        }
        checkAttached(view, caller, "data");
        return view;
    }
    function refuseKey(caller, index, key) {
        throw new TypeError(`${caller}: keys[${index}] must be a Uint8Array, another ` +
                            `view of an ArrayBuffer, or a string, not ${describe(key)}`);
    }

    // Keys from the first on, while each is short enough to be copied into
    // the input area as it is, by the module's one-key functions: one copy
    // and one call a key, which in Node 20 on x86-64 costs less than the
    // groups' look at each key, table and copy of the results (20 against
    // 24 ns a key of 1 to 32 bytes), and no growth of the memory, which
    // would empty a later key in the module's memory.  The index of the
    // first key it leaves to the groups, or the keys' count.
    function hashShortKeys(function_, caller, keys, seed, out) {
        const count = keys.length;
        m.refresh();
        const bytes = m.bytes;
        const area = m.areaAddress;
        // Each kind of key on a path of its own, so that each property read
        // and copy sees one kind, as V8 optimises best, whatever the mix.
        for (let i = 0; i < count; i++) {
            const key = keys[i];
            let address = area;
            let length;
            if (key instanceof Uint8Array) {
                length = key.length;
                if (length === 0) {
                    checkAttached(key, caller, `keys[${i}]`);
                } else if (length <= SHORT_COPY) {
                    for (let j = 0; j < length; j++) {
                        bytes[area + j] = key[j];
                    }
                } else if (length <= SMALL) {
                    bytes.set(key, area);
                } else {
                    return i;
                }
            } else if (typeof key === "string") {
                length = key.length;
                if (length > SMALL) {
                    return i;
                }
                let j = 0;
                for (; j < length; j++) {
                    const c = key.charCodeAt(j);
                    if (c > 0x7f) {
                        break;
                    }
                    bytes[area + j] = c;
                }
                if (j < length) {
                    address = input.place(key, caller);
                    length = input.length;
                }
            } else {
                const view = asBytes(key);
                if (view === null) {
                    refuseKey(caller, i, key);
                }
                if (view.length === 0) {
                    checkAttached(view, caller, `keys[${i}]`);
                }
                if (view.length > SMALL) {
                    return i;
                }
                address = input.place(view, caller);
                length = input.length;
            }
            hashEach(function_, address, length, seed, out, i);
        }
        return count;
    }

    // A group of strings that are all ASCII, encoded at start as one
    // string: one call to the encoder instead of one per key, and each key's
    // bytes are its characters.  False (and the bytes are to be written
    // anew) when a character takes more than one byte.
    function copyAsciiGroup(keys, first, end, start, room) {
        const joined = keys.slice(first, end).join("");
        const { read, written } = encoder.encodeInto(joined, m.bytes.subarray(start, start + room));
        if (read !== joined.length || written !== joined.length) {
            return false;
        }
        let at = 0;
        for (let i = 0; i < end - first; i++) {
            at += keys[first + i].length;
            table[i + 1] = at;
        }
        return true;
    }
    // A group's keys one after another from start, their ends into the
    // table from its second item on; a short view byte by byte.
    function copyGroup(n, start, room) {
        const bytes = m.bytes;
        let at = 0;
        for (let i = 0; i < n; i++) {
            const key = groupKeys[i];
            if (typeof key === "string") {
                at += encoder.encodeInto(key, bytes.subarray(start + at, start + room)).written;
            } else {
                const length = key.length;
                if (length <= SHORT_COPY) {
                    const to = start + at;
                    for (let j = 0; j < length; j++) {
                        bytes[to + j] = key[j];
                    }
                } else {
                    bytes.set(key, start + at);
                }
                at += length;
            }
            table[i + 1] = at;
        }
    }

    // The keys of a batch from `first` on that lie in the module's memory,
    // found before the call first does what may grow the memory (which
    // empties the views the caller gave, though their bytes stay where they
    // were), and only then: reading a short array's buffer costs as much as
    // hashing it.  Null when there are none; else a copy of keys whose views
    // of the module are made anew, by renew(), after each growth.
    function keysInModule(keys, first, count) {
        m.refresh();
        let places = null;
        for (let i = first; i < count; i++) {
            const key = keys[i];
            if (ArrayBuffer.isView(key) && key.buffer === m.buffer) {
                (places ??= []).push(i, key.byteOffset, key.byteLength);
            }
        }
        if (places === null) {
            return null;
        }
        const copy = keys.slice();
        let seen = m.buffer;
        return {
            keys: copy,
            renew() {
                if (seen === m.buffer) {
                    return;
                }
                seen = m.buffer;
                for (let p = 0; p < places.length; p += 3) {
                    copy[places[p]] = m.bytes.subarray(places[p + 1], places[p + 1] + places[p + 2]);
                }
            },
        };
    }

    // keys: an Array of inputs, each as the one-key functions take them.
    function hashMany(function_, caller, keys, seed) {
        seed = batchSeed(function_, seed, caller);
        if (!Array.isArray(keys)) {
            throw new TypeError(`${caller}: keys must be an Array, not ${describe(keys)}`);
        }
        const out = resultArray(function_, keys.length);
        // Many strings are encoded faster as one (see copyAsciiGroup).
        const strings = keys.length > EACH_STRINGS_MOST && typeof keys[0] === "string";
        const first = strings ? 0 : hashShortKeys(function_, caller, keys, seed, out);
        if (first === keys.length) {
            return out;
        }
        try {
            hashGroups(function_, caller, keys, seed, out, first);
        } catch (error) {
            groupKeys.fill(undefined);
            groupKeysUsed = 0;
            throw error;
        }
        groupKeys.fill(undefined, 0, groupKeysUsed);
        groupKeysUsed = 0;
        return out;
    }
    // The keys from start on, in groups.
    function hashGroups(function_, caller, keys, seed, out, start) {
        const count = keys.length;
        // Looked for once, before the first step that may grow the memory.
        let inModule;
        for (let first = start; first < count;) {
            // The group: as many keys as fit, then their bytes one after
            // another.  A key in the module's memory is hashed on its own, in
            // place, since making room for the group may grow the memory.
            m.refresh();
            if (inModule) {
                inModule.renew();
            }
            let room = 0;
            let end = first;
            let strings = 0;
            let unchecked = false;
            for (; end < count && end - first < GROUP; end++) {
                const key = keys[end];
                let size;
                if (typeof key === "string") {
                    groupKeys[end - first] = key;
                    size = key.length * 3;
                } else {
                    const view = asBytes(key);
                    if (view === null) {
                        refuseKey(caller, end, key);
                    }
                    size = view.length;
                    // The key's name is made only for the message, not per key.
                    if (size === 0) {
                        checkAttached(view, caller, `keys[${end}]`);
                    } else if (size <= SMALL) {
                        // Its buffer is looked at only if the group's room
                        // grows the memory (below): reading it costs about
                        // as much as the copy.
                        unchecked = true;
                    } else if (view.buffer === m.buffer) {
                        break;
                    }
                    groupKeys[end - first] = view;
                }
                if (room + size > SLICE) {
                    break;
                }
                room += size;
                // Counted only once the key is in the group.
                if (typeof key === "string") {
                    strings++;
                }
            }
            if (unchecked && room > m.areaSize) {
                // Making room grows the memory, which would empty a short key
                // in the module's memory: the group ends before the first.
                let kept = 0;
                room = 0;
                for (; kept < end - first; kept++) {
                    const key = groupKeys[kept];
                    if (typeof key === "string") {
                        room += key.length * 3;
                    } else if (key.buffer === m.buffer && key.length !== 0) {
                        break;
                    } else {
                        room += key.length;
                    }
                }
                strings = -1;
                end = first + kept;
            }
            groupKeysUsed = Math.max(groupKeysUsed, end - first + 1);
            if (end === first) {
                if (inModule === undefined) {
                    inModule = keysInModule(keys, first, count);
                    keys = inModule === null ? keys : inModule.keys;
                }
                oneKey(function_, out, first, keys[first], seed);
                first++;
                continue;
            }
            if (room > m.areaSize && inModule === undefined) {
                inModule = keysInModule(keys, first, count);
                keys = inModule === null ? keys : inModule.keys;
            }
            const start = m.area(room);
            // The offsets go straight into the module's table, from 0.
            groupViews();
            table[0] = 0;
            if (!(strings === end - first && copyAsciiGroup(keys, first, end, start, room))) {
                copyGroup(end - first, start, room);
            }
            runOffsets(function_, start, room, end - first, seed);
            collect(function_, out, first, end - first);
            first = end;
        }
        return out;
    }

    // data: keys of width bytes each, one after another.
    function hashFixed(function_, caller, data, width, seed) {
        seed = batchSeed(function_, seed, caller);
        const view = batchData(data, caller);
        if (typeof width !== "number" || !Number.isInteger(width)) {
            throw new TypeError(`${caller}: width must be an integer number, not ${describe(width)}`);
        }
        if (width < 1 || view.length % width !== 0) {
            throw new RangeError(`${caller}: width must be at least 1 and divide data's length, ` +
                                 `${view.length}, not ${width}`);
        }
        const count = view.length / width;
        const out = resultArray(function_, count);
        if (width > SLICE) {
            for (let i = 0; i < count; i++) {
                oneKey(function_, out, i, view.subarray(i * width, (i + 1) * width), seed);
            }
            return out;
        }
        if (count <= EACH_MOST && view.length <= m.areaSize) {
            m.refresh();
            const address = m.areaAddress;
            m.bytes.set(view, address);
            for (let i = 0; i < count; i++) {
                hashEach(function_, address + i * width, width, seed, out, i);
            }
            return out;
        }
        const inPlace = bytesInModule(view, view.length, 0);
        const perGroup = Math.min(GROUP, Math.floor(SLICE / width));
        for (let first = 0; first < count; first += perGroup) {
            const n = Math.min(perGroup, count - first);
            let address;
            if (inPlace >= 0) {
                address = inPlace + first * width;
            } else {
                address = m.area(n * width);
                m.copyIn(n === count ? view : view.subarray(first * width, (first + n) * width), address);
            }
            wasm.many_fixed(function_, address, width, n, seed, groupResults);
            collect(function_, out, first, n);
        }
        return out;
    }

    // Where data lies in the module's memory, to be hashed in place; or -1
    // for data to be copied in.  Data that fits in the input area as it is
    // is copied without a look at its buffer (which costs about as much as
    // the copy): no growth can empty it.
    // Where the bytes of view from `from` on lie in the module's memory, to
    // be hashed in place; or -1 for bytes to be copied in.  Bytes that fit
    // in the input area as it is (length of them) are copied without a look
    // at their buffer, which costs about as much as the copy: no growth can
    // empty them.
    function bytesInModule(view, length, from) {
        m.refresh();
        if (length <= m.areaSize) {
            return -1;
        }
        return view.buffer === m.buffer ? view.byteOffset + from : -1;
    }

    // The offsets as numbers, each checked: not decreasing, from 0 to limit.
    function checkedOffsets(caller, offsets, limit) {
        const count = offsets.length - 1;
        const wide = offsets instanceof BigInt64Array;
        const at = wide ? new Float64Array(count + 1) : offsets;
        let previous = 0;
        for (let i = 0; i <= count; i++) {
            const o = offsets[i];
            const value = wide ? (o >= 0n && o <= BigInt(limit) ? Number(o) : -1) : o;
            if (value < 0 || value > limit || value < previous) {
                throw new RangeError(`${caller}: offsets[${i}] is ${o}: offsets must not decrease ` +
                                     `and lie from 0 to data's length, ${limit}`);
            }
            if (wide) {
                at[i] = value;
            }
            previous = value;
        }
        return at;
    }

    // data and count + 1 offsets (an Int32Array or a BigInt64Array): key i
    // is data[offsets[i] .. offsets[i + 1]], as in Apache Arrow's arrays.
    function hashOffsets(function_, caller, data, offsets, seed) {
        seed = batchSeed(function_, seed, caller);
        const view = batchData(data, caller);
        if (!(offsets instanceof Int32Array) && !(offsets instanceof BigInt64Array)) {
            throw new TypeError(`${caller}: offsets must be an Int32Array or a BigInt64Array, not ` +
                                describe(offsets));
        }
        if (offsets.length === 0) {
            throw new RangeError(`${caller}: offsets must hold one more offset than there are keys`);
        }
        const count = offsets.length - 1;
        const at = checkedOffsets(caller, offsets, view.length);
        const out = resultArray(function_, count);
        if (count <= EACH_MOST && at[count] - at[0] <= m.areaSize) {
            hashFewOffsets(function_, view, at, count, seed, out);
            return out;
        }
        const inPlace = bytesInModule(view, at[count] - at[0], at[0]);
        for (let first = 0; first < count;) {
            let end = first;
            while (end < count && end - first < GROUP && at[end + 1] - at[first] <= SLICE) {
                end++;
            }
            if (end === first) {
                oneKey(function_, out, first, view.subarray(at[first], at[first + 1]), seed);
                first++;
                continue;
            }
            const base = at[first];
            const length = at[end] - base;
            let address;
            if (inPlace >= 0) {
                address = inPlace + (base - at[0]);
            } else {
                address = m.area(length);
                m.copyIn(view.subarray(base, at[end]), address);
            }
            // The group's offsets, rebased to its first.
            groupViews();
            for (let i = 0; i <= end - first; i++) {
                table[i] = at[first + i] - base;
            }
            runOffsets(function_, address, length, end - first, seed);
            collect(function_, out, first, end - first);
            first = end;
        }
        return out;
    }

    // A few keys between offsets, their bytes copied into the input area at once.
    function hashFewOffsets(function_, view, at, count, seed, out) {
        m.refresh();
        const address = m.areaAddress;
        const base = at[0];
        const span = at[count] - base;
        // A short span byte by byte: a subarray of a Buffer is a Buffer,
        // made by Node's own constructor, which costs more than the loop.
        if (span <= SMALL) {
            const bytes = m.bytes;
            for (let j = 0; j < span; j++) {
                bytes[address + j] = view[base + j];
            }
        } else {
            m.bytes.set(view.subarray(base, at[count]), address);
        }
        for (let i = 0; i < count; i++) {
            hashEach(function_, address + (at[i] - base), at[i + 1] - at[i], seed, out, i);
        }
    }

    // Each caller's name made once, not on every call.
    const functions = {};
    for (const { function_, name, seeded } of batchEntries()) {
        const many = `${name}Many`;
        const fixed = `${name}ManyFixed`;
        const offsets = `${name}ManyOffsets`;
        functions[many] = seeded
            ? (keys, seed) => hashMany(function_, many, keys, seed)
            : (keys) => hashMany(function_, many, keys);
        functions[fixed] = seeded
            ? (data, width, seed) => hashFixed(function_, fixed, data, width, seed)
            : (data, width) => hashFixed(function_, fixed, data, width);
        functions[offsets] = seeded
            ? (data, at, seed) => hashOffsets(function_, offsets, data, at, seed)
            : (data, at) => hashOffsets(function_, offsets, data, at);
    }
    return functions;
}
