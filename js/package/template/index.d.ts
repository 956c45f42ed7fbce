// SPDX-License-Identifier: MIT
// Types of the npm package ostrand.

/**
 * What the functions hash: the bytes of a Uint8Array (Node's Buffer included)
 * or of any other view of an ArrayBuffer or SharedArrayBuffer, such a buffer
 * whole, or a string, hashed as its UTF-8 bytes (lone surrogates as U+FFFD,
 * as TextEncoder encodes them).
 */
export type Input = string | BytesInput;
/** Bytes without strings: any view of an ArrayBuffer or SharedArrayBuffer, or such a buffer. */
export type BytesInput = ArrayBufferView | ArrayBuffer | SharedArrayBuffer;

/** CityHash32: a number from 0 to 2 ** 32 - 1. */
export function cityHash32(input: Input): number;
/** CityHash64: a BigInt from 0n to 2n ** 64n - 1n. */
export function cityHash64(input: Input): bigint;
/** CityHash64WithSeed; the seed is a BigInt from 0n to 2n ** 64n - 1n. */
export function cityHash64WithSeed(input: Input, seed: bigint): bigint;
/** CityHash64WithSeeds; each seed is a BigInt from 0n to 2n ** 64n - 1n. */
export function cityHash64WithSeeds(input: Input, seed0: bigint, seed1: bigint): bigint;
/**
 * CityHash128: one BigInt from 0n to 2n ** 128n - 1n whose low 64 bits are the
 * result's low half and whose high 64 bits its high half.
 */
export function cityHash128(input: Input): bigint;
/** CityHash128WithSeed; the seed is one 128-bit BigInt, halves as in the result. */
export function cityHash128WithSeed(input: Input, seed: bigint): bigint;

/**
 * The result as ostrandsum prints it: lower-case hexadecimal digits, 8, 16 or
 * 32 of them (a 128-bit result as one number, high half first).
 */
export function toHex(value: number | bigint, bits: 32 | 64 | 128): string;

/** A block of the module's memory, hashed in place when its bytes are passed. */
export interface ModuleBuffer {
    /**
     * A view of the block, made on each call: a view taken before the module's
     * memory grew (which any call may make it do) is empty and is refused.
     */
    readonly bytes: Uint8Array;
    /** The block's size in bytes. */
    readonly size: number;
    /** Gives the block back (nothing else does: not even the loss of the last reference); later calls do nothing. */
    free(): void;
}

/** A zero-filled block of `size` bytes in the module's memory, for inputs hashed in place. */
export function allocate(size: number): ModuleBuffer;

export interface StreamingHashOptions {
    /** Which function: 32 CityHash32, 64 CityHash64 (or its seeded forms), 128 CityHash128(WithSeed). */
    bits: 32 | 64 | 128;
    /** CityHash64WithSeed's seed (64 bits), or CityHash128WithSeed's (128 bits). */
    seed?: bigint;
    /** CityHash64WithSeeds' two seeds. */
    seeds?: readonly [bigint, bigint];
    /** The whole input's length, up to 2 ** 53. */
    length: number | bigint;
    /** The input's last min(length, StreamingHash.tailSize) bytes. */
    tail: BytesInput;
}

/**
 * A hash of an input that arrives in pieces (a file read in slices): the
 * family reads an input's last bytes first, so its length and tail are given
 * first, then its bytes from the start.  The result is the one-shot
 * function's, bit for bit.
 */
export class StreamingHash {
    /** How many of the input's last bytes the options' tail holds, at most. */
    static readonly tailSize: number;
    /** Inputs shorter than this are their own tail and need no update(). */
    static readonly shortest: number;
    constructor(options: StreamingHashOptions);
    /** How many bytes from the input's start update() must be given (0 for short inputs). */
    readonly bodyLength: number;
    /** The next bytes from the input's start, in pieces of any size. */
    update(chunk: BytesInput): this;
    /** The result, once bodyLength bytes are given: a number for 32 bits, else a BigInt. */
    digest(): number | bigint;
}

/*
 * Many keys per call, with the results of the one-key functions: out[i] is
 * the result for key i.  32-bit results come as a Uint32Array, 64-bit ones as
 * a BigUint64Array, 128-bit ones as a BigUint64Array with two items per key,
 * the low half first (out[2 * i], out[2 * i + 1]).  The keys come in one of
 * three shapes:
 *   ...Many(keys)                an Array of inputs, each as the one-key
 *                                functions take them (strings included)
 *   ...ManyFixed(data, width)    data cut into keys of width bytes each (width
 *                                divides data's length): 64-bit ids, records
 *   ...ManyOffsets(data, offsets)
 *                                Apache Arrow's layout of string and binary
 *                                arrays: key i is data[offsets[i] .. offsets[i + 1]],
 *                                with count + 1 offsets that do not decrease and lie
 *                                within data
 * Keys outside the module's memory are copied in group by group, so a set of
 * any size takes no more of it than one group.  A result of up to 1 KiB is a
 * view of a buffer shared with other results, as Node's small Buffers are:
 * transfer a copy (result.slice()), not its buffer.
 */
export type Offsets = Int32Array | BigInt64Array;
export function cityHash32Many(keys: readonly Input[]): Uint32Array;
export function cityHash64Many(keys: readonly Input[]): BigUint64Array;
export function cityHash64WithSeedMany(keys: readonly Input[], seed: bigint): BigUint64Array;
export function cityHash128Many(keys: readonly Input[]): BigUint64Array;
export function cityHash32ManyFixed(data: BytesInput, width: number): Uint32Array;
export function cityHash64ManyFixed(data: BytesInput, width: number): BigUint64Array;
export function cityHash64WithSeedManyFixed(data: BytesInput, width: number, seed: bigint): BigUint64Array;
export function cityHash128ManyFixed(data: BytesInput, width: number): BigUint64Array;
export function cityHash32ManyOffsets(data: BytesInput, offsets: Offsets): Uint32Array;
export function cityHash64ManyOffsets(data: BytesInput, offsets: Offsets): BigUint64Array;
export function cityHash64WithSeedManyOffsets(data: BytesInput, offsets: Offsets, seed: bigint): BigUint64Array;
export function cityHash128ManyOffsets(data: BytesInput, offsets: Offsets): BigUint64Array;

/** The package's version, the project's. */
export const version: string;
