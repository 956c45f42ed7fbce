// SPDX-License-Identifier: MIT
// The module's streaming states: made from an input's length and its last
// bytes, fed its body in slices, finished into a result; and with them the
// one-key functions' path for an input larger than the module takes whole.

import { resultBits } from "./family.js";
import { SLICE } from "./memory.js";

export function createStreamState(m, wasm) {
    // The module's streaming state takes the last MODULE_TAIL bytes and inputs
    // of SHORTEST bytes or more; the tail asked of users is the longer of the
    // two, so that a shorter input is its own tail and is hashed whole.
    const MODULE_TAIL = wasm.stream_tail_size();
    const SHORTEST = wasm.stream_shortest();
    const TAIL_SIZE = Math.max(MODULE_TAIL, SHORTEST);
    const resultWord = wasm.result_area() >>> 3;

    // A state from the input's length and its last MODULE_TAIL bytes (or
    // more: the last ones count).
    function newState(function_, seed0, seed1, length, tail) {
        const address = m.area(MODULE_TAIL);
        m.bytes.set(tail.subarray(tail.byteLength - MODULE_TAIL), address);
        const state = wasm.stream_new(function_, seed0, seed1, length, address) >>> 0;
        if (state === 0) {
            throw new RangeError("the module's memory cannot hold another streaming state");
        }
        return state;
    }
    // Hands the first `limit` bytes of view to the state, in slices.
    function feed(state, view, limit) {
        const end = Math.min(view.byteLength, Number(limit));
        m.refresh();
        if (view.buffer === m.buffer) {
            wasm.stream_update(state, view.byteOffset, end);
            return;
        }
        for (let at = 0; at < end; at += SLICE) {
            const size = Math.min(SLICE, end - at);
            const address = m.area(size);
            m.copyIn(view.subarray(at, at + size), address);
            wasm.stream_update(state, address, size);
        }
    }
    function finish(state, function_) {
        wasm.stream_finish(state, wasm.result_area());
        m.refresh();
        const low = m.words[resultWord];
        const high = m.words[resultWord + 1];
        if (resultBits(function_) === 32) {
            return Number(low);
        }
        return resultBits(function_) === 128 ? (high << 64n) | low : low;
    }

    // The 128-bit result of a one-key call, from the module's result area.
    function result128() {
        m.refresh();
        return (m.words[resultWord + 1] << 64n) | m.words[resultWord];
    }

    // An input larger than SLICE outside the module: its tail first, then its
    // bytes from the start in slices.
    function hashLarge(view, function_, seed0, seed1) {
        const state = newState(function_, seed0, seed1, BigInt(view.byteLength),
                               view.subarray(view.byteLength - MODULE_TAIL));
        try {
            feed(state, view, wasm.stream_body_length(state));
            return finish(state, function_);
        } finally {
            wasm.free(state);
        }
    }

    return { MODULE_TAIL, SHORTEST, TAIL_SIZE, newState, feed, finish, result128, hashLarge };
}
