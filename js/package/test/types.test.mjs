// SPDX-License-Identifier: MIT
// The package's type declarations under TypeScript's strict checks, as
// Node's own module resolution and as a bundler's read them: the uses in
// types/ compile, and those marked @ts-expect-error are refused.  Skipped
// where tsc is missing (scripts/install-deps.sh installs it).
import { execFileSync } from "node:child_process";
import { cpSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { after, test } from "node:test";
import { fileURLToPath } from "node:url";

import { packageDir } from "./support.mjs";

const here = dirname(fileURLToPath(import.meta.url));
let tsc = null;
try {
    tsc = execFileSync("sh", ["-c", "command -v tsc"], { encoding: "utf8" }).trim() || null;
} catch {
    tsc = null;
}

const work = mkdtempSync(join(tmpdir(), "ostrand-types-"));
after(() => rmSync(work, { recursive: true, force: true }));
// The package as a project's dependency, copied (not linked) into its node_modules.
for (const file of ["package.json", "index.d.mts", "index.d.cts", "index.mjs", "index.cjs", "edge.mjs",
                    "bind.d.mts", "bind.d.cts", "bind.mjs", "bind.cjs"]) {
    cpSync(join(packageDir, file), join(work, "node_modules", "ostrand", file));
}
cpSync(join(here, "types"), work, { recursive: true });

const RESOLUTIONS = [
    ["Node's resolution", { module: "node16", moduleResolution: "node16" }, ["uses.mts", "uses.cts"]],
    ["a bundler's resolution", { module: "esnext", moduleResolution: "bundler" }, ["uses.mts"]],
    // The edge entry's declarations, as a Workers bundler picks them.
    ["a workerd bundler's resolution",
     { module: "esnext", moduleResolution: "bundler", customConditions: ["workerd"] }, ["uses.mts"]],
];

for (const [name, options, files] of RESOLUTIONS) {
    test(`the declarations under ${name}`, { skip: tsc === null && "tsc is not installed" }, () => {
        const config = join(work, `tsconfig-${name.replaceAll(/\W/g, "-")}.json`);
        writeFileSync(config, JSON.stringify({
            compilerOptions: { ...options, strict: true, noEmit: true, target: "es2022",
                               lib: ["es2022"], types: [] },
            files,
        }));
        execFileSync(tsc, ["-p", config], { cwd: work, stdio: ["ignore", "inherit", "inherit"] });
    });
}
