// SPDX-License-Identifier: MIT
// The file page's memory while it hashes: the renderer's proportional memory
// (PSS, from /proc) sampled every 20 ms while the page hashes sparse files of
// 1 GiB and 4 GiB, a few hundred files of 1 MiB and a few thousand of
// 64 KiB, its peak above the page
// at rest held to a bound that does not grow with the input
// nor with the files hashed before, every line
// equal to ostrandsum's.  The files are sparse, in the build tree's scratch
// folder: they take no disk, and reading them costs no disk time.  A run
// takes some seconds, because the bound is only shown by a file several
// times larger than the collector's slack, which let a 1 GiB file take
// 450 MiB.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { open, rm } from "node:fs/promises";
import path from "node:path";
import { after, before, describe, test } from "node:test";

import { pageSession, recordConsole, sampleRendererMemory, settings, skipReason } from "./browser.js";

const skip = skipReason() ?? (process.platform === "linux" ? null : "the renderer's memory is read from /proc");

const MiB = 1024 * 1024;
const GiB = 1024 * MiB;
// The Worker's reads hold four 16 MiB slices and sixteen 1 MiB files at most,
// and the module a copy of its 8 MiB slice; the rest is the data's way into
// the renderer and what the page allocates while it works.
const BOUND_ABOVE_REST = 224 * MiB;

describe("the file page's memory", { skip: skip ?? false }, () => {
    let session;
    let chromium;
    let page;
    let consoleLines;
    let fixtures;
    // The page at rest, before it has hashed anything.
    let rest;

    // A sparse file of `size` bytes, all zero but one mark near its end.
    async function sparse(name, size, mark) {
        const file = await open(path.join(fixtures, name), "w");
        try {
            await file.truncate(size);
            await file.write(Buffer.from([mark]), 0, 1, size - 100);
        } finally {
            await file.close();
        }
        return name;
    }

    const ostrandsum = (args) => execFileSync(settings.ostrandsum, args, { cwd: fixtures, encoding: "utf8", maxBuffer: 64 * MiB });

    // Hashes the files, sampling the renderers' memory meanwhile.
    async function hashMeasured(names, bits) {
        await page.evaluate((value) => {
            document.querySelector(`input[name="bits"][value="${value}"]`).checked = true;
            document.body.dataset.state = "";
        }, bits);
        const input = await page.$("#files");
        const meter = sampleRendererMemory(chromium.browser);
        const start = performance.now();
        await input.uploadFile(...names.map((name) => path.join(fixtures, name)));
        await page.waitForFunction(() => document.body.dataset.state === "done", { timeout: 120_000, polling: 50 });
        const ms = performance.now() - start;
        const memory = meter.stop();
        return { ms, memory, lines: await page.$eval("#lines", (element) => element.textContent) };
    }

    before(async () => {
        session = await pageSession("memory-");
        ({ fixtures, chromium } = session);
        page = await chromium.browser.newPage();
        consoleLines = recordConsole(page);
        await page.goto(`${session.server.origin}/package/page/index.html`);
        await page.waitForFunction(() => document.body.dataset.state === "ready");
        rest = sampleRendererMemory(chromium.browser).stop().peak;
    });

    after(() => session?.close());

    const cases = [
        { title: "one file of 1 GiB", bits: "64", files: [["one-gib", GiB]] },
        { title: "one file of 4 GiB, at 128 bits", bits: "128", files: [["four-gib", 4 * GiB]] },
        { title: "300 files of 1 MiB", bits: "64", files: Array.from({ length: 300 }, (_, i) => [`small-${i}`, MiB]) },
        { title: "2,000 files of 64 KiB", bits: "32", files: Array.from({ length: 2000 }, (_, i) => [`tiny-${i}`, 64 * 1024]) },
    ];
    for (const { title, bits, files } of cases) {
        test(`${title}: its lines right, the peak within the bound`, async (t) => {
            const names = [];
            for (const [index, [name, size]] of files.entries()) {
                names.push(await sparse(name, size, index + 1));
            }
            try {
                const { ms, memory, lines } = await hashMeasured(names, bits);
                const args = bits === "64" ? [] : ["-a", bits];
                assert.equal(lines, ostrandsum([...args, ...names]), consoleLines.join("\n"));
                const above = memory.peak - rest;
                t.diagnostic(`${(ms / 1000).toFixed(2)} s; renderer PSS ${(rest / MiB).toFixed(0)} MiB at rest, ` +
                             `${(memory.peak / MiB).toFixed(0)} MiB at peak (${(above / MiB).toFixed(0)} MiB above rest, ` +
                             `${memory.samples.length} samples)`);
                assert.ok(above <= BOUND_ABOVE_REST,
                          `the peak is ${(above / MiB).toFixed(0)} MiB above the page at rest, the bound ${BOUND_ABOVE_REST / MiB} MiB`);
            } finally {
                await Promise.all(names.map((name) => rm(path.join(fixtures, name), { force: true })));
            }
        });
    }
});
