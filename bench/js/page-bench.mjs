// SPDX-License-Identifier: MIT
// The file page in headless Chromium on a large file: the time from the
// file's choice to its printed line, and whether the page stayed responsive
// meanwhile: its animation frames (count, longest gap) and the progress
// bar's updates; and the renderers' proportional memory (PSS) at rest and at
// its peak while hashing.  The line is checked against ostrandsum's.  Prints a JSON
// record with each run and the medians.
//   node bench/js/page-bench.mjs --package DIR --modules DIR --file PATH --ostrandsum PROGRAM [--runs N]
import { execFileSync } from "node:child_process";
import path from "node:path";
import { parseArgs } from "node:util";

const { values: args } = parseArgs({
    options: {
        package: { type: "string" },
        modules: { type: "string" },
        file: { type: "string" },
        ostrandsum: { type: "string" },
        runs: { type: "string", default: "5" },
    },
});
process.env.OSTRAND_JS_PACKAGE_DIR = args.package;
process.env.OSTRAND_BROWSER_MODULES = args.modules;
const { launchBrowser, sampleRendererMemory, startServer } = await import("../../js/browser-tests/browser.js");

const want = execFileSync(path.resolve(args.ostrandsum), [path.basename(args.file)], { cwd: path.dirname(args.file), encoding: "utf8" });
const server = await startServer({ "/package/": path.resolve(args.package) });
const chromium = await launchBrowser();
const runs = [];
try {
    const page = await chromium.browser.newPage();
    for (let run = 0; run < Number(args.runs); ++run) {
        await page.goto(`${server.origin}/package/page/index.html`);
        await page.waitForFunction(() => document.body.dataset.state === "ready");
        await page.evaluate(() => {
            const record = { frames: [], progressValues: 0, progressTexts: 0, start: 0, end: 0 };
            window.pageBench = record;
            document.getElementById("files").addEventListener(
                "change",
                () => {
                    record.start = performance.now();
                },
                { capture: true },
            );
            new MutationObserver(() => {
                if (document.body.dataset.state === "done" && record.end === 0) {
                    record.end = performance.now();
                }
            }).observe(document.body, { attributes: true });
            new MutationObserver(() => {
                ++record.progressTexts;
            }).observe(document.getElementById("progress-text"), { childList: true, characterData: true, subtree: true });
            const bar = document.getElementById("progress");
            let lastValue = bar.value;
            const tick = (time) => {
                if (record.start !== 0) {
                    record.frames.push(time);
                }
                if (bar.value !== lastValue) {
                    lastValue = bar.value;
                    ++record.progressValues;
                }
                if (record.end === 0) {
                    requestAnimationFrame(tick);
                }
            };
            requestAnimationFrame(tick);
        });
        const rest = sampleRendererMemory(chromium.browser).stop().peak;
        const meter = sampleRendererMemory(chromium.browser);
        const input = await page.$("#files");
        await input.uploadFile(args.file);
        await page.waitForFunction(() => window.pageBench.end !== 0, { timeout: 120_000, polling: 100 });
        const memory = meter.stop();
        const record = await page.evaluate(() => {
            const r = window.pageBench;
            const gaps = r.frames.slice(1).map((t, i) => t - r.frames[i]);
            return {
                ms: r.end - r.start,
                frames: r.frames.length,
                longestFrameGapMs: gaps.length ? Math.max(...gaps) : null,
                progressBarValues: r.progressValues,
                progressTextUpdates: r.progressTexts,
                line: document.getElementById("lines").textContent,
            };
        });
        record.matchesOstrandsum = record.line === want;
        record.restMiB = rest / 2 ** 20;
        record.peakMiB = memory.peak / 2 ** 20;
        runs.push(record);
        console.error(`run ${run + 1}: ${record.ms.toFixed(0)} ms, ${record.frames} frames, longest gap ${record.longestFrameGapMs?.toFixed(1)} ms, ${record.progressBarValues} bar values, PSS ${record.restMiB.toFixed(0)} MiB at rest and ${record.peakMiB.toFixed(0)} MiB at peak, line ${record.matchesOstrandsum ? "matches" : "DIFFERS"}`);
    }
} finally {
    await chromium.close();
    await server.close();
}
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
console.log(
    JSON.stringify(
        {
            chromium: execFileSync("chromium", ["--version"], { encoding: "utf8", stdio: ["ignore", "pipe", "ignore"] }).trim(),
            bytes: (await import("node:fs")).statSync(args.file).size,
            medianMs: median(runs.map((r) => r.ms)),
            medianPeakMiB: median(runs.map((r) => r.peakMiB)),
            maxPeakMiB: Math.max(...runs.map((r) => r.peakMiB)),
            medianRestMiB: median(runs.map((r) => r.restMiB)),
            medianLongestFrameGapMs: median(runs.map((r) => r.longestFrameGapMs ?? Infinity)),
            allMatch: runs.every((r) => r.matchesOstrandsum),
            runs: runs.map(({ line, ...rest }) => rest),
        },
        null,
        2,
    ),
);
