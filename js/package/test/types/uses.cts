// SPDX-License-Identifier: MIT
// The package's declarations as a CommonJS module sees them.
import ostrand = require("ostrand");
import bind = require("ostrand/bind");

export const h64: bigint = ostrand.cityHash64("text");
export const h32: number = ostrand.cityHash32(new Uint8Array(2));
export const tail: number = ostrand.StreamingHash.tailSize;
export const bound: bigint = bind.bindModule({}).cityHash128(new Uint8Array(1));
