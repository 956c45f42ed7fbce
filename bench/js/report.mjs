// SPDX-License-Identifier: MIT
// The tables of the JavaScript benchmark and its goals, met or missed, in
// Markdown, from the records of bench.mjs, many-bench.mjs and page-bench.mjs.
// Each table stands under a heading of its own, with numbers alone in its
// cells (the units in the column headings), so that the pages can quote a
// cell by its heading, row and column (bench/report/doc_figures.py).
//   node bench/js/report.mjs NODE_JSON MANY_JSON PAGE_JSON MACHINE PEERS_NODE_MODULES
import { readFileSync } from "node:fs";
import path from "node:path";

const [nodePath, manyPath, pagePath, cpu, peers] = process.argv.slice(2);
const peerVersion = (name) => {
    try {
        return JSON.parse(readFileSync(path.join(peers, name, "package.json"), "utf8")).version;
    } catch {
        return "not installed";
    }
};
const node = JSON.parse(readFileSync(nodePath, "utf8"));
const many = JSON.parse(readFileSync(manyPath, "utf8"));
const page = JSON.parse(readFileSync(pagePath, "utf8"));
const find = (group, prefix) => node.results.find((r) => r.group === group && r.name.startsWith(prefix));
const ns = (r) => (r ? `${r.ns.toFixed(1)} ns` : "not installed");
const met = (ok) => (ok ? "met" : "**missed**");
const grouped = (n) => n.toLocaleString("en-US");

const lines = [];
lines.push("### Machine");
lines.push("");
lines.push(`- ${cpu}.`);
lines.push(`- Node ${node.node} (V8 ${node.v8}); ostrand ${node.ostrand}; xxhash-wasm ${peerVersion("xxhash-wasm")}; @node-rs/xxhash ${peerVersion("@node-rs/xxhash")}.`);
lines.push(`- ${page.chromium}, headless; the page on a file of ${page.bytes} bytes.`);
lines.push("");
lines.push(`Each figure of one call is the median of ${node.rounds} rounds, the subjects taking turns within a round; the native figures are the median of 10 bursts of 11 passes, one burst after every tenth of the rounds.`);

// One table per input, the subjects as rows.
for (const group of [...new Set(node.results.map((r) => r.group))]) {
    lines.push("");
    lines.push(`### One call: ${group}`);
    lines.push("");
    const rows = node.results.filter((r) => r.group === group);
    const throughput = rows.some((r) => r.gbPerS);
    lines.push(throughput ? "| subject | µs per call | GB/s |" : "| subject | ns per call |");
    lines.push(throughput ? "| --- | ---: | ---: |" : "| --- | ---: |");
    for (const r of rows) {
        lines.push(throughput ? `| ${r.name} | ${(r.ns / 1000).toFixed(1)} | ${r.gbPerS.toFixed(1)} |`
                              : `| ${r.name} | ${r.ns.toFixed(1)} |`);
    }
}

// The batch forms against their loops: the speed ratio at every count, then
// the times per key at 1,000 and 100,000 keys.
const counts = [...new Set(many.results.map((r) => r.count))].sort((a, b) => a - b);
const calls = [...new Set(many.results.map((r) => `${r.function}${r.form}`))];
const cell = (call, count) => many.results.find((r) => `${r.function}${r.form}` === call && r.count === count);
const keysHeading = (count) => `${grouped(count)} ${count === 1 ? "key" : "keys"}`;
lines.push("");
lines.push("### Many keys: the batch's speed over its loop's");
lines.push("");
lines.push(`Keys of ${many.keyLengths}; each figure the loop's time over the batch's, the medians of ${many.rounds} rounds in which batch and loop take turns; above 1 the batch is the faster.`);
lines.push("");
lines.push(`| call | ${counts.map(keysHeading).join(" | ")} |`);
lines.push(`| --- |${counts.map(() => " ---: |").join("")}`);
for (const call of calls) {
    lines.push(`| ${call} | ${counts.map((count) => cell(call, count).speedup.toFixed(2)).join(" | ")} |`);
}
const timed = counts.filter((count) => count === 1000 || count === 100000);
lines.push("");
lines.push("### Many keys: time per key");
lines.push("");
lines.push(`| call | ${timed.map((c) => `batch, ${keysHeading(c)} (ns) | loop, ${keysHeading(c)} (ns)`).join(" | ")} |`);
lines.push(`| --- |${timed.map(() => " ---: | ---: |").join("")}`);
for (const call of calls) {
    lines.push(`| ${call} | ${timed.map((c) => `${cell(call, c).batchNs.toFixed(1)} | ${cell(call, c).loopNs.toFixed(1)}`).join(" | ")} |`);
}

const own16 = find("16 bytes", "ostrand");
const raw16 = find("16 bytes", "xxhash-wasm");
const rs16 = find("16 bytes", "@node-rs");
const ownText = find("16-character string", "ostrand");
const wasmText = find("16-character string", "xxhash-wasm");
const copied = find("1 MiB", "ostrand cityHash64(Uint8Array)");
const inPlace = find("1 MiB", "ostrand cityHash64(allocate");
const raw1M = find("1 MiB", "xxhash-wasm");
const native1M = find("1 MiB", "native");
const slowest = (wanted) => many.results.filter((r) => wanted.includes(r.count))
    .reduce((low, r) => (r.speedup < low.speedup ? r : low));
