// SPDX-License-Identifier: MIT
// The package as users get it: the tarball's files and manifest, the bind
// entry over the shipped .wasm file, the package in a worker thread, and the
// tarball installed offline into an empty project, imported there as an ES
// module and required as CommonJS.  The edge entry runs in workerd
// (js/edge-tests).
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { once } from "node:events";
import { tmpdir } from "node:os";
import { createRequire } from "node:module";
import { join } from "node:path";
import { after, test } from "node:test";
import { pathToFileURL } from "node:url";
import { Worker } from "node:worker_threads";

import { cjs, esm, packageDir } from "./support.mjs";

const BATCH = ["cityHash32", "cityHash64", "cityHash64WithSeed", "cityHash128"].flatMap(
    (name) => [`${name}Many`, `${name}ManyFixed`, `${name}ManyOffsets`]);
const API = ["StreamingHash", "allocate", "cityHash128", "cityHash128WithSeed", "cityHash32",
             "cityHash64", "cityHash64WithSeed", "cityHash64WithSeeds", "toHex", "version",
             ...BATCH].sort();

test("both entry points offer the same functions, at the project's version", () => {
    assert.deepEqual(Object.keys(esm).sort(), API);
    assert.deepEqual(Object.keys(cjs).sort(), API);
    assert.equal(esm.version, process.env.OSTRAND_VERSION);
    assert.equal(cjs.version, process.env.OSTRAND_VERSION);
    // Two instances of the module, each with a memory of its own.
    assert.notEqual(esm.allocate(0).bytes.buffer, cjs.allocate(0).bytes.buffer);
});

test("the manifest: no dependencies, every entry point with its types", () => {
    const manifest = JSON.parse(readFileSync(join(packageDir, "package.json"), "utf8"));
    assert.equal(manifest.name, "ostrand");
    assert.equal(manifest.version, process.env.OSTRAND_VERSION);
    assert.equal(manifest.license, "MIT");
    for (const field of ["dependencies", "peerDependencies", "optionalDependencies", "scripts"]) {
        assert.equal(manifest[field], undefined, field);
    }
    // workerd first: its bundlers also match import.
    assert.deepEqual(manifest.exports, {
        ".": {
            workerd: { types: "./index.d.mts", default: "./edge.mjs" },
            import: { types: "./index.d.mts", default: "./index.mjs" },
            require: { types: "./index.d.cts", default: "./index.cjs" },
        },
        "./bind": {
            import: { types: "./bind.d.mts", default: "./bind.mjs" },
            require: { types: "./bind.d.cts", default: "./bind.cjs" },
        },
        "./ostrand.wasm": "./ostrand.wasm",
        "./package.json": "./package.json",
    });
    assert.deepEqual(Object.keys(manifest.exports["."]), ["workerd", "import", "require"]);
});

test("the tarball holds the package's files and nothing else", () => {
    const listing = execFileSync("tar", ["-tzf", process.env.OSTRAND_JS_TARBALL], { encoding: "utf8" });
    assert.deepEqual(listing.trim().split("\n").sort(), [
        "package/LICENSE", "package/README.md", "package/bind.cjs", "package/bind.d.cts",
        "package/bind.d.mts", "package/bind.mjs", "package/edge.mjs", "package/index.cjs",
        "package/index.d.cts", "package/index.d.mts", "package/index.mjs", "package/ostrand.wasm",
        "package/package.json", "package/page/index.html",
    ]);
});

