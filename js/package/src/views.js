// SPDX-License-Identifier: MIT
// Byte arguments: the bytes of any view of an ArrayBuffer or
// SharedArrayBuffer or of such a buffer itself, and the refusal of detached
// ones, which would otherwise be hashed as the empty input.

// A buffer that was transferred, or the module's memory from before it
// grew, is detached: it holds no bytes, its typed arrays are empty, and no
// view of it can be made.  Only an empty buffer can be one.
function isDetached(buffer) {
    if (buffer.byteLength !== 0) {
        return false;
    }
    try {
        new Uint8Array(buffer);
        return false;
    } catch {
        return true;
    }
}

export function createViews(m) {
    // What asBytes gives for a detached buffer or a view of one (of which no
    // Uint8Array can be made), for checkAttached to refuse.
    const STALE = new Uint8Array(0);
    const DETACHED_BUFFER = new Uint8Array(0);
    const DETACHED_VIEW = new Uint8Array(0);
    function detachedStandIn(buffer, ofView) {
        if (!isDetached(buffer)) {
            return null;
        }
        return m.oldBuffers.has(buffer) ? STALE : ofView ? DETACHED_VIEW : DETACHED_BUFFER;
    }

    // The bytes of value, or null for anything that is not bytes.
    function asBytes(value) {
        if (value instanceof Uint8Array) {
            return value;
        }
        if (ArrayBuffer.isView(value)) {
            const buffer = value.buffer;
            return detachedStandIn(buffer, true) ?? new Uint8Array(buffer, value.byteOffset, value.byteLength);
        }
        if (value instanceof ArrayBuffer ||
            (typeof SharedArrayBuffer !== "undefined" && value instanceof SharedArrayBuffer)) {
            return detachedStandIn(value, false) ?? new Uint8Array(value);
        }
        return null;
    }

    // Refuses the bytes asBytes gave when their buffer is detached.
    function checkAttached(view, caller, name) {
        if (view.byteLength !== 0) {
            return;
        }
        const standIn =
            view === STALE || view === DETACHED_BUFFER || view === DETACHED_VIEW ? view
                                                                                 : detachedStandIn(view.buffer, true);
        if (standIn === STALE) {
            throw new TypeError(`${caller}: ${name} is a view of the module's memory from before it ` +
                                "grew; take a fresh one from the buffer's bytes getter");
        }
        if (standIn !== null) {
            const what = standIn === DETACHED_VIEW ? "a view of a detached ArrayBuffer" : "a detached ArrayBuffer";
            throw new TypeError(`${caller}: ${name} is ${what}, which holds no bytes`);
        }
    }

    return { asBytes, checkAttached };
}
