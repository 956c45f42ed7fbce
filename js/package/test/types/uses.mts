// SPDX-License-Identifier: MIT
// The package's declarations as an ES module sees them: every function with
// the types it takes and gives, and uses the declarations refuse.
import {
    StreamingHash,
    allocate,
    cityHash128,
    cityHash128ManyOffsets,
    cityHash128WithSeed,
    cityHash32,
    cityHash64,
    cityHash64ManyFixed,
    cityHash64WithSeed,
    cityHash64WithSeedMany,
    cityHash64WithSeeds,
    toHex,
    version,
} from "ostrand";
import { bindModule, type Ostrand } from "ostrand/bind";

const text: string = version;
const h32: number = cityHash32("text");
const h64: bigint = cityHash64(new Uint8Array(4));
const seeded: bigint = cityHash64WithSeed(new DataView(new ArrayBuffer(8)), 1n);
const twoSeeds: bigint = cityHash64WithSeeds(new SharedArrayBuffer(4), 1n, 2n);
const h128: bigint = cityHash128(new ArrayBuffer(3));
const next: bigint = cityHash128WithSeed("text", h128);
const hex: string = toHex(h64, 64) + toHex(h32, 32) + toHex(next, 128);

const block = allocate(16);
const bytes: Uint8Array = block.bytes;
const size: number = block.size;
block.free();

const hash = new StreamingHash({ bits: 64, seeds: [1n, 2n], length: 10n, tail: new Uint8Array(10) });
const body: number = hash.bodyLength;
const result: number | bigint = hash.update(new Uint8Array(0)).digest();
const tailSize: number = StreamingHash.tailSize + StreamingHash.shortest;

const many: BigUint64Array = cityHash64WithSeedMany(["a", new Uint8Array(1)], 3n);
const fixed: BigUint64Array = cityHash64ManyFixed(new BigUint64Array(4), 8);
const columns: BigUint64Array = cityHash128ManyOffsets(new Uint8Array(4), new Int32Array([0, 4]));
// The bind entry gives the main entry's functions.
const bound: Ostrand = bindModule({});
const boundHash: bigint = bound.cityHash64WithSeed("text", 1n);
const boundVersion: string = bound.version;

export const all = [boundHash, boundVersion, text, hex, bytes, size, body, result, tailSize, many, fixed, columns, twoSeeds, seeded];

// @ts-expect-error a number is no input
cityHash64(5);
// @ts-expect-error seeds are BigInts
cityHash64WithSeed("text", 5);
// @ts-expect-error the 64-bit result is no number
export const wrong: number = cityHash64("text");
// @ts-expect-error 16 bits is no width of a result
toHex(1n, 16);
// @ts-expect-error no 16-bit streaming hash
new StreamingHash({ bits: 16, length: 1, tail: new Uint8Array(1) });
// @ts-expect-error offsets are a typed array
cityHash128ManyOffsets(new Uint8Array(4), [0, 4]);
// @ts-expect-error the bound functions keep their types
export const wrongBound: number = bindModule({}).cityHash64("text");