test("the bind entry over ostrand.wasm, compiled or instantiated, ESM and CommonJS", async () => {
    const bytes = readFileSync(join(packageDir, "ostrand.wasm"));
    const compiled = new WebAssembly.Module(bytes);
    const bindEsm = (await import(pathToFileURL(join(packageDir, "bind.mjs")).href)).bindModule;
    const bindCjs = createRequire(import.meta.url)(join(packageDir, "bind.cjs")).bindModule;
    const sources = [["ESM, a Module", bindEsm, compiled], ["CommonJS, a Module", bindCjs, compiled],
                     ["ESM, an Instance", bindEsm, new WebAssembly.Instance(compiled, {})]];
    const data = new Uint8Array(3000).map((_, i) => i * 7);
    const first = bindEsm(compiled);
    for (const [name, bind, source] of sources) {
        const ostrand = bind(source);
        assert.deepEqual(Object.keys(ostrand).sort(), API, name);
        assert.equal(ostrand.version, process.env.OSTRAND_VERSION, name);
        assert.equal(ostrand.cityHash64(data), esm.cityHash64(data), name);
        assert.equal(ostrand.cityHash128WithSeed("text", 5n), esm.cityHash128WithSeed("text", 5n), name);
    }
    // Each Module binding has a memory of its own.
    assert.notEqual(first.allocate(0).bytes.buffer, bindEsm(compiled).allocate(0).bytes.buffer);
    const other = new WebAssembly.Module(new Uint8Array([0, 0x61, 0x73, 0x6d, 1, 0, 0, 0]));
    for (const [bad, message] of [[bytes, /source must be .* not a Buffer/], [null, /not null/],
                                  [other, /not an instance of ostrand\.wasm/]]) {
        assert.throws(() => bindEsm(bad), { name: "TypeError", message });
    }
});

test("in a worker thread, on bytes shared with it", async () => {
    const shared = new SharedArrayBuffer(1000);
    new Uint8Array(shared).set(Array.from({ length: 1000 }, (_, i) => i & 0xff));
    const source = `
        const { parentPort, workerData } = require("node:worker_threads");
        import(${JSON.stringify(pathToFileURL(join(packageDir, "index.mjs")).href)}).then((ostrand) => {
            parentPort.postMessage(ostrand.cityHash64(new Uint8Array(workerData)));
        });`;
    const worker = new Worker(source, { eval: true, workerData: shared });
    const [result] = await once(worker, "message");
    await worker.terminate();
    assert.equal(result, esm.cityHash64(new Uint8Array(shared)));
});

const work = mkdtempSync(join(tmpdir(), "ostrand-js-"));
after(() => rmSync(work, { recursive: true, force: true }));

test("installed offline into an empty project, imported and required there", () => {
    writeFileSync(join(work, "package.json"), JSON.stringify({ name: "app", private: true }));
    // An empty cache of its own: nothing can come from an earlier download.
    const env = { ...process.env, npm_config_cache: join(work, "cache"), HOME: work,
                  npm_config_update_notifier: "false" };
    execFileSync(process.env.OSTRAND_NPM, ["install", "--offline", "--no-audit", "--no-fund",
                                           process.env.OSTRAND_JS_TARBALL],
                 { cwd: work, env, stdio: ["ignore", "ignore", "inherit"] });
    const script = (load) => `${load}
console.log(cityHash64("hello").toString(16), toHex(cityHash128(new Uint8Array(3)), 128));`;
    writeFileSync(join(work, "esm.mjs"), script(`import { cityHash64, cityHash128, toHex } from "ostrand";`));
    writeFileSync(join(work, "cjs.cjs"), script(`const { cityHash64, cityHash128, toHex } = require("ostrand");`));
    const expected = `${esm.cityHash64("hello").toString(16)} ${esm.toHex(esm.cityHash128(new Uint8Array(3)), 128)}\n`;
    for (const file of ["esm.mjs", "cjs.cjs"]) {
        assert.equal(execFileSync(process.execPath, [file], { cwd: work, encoding: "utf8" }), expected, file);
    }
});

// The installed README's examples: each js block that a text block follows
// straight away is run in the project above (as CommonJS where it requires
// the package) and prints that block.  (A program that the README runs on a
// file of its own, with a sh block between, is run by the page's tests.)
test("the README's examples print what they say", () => {
    const readme = readFileSync(join(work, "node_modules", "ostrand", "README.md"), "utf8");
    const examples = [...readme.matchAll(/```js\n((?:(?!```)[\s\S])*)```\n\n```text\n([\s\S]*?)```/g)];
    assert.ok(examples.length >= 6, "the README shows its examples' output");
    examples.forEach(([, code, output], i) => {
        const file = `readme-${i}.${code.includes('require("ostrand")') ? "cjs" : "mjs"}`;
        writeFileSync(join(work, file), code);
        assert.equal(execFileSync(process.execPath, [file], { cwd: work, encoding: "utf8" }), output,
                     `example ${i + 1}:\n${code}`);
    });
});