const atScale = slowest([1000, 100000]);
const anyCount = slowest(counts);
const where = (r) => `${r.function}${r.form} at ${keysHeading(r.count)}: ${r.speedup.toFixed(2)}`;
lines.push("");
lines.push("### Goals");
lines.push("");
lines.push("| goal | figures | ratio | |");
lines.push("| --- | --- | ---: | --- |");
lines.push(`| 16 bytes: at most half of h64Raw | ${ns(own16)} against ${ns(raw16)} | ${(own16.ns / raw16.ns).toFixed(2)} | ${met(own16.ns <= raw16.ns / 2)} |`);
if (rs16) {
    lines.push(`| 16 bytes: at most @node-rs/xxhash's xxh64 | ${ns(own16)} against ${ns(rs16)} | ${(own16.ns / rs16.ns).toFixed(2)} | ${met(own16.ns <= rs16.ns)} |`);
}
lines.push(`| 16-character string: at most half of h64 | ${ns(ownText)} against ${ns(wasmText)} | ${(ownText.ns / wasmText.ns).toFixed(2)} | ${met(ownText.ns <= wasmText.ns / 2)} |`);
lines.push(`| 1 MiB copied in: at least 0.6 of native | ${copied.gbPerS.toFixed(1)} against ${native1M.gbPerS.toFixed(1)} GB/s | ${(copied.gbPerS / native1M.gbPerS).toFixed(2)} | ${met(copied.gbPerS >= 0.6 * native1M.gbPerS)} |`);
lines.push(`| 1 MiB in the module's memory: at least 0.7 of native | ${inPlace.gbPerS.toFixed(1)} against ${native1M.gbPerS.toFixed(1)} GB/s | ${(inPlace.gbPerS / native1M.gbPerS).toFixed(2)} | ${met(inPlace.gbPerS >= 0.7 * native1M.gbPerS)} |`);
lines.push(`| 1 MiB in the module's memory: ahead of h64Raw | ${inPlace.gbPerS.toFixed(1)} against ${raw1M.gbPerS.toFixed(1)} GB/s | ${(inPlace.gbPerS / raw1M.gbPerS).toFixed(2)} | ${met(inPlace.gbPerS > raw1M.gbPerS)} |`);
lines.push(`| every batch form at least its loop at 1,000 and 100,000 keys | the slowest, ${where(atScale)} | ${atScale.speedup.toFixed(2)} | ${met(atScale.speedup >= 1)} |`);
lines.push(`| every batch form at least its loop at every count | the slowest, ${where(anyCount)} | ${anyCount.speedup.toFixed(2)} | ${met(anyCount.speedup >= 1)} |`);
const responsive = page.medianLongestFrameGapMs < 100 && page.runs.every((r) => r.progressBarValues >= 2);
lines.push(`| the page: 1 GiB in under 1 s, its peak memory beside it | median ${(page.medianMs / 1000).toFixed(2)} s over ${page.runs.length} runs, every line ${page.allMatch ? "equal to" : "**not** equal to"} ostrandsum's; renderer PSS ${page.medianRestMiB.toFixed(0)} MiB at rest, ${page.medianPeakMiB.toFixed(0)} MiB at peak (median; highest ${page.maxPeakMiB.toFixed(0)} MiB) | | ${met(page.medianMs < 1000 && page.allMatch)} |`);
lines.push(`| the page responsive, its bar moving | longest gap between animation frames ${page.medianLongestFrameGapMs.toFixed(1)} ms (median over runs); ${page.runs.map((r) => r.progressBarValues).join(", ")} bar positions | | ${met(responsive)} |`);

lines.push("");
lines.push("### The page: 1 GiB");
lines.push("");
lines.push(`The medians over ${page.runs.length} runs; PSS is the renderers' proportional memory, from /proc, sampled every 20 ms, "at rest" the page before each run (which keeps the buffers of the runs before it).`);
lines.push("");
lines.push("| figure | value |");
lines.push("| --- | ---: |");
lines.push(`| time (s) | ${(page.medianMs / 1000).toFixed(2)} |`);
lines.push(`| PSS at rest (MiB) | ${page.medianRestMiB.toFixed(0)} |`);
lines.push(`| PSS at peak (MiB) | ${page.medianPeakMiB.toFixed(0)} |`);
lines.push(`| highest PSS at peak (MiB) | ${page.maxPeakMiB.toFixed(0)} |`);
lines.push(`| longest gap between animation frames (ms) | ${page.medianLongestFrameGapMs.toFixed(1)} |`);
lines.push("");
lines.push("### The page's runs");
lines.push("");
lines.push("| run | time (ms) | PSS at rest (MiB) | PSS at peak (MiB) | animation frames | longest frame gap (ms) | bar positions | progress texts |");
lines.push("| ---: | ---: | ---: | ---: | ---: | ---: | ---: | ---: |");
page.runs.forEach((r, i) => {
    lines.push(`| ${i + 1} | ${r.ms.toFixed(0)} | ${r.restMiB.toFixed(0)} | ${r.peakMiB.toFixed(0)} | ${r.frames} | ${r.longestFrameGapMs.toFixed(1)} | ${r.progressBarValues} | ${r.progressTextUpdates} |`);
});
console.log(lines.join("\n"));
