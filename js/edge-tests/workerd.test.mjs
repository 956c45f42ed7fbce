// SPDX-License-Identifier: MIT
// The package in workerd, the Workers runtime, which compiles no WebAssembly
// from bytes: the package is copied into a project's node_modules, its names
// resolved under the workerd condition as a Workers bundler resolves them,
// and worker.mjs, served on a loopback port, answers every row of the vector
// file through every function, from the edge entry and from the bind entry.
// Skipped where workerd is not installed (install.sh installs it).
import assert from "node:assert/strict";
import { execFileSync, spawn } from "node:child_process";
import { cpSync, existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join, relative } from "node:path";
import { after, before, test } from "node:test";
import { fileURLToPath, pathToFileURL } from "node:url";

const here = dirname(fileURLToPath(import.meta.url));
const repository = join(here, "..", "..");
const packageDir = process.env.OSTRAND_JS_PACKAGE;
const workerd = join(process.env.OSTRAND_EDGE_MODULES ?? "", "node_modules", "workerd", "bin", "workerd");
const missing = !existsSync(workerd) && "workerd is not installed";

const work = mkdtempSync(join(tmpdir(), "ostrand-edge-"));
let server = null;
let origin = "";
after(() => {
    server?.kill();
    rmSync(work, { recursive: true, force: true });
});

// What a bundler with the workerd condition makes of the worker's bare names.
function resolveUnderWorkerd(specifiers) {
    const script = join(work, "resolve.mjs");
    writeFileSync(script, `for (const name of process.argv.slice(2)) console.log(import.meta.resolve(name));`);
    const lines = execFileSync(process.execPath, ["--conditions=workerd", script, ...specifiers],
                               { cwd: work, encoding: "utf8" }).trim().split("\n");
    return lines.map((url) => relative(work, fileURLToPath(url)));
}

before(async () => {
    if (missing) {
        return;
    }
    // The files the tarball holds, as an install lays them out.
    const manifest = JSON.parse(readFileSync(join(packageDir, "package.json"), "utf8"));
    for (const file of ["package.json", ...manifest.files]) {
        cpSync(join(packageDir, file), join(work, "node_modules", "ostrand", file));
    }
    cpSync(join(repository, "docs", "vectors", "CityHashVectors.json"), join(work, "vectors.json"));
    const specifiers = ["ostrand", "ostrand/bind", "ostrand/ostrand.wasm"];
    const files = resolveUnderWorkerd(specifiers);
    assert.deepEqual(files, ["node_modules/ostrand/edge.mjs", "node_modules/ostrand/bind.mjs",
                             "node_modules/ostrand/ostrand.wasm"]);
    let source = readFileSync(join(here, "worker.mjs"), "utf8");
    specifiers.forEach((name, i) => {
        source = source.replace(`from "${name}";`, `from "./${files[i]}";`);
    });
    writeFileSync(join(work, "worker.mjs"), source);
    writeFileSync(join(work, "config.capnp"), `using Workerd = import "/workerd/workerd.capnp";
const config :Workerd.Config = (
  services = [(name = "main", worker = .worker)],
  sockets = [(name = "http", address = "127.0.0.1:0", http = (), service = "main")],
);
const worker :Workerd.Worker = (
  modules = [
    (name = "worker.mjs", esModule = embed "worker.mjs"),
    (name = "vectors.json", json = embed "vectors.json"),
    (name = "${files[0]}", esModule = embed "${files[0]}"),
    (name = "${files[1]}", esModule = embed "${files[1]}"),
    (name = "${files[2]}", wasm = embed "${files[2]}"),
  ],
  compatibilityDate = "2024-09-23",
);
`);
    // workerd tells the port it listens on through the control descriptor.
    server = spawn(workerd, ["serve", "config.capnp", "--control-fd=3"],
                   { cwd: work, stdio: ["ignore", "inherit", "inherit", "pipe"] });
    let control = "";
    server.stdio[3].setEncoding("utf8");
    const listening = new Promise((resolve, reject) => {
        server.stdio[3].on("data", (text) => {
            control += text;
            const port = /"port":(\d+)/.exec(control);
            if (port) {
                resolve(Number(port[1]));
            }
        });
        server.on("exit", (code) => reject(new Error(`workerd stopped (${code}) before it listened`)));
    });
    origin = `http://127.0.0.1:${await listening}`;
}, { timeout: 60000 });

function pair([low, high]) {
    return ((BigInt(high) << 64n) | BigInt(low)).toString(16).padStart(32, "0");
}
function hex(value, digits) {
    return BigInt(value).toString(16).padStart(digits, "0");
}
function expected(row) {
    return [hex(row.CityHash32, 8), hex(row.CityHash64, 16), hex(row.CityHash64WithSeed, 16),
            hex(row.CityHash64WithSeeds, 16), pair(row.CityHash128), pair(row.CityHash128WithSeed)];
}

for (const entry of ["edge", "bind"]) {
    test(`every row through every function in workerd (${entry} entry)`, { skip: missing, timeout: 60000 },
         async () => {
        const esm = await import(pathToFileURL(join(packageDir, "index.mjs")).href);
        const vectors = JSON.parse(readFileSync(join(work, "vectors.json"), "utf8"));
        const { testBuffer } = await import(
            pathToFileURL(join(repository, "js", "package", "test", "support.mjs")).href);
        const buffer = testBuffer(vectors.buffer);
        const response = await fetch(`${origin}/${entry}`, { method: "POST", body: buffer });
        assert.equal(response.status, 200, await response.clone().text());
        const answer = await response.json();
        assert.equal(answer.version, process.env.OSTRAND_VERSION);
        assert.equal(answer.text, "652fb54d17f44844");
        vectors.rows.forEach((row, i) => {
            assert.deepEqual(answer.rows[i], expected(row), `offset ${row.offset}, length ${row.length}`);
        });
        const large = new Uint8Array(9 * buffer.length + 1);
        for (let at = 0; at + buffer.length <= large.length; at += buffer.length) {
            large.set(buffer, at);
        }
        assert.deepEqual(answer.large, [
            esm.toHex(esm.cityHash32(large), 32), esm.toHex(esm.cityHash64(large), 64),
            esm.toHex(esm.cityHash64WithSeed(large, 1n), 64),
            esm.toHex(esm.cityHash64WithSeeds(large, 1n, 2n), 64),
            esm.toHex(esm.cityHash128(large), 128),
            esm.toHex(esm.cityHash128WithSeed(large, (2n << 64n) | 1n), 128),
        ]);
    });
}
