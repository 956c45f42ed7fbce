// SPDX-License-Identifier: MIT
// The file page driven end to end in headless Chromium: files set on its
// input, its lines read back and compared with those of the native
// ostrandsum for the same files and options, and a pasted list checked.
import assert from "node:assert/strict";
import { execFileSync, spawnSync } from "node:child_process";
import { mkdir, rm, writeFile } from "node:fs/promises";
import path from "node:path";
import { pathToFileURL } from "node:url";
import { after, before, describe, test } from "node:test";

import { launchBrowser, patterned, recordConsole, scratchFolder, settings, skipReason, startServer } from "./browser.js";

const skip = skipReason();

// Names with a space, a backslash and non-ASCII text; lengths below, at and
// above the streamed hash's shortest input, and one past the Worker's 16 MiB
// slice, so that the body is read in two slices.
const FILES = [
    ["empty", 0],
    ["one", 1],
    ["a b.txt", 100],
    ["back\\slash", 255],
    ["ünïcode.bin", 256],
    ["block", 1000],
    ["two-slices.bin", 16 * 1024 * 1024 + 4321],
];

// The option sets, as ostrandsum's arguments and as the page's controls.
const OPTIONS = [
    { args: [], bits: "64" },
    { args: ["-a", "32"], bits: "32" },
    { args: ["-a", "128"], bits: "128" },
    { args: ["--seed", "0x12d687"], bits: "64", seed: "0x12d687" },
    { args: ["--seeds", "1,0xc3a5c85c97cb3127"], bits: "64", seeds: "1,0xc3a5c85c97cb3127" },
    { args: ["-a", "128", "--seed", "5,6"], bits: "128", seed: "5,6" },
    { args: ["-a", "128", "--tag"], bits: "128", tag: true },
    { args: ["--seed", "77", "--tag"], bits: "64", seed: "77", tag: true },
];

