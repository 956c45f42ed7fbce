// SPDX-License-Identifier: MIT
// The tables of the JavaScript benchmark and its goals, met or missed, in
// Markdown, from the records of bench.mjs and page-bench.mjs.
//   node bench/js/report.mjs NODE_JSON PAGE_JSON MACHINE PEERS_NODE_MODULES
import { readFileSync } from "node:fs";
import path from "node:path";

const [nodePath, pagePath, cpu, peers] = process.argv.slice(2);
const peerVersion = (name) => {
    try {
        return JSON.parse(readFileSync(path.join(peers, name, "package.json"), "utf8")).version;
    } catch {
        return "not installed";
    }
};
const node = JSON.parse(readFileSync(nodePath, "utf8"));
const page = JSON.parse(readFileSync(pagePath, "utf8"));
const find = (group, prefix) => node.results.find((r) => r.group === group && r.name.startsWith(prefix));
const ns = (r) => (r ? `${r.ns.toFixed(1)} ns` : "not installed");
const met = (ok) => (ok ? "met" : "**missed**");

const lines = [];
lines.push(`- Machine: ${cpu}.`);
lines.push(`- Node ${node.node} (V8 ${node.v8}); ostrand ${node.ostrand}; xxhash-wasm ${peerVersion("xxhash-wasm")}; @node-rs/xxhash ${peerVersion("@node-rs/xxhash")}.`);
lines.push(`- ${page.chromium}, headless; the page on a file of ${page.bytes} bytes.`);
lines.push(`Each figure is the median of ${node.rounds} rounds, the subjects taking turns within a round; the native figures are the median of 10 bursts of 11 passes, one burst after every tenth of the rounds.`);
lines.push("");
lines.push("| input | subject | time per call | throughput |");
lines.push("| --- | --- | ---: | ---: |");
for (const r of node.results) {
    lines.push(`| ${r.group} | ${r.name} | ${r.ns >= 1000 ? `${(r.ns / 1000).toFixed(1)} µs` : `${r.ns.toFixed(1)} ns`} | ${r.gbPerS ? `${r.gbPerS.toFixed(1)} GB/s` : ""} |`);
}
lines.push("");

const own16 = find("16 bytes", "ostrand");
const raw16 = find("16 bytes", "xxhash-wasm");
const rs16 = find("16 bytes", "@node-rs");
const ownText = find("16-character string", "ostrand");
const wasmText = find("16-character string", "xxhash-wasm");
const copied = find("1 MiB", "ostrand cityHash64(Uint8Array)");
const inPlace = find("1 MiB", "ostrand cityHash64(allocate");
const raw1M = find("1 MiB", "xxhash-wasm");
const native1M = find("1 MiB", "native");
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
const responsive = page.medianLongestFrameGapMs < 100 && page.runs.every((r) => r.progressBarValues >= 2);
lines.push(`| the page: 1 GiB in under 1 s, its peak memory beside it | median ${(page.medianMs / 1000).toFixed(2)} s over ${page.runs.length} runs, every line ${page.allMatch ? "equal to" : "**not** equal to"} ostrandsum's; renderer PSS ${page.medianRestMiB.toFixed(0)} MiB at rest, ${page.medianPeakMiB.toFixed(0)} MiB at peak (median; highest ${page.maxPeakMiB.toFixed(0)} MiB) | | ${met(page.medianMs < 1000 && page.allMatch)} |`);
lines.push(`| the page responsive, its bar moving | longest gap between animation frames ${page.medianLongestFrameGapMs.toFixed(1)} ms (median over runs); ${page.runs.map((r) => r.progressBarValues).join(", ")} bar positions | | ${met(responsive)} |`);
lines.push("");
lines.push("The page's runs:");
lines.push("");
lines.push("| run | time | PSS at rest | PSS at peak | animation frames | longest frame gap | bar positions | progress texts |");
lines.push("| ---: | ---: | ---: | ---: | ---: | ---: | ---: | ---: |");
page.runs.forEach((r, i) => {
    lines.push(`| ${i + 1} | ${r.ms.toFixed(0)} ms | ${r.restMiB.toFixed(0)} MiB | ${r.peakMiB.toFixed(0)} MiB | ${r.frames} | ${r.longestFrameGapMs.toFixed(1)} ms | ${r.progressBarValues} | ${r.progressTextUpdates} |`);
});
console.log(lines.join("\n"));
