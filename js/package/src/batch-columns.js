// SPDX-License-Identifier: MIT
// The batch forms over one buffer of keys: keys of one width (...ManyFixed)
// and keys between offsets (...ManyOffsets, Apache Arrow's layout), hashed
// where they lie in the module's memory or copied in group by group.

import { describe } from "./arguments.js";
import { EACH_MOST, GROUP } from "./batch-group.js";
import { SMALL } from "./input.js";
import { SLICE } from "./memory.js";

export function createBatchColumns(m, views, group, wasm) {
    const { asBytes, checkAttached } = views;
    const { groupViews, resultArray, hashEach, oneKey, collect, runOffsets, batchSeed } = group;
    function batchData(data, caller) {
        const view = asBytes(data);
        if (view === null) {
            throw new TypeError(`${caller}: data must be a Uint8Array or another view of an ` +
                                `ArrayBuffer, not ${describe(data)}`);
        }
        checkAttached(view, caller, "data");
        return view;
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
            wasm.many_fixed(function_, address, width, n, seed, group.groupResults);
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
            const table = group.table;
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

    return { hashFixed, hashOffsets };
}
