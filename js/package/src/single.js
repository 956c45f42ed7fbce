// SPDX-License-Identifier: MIT
// The one-key functions, and toHex, which prints a result as ostrandsum does.

import { MASK128, MASK64, describe, seed128, seed64 } from "./arguments.js";
import { FUNCTION } from "./family.js";

export function createSingle(input, stream, wasm) {
    function cityHash32(value) {
        const address = input.place(value, "cityHash32");
        if (address < 0) {
            return large(FUNCTION.CityHash32, 0n, 0n);
        }
        const result = wasm.city_hash32(address, input.length) >>> 0;
        input.release();
        return result;
    }

    function cityHash64(value) {
        const address = input.place(value, "cityHash64");
        if (address < 0) {
            return large(FUNCTION.CityHash64, 0n, 0n);
        }
        const result = wasm.city_hash64(address, input.length);
        input.release();
        return BigInt.asUintN(64, result);
    }

    function cityHash64WithSeed(value, seed) {
        seed64(seed, "cityHash64WithSeed", "seed");
        const address = input.place(value, "cityHash64WithSeed");
        if (address < 0) {
            return large(FUNCTION.CityHash64WithSeed, seed, 0n);
        }
        const result = wasm.city_hash64_with_seed(address, input.length, seed);
        input.release();
        return BigInt.asUintN(64, result);
    }

    function cityHash64WithSeeds(value, seed0, seed1) {
        seed64(seed0, "cityHash64WithSeeds", "seed0");
        seed64(seed1, "cityHash64WithSeeds", "seed1");
        const address = input.place(value, "cityHash64WithSeeds");
        if (address < 0) {
            return large(FUNCTION.CityHash64WithSeeds, seed0, seed1);
        }
        const result = wasm.city_hash64_with_seeds(address, input.length, seed0, seed1);
        input.release();
        return BigInt.asUintN(64, result);
    }

    function cityHash128(value) {
        const address = input.place(value, "cityHash128");
        if (address < 0) {
            return large(FUNCTION.CityHash128, 0n, 0n);
        }
        wasm.city_hash128(address, input.length);
        input.release();
        return stream.result128();
    }

    function cityHash128WithSeed(value, seed) {
        seed128(seed, "cityHash128WithSeed", "seed");
        const low = BigInt.asUintN(64, seed);
        const high = seed >> 64n;
        const address = input.place(value, "cityHash128WithSeed");
        if (address < 0) {
            return large(FUNCTION.CityHash128WithSeed, low, high);
        }
        wasm.city_hash128_with_seed(address, input.length, low, high);
        input.release();
        return stream.result128();
    }

    // The input place() left for the streaming path.
    function large(function_, seed0, seed1) {
        const view = input.large;
        input.large = null;
        return stream.hashLarge(view, function_, seed0, seed1);
    }

    return { cityHash32, cityHash64, cityHash64WithSeed, cityHash64WithSeeds, cityHash128, cityHash128WithSeed };
}

const BITS = { 32: [8, 0xffffffffn], 64: [16, MASK64], 128: [32, MASK128] };
export function toHex(value, bits) {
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
