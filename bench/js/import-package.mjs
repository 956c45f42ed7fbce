// SPDX-License-Identifier: MIT
// The package's ES module entry, as its package.json names it, imported from
// the package's folder: the benchmarks measure a build of the package as its
// users import it, not its sources.
import { readFileSync } from "node:fs";
import path from "node:path";
import { pathToFileURL } from "node:url";

export async function importPackage(dir) {
    const manifest = JSON.parse(readFileSync(path.join(dir, "package.json"), "utf8"));
    let entry = manifest.exports?.["."] ?? manifest.exports ?? manifest.module ?? manifest.main;
    while (typeof entry === "object" && entry !== null) {
        entry = entry.import ?? entry.default;
    }
    return import(pathToFileURL(path.join(dir, entry)).href);
}
