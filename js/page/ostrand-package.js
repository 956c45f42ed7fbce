// SPDX-License-Identifier: MIT
// The package's ES module, as the page finds it: the page is shipped in the
// package's folder page/, one level below the package's root.
export * from "../index.mjs";