describe("the file page in Chromium", { skip: skip ?? false }, () => {
    let server;
    let chromium;
    let page;
    let consoleLines;
    let fixtures;
    // Every URL the page asked for, to show that nothing left it.
    const requests = [];

    const ostrandsum = (args, input) =>
        execFileSync(settings.ostrandsum, args, { cwd: fixtures, input, encoding: "utf8", stdio: ["pipe", "pipe", "pipe"] });

    // A check, whose exit status says only whether every file matched.
    const ostrandsumCheck = (args, list) => {
        const run = spawnSync(settings.ostrandsum, ["-c", ...args, "-"], { cwd: fixtures, input: list, encoding: "utf8" });
        return { stdout: run.stdout, stderr: run.stderr };
    };

    // Runs an action on the page and waits until the page says it is done.
    async function untilDone(action) {
        await page.evaluate(() => {
            document.body.dataset.state = "";
        });
        await action();
        await page.waitForFunction(() => document.body.dataset.state === "done", { timeout: 60_000 });
    }

    async function setOptions({ bits, seed = "", seeds = "", tag = false }) {
        await untilDone(() =>
            page.evaluate(
                (o) => {
                    const fire = (element) => element.dispatchEvent(new Event("change", { bubbles: true }));
                    document.querySelector(`input[name="bits"][value="${o.bits}"]`).checked = true;
                    document.getElementById("seed").value = o.seed;
                    document.getElementById("seeds").value = o.seeds;
                    document.getElementById("tag").checked = o.tag;
                    fire(document.getElementById("tag"));
                },
                { bits, seed, seeds, tag },
            ),
        );
    }

    const text = (id) => page.$eval(`#${id}`, (element) => element.textContent);

    before(async () => {
        fixtures = await scratchFolder("files-");
        for (const [index, [name, size]] of FILES.entries()) {
            await writeFile(path.join(fixtures, name), patterned(size, index));
        }
        server = await startServer({ "/package/": settings.packageDir });
        chromium = await launchBrowser();
        page = await chromium.browser.newPage();
        await page.setViewport({ width: 1100, height: 900 });
        consoleLines = recordConsole(page);
        page.on("request", (request) => requests.push(request.url()));
        await page.goto(`${server.origin}/package/page/index.html`);
        await page.waitForFunction(() => document.body.dataset.state === "ready");
        const input = await page.$("#files");
        await untilDone(() => input.uploadFile(...FILES.map(([name]) => path.join(fixtures, name))));
    });

    after(async () => {
        await chromium?.close();
        await server?.close();
        if (fixtures) {
            await rm(fixtures, { recursive: true, force: true });
        }
    });

    test("every option set prints ostrandsum's lines", async () => {
        const names = FILES.map(([name]) => name);
        for (const options of OPTIONS) {
            await setOptions(options);
            const want = ostrandsum([...options.args, ...names]);
            assert.equal(await text("lines"), want, `${options.args.join(" ")}\n${consoleLines.join("\n")}`);
            assert.equal(await text("messages"), "");
            // The command line the page shows prints the same lines.
            const shown = (await text("command")).split(" ");
            assert.deepEqual([shown[0], shown.at(-1)], ["ostrandsum", "FILE..."]);
            assert.equal(ostrandsum([...shown.slice(1, -1), ...names]), want);
        }
    });

    test("a pasted list: one file matches, one does not, one is not chosen", async () => {
        await setOptions({ bits: "128" });
        const good = ostrandsum(["-a", "128", "a b.txt"]);
        const bad = ostrandsum(["-a", "128", "block"]).replace(/^./, (c) => (c === "0" ? "1" : "0"));
        const list = `${good}${bad}0123456789abcdef  not-chosen\n`;
        const want = ostrandsumCheck([], list).stdout;
        assert.equal(want, "a b.txt: OK\nblock: FAILED\nnot-chosen: FAILED open or read\n");
        await page.$eval("#list", (element, value) => {
            element.value = value;
        }, list);
        await untilDone(() => page.click("#check"));
        assert.equal(await text("check-lines"), want);
        assert.deepEqual((await text("check-messages")).trimEnd().split("\n"), [
            "not-chosen: not among the chosen files",
            "WARNING: 1 listed file could not be read",
            "WARNING: 1 computed checksum did NOT match",
        ]);
    });

    test("a list of every form, checked with a seed, as ostrandsum --check reads it", async () => {
        await setOptions({ bits: "64", seed: "77" });
        const line = (args, name) => ostrandsum([...args, name]);
        const wrong = line(["--seed", "77"], "two-slices.bin").replace(/^./, (c) => (c === "0" ? "1" : "0"));
        const list = [
            line(["-a", "32", "--tag"], "one"),
            // Escaped, seeded by the command line's seed (the chosen width).
            line(["--seed", "77"], "back\\slash"),
            // Another width: its unseeded function.
            line(["-a", "128"], "ünïcode.bin"),
            "CityHash64WithSeeds (block) = 0123456789abcdef\n",
            "not a checksum line\n",
            "# a comment\n",
            line(["--seed", "77"], "empty").replace("\n", "\r\n"),
            line(["--seed", "77", "--tag"], "a b.txt"),
            wrong,
        ].join("");
        const want = ostrandsumCheck(["--seed", "77"], list);
        await page.$eval("#list", (element, value) => {
            element.value = value;
        }, list);
        await untilDone(() => page.click("#check"));
        assert.equal(await text("check-lines"), want.stdout);
        assert.equal(await text("check-messages"), want.stderr.replaceAll(/^ostrandsum: /gm, ""));
        assert.match(want.stdout, /^one: OK\nback\\slash: OK\nünïcode.bin: OK\nempty: OK\na b.txt: OK\ntwo-slices.bin: FAILED\n$/);
    });

    test("--ignore-missing and --warn, as ostrandsum --check has them", async () => {
        await setOptions({ bits: "64" });
        const list = `${ostrandsum(["one"])}0123456789abcdef  not-chosen\nnot a line\n`;
        const want = ostrandsumCheck(["--ignore-missing", "--warn"], list);
        await page.$eval("#list", (element, value) => {
            element.value = value;
        }, list);
        await page.click("#ignore-missing");
        await page.click("#warn");
        try {
            await untilDone(() => page.click("#check"));
            assert.equal(await text("check-lines"), want.stdout);
            assert.equal(await text("check-messages"), want.stderr.replaceAll(/^ostrandsum: /gm, ""));
            assert.equal(want.stdout, "one: OK\n");
        } finally {
            await page.click("#ignore-missing");
            await page.click("#warn");
        }
    });

    test("--warn: the complaints about malformed lines among the others, in the order of the lines", async () => {
        await setOptions({ bits: "64" });
        const list = `0123456789abcdef  missing-1\nnot a line\n${ostrandsum(["one"])}0123456789abcdef  missing-2\nalso not a line\n`;
        const want = ostrandsumCheck(["--warn"], list);
        await page.$eval("#list", (element, value) => {
            element.value = value;
        }, list);
        await page.click("#warn");
        try {
            await untilDone(() => page.click("#check"));
            assert.equal(await text("check-lines"), want.stdout);
            assert.equal(
                await text("check-messages"),
                want.stderr.replaceAll(/^ostrandsum: /gm, "").replaceAll(/^(missing-\d): No such file or directory$/gm, "$1: not among the chosen files"),
            );
            assert.match(want.stderr, /missing-1: No such file or directory\n.*: 2: improperly formatted[^\n]*\n.*missing-2: No such/);
        } finally {
            await page.click("#warn");
        }
    });

    test("an option changed while files are hashed: the lines of the new choice, none lost", async () => {
        await setOptions({ bits: "64" });
        const input = await page.$("#files");
        const names = FILES.map(([name]) => name).reverse();
        await page.evaluate(() => {
            document.body.dataset.state = "";
        });
        await input.uploadFile(...names.map((name) => path.join(fixtures, name)));
        // The --tag form changes the lines, not the hashes: the files in flight are asked for
        // again, from a new Worker, as soon as the page is hashing (the largest file first).
        await page.waitForFunction(() => ["busy", "done"].includes(document.body.dataset.state));
        await setOptions({ bits: "64", tag: true });
        assert.equal(await text("lines"), ostrandsum(["--tag", ...names]));
        assert.equal(await text("messages"), "");
        await untilDone(() => input.uploadFile(...FILES.map(([name]) => path.join(fixtures, name))));
    });

    test("a bad seed is refused with ostrandsum's words", async () => {
        await setOptions({ bits: "64" });
        await page.evaluate(() => {
            document.getElementById("seed").value = "0x1g";
            document.getElementById("seed").dispatchEvent(new Event("change"));
        });
        assert.equal(await text("option-error"), "option --seed: '0x1g' is not a 64-bit number (decimal or 0x-hex)");
        assert.equal(await text("lines"), "");
        await setOptions({ bits: "64" });
        assert.equal(await page.$eval("#option-error", (element) => element.hidden), true);
    });

    test("copy to clipboard copies the lines", async () => {
        await setOptions({ bits: "32", tag: true });
        const context = chromium.browser.defaultBrowserContext();
        await context.overridePermissions(server.origin, ["clipboard-read", "clipboard-write", "clipboard-sanitized-write"]);
        await page.click("#copy");
        await page.waitForFunction(() => document.getElementById("copy-state").textContent === "Copied");
        const copied = await page.evaluate(() => navigator.clipboard.readText());
        assert.equal(copied, await text("lines"));
        assert.match(copied, /^CityHash32 \(empty\) = [0-9a-f]{8}\n/);
    });

    test("files dropped on the page are hashed like chosen ones", async () => {
        await setOptions({ bits: "64" });
        const dropped = [
            ["dropped-a", patterned(300, 91)],
            ["dropped-b", patterned(70_000, 92)],
        ];
        for (const [name, bytes] of dropped) {
            await writeFile(path.join(fixtures, name), bytes);
        }
        await untilDone(() =>
            page.evaluate((files) => {
                const transfer = new DataTransfer();
                for (const [name, bytes] of files) {
                    transfer.items.add(new File([new Uint8Array(bytes)], name));
                }
                document.getElementById("drop").dispatchEvent(new DragEvent("drop", { dataTransfer: transfer, bubbles: true, cancelable: true }));
            }, dropped.map(([name, bytes]) => [name, [...bytes]])),
        );
        assert.equal(await text("lines"), ostrandsum(dropped.map(([name]) => name)));
    });

    test("a file gone since it was chosen is reported, the others still hashed", async () => {
        await writeFile(path.join(fixtures, "gone"), patterned(1000, 93));
        await writeFile(path.join(fixtures, "stays"), patterned(1000, 94));
        const input = await page.$("#files");
        await setOptions({ bits: "64" });
        await untilDone(() => input.uploadFile(path.join(fixtures, "gone"), path.join(fixtures, "stays")));
        await rm(path.join(fixtures, "gone"));
        // Another width: both files are read again.
        await setOptions({ bits: "128" });
        assert.equal(await text("lines"), ostrandsum(["-a", "128", "stays"]));
        assert.match(await text("messages"), /^gone: the file is no longer there \(moved or removed since it was chosen\)\n$/);
        // The failed reads cost the reads after them nothing (the files in
        // another order than the other tests choose them, which a choice of
        // the same list again would not tell the page).
        const names = FILES.map(([name]) => name).reverse();
        await untilDone(() => input.uploadFile(...names.map((name) => path.join(fixtures, name))));
        for (const bits of ["64", "32"]) {
            await setOptions({ bits });
            assert.equal(await text("lines"), ostrandsum([...(bits === "64" ? [] : ["-a", bits]), ...names]));
            assert.equal(await text("messages"), "");
        }
    });

    test("the page opened straight from its file (file://) hashes as served", async () => {
        const local = await chromium.browser.newPage();
        try {
            const errors = recordConsole(local);
            await local.goto(pathToFileURL(path.join(settings.packageDir, "page/index.html")).href);
            await local.waitForFunction(() => document.body.dataset.state === "ready", { timeout: 10_000 });
            const input = await local.$("#files");
            await input.uploadFile(path.join(fixtures, "two-slices.bin"), path.join(fixtures, "a b.txt"));
            await local.waitForFunction(() => document.body.dataset.state === "done", { timeout: 60_000 });
            const lines = await local.$eval("#lines", (element) => element.textContent);
            assert.equal(lines, ostrandsum(["two-slices.bin", "a b.txt"]), errors.join("\n"));
        } finally {
            await local.close();
        }
    });

    test("nothing was sent anywhere: the page's one request is its own file", async () => {
        const network = requests.filter((url) => !url.startsWith("blob:") && !url.startsWith("data:"));
        assert.deepEqual(network, [`${server.origin}/package/page/index.html`]);
        // And the browser refuses any other, by the page's policy.
        const refused = await page.evaluate(() =>
            fetch("/package/page/index.html").then(
                () => "sent",
                (error) => error.name,
            ),
        );
        assert.equal(refused, "TypeError");
    });

    test("a screenshot for the build's artefacts", async () => {
        const input = await page.$("#files");
        await untilDone(() => input.uploadFile(...FILES.map(([name]) => path.join(fixtures, name))));
        // A small check too: a page showing all it does.
        const bad = ostrandsum(["block"]).replace(/^./, (c) => (c === "0" ? "1" : "0"));
        await page.$eval("#list", (element, value) => {
            element.value = value;
        }, `${ostrandsum(["a b.txt"])}${bad}0123456789abcdef  not-chosen\n`);
        await untilDone(() => page.click("#check"));
        assert.equal(await text("check-lines"), "a b.txt: OK\nblock: FAILED\nnot-chosen: FAILED open or read\n", await text("check-messages"));
        await setOptions({ bits: "64", tag: true });
        await mkdir(settings.artefacts, { recursive: true });
        const file = path.join(settings.artefacts, "file-page.png");
        await page.screenshot({ path: file, fullPage: true });
    });
});
