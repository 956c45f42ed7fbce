// SPDX-License-Identifier: MIT
// StreamingHash: an input that arrives in pieces, given its whole length and
// its last bytes first, then its body from the start through update().

import { describe, seed128, seed64 } from "./arguments.js";
import { FUNCTION } from "./family.js";

// The input's length as a number, from a number or a BigInt up to 2^53.
function streamLength(value) {
    let length = value;
    if (typeof value === "bigint") {
        if (value < 0n || value > 2n ** 53n) {
            throw new RangeError(`StreamingHash: length must be from 0 to 2 ** 53, not ${value}`);
        }
        length = Number(value);
    } else if (typeof value !== "number" || !Number.isInteger(value)) {
        throw new TypeError(`StreamingHash: length must be an integer number or a BigInt, not ` +
                            describe(value));
    }
    if (length < 0 || length > 2 ** 53) {
        throw new RangeError(`StreamingHash: length must be from 0 to 2 ** 53, not ${value}`);
    }
    return length;
}

// Which function a StreamingHash runs (its number in the family),
// with the seeds the module takes for it.
function streamFunction(options) {
    const { bits, seed, seeds } = options;
    const caller = "StreamingHash";
    if (bits !== 32 && bits !== 64 && bits !== 128) {
        throw new RangeError(`${caller}: bits must be 32, 64 or 128, not ${String(bits)}`);
    }
    if (seed !== undefined && seeds !== undefined) {
        throw new TypeError(`${caller}: give seed or seeds, not both`);
    }
    if (bits === 32) {
        if (seed !== undefined || seeds !== undefined) {
            throw new TypeError(`${caller}: the 32-bit hash takes no seed`);
        }
        return [FUNCTION.CityHash32, 0n, 0n];
    }
    if (bits === 128) {
        if (seeds !== undefined) {
            throw new TypeError(`${caller}: the 128-bit hash takes one 128-bit seed, not seeds`);
        }
        if (seed === undefined) {
            return [FUNCTION.CityHash128, 0n, 0n];
        }
        seed128(seed, caller, "seed");
        return [FUNCTION.CityHash128WithSeed, BigInt.asUintN(64, seed), seed >> 64n];
    }
    if (seed !== undefined) {
        return [FUNCTION.CityHash64WithSeed, seed64(seed, caller, "seed"), 0n];
    }
    if (seeds !== undefined) {
        if (!Array.isArray(seeds) || seeds.length !== 2) {
            throw new TypeError(`${caller}: seeds must be an Array of two BigInts, not ` +
                                describe(seeds));
        }
        return [FUNCTION.CityHash64WithSeeds, seed64(seeds[0], caller, "seeds[0]"),
                seed64(seeds[1], caller, "seeds[1]")];
    }
    return [FUNCTION.CityHash64, 0n, 0n];
}

export function createStreamingHash(views, stream, single, wasm) {
    const { asBytes, checkAttached } = views;
    const { SHORTEST, TAIL_SIZE } = stream;
    // The one-key functions by number, for inputs short enough to be hashed whole.
    const ONE_SHOT = {
        [FUNCTION.CityHash32]: (data) => single.cityHash32(data),
        [FUNCTION.CityHash64]: (data) => single.cityHash64(data),
        [FUNCTION.CityHash64WithSeed]: (data, s0) => single.cityHash64WithSeed(data, s0),
        [FUNCTION.CityHash64WithSeeds]: (data, s0, s1) => single.cityHash64WithSeeds(data, s0, s1),
        [FUNCTION.CityHash128]: (data) => single.cityHash128(data),
        [FUNCTION.CityHash128WithSeed]: (data, s0, s1) => single.cityHash128WithSeed(data, (s1 << 64n) | s0),
    };

    const states = typeof FinalizationRegistry === "function"
                       ? new FinalizationRegistry((address) => wasm.free(address))
                       : null;

    return class StreamingHash {
        static get tailSize() {
            return TAIL_SIZE;
        }
        static get shortest() {
            return SHORTEST;
        }

        #function;
        #seed0;
        #seed1;
        #length;
        #state = 0;
        #short = null;
        #bodyLength = 0;
        #given = 0;
        #result;

        constructor(options) {
            if (options === null || typeof options !== "object") {
                throw new TypeError(`StreamingHash: options must be an object, not ${describe(options)}`);
            }
            [this.#function, this.#seed0, this.#seed1] = streamFunction(options);
            this.#length = streamLength(options.length);
            const tail = asBytes(options.tail);
            if (tail === null) {
                throw new TypeError("StreamingHash: tail must be a Uint8Array or another view of an " +
                                    `ArrayBuffer, not ${describe(options.tail)}`);
            }
            checkAttached(tail, "StreamingHash", "tail");
            const tailLength = Math.min(this.#length, TAIL_SIZE);
            if (tail.byteLength !== tailLength) {
                throw new RangeError(`StreamingHash: tail must hold the input's last ${tailLength} ` +
                                     `bytes, not ${tail.byteLength}`);
            }
            if (this.#length < SHORTEST) {
                // Short inputs are hashed whole: the tail is the input.
                this.#short = tail.slice();
                return;
            }
            this.#state = stream.newState(this.#function, this.#seed0, this.#seed1,
                                          BigInt(this.#length), tail);
            this.#bodyLength = Number(wasm.stream_body_length(this.#state));
            if (states !== null) {
                states.register(this, this.#state, this);
            }
        }

        // How many bytes from the input's start update() must be given.
        get bodyLength() {
            return this.#bodyLength;
        }

        update(chunk) {
            const view = asBytes(chunk);
            if (view === null) {
                throw new TypeError("StreamingHash.update: chunk must be a Uint8Array or another view " +
                                    `of an ArrayBuffer, not ${describe(chunk)}`);
            }
            checkAttached(view, "StreamingHash.update", "chunk");
            if (this.#result !== undefined) {
                throw new Error("StreamingHash.update: the hash is already digested");
            }
            if (this.#given + view.byteLength > this.#length) {
                throw new RangeError("StreamingHash.update: more bytes than the input's length, " +
                                     `${this.#length}`);
            }
            if (this.#state !== 0 && this.#given < this.#bodyLength) {
                stream.feed(this.#state, view, this.#bodyLength - this.#given);
            }
            this.#given += view.byteLength;
            return this;
        }

        digest() {
            if (this.#result !== undefined) {
                return this.#result;
            }
            if (this.#short !== null) {
                this.#result = ONE_SHOT[this.#function](this.#short, this.#seed0, this.#seed1);
                return this.#result;
            }
            if (this.#given < this.#bodyLength) {
                throw new RangeError(`StreamingHash.digest: ${this.#given} of the first ` +
                                     `${this.#bodyLength} bytes given`);
            }
            this.#result = stream.finish(this.#state, this.#function);
            if (states !== null) {
                states.unregister(this);
            }
            wasm.free(this.#state);
            this.#state = 0;
            return this.#result;
        }
    };
}
