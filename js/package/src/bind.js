// SPDX-License-Identifier: MIT
// The package's functions over an instance of the WebAssembly module: each
// part made over the instance's memory and the parts it uses.

import { createAllocate } from "./allocate.js";
import { createBatch } from "./batch.js";
import { createInput } from "./input.js";
import { createMemory } from "./memory.js";
import { createSingle, toHex } from "./single.js";
import { createStreamState } from "./stream-state.js";
import { createStreamingHash } from "./streaming.js";
import { createViews } from "./views.js";

export function bindOstrand(instance) {
    const wasm = instance.exports;
    const memory = createMemory(wasm);
    const views = createViews(memory);
    const input = createInput(memory, views, wasm);
    const stream = createStreamState(memory, wasm);
    const single = createSingle(input, stream, wasm);
    return {
        ...single,
        toHex,
        allocate: createAllocate(memory, wasm),
        StreamingHash: createStreamingHash(views, stream, single, wasm),
        ...createBatch(memory, views, input, single, wasm),
    };
}
