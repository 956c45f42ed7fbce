// SPDX-License-Identifier: MIT
// The package's functions over an instance of the WebAssembly module.  This
// text is written into both entry points (index.mjs and index.cjs) by
// build-package.mjs, which add only how the module is instantiated and how
// the functions are exported.

/* global FAMILY */
/* exported decodeModuleBytes, bindOstrand */

// FAMILY, written in by build-package.mjs from hash/family.json: the hash
// functions in the order that numbers them for the module, each with its
// result width in bits, its seeds and whether it has a batch form.  Function
// numbers are indices into it, so that the module and this file cannot count
// them differently.
const FUNCTION = Object.fromEntries(FAMILY.map((entry, number) => [entry.name, number]));
function resultBits(function_) {
    return FAMILY[function_].bits;
}

// The module's bytes from their base64 text, with what every runtime has
// (atob: Node 16 and later, browsers, Workers, edge runtimes).
function decodeModuleBytes(text) {
    const binary = atob(text);
    const bytes = new Uint8Array(binary.length);
    for (let i = 0; i < binary.length; i++) {
        bytes[i] = binary.charCodeAt(i);
    }
    return bytes;
}

function bindOstrand(instance) {
    const wasm = instance.exports;
    const memory = wasm.memory;
    const MASK64 = (1n << 64n) - 1n;
    const MASK128 = (1n << 128n) - 1n;
    // Inputs up to this size are copied into the module whole; larger ones
    // that lie outside it are hashed in slices of this size by the streaming
    // hash, so the module's memory stays bounded whatever the input.
    const SLICE = 8 << 20;
    // The module's streaming state takes the last MODULE_TAIL bytes and inputs
    // of SHORTEST bytes or more; the tail asked of users is the longer of the
    // two, so that a shorter input is its own tail and is hashed whole.
    const MODULE_TAIL = wasm.stream_tail_size();
    const SHORTEST = wasm.stream_shortest();
    const TAIL_SIZE = Math.max(MODULE_TAIL, SHORTEST);
    const encoder = new TextEncoder();

    // Views of the memory, made anew when it grows (which detaches the old
    // buffer); the buffers it had before are remembered to tell a stale view
    // of the module's memory from an empty input.
    let buffer = null;
    let bytes = null;
    let words = null;
    const oldBuffers = new WeakSet();
    function refresh() {
        // Growing the memory detaches its buffer, which empties every view of
        // it; this test is cheaper than reading memory.buffer on each call.
        if (bytes === null || bytes.length === 0) {
            if (buffer !== null) {
                oldBuffers.add(buffer);
            }
            buffer = memory.buffer;
            bytes = new Uint8Array(buffer);
            words = new BigUint64Array(buffer);
            areaView = null;
        }
    }

    const resultWord = wasm.result_area() >>> 3;

    // The input area: one block of the module's heap that inputs are copied or
    // encoded into, kept between calls and replaced by a larger one as inputs
    // need (up to SLICE; a larger string gets a block of its own for its call).
    let areaAddress = 0;
    let areaSize = 0;
    let areaView = null;
    function allocateOrThrow(size, caller = "") {
        const address = wasm.allocate(size) >>> 0;
        if (address === 0) {
            const by = caller === "" ? "" : `${caller}: `;
            throw new RangeError(`${by}the module's memory cannot grow by ${size} bytes`);
        }
        return address;
    }
    function area(size) {
        if (size > areaSize) {
            // The new block first: where it cannot be had, the old one stays.
            const wanted = Math.min(Math.max(size, areaSize * 2, 4096), Math.max(size, SLICE));
            const address = allocateOrThrow(wanted);
            wasm.free(areaAddress);
            areaAddress = address;
            areaSize = wanted;
            areaView = null;
        }
        refresh();
        if (areaView === null) {
            areaView = bytes.subarray(areaAddress, areaAddress + areaSize);
        }
        return areaAddress;
    }

    // Copies view into the module's memory at address, a large one in
    // pieces: glibc's memmove, which set() calls, moves up to a limit tied to
    // the cache's size with rep movsb and past it with a vector loop, which
    // on Zen 5 is the slower (4% of a 1 MiB hash, the copy included; 8% at
    // 8 MiB; the same speed with rep movsb turned off).  Pieces of this size
    // lie under the limit wherever it lies near a core's L2 cache.
    const COPY_PIECE = 256 << 10;
    function copyIn(view, address) {
        const length = view.length;
        if (length <= COPY_PIECE) {
            bytes.set(view, address);
            return;
        }
        for (let at = 0; at < length; at += COPY_PIECE) {
            bytes.set(view.subarray(at, at + COPY_PIECE), address + at);
        }
    }

    // Room for the short inputs, which are copied with no test of the area's size.
    area(4096);

    // What a refused argument is, for its message: its type with the article
    // that reads right, a plain object as an object, and a primitive's
    // wrapper (Object(1n)) told from the primitive.
    const WRAPPERS = new Set(["BigInt", "Number", "String", "Boolean", "Symbol"]);
    function withArticle(word) {
        return /^[AEIOaeio]/.test(word) ? `an ${word}` : `a ${word}`;
    }
    function describe(value) {
        if (value === null || value === undefined) {
            return String(value);
        }
        if (Array.isArray(value)) {
            return "an Array";
        }
        if (typeof value === "bigint") {
            return "a BigInt";
        }
        if (typeof value === "object") {
            const prototype = Object.getPrototypeOf(value);
            const name = prototype !== null && prototype !== Object.prototype && value.constructor &&
                         value.constructor.name;
            if (typeof name !== "string" || name === "" || name === "Object") {
                return "an object";
            }
            return WRAPPERS.has(name) ? `${withArticle(name)} object` : withArticle(name);
        }
        return withArticle(typeof value);
    }

    // A buffer that was transferred, or the module's memory from before it
    // grew, is detached: it holds no bytes, its typed arrays are empty, and
    // no view of it can be made.  Only an empty buffer can be one.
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
    // What asBytes gives for a detached buffer or a view of one (of which no
    // Uint8Array can be made), for checkAttached to refuse.
    const STALE = new Uint8Array(0);
    const DETACHED_BUFFER = new Uint8Array(0);
    const DETACHED_VIEW = new Uint8Array(0);
    function detachedStandIn(buffer, ofView) {
        if (!isDetached(buffer)) {
            return null;
        }
        return oldBuffers.has(buffer) ? STALE : ofView ? DETACHED_VIEW : DETACHED_BUFFER;
    }

    // The bytes of any view of an ArrayBuffer or SharedArrayBuffer, of such a
    // buffer itself, or null for anything else.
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

    // Refuses the bytes asBytes gave when their buffer is detached: hashed,
    // they would be taken for the empty input.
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

    // Where the input lies in the module's memory, its length left in
    // inputLength; or -1 for a large input outside it, left in `large` for
    // the streaming path.  Strings are encoded straight into the input area.
    // Short arrays are copied without a look at their buffer (reading it
    // costs about as much as the copy), so a view of the module's own memory
    // is hashed in place only from SMALL bytes on.
    const SMALL = 64;
    let inputLength = 0;
    let large = null;
    let ownBlock = 0;
    function place(input, caller) {
        if (input instanceof Uint8Array) {
            const length = input.length;
            if (length !== 0 && length <= SMALL) {
                refresh();
                inputLength = length;
                bytes.set(input, areaAddress);
                return areaAddress;
            }
            return placeView(input, caller);
        }
        if (typeof input === "string") {
            return placeString(input);
        }
        const view = asBytes(input);
        if (view === null) {
            throw new TypeError(`${caller}: input must be a Uint8Array, another view of an ` +
                                `ArrayBuffer, or a string, not ${describe(input)}`);
        }
        return placeView(view, caller);
    }
    function placeView(view, caller) {
        inputLength = view.length;
        refresh();
        if (view.buffer === buffer) {
            return view.byteOffset;
        }
        if (inputLength === 0) {
            checkAttached(view, caller, "input");
            return areaAddress;
        }
        if (inputLength > SLICE) {
            large = view;
            return -1;
        }
        const address = area(inputLength);
        copyIn(view, address);
        return address;
    }
    // ASCII text up to SMALL characters byte by byte, as fast as encodeInto's
    // call alone; anything else through encodeInto.
    function placeString(text) {
        const length = text.length;
        if (length <= SMALL) {
            refresh();
            const at = areaAddress;
            const view = bytes;
            let i = 0;
            for (; i < length; i++) {
                const c = text.charCodeAt(i);
                if (c > 0x7f) {
                    break;
                }
                view[at + i] = c;
            }
            if (i === length) {
                inputLength = length;
                return at;
            }
        }
        const need = length * 3;
        if (need > SLICE) {
            const address = (ownBlock = allocateOrThrow(need));
            refresh();
            inputLength = encoder.encodeInto(text, bytes.subarray(address, address + need)).written;
            return address;
        }
        const address = area(need);
        inputLength = encoder.encodeInto(text, areaView).written;
        return address;
    }
    function release() {
        if (ownBlock !== 0) {
            wasm.free(ownBlock);
            ownBlock = 0;
        }
    }

    function seed64(value, caller, name) {
        if (typeof value !== "bigint") {
            throw new TypeError(`${caller}: ${name} must be a BigInt, not ${describe(value)}`);
        }
        if (value < 0n || value > MASK64) {
            throw new RangeError(`${caller}: ${name} must be from 0n to 2n ** 64n - 1n, not ${value}`);
        }
        return value;
    }
    function seed128(value, caller, name) {
        if (typeof value !== "bigint") {
            throw new TypeError(`${caller}: ${name} must be a BigInt, not ${describe(value)}`);
        }
        if (value < 0n || value > MASK128) {
            throw new RangeError(`${caller}: ${name} must be from 0n to 2n ** 128n - 1n, not ${value}`);
        }
        return value;
    }

    function result128() {
        refresh();
        return (words[resultWord + 1] << 64n) | words[resultWord];
    }

    // An input larger than SLICE outside the module: its tail first, then its
    // bytes from the start in slices, through the streaming hash.
    function hashLarge(function_, seed0, seed1) {
        const view = large;
        large = null;
        const state = newState(function_, seed0, seed1, BigInt(view.byteLength),
                               view.subarray(view.byteLength - MODULE_TAIL));
        try {
            feed(state, view, wasm.stream_body_length(state));
            return finish(state, function_);
        } finally {
            wasm.free(state);
        }
    }

    // A streaming state from the input's length and its last MODULE_TAIL
    // bytes (or more: the last ones count).
    function newState(function_, seed0, seed1, length, tail) {
        const address = area(MODULE_TAIL);
        bytes.set(tail.subarray(tail.byteLength - MODULE_TAIL), address);
        const state = wasm.stream_new(function_, seed0, seed1, length, address) >>> 0;
        if (state === 0) {
            throw new RangeError("the module's memory cannot hold another streaming state");
        }
        return state;
    }
    // Hands the first `limit` bytes of view to the state, in slices.
    function feed(state, view, limit) {
        const end = Math.min(view.byteLength, Number(limit));
        refresh();
        if (view.buffer === buffer) {
            wasm.stream_update(state, view.byteOffset, end);
            return;
        }
        for (let at = 0; at < end; at += SLICE) {
            const size = Math.min(SLICE, end - at);
            const address = area(size);
            copyIn(view.subarray(at, at + size), address);
            wasm.stream_update(state, address, size);
        }
    }
    function finish(state, function_) {
        wasm.stream_finish(state, wasm.result_area());
        refresh();
        const low = words[resultWord];
        const high = words[resultWord + 1];
        if (resultBits(function_) === 32) {
            return Number(low);
        }
        return resultBits(function_) === 128 ? (high << 64n) | low : low;
    }

    function cityHash32(input) {
        const address = place(input, "cityHash32");
        if (address < 0) {
            return hashLarge(FUNCTION.CityHash32, 0n, 0n);
        }
        const result = wasm.city_hash32(address, inputLength) >>> 0;
        release();
        return result;
    }

    function cityHash64(input) {
        const address = place(input, "cityHash64");
        if (address < 0) {
            return hashLarge(FUNCTION.CityHash64, 0n, 0n);
        }
        const result = wasm.city_hash64(address, inputLength);
        release();
        return BigInt.asUintN(64, result);
    }

    function cityHash64WithSeed(input, seed) {
        seed64(seed, "cityHash64WithSeed", "seed");
        const address = place(input, "cityHash64WithSeed");
        if (address < 0) {
            return hashLarge(FUNCTION.CityHash64WithSeed, seed, 0n);
        }
        const result = wasm.city_hash64_with_seed(address, inputLength, seed);
        release();
        return BigInt.asUintN(64, result);
    }

    function cityHash64WithSeeds(input, seed0, seed1) {
        seed64(seed0, "cityHash64WithSeeds", "seed0");
        seed64(seed1, "cityHash64WithSeeds", "seed1");
        const address = place(input, "cityHash64WithSeeds");
        if (address < 0) {
            return hashLarge(FUNCTION.CityHash64WithSeeds, seed0, seed1);
        }
        const result = wasm.city_hash64_with_seeds(address, inputLength, seed0, seed1);
        release();
        return BigInt.asUintN(64, result);
    }

    function cityHash128(input) {
        const address = place(input, "cityHash128");
        if (address < 0) {
            return hashLarge(FUNCTION.CityHash128, 0n, 0n);
        }
        wasm.city_hash128(address, inputLength);
        release();
        return result128();
    }

    function cityHash128WithSeed(input, seed) {
        seed128(seed, "cityHash128WithSeed", "seed");
        const low = BigInt.asUintN(64, seed);
        const high = seed >> 64n;
        const address = place(input, "cityHash128WithSeed");
        if (address < 0) {
            return hashLarge(FUNCTION.CityHash128WithSeed, low, high);
        }
        wasm.city_hash128_with_seed(address, inputLength, low, high);
        release();
        return result128();
    }

    const BITS = { 32: [8, 0xffffffffn], 64: [16, MASK64], 128: [32, MASK128] };
    function toHex(value, bits) {
        const form = BITS[bits];
        if (typeof bits !== "number" || form === undefined) {
            throw new RangeError(`toHex: bits must be 32, 64 or 128, not ${String(bits)}`);
        }
        let big;
        if (typeof value === "bigint") {
            big = value;
        } else if (bits === 32 && typeof value === "number" && Number.isInteger(value)) {
            big = BigInt(value);
        } else {
            const wanted = bits === 32 ? "a BigInt or an integer number" : "a BigInt";
            throw new TypeError(`toHex: value must be ${wanted}, not ${describe(value)}`);
        }
        if (big < 0n || big > form[1]) {
            throw new RangeError(`toHex: value does not fit in ${bits} bits: ${value}`);
        }
        return big.toString(16).padStart(form[0], "0");
    }

    // A block from allocate() is freed by free() alone, never when its holder
    // is collected: views of its bytes may outlive the holder.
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
            refresh();
            return bytes.subarray(this.#address, this.#address + this.#size);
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

    function allocate(size) {
        if (typeof size !== "number" || !Number.isInteger(size)) {
            throw new TypeError(`allocate: size must be an integer number, not ${describe(size)}`);
        }
        if (size < 0 || size >= 2 ** 32) {
            throw new RangeError(`allocate: size must be from 0 to 2 ** 32 - 1, not ${size}`);
        }
        const address = allocateOrThrow(size, "allocate");
        // Zeroed like a new Uint8Array: a block may hold an earlier input's bytes.
        refresh();
        bytes.fill(0, address, address + size);
        return new ModuleBuffer(address, size);
    }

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

    // Which function a StreamingHash runs (its place in the module's list),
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
            return [0, 0n, 0n];
        }
        if (bits === 128) {
            if (seeds !== undefined) {
                throw new TypeError(`${caller}: the 128-bit hash takes one 128-bit seed, not seeds`);
            }
            if (seed === undefined) {
                return [4, 0n, 0n];
            }
            seed128(seed, caller, "seed");
            return [5, BigInt.asUintN(64, seed), seed >> 64n];
        }
        if (seed !== undefined) {
            return [2, seed64(seed, caller, "seed"), 0n];
        }
        if (seeds !== undefined) {
            if (!Array.isArray(seeds) || seeds.length !== 2) {
                throw new TypeError(`${caller}: seeds must be an Array of two BigInts, not ` +
                                    describe(seeds));
            }
            return [3, seed64(seeds[0], caller, "seeds[0]"), seed64(seeds[1], caller, "seeds[1]")];
        }
        return [1, 0n, 0n];
    }

    const ONE_SHOT = [
        (data) => cityHash32(data),
        (data) => cityHash64(data),
        (data, s0) => cityHash64WithSeed(data, s0),
        (data, s0, s1) => cityHash64WithSeeds(data, s0, s1),
        (data) => cityHash128(data),
        (data, s0, s1) => cityHash128WithSeed(data, (s1 << 64n) | s0),
    ];

    const states = typeof FinalizationRegistry === "function"
                       ? new FinalizationRegistry((address) => wasm.free(address))
                       : null;

    class StreamingHash {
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
            this.#state = newState(this.#function, this.#seed0, this.#seed1,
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
                feed(this.#state, view, this.#bodyLength - this.#given);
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
            this.#result = finish(this.#state, this.#function);
            if (states !== null) {
                states.unregister(this);
            }
            wasm.free(this.#state);
            this.#state = 0;
            return this.#result;
        }
    }

    // ---------------------------------------------------------------------
    // Many keys per call: the batch functions' scalar path in the module,
    // over groups of at most GROUP keys and SLICE bytes copied in at a time
    // (a key longer than SLICE is hashed on its own), so a set of any size
    // needs no more of the module's memory than one group.  The functions:
    // 0 CityHash32, 1 CityHash64, 2 CityHash64WithSeed, 3 CityHash128.
    // ---------------------------------------------------------------------
    const GROUP = 4096;
    // A group's 32-bit offsets (GROUP + 1 of them), then its results; made at
    // once, so that no batch call grows the memory under views of it that it
    // was given.
    const groupBlock = allocateOrThrow(4 * (GROUP + 2) + 16 * GROUP);
    const groupResults = groupBlock + 4 * (GROUP + 2);

    // A Uint32Array, or a BigUint64Array with two items per key for 128
    // bits, the low half first (as Uint128 lies in memory).
    function resultArray(function_, count) {
        return resultBits(function_) === 32
            ? new Uint32Array(count)
            : new BigUint64Array(resultBits(function_) === 128 ? 2 * count : count);
    }
    function single(function_, out, index, key, seed) {
        if (function_ === FUNCTION.CityHash128) {
            const h = cityHash128(key);
            out[2 * index] = BigInt.asUintN(64, h);
            out[2 * index + 1] = h >> 64n;
        } else if (function_ === FUNCTION.CityHash64WithSeed) {
            out[index] = cityHash64WithSeed(key, seed);
        } else {
            out[index] = function_ === FUNCTION.CityHash32 ? cityHash32(key) : cityHash64(key);
        }
    }
    // The module's results for keys [first, first + count) into out.
    function collect(function_, out, first, count) {
        refresh();
        const address = groupResults;
        if (resultBits(function_) === 32) {
            out.set(new Uint32Array(buffer, address, count), first);
        } else {
            const per = resultBits(function_) === 128 ? 2 : 1;
            out.set(new BigUint64Array(buffer, address, per * count), per * first);
        }
    }
    // Keys first .. first + count - 1 from the bytes at data (in the module's
    // memory) between offsets[0 .. count], rebased to offsets[0].
    function hashGroup(function_, seed, data, offsets, count, first, out) {
        const table = groupBlock;
        refresh();
        const words32 = new Int32Array(buffer, table, count + 1);
        const base = offsets[0];
        for (let i = 0; i <= count; i++) {
            words32[i] = offsets[i] - base;
        }
        runOffsets(function_, data, offsets[count] - base, count, seed);
        collect(function_, out, first, count);
    }

    // The module's offsets form over the group's table: it checks the offsets
    // against the data's length once more, and a refusal there is a fault of
    // this file, never of the caller's arguments, which are checked above.
    function runOffsets(function_, data, length, count, seed) {
        if (wasm.many_offsets32(function_, data, length, groupBlock, count, seed, groupResults) !== 0) {
            throw new Error("ostrand: the module refused a group's offsets");
        }
    }
        function batchSeed(function_, seed, caller) {
        return FAMILY[function_].seeds.length > 0 ? seed64(seed, caller, "seed") : 0n;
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

    // A group of strings that are all ASCII, encoded at start as one
    // string: one call to the encoder instead of one per key, and each key's
    // bytes are its characters.  False (and the bytes are to be written
    // anew) when a character takes more than one byte.
    function copyAsciiGroup(keys, first, end, start, room, offsets) {
        const joined = keys.slice(first, end).join("");
        const { read, written } = encoder.encodeInto(joined, bytes.subarray(start, start + room));
        if (read !== joined.length || written !== joined.length) {
            return false;
        }
        let at = 0;
        for (let i = 0; i < end - first; i++) {
            at += keys[first + i].length;
            offsets[i + 1] = at;
        }
        return true;
    }
    // A group's keys (views and strings) one after another from start, their
    // ends into offsets[1 ..]; a very short view byte by byte, which costs
    // less than a call to set().
    function copyGroup(views, n, start, room, offsets) {
        let at = 0;
        for (let i = 0; i < n; i++) {
            const key = views[i];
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
            offsets[i + 1] = at;
        }
    }
    // Up to this many bytes a loop copies faster than set() (measured on x86-64 V8).
    const SHORT_COPY = 8;

    // The keys of a batch from `first` on that lie in the module's memory,
    // found before the call first does what may grow the memory (which
    // empties the views the caller gave, though their bytes stay where they
    // were), and only then: reading a short array's buffer costs as much as
    // hashing it.  Null when there are none; else a copy of keys whose views
    // of the module are made anew, by renew(), after each growth.
    function keysInModule(keys, first, count) {
        refresh();
        let places = null;
        for (let i = first; i < count; i++) {
            const key = keys[i];
            if (ArrayBuffer.isView(key) && key.buffer === buffer) {
                (places ??= []).push(i, key.byteOffset, key.byteLength);
            }
        }
        if (places === null) {
            return null;
        }
        const copy = keys.slice();
        let seen = buffer;
        return {
            keys: copy,
            renew() {
                if (seen === buffer) {
                    return;
                }
                seen = buffer;
                for (let p = 0; p < places.length; p += 3) {
                    copy[places[p]] = bytes.subarray(places[p + 1], places[p + 1] + places[p + 2]);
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
        const count = keys.length;
        let inModule;
        const beforeGrowth = (first) => {
            if (inModule === undefined) {
                inModule = keysInModule(keys, first, count);
                keys = inModule === null ? keys : inModule.keys;
            }
        };
        const out = resultArray(function_, count);
        const views = new Array(Math.min(count, GROUP));
        for (let first = 0; first < count;) {
            // The group: as many keys as fit, then their bytes one after
            // another.  A key in the module's memory is hashed on its own, in
            // place, since making room for the group may grow the memory.
            refresh();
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
                    views[end - first] = key;
                    size = key.length * 3;
                    strings++;
                } else {
                    const view = asBytes(key);
                    if (view === null) {
                        throw new TypeError(`${caller}: keys[${end}] must be a Uint8Array, another ` +
                                            `view of an ArrayBuffer, or a string, not ${describe(key)}`);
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
                    } else if (view.buffer === buffer) {
                        break;
                    }
                    views[end - first] = view;
                }
                if (room + size > SLICE) {
                    break;
                }
                room += size;
            }
            if (unchecked && room > areaSize) {
                // Making room grows the memory, which would empty a short key
                // in the module's memory: the group ends before the first.
                let kept = 0;
                room = 0;
                for (; kept < end - first; kept++) {
                    const key = views[kept];
                    if (typeof key === "string") {
                        room += key.length * 3;
                    } else if (key.buffer === buffer && key.length !== 0) {
                        break;
                    } else {
                        room += key.length;
                    }
                }
                strings = -1;
                end = first + kept;
            }
            if (end === first) {
                beforeGrowth(first);
                single(function_, out, first, keys[first], seed);
                first++;
                continue;
            }
            if (room > areaSize) {
                beforeGrowth(first);
            }
            const start = area(room);
            // The offsets go straight into the module's table, from 0.
            const table = new Int32Array(buffer, groupBlock, end - first + 1);
            table[0] = 0;
            if (!(strings === end - first && copyAsciiGroup(keys, first, end, start, room, table))) {
                copyGroup(views, end - first, start, room, table);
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
                single(function_, out, i, view.subarray(i * width, (i + 1) * width), seed);
            }
            return out;
        }
        refresh();
        const inPlace = view.buffer === buffer ? view.byteOffset : -1;
        const perGroup = Math.min(GROUP, Math.floor(SLICE / width));
        for (let first = 0; first < count; first += perGroup) {
            const n = Math.min(perGroup, count - first);
            let address;
            if (inPlace >= 0) {
                address = inPlace + first * width;
            } else {
                address = area(n * width);
                copyIn(view.subarray(first * width, (first + n) * width), address);
            }
            wasm.many_fixed(function_, address, width, n, seed, groupResults);
            collect(function_, out, first, n);
        }
        return out;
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
        const at = new Float64Array(count + 1);
        const limit = view.length;
        for (let i = 0; i <= count; i++) {
            const o = offsets[i];
            const value = typeof o === "bigint" ? (o >= 0n && o <= BigInt(limit) ? Number(o) : -1) : o;
            if (value < 0 || value > limit || (i > 0 && value < at[i - 1])) {
                throw new RangeError(`${caller}: offsets[${i}] is ${o}: offsets must not decrease ` +
                                     `and lie from 0 to data's length, ${limit}`);
            }
            at[i] = value;
        }
        const out = resultArray(function_, count);
        refresh();
        const inPlace = view.buffer === buffer ? view.byteOffset : -1;
        for (let first = 0; first < count;) {
            let end = first;
            while (end < count && end - first < GROUP && at[end + 1] - at[first] <= SLICE) {
                end++;
            }
            if (end === first) {
                single(function_, out, first, view.subarray(at[first], at[first + 1]), seed);
                first++;
                continue;
            }
            let address;
            if (inPlace >= 0) {
                address = inPlace + at[first];
            } else {
                address = area(at[end] - at[first]);
                copyIn(view.subarray(at[first], at[end]), address);
            }
            hashGroup(function_, seed, address, at.subarray(first, end + 1), end - first, first, out);
            first = end;
        }
        return out;
    }

    const batchFunctions = {};
    FAMILY.forEach((entry, function_) => {
        if (!entry.batch) {
            return;
        }
        const name = entry.name.replace(/^City/, "city");
        const seeded = entry.seeds.length > 0;
        batchFunctions[`${name}Many`] = seeded
            ? (keys, seed) => hashMany(function_, `${name}Many`, keys, seed)
            : (keys) => hashMany(function_, `${name}Many`, keys);
        batchFunctions[`${name}ManyFixed`] = seeded
            ? (data, width, seed) => hashFixed(function_, `${name}ManyFixed`, data, width, seed)
            : (data, width) => hashFixed(function_, `${name}ManyFixed`, data, width);
        batchFunctions[`${name}ManyOffsets`] = seeded
            ? (data, offsets, seed) => hashOffsets(function_, `${name}ManyOffsets`, data, offsets, seed)
            : (data, offsets) => hashOffsets(function_, `${name}ManyOffsets`, data, offsets);
    });

    return {
        cityHash32,
        cityHash64,
        cityHash64WithSeed,
        cityHash64WithSeeds,
        cityHash128,
        cityHash128WithSeed,
        toHex,
        allocate,
        StreamingHash,
        ...batchFunctions,
    };
}
