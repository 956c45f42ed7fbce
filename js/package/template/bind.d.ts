// SPDX-License-Identifier: MIT
// Types of the npm package ostrand's entry ostrand/bind.
import type * as ostrand from "./index.js";

/** The package's functions and version, as the main entry exports them. */
export type Ostrand = typeof ostrand;

/**
 * The package's functions over the module ostrand.wasm (exported as
 * "ostrand/ostrand.wasm") that the caller has loaded: a WebAssembly.Module,
 * instantiated here synchronously, or a WebAssembly.Instance of it, whose
 * memory the functions then own.  Each call makes a set of its own.
 */
export function bindModule(source: object): Ostrand;
