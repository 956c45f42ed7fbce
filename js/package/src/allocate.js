// SPDX-License-Identifier: MIT
// allocate(size): a block of the module's own memory, whose bytes are hashed
// where they lie.

import { describe } from "./arguments.js";

export function createAllocate(m, wasm) {
    // A block is freed by free() alone, never when its holder is collected:
    // views of its bytes may outlive the holder.
    class ModuleBuffer {
        #address;
        #size;
        constructor(address, size) {
            this.#address = address;
            this.#size = size;
        }
        // A fresh view on each call: one taken before the memory grew is empty.
        get bytes() {
            if (this.#address === 0) {
                throw new Error("allocate: the buffer was freed");
            }
            m.refresh();
            return m.bytes.subarray(this.#address, this.#address + this.#size);
        }
        get size() {
            return this.#size;
        }
        free() {
            if (this.#address !== 0) {
                wasm.free(this.#address);
                this.#address = 0;
            }
        }
    }

    return function allocate(size) {
        if (typeof size !== "number" || !Number.isInteger(size)) {
            throw new TypeError(`allocate: size must be an integer number, not ${describe(size)}`);
        }
        if (size < 0 || size >= 2 ** 32) {
            throw new RangeError(`allocate: size must be from 0 to 2 ** 32 - 1, not ${size}`);
        }
        const address = m.allocateOrThrow(size, "allocate");
        // Zeroed like a new Uint8Array: a block may hold an earlier input's bytes.
        m.refresh();
        m.bytes.fill(0, address, address + size);
        return new ModuleBuffer(address, size);
    };
}
