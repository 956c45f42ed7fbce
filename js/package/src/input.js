// SPDX-License-Identifier: MIT
// One input of a one-key call into the module's memory: where it lies there
// (a view of the module's own memory is hashed in place), with its length;
// or, for a large input outside it, left for the streaming path.

import { describe } from "./arguments.js";
import { SLICE } from "./memory.js";

// Short arrays are copied without a look at their buffer (reading it costs
// about as much as the copy), so a view of the module's own memory is hashed
// in place only from SMALL bytes on; ASCII strings up to SMALL characters
// are written byte by byte, as fast as encodeInto's call alone.
export const SMALL = 64;

export function createInput(m, views, wasm) {
    const encoder = new TextEncoder();
    const input = {
        // The placed input's length in bytes.
        length: 0,
        // The input place() gave -1 for, larger than SLICE, outside the module.
        large: null,
        place,
        release,
    };
    // A block of a string's own (one too long for the input area), freed by release().
    let ownBlock = 0;

    // Where value lies in the module's memory, or -1 for a large input.
    function place(value, caller) {
        if (value instanceof Uint8Array) {
            const length = value.length;
            if (length !== 0 && length <= SMALL) {
                m.refresh();
                input.length = length;
                m.bytes.set(value, m.areaAddress);
                return m.areaAddress;
            }
            return placeView(value, caller);
        }
        if (typeof value === "string") {
            return placeString(value);
        }
        const view = views.asBytes(value);
        if (view === null) {
            throw new TypeError(`${caller}: input must be a Uint8Array, another view of an ` +
                                `ArrayBuffer, or a string, not ${describe(value)}`);
        }
        return placeView(view, caller);
    }
    function placeView(view, caller) {
        input.length = view.length;
        m.refresh();
        if (view.buffer === m.buffer) {
            return view.byteOffset;
        }
        if (input.length === 0) {
            views.checkAttached(view, caller, "input");
            return m.areaAddress;
        }
        if (input.length > SLICE) {
            input.large = view;
            return -1;
        }
        const address = m.area(input.length);
        m.copyIn(view, address);
        return address;
    }
    function placeString(text) {
        const length = text.length;
        if (length <= SMALL) {
            m.refresh();
            const at = m.areaAddress;
            const bytes = m.bytes;
            let i = 0;
            for (; i < length; i++) {
                const c = text.charCodeAt(i);
                if (c > 0x7f) {
                    break;
                }
                bytes[at + i] = c;
            }
            if (i === length) {
                input.length = length;
                return at;
            }
        }
        const need = length * 3;
        if (need > SLICE) {
            const address = (ownBlock = m.allocateOrThrow(need));
            m.refresh();
            input.length = encoder.encodeInto(text, m.bytes.subarray(address, address + need)).written;
            return address;
        }
        const address = m.area(need);
        input.length = encoder.encodeInto(text, m.areaView).written;
        return address;
    }
    function release() {
        if (ownBlock !== 0) {
            wasm.free(ownBlock);
            ownBlock = 0;
        }
    }
    return input;
}
