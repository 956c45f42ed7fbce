// SPDX-License-Identifier: MIT
// Writes the file page as one self-contained HTML file: its style, its
// script (the ES modules of this folder joined into one classic script) and
// its Worker's source (the package's CommonJS build, then hash-worker.js)
// inline.  A browser runs no module script and starts no Worker from a file
// of a page opened as file://, and this page must work opened so, straight
// from the package's folder, as well as served.
//
//   node build-page.mjs --package-cjs PACKAGE/index.cjs --out PAGE/index.html
import { mkdirSync, readFileSync, writeFileSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { parseArgs } from "node:util";

const here = dirname(fileURLToPath(import.meta.url));
const { values } = parseArgs({
    options: {
        "package-cjs": { type: "string" },
        out: { type: "string" },
    },
});
for (const name of ["package-cjs", "out"]) {
    if (!values[name]) {
        throw new Error(`build-page: --${name} is missing`);
    }
}

const read = (name) => readFileSync(join(here, name), "utf8");
const withoutLicenceLine = (text) => text.replace(/^\/\/ SPDX-License-Identifier: MIT\n/, "");

// An ES module of this folder as part of one classic script: its imports
// dropped (the modules it imports come before it in the same scope) and its
// exports made plain declarations.
function asScriptPart(name) {
    const text = withoutLicenceLine(read(name))
        .replace(/^import\s*\{[^}]*\}\s*from\s*"\.\/[\w-]+\.js";\n/gm, "")
        .replace(/^export (?=(const|let|class|function|async function) )/gm, "");
    if (/^\s*(import|export)\b/m.test(text) || /\bimport\.meta\b|\bimport\(/.test(text)) {
        throw new Error(`build-page: ${name} has module syntax this build does not turn into a script`);
    }
    return `// ${name}\n${text}`;
}

// Text that ends an inline script, or opens the parser's escaped state.
function checkInlinable(label, text) {
    if (/<\/script|<!--/i.test(text)) {
        throw new Error(`build-page: ${label} holds "</script" or "<!--", which cannot stand inside a script element`);
    }
    return text;
}

const script = checkInlinable(
    "the page's script",
    `"use strict";\n(() => {\n${["ostrandsum-lines.js", "start-worker.js", "page.js"].map(asScriptPart).join("\n")}})();\n`,
);

// The package's CommonJS build, given a module object of its own, then the
// Worker's code, which takes its exports as `ostrandPackage`.
const packageCjs = withoutLicenceLine(readFileSync(values["package-cjs"], "utf8"));
const worker = checkInlinable(
    "the Worker's source",
    `"use strict";\nconst ostrandPackage = (() => {\nconst module = { exports: {} };\n${packageCjs}\nreturn module.exports;\n})();\n` +
        asScriptPart("hash-worker.js"),
);
const style = checkInlinable("the style", read("page.css").replace(/^\/\* SPDX-License-Identifier: MIT \*\/\n/, ""));

const slots = {
    style: `<style>\n${style}</style>`,
    worker: `<script type="text/plain" id="hash-worker-source">\n${worker}</script>`,
    script: `<script>\n${script}</script>`,
};
let html = read("index.html");
for (const [slot, content] of Object.entries(slots)) {
    const marker = `<!-- build-page: ${slot} -->`;
    if (html.split(marker).length !== 2) {
        throw new Error(`build-page: index.html must hold ${marker} once`);
    }
    html = html.replace(marker, () => content);
}
mkdirSync(dirname(values.out), { recursive: true });
writeFileSync(values.out, html);
