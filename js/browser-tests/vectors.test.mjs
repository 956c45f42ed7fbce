// SPDX-License-Identifier: MIT
// The reference vectors through the package in headless Chromium: in a page,
// and in a Worker started by that page, one-shot and streamed.
import assert from "node:assert/strict";
import { readFile } from "node:fs/promises";
import path from "node:path";
import { after, before, describe, test } from "node:test";

import { launchBrowser, recordConsole, referenceBuffer, settings, skipReason, sourceRoot, startServer } from "./browser.js";

const skip = skipReason();

describe("reference vectors in Chromium", { skip: skip ?? false }, () => {
    let server;
    let chromium;
    let page;
    let consoleLines;

    before(async () => {
        const tablePath = path.join(sourceRoot, "docs/vectors/CityHashVectors.json");
        const table = JSON.parse(await readFile(tablePath, "utf8"));
        server = await startServer(
            {
                "/package/": settings.packageDir,
                "/tests/": path.join(sourceRoot, "js/browser-tests"),
                "/vectors/": path.join(sourceRoot, "docs/vectors"),
            },
            new Map([["/buffer.bin", referenceBuffer(table.buffer)]]),
        );
        chromium = await launchBrowser();
        page = await chromium.browser.newPage();
        consoleLines = recordConsole(page);
        // A page of the test server's origin, so that its modules and Workers load from it.
        await page.goto(`${server.origin}/tests/blank.html`);
    });

    after(async () => {
        await chromium?.close();
        await server?.close();
    });

    const urls = () => ({
        moduleUrl: `${server.origin}/package/index.mjs`,
        tableUrl: `${server.origin}/vectors/CityHashVectors.json`,
        bufferUrl: `${server.origin}/buffer.bin`,
    });

    function assertAllPassed(result) {
        assert.equal(result.error, undefined, `${result.error}\n${consoleLines.join("\n")}`);
        assert.deepEqual(result.failures, []);
        assert.equal(result.rows, 300);
        // Six functions, one-shot and streamed.
        assert.equal(result.checks, result.rows * 6 * 2);
    }

    test("in the page", async () => {
        const result = await page.evaluate(async ({ moduleUrl, tableUrl, bufferUrl }) => {
            try {
                const m = await import(moduleUrl);
                const { checkVectors } = await import("/tests/vector-check.js");
                const table = await (await fetch(tableUrl)).json();
                const buffer = new Uint8Array(await (await fetch(bufferUrl)).arrayBuffer());
                return checkVectors(m, table, buffer);
            } catch (error) {
                return { error: String(error && error.stack ? error.stack : error) };
            }
        }, urls());
        assertAllPassed(result);
    });

    test("in a Worker", async () => {
        const result = await page.evaluate(
            (message) =>
                new Promise((resolve) => {
                    const worker = new Worker("/tests/vector-worker.js", { type: "module" });
                    worker.onmessage = (event) => {
                        resolve(event.data);
                        worker.terminate();
                    };
                    worker.onerror = (event) => resolve({ error: `the Worker failed: ${event.message}` });
                    worker.postMessage(message);
                }),
            urls(),
        );
        assertAllPassed(result);
    });
});
