// SPDX-License-Identifier: MIT
// The six results of the npm package for the cases on standard input (a JSON
// list of {bytes or text, seed0, seed1}, bytes and seeds in hex), printed as
// a JSON list of seven hexadecimal strings per case.
import { readFileSync } from "node:fs";
import { join } from "node:path";
import { pathToFileURL } from "node:url";

const ostrand = await import(pathToFileURL(join(process.env.OSTRAND_JS_PACKAGE, "index.mjs")).href);
const cases = JSON.parse(readFileSync(0, "utf8"));
const results = cases.map((c) => {
    const input = c.text !== undefined ? c.text : Buffer.from(c.bytes, "hex");
    const seed0 = BigInt("0x" + c.seed0);
    const seed1 = BigInt("0x" + c.seed1);
    return [ostrand.cityHash32(input), ostrand.cityHash64(input),
            ostrand.cityHash64WithSeed(input, seed0), ostrand.cityHash64WithSeeds(input, seed0, seed1),
            ostrand.cityHash128(input), ostrand.cityHash128WithSeed(input, (seed1 << 64n) | seed0)]
        .map((value) => value.toString(16));
});
process.stdout.write(JSON.stringify(results));
