// SPDX-License-Identifier: MIT
// What the functions say of a refused argument, and the checks of seeds.

export const MASK64 = (1n << 64n) - 1n;
export const MASK128 = (1n << 128n) - 1n;

// What a refused argument is, for its message: its type with the article
// that reads right, a plain object as an object, and a primitive's wrapper
// (Object(1n)) told from the primitive.
const WRAPPERS = new Set(["BigInt", "Number", "String", "Boolean", "Symbol"]);
function withArticle(word) {
    return /^[AEIOaeio]/.test(word) ? `an ${word}` : `a ${word}`;
}
export function describe(value) {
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

export function seed64(value, caller, name) {
    if (typeof value !== "bigint") {
        throw new TypeError(`${caller}: ${name} must be a BigInt, not ${describe(value)}`);
    }
    if (value < 0n || value > MASK64) {
        throw new RangeError(`${caller}: ${name} must be from 0n to 2n ** 64n - 1n, not ${value}`);
    }
    return value;
}

export function seed128(value, caller, name) {
    if (typeof value !== "bigint") {
        throw new TypeError(`${caller}: ${name} must be a BigInt, not ${describe(value)}`);
    }
    if (value < 0n || value > MASK128) {
        throw new RangeError(`${caller}: ${name} must be from 0n to 2n ** 128n - 1n, not ${value}`);
    }
    return value;
}
