// SPDX-License-Identifier: MIT
// The batch forms over an Array of keys: short keys one by one through the
// module's one-key functions, the rest in groups whose bytes are copied one
// after another into the input area, their offsets into the group's table.

import { describe } from "./arguments.js";
import { GROUP, SHORT_COPY } from "./batch-group.js";
import { SMALL } from "./input.js";
import { SLICE } from "./memory.js";

// An Array of strings is hashed key by key up to this many; more are
// encoded as one string by the groups, which costs less from there on.
const EACH_STRINGS_MOST = 16;

export function createBatchKeys(m, views, input, group) {
    const { asBytes, checkAttached } = views;
    const { groupViews, resultArray, hashEach, oneKey, collect, runOffsets, batchSeed } = group;
    const encoder = new TextEncoder();
    // A group's keys (byte views and strings), kept from call to call and
    // emptied after each group, so that it holds no caller's key.
    const groupKeys = [];
    let groupKeysUsed = 0;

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
        const table = group.table;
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
        const table = group.table;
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
            group.table[0] = 0;
            if (!(strings === end - first && copyAsciiGroup(keys, first, end, start, room))) {
                copyGroup(end - first, start, room);
            }
            runOffsets(function_, start, room, end - first, seed);
            collect(function_, out, first, end - first);
            first = end;
        }
        return out;
    }

    return hashMany;
}
