// SPDX-License-Identifier: MIT
// Puts the benchmark's tables (report.mjs's output) into a report page,
// between its lines <!-- tables: begin --> and <!-- tables: end -->, leaving
// the rest of the page as it is.
//   node bench/js/write-tables.mjs PAGE TABLES
import { readFileSync, writeFileSync } from "node:fs";

const [page, tables] = process.argv.slice(2);
const begin = "<!-- tables: begin -->\n";
const end = "<!-- tables: end -->\n";
const text = readFileSync(page, "utf8");
if (!text.includes(begin) || !text.includes(end)) {
    console.error(`write-tables: ${page} has no ${begin.trim()} ... ${end.trim()} lines`);
    process.exit(1);
}
const [head, rest] = text.split(begin);
const tail = rest.slice(rest.indexOf(end) + end.length);
writeFileSync(page, `${head}${begin}\n${readFileSync(tables, "utf8").trimEnd()}\n\n${end}${tail}`);
