// SPDX-License-Identifier: MIT
// The file page when its hashing fails: a Worker whose module breaks is
// replaced at once, the files after it are hashed right, the file it broke
// on is tried once more, and what the person reads is the truth in plain
// words.  The fault is put into the Worker's source by the test (a module
// that, once it has seen an input of a given length, fails every call after
// it, as a broken allocator does), so these tests need no broken build.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { writeFile } from "node:fs/promises";
import path from "node:path";
import { after, before, describe, test } from "node:test";

import { pageSession, patterned, recordConsole, settings, skipReason } from "./browser.js";

const skip = skipReason();

// A module that breaks for good once it is given an input of `poisoned` bytes:
// that call and every later one of the same Worker trap.
function faultyModule(poisoned) {
    return `{
    const Base = ostrandPackage.StreamingHash;
    let broken = false;
    const trap = () => {
        if (broken) {
            throw new WebAssembly.RuntimeError("memory access out of bounds");
        }
    };
    ostrandPackage.StreamingHash = class extends Base {
        constructor(options) {
            broken ||= options.length === ${poisoned};
            trap();
            super(options);
        }
        update(chunk) {
            trap();
            return super.update(chunk);
        }
    };
}
`;
}

describe("the file page when its hashing fails", { skip: skip ?? false }, () => {
    let session;
    const files = {
        first: 305_521,
        poisoned: 400_000,
        third: 2_000_000,
        large: 20 * 1024 * 1024 + 7,
    };

    const ostrandsum = (args) => execFileSync(settings.ostrandsum, args, { cwd: session.fixtures, encoding: "utf8" });

    // A fresh page whose Workers run `prelude` before their own code, and a
    // count of the Workers it started.
    async function openPage(prelude) {
        const page = await session.chromium.browser.newPage();
        const consoleLines = recordConsole(page);
        await page.goto(`${session.server.origin}/package/page/index.html`);
        await page.waitForFunction(() => document.body.dataset.state === "ready");
        // The Workers the page starts, counted as it starts them.
        await page.evaluate(() => {
            const Base = window.Worker;
            window.workersStarted = 0;
            window.Worker = class extends Base {
                constructor(...args) {
                    super(...args);
                    ++window.workersStarted;
                }
            };
        });
        const workersStarted = () => page.evaluate(() => window.workersStarted);
        if (prelude !== "") {
            await page.evaluate((code) => {
                const source = document.getElementById("hash-worker-source");
                source.textContent = source.textContent.replace("// hash-worker.js\n", `${code}// hash-worker.js\n`);
            }, prelude);
        }
        const choose = async (names, bits = "64") => {
            await page.evaluate((value) => {
                document.querySelector(`input[name="bits"][value="${value}"]`).checked = true;
                document.body.dataset.state = "";
            }, bits);
            const input = await page.$("#files");
            await input.uploadFile(...names.map((name) => path.join(session.fixtures, name)));
            await page.waitForFunction(() => document.body.dataset.state === "done", { timeout: 60_000 });
        };
        const text = (id) => page.$eval(`#${id}`, (element) => element.textContent);
        return { page, consoleLines, workersStarted, choose, text };
    }

    before(async () => {
        session = await pageSession("recovery-");
        for (const [index, [name, size]] of Object.entries(files).entries()) {
            await writeFile(path.join(session.fixtures, name), patterned(size, 0x5bd1e995 + index));
        }
    });

    after(() => session?.close());

    test("after a file the module breaks on, the later files are hashed right and the count is true", async () => {
        const { page, consoleLines, workersStarted, choose, text } = await openPage(faultyModule(files.poisoned));
        try {
            const names = ["first", "poisoned", "third", "large"];
            await choose(names, "32");
            const context = consoleLines.join("\n");
            assert.equal(await text("lines"), ostrandsum(["-a", "32", "first", "third", "large"]), context);
            assert.equal(
                await text("messages"),
                "poisoned: the page could not hash this file (its hashing failed on it twice; the file itself is fine)\n",
            );
            assert.equal(await text("progress-text"), "3 files hashed, 1 not hashed");
            // The module's own words never reach the person.
            assert.doesNotMatch(await page.evaluate(() => document.body.innerText), /RuntimeError|memory access|out of bounds/);
            // The first Worker, the one that tried the poisoned file again, and the one after it.
            assert.equal(await workersStarted(), 3);
        } finally {
            await page.close();
        }
    });

    test("a Worker that breaks on a file alone is replaced at once, and the next choice is hashed", async () => {
        const { page, workersStarted, choose, text } = await openPage(faultyModule(files.poisoned));
        try {
            await choose(["poisoned"]);
            assert.equal(await text("lines"), "");
            assert.equal(await text("progress-text"), "0 files hashed, 1 not hashed");
            // No job is left, and yet a fresh Worker was started at once: the
            // first, the one that tried the file again, and the one after it.
            assert.equal(await workersStarted(), 3);
            await choose(["third", "first"]);
            assert.equal(await text("lines"), ostrandsum(["third", "first"]));
            assert.equal(await text("messages"), "");
            assert.equal(await text("progress-text"), "2 files hashed");
            // The next files went to that Worker.
            assert.equal(await workersStarted(), 3);
        } finally {
            await page.close();
        }
    });

    test("a Worker that cannot start: each file is tried twice, then a plain message, and no Worker more", async () => {
        const { page, workersStarted, choose, text } = await openPage('throw new Error("cannot start");\n');
        try {
            await choose(["first", "large"]);
            assert.equal(await text("lines"), "");
            const stopped = "the page could not hash this file (its hashing worker stopped twice)";
            assert.equal(await text("messages"), `first: ${stopped}\nlarge: ${stopped}\n`);
            assert.equal(await text("progress-text"), "0 files hashed, 2 not hashed");
            // The two tries, and one more started at once for no job: that one fails too, and is the last.
            await new Promise((resolve) => setTimeout(resolve, 500));
            assert.equal(await workersStarted(), 3);
        } finally {
            await page.close();
        }
    });

    test("the page's own module: three files of growing size at 32 bits, each line ostrandsum's", async () => {
        const { page, consoleLines, choose, text } = await openPage("");
        try {
            await choose(["first", "poisoned", "third"], "32");
            assert.equal(await text("lines"), ostrandsum(["-a", "32", "first", "poisoned", "third"]), consoleLines.join("\n"));
            assert.equal(await text("messages"), "");
            assert.equal(await text("progress-text"), "3 files hashed");
        } finally {
            await page.close();
        }
    });
});
