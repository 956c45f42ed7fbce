// SPDX-License-Identifier: MIT
// The hash functions by number.  FAMILY, written in by build-package.mjs
// from hash/family.json, lists them in the order that numbers them for the
// module, each with its result width in bits, its seeds and whether it has a
// batch form; function numbers are indices into it, so that the module and
// the package cannot count them differently.

/* global FAMILY */

export const FUNCTION = Object.fromEntries(FAMILY.map((entry, number) => [entry.name, number]));

export function resultBits(function_) {
    return FAMILY[function_].bits;
}

export function hasSeeds(function_) {
    return FAMILY[function_].seeds.length > 0;
}

// The functions that have batch forms, with their numbers and their names
// as the package exports them (cityHash64 for CityHash64).
export function batchEntries() {
    return FAMILY.flatMap((entry, function_) =>
        entry.batch ? [{ function_, name: entry.name.replace(/^City/, "city"), seeded: entry.seeds.length > 0 }] : []);
}
