// SPDX-License-Identifier: MIT
// Many keys per call: the batch functions' scalar path in the module, over
// groups of at most GROUP keys and SLICE bytes copied in at a time (a key
// longer than SLICE is hashed on its own), so a set of any size needs no
// more of the module's memory than one group.  A call's fixed costs (its
// result array, the module's call, the copy of the results) are kept to a
// few tens of nanoseconds, and a few keys, or short ones, go key by key
// through the module's one-key functions, which then cost less.

import { createBatchColumns } from "./batch-columns.js";
import { createBatchGroup } from "./batch-group.js";
import { createBatchKeys } from "./batch-keys.js";
import { batchEntries } from "./family.js";

export function createBatch(m, views, input, single, wasm) {
    const group = createBatchGroup(m, single, wasm);
    const hashMany = createBatchKeys(m, views, input, group);
    const { hashFixed, hashOffsets } = createBatchColumns(m, views, group, wasm);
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
