// SPDX-License-Identifier: MIT
// The worker that workerd.test.mjs runs: the package as a Workers bundle
// takes it (its bare names are replaced by the files that the workerd
// condition resolves them to), answering the published values over HTTP.
// POST /edge or /bind with the vector file's test buffer as the body gives
// every row through every function, as hexadecimal text, from the edge entry
// or from the bind entry over the exported .wasm file.
import * as edge from "ostrand";
import { bindModule } from "ostrand/bind";
import compiledModule from "ostrand/ostrand.wasm";
import vectors from "./vectors.json";

const bound = bindModule(compiledModule);

function hashes(ostrand, data, seed0, seed1) {
    return [
        ostrand.toHex(ostrand.cityHash32(data), 32),
        ostrand.toHex(ostrand.cityHash64(data), 64),
        ostrand.toHex(ostrand.cityHash64WithSeed(data, seed0), 64),
        ostrand.toHex(ostrand.cityHash64WithSeeds(data, seed0, seed1), 64),
        ostrand.toHex(ostrand.cityHash128(data), 128),
        ostrand.toHex(ostrand.cityHash128WithSeed(data, (seed1 << 64n) | seed0), 128),
    ];
}

export default {
    async fetch(request) {
        const ostrand = new URL(request.url).pathname === "/bind" ? bound : edge;
        const buffer = new Uint8Array(await request.arrayBuffer());
        const rows = vectors.rows.map((row) => {
            const [seed0, seed1] = row.seeds.CityHash64WithSeeds.map(BigInt);
            return hashes(ostrand, buffer.subarray(row.offset, row.offset + row.length), seed0, seed1);
        });
        // Longer than the package's slice: hashed through the streaming path.
        const large = new Uint8Array(9 * buffer.length + 1);
        for (let at = 0; at + buffer.length <= large.length; at += buffer.length) {
            large.set(buffer, at);
        }
        return Response.json({
            version: ostrand.version,
            rows,
            text: ostrand.toHex(ostrand.cityHash64("Hello, world\n"), 64),
            large: hashes(ostrand, large, 1n, 2n),
        });
    },
};
