// SPDX-License-Identifier: MIT
// The file page for a person who uses the keyboard or a screen reader: axe
// (axe-core from npm, pinned by package-lock.json) finds no violation in the
// light and the dark theme, at rest and with every output shown; and a run
// with the keyboard alone chooses files, hashes them with another width and
// checks a pasted list.
import assert from "node:assert/strict";
import { execFileSync, spawnSync } from "node:child_process";
import { readFileSync } from "node:fs";
import { writeFile } from "node:fs/promises";
import { createRequire } from "node:module";
import path from "node:path";
import { after, before, describe, test } from "node:test";

import { pageSession, recordConsole, settings, skipReason } from "./browser.js";

const skip = skipReason();

const FILES = [
    ["small.txt", Buffer.from("hashed by keyboard\n")],
    ["block.bin", Buffer.alloc(70_000, 0x5a)],
];

describe("the file page by keyboard and screen reader", { skip: skip ?? false }, () => {
    let session;
    let fixtures;
    let axeSource;

    const ostrandsum = (args) => execFileSync(settings.ostrandsum, args, { cwd: fixtures, encoding: "utf8" });

    async function openPage(theme) {
        const page = await session.chromium.browser.newPage();
        const consoleLines = recordConsole(page);
        await page.emulateMediaFeatures([{ name: "prefers-color-scheme", value: theme }]);
        await page.goto(`${session.server.origin}/package/page/index.html`);
        await page.waitForFunction(() => document.body.dataset.state === "ready");
        return { page, consoleLines };
    }

    const untilDone = async (page, action) => {
        await page.evaluate(() => {
            document.body.dataset.state = "";
        });
        await action();
        await page.waitForFunction(() => document.body.dataset.state === "done", { timeout: 60_000 });
    };

    // Axe's violations on the page as it stands, one line each.
    async function violations(page) {
        await page.evaluate(axeSource);
        const found = await page.evaluate(async () => {
            const results = await window.axe.run(document, { resultTypes: ["violations"] });
            return results.violations.map((v) => `${v.id} (${v.impact}): ${v.help}; ${v.nodes.map((n) => n.target.join(" ")).join(", ")}`);
        });
        return found;
    }

    // Presses Tab until the element `selector` has the focus, as a person
    // would; fails when a whole round of the page does not reach it.
    async function tabTo(page, selector) {
        for (let presses = 0; presses < 40; ++presses) {
            await page.keyboard.press("Tab");
            if (await page.evaluate((s) => document.activeElement === document.querySelector(s), selector)) {
                return;
            }
        }
        assert.fail(`Tab never reaches ${selector}`);
    }

    before(async () => {
        session = await pageSession("access-");
        fixtures = session.fixtures;
        for (const [name, bytes] of FILES) {
            await writeFile(path.join(fixtures, name), bytes);
        }
        const require = createRequire(path.join(settings.modules, "package.json"));
        axeSource = readFileSync(require.resolve("axe-core/axe.min.js"), "utf8");
    });

    after(() => session?.close());

    for (const theme of ["light", "dark"]) {
        test(`axe finds no violation in the ${theme} theme, at rest and with every output shown`, async () => {
            const { page } = await openPage(theme);
            try {
                assert.deepEqual(await violations(page), [], "at rest");
                const input = await page.$("#files");
                await untilDone(page, () => input.uploadFile(...FILES.map(([name]) => path.join(fixtures, name))));
                // A bad seed's message, a list with a mismatch and a file not chosen.
                await page.$eval("#list", (element, value) => {
                    element.value = value;
                }, `${ostrandsum(["small.txt"])}0123456789abcdef  block.bin\n0123456789abcdef  not-chosen\n`);
                await untilDone(page, () => page.click("#check"));
                await page.evaluate(() => {
                    document.getElementById("seed").value = "0x1g";
                    document.getElementById("seed").dispatchEvent(new Event("change"));
                });
                assert.notEqual(await page.$eval("#check-messages", (element) => element.textContent), "");
                assert.deepEqual(await violations(page), [], "with the outputs shown");
            } finally {
                await page.close();
            }
        });
    }

    for (const key of ["Enter", "Space"]) {
        test(`the keyboard alone: Tab to the drop zone, ${key} opens the chooser, the files are hashed and a list checked`, async () => {
            const { page, consoleLines } = await openPage("light");
            try {
                // The width first: Tab to the checked radio button, then the arrow to the next one.
                await tabTo(page, 'input[name="bits"]:checked');
                await page.keyboard.press("ArrowRight");
                assert.equal(await page.$eval('input[name="bits"]:checked', (element) => element.value), "128");
                // Asked for well before the key: the browser takes a while to
                // hand choosers to the test instead of opening them.
                const chooserShown = page.waitForFileChooser({ timeout: 20_000 });
                await tabTo(page, "#drop");
                await page.keyboard.press(key);
                const chooser = await chooserShown;
                assert.equal(chooser.isMultiple(), true);
                const names = FILES.map(([name]) => name);
                await untilDone(page, () => chooser.accept(names.map((name) => path.join(fixtures, name))));
                assert.equal(await page.$eval("#lines", (element) => element.textContent), ostrandsum(["-a", "128", ...names]),
                             consoleLines.join("\n"));
                // A list typed into the text area, checked with the button.
                const list = ostrandsum(["-a", "128", "small.txt"]);
                await tabTo(page, "#list");
                await page.keyboard.type(list);
                await tabTo(page, "#check");
                await untilDone(page, () => page.keyboard.press(key));
                const check = spawnSync(settings.ostrandsum, ["-a", "128", "-c", "-"], { cwd: fixtures, input: list, encoding: "utf8" });
                assert.equal(await page.$eval("#check-lines", (element) => element.textContent), check.stdout);
                assert.equal(check.stdout, "small.txt: OK\n");
            } finally {
                await page.close();
            }
        });
    }

    test("the controls and outputs a screen reader announces have their names", async () => {
        const { page } = await openPage("light");
        try {
            const input = await page.$("#files");
            await untilDone(page, () => input.uploadFile(path.join(fixtures, "small.txt")));
            await page.$eval("#list", (element) => {
                element.value = "0123456789abcdef  not-chosen\n";
            });
            await untilDone(page, () => page.click("#check"));
            const want = [
                ["#drop", "button", "Drop files here, or choose files"],
                ["#progress", "progressbar", "Hashing progress"],
                ["#list", "textbox", "Lines of the list"],
                ["#lines", "region", "Lines"],
                ["#check-lines", "region", "Lines of the check"],
                ["#check-messages", "region", "Messages of the check"],
            ];
            for (const [selector, role, name] of want) {
                const node = await page.accessibility.snapshot({ root: await page.$(selector), interestingOnly: false });
                assert.deepEqual([node?.role, node?.name], [role, name], selector);
            }
        } finally {
            await page.close();
        }
    });
});
