// SPDX-License-Identifier: MIT
// What the browser tests share: Debian's Chromium found on PATH and started
// headless with a profile of its own, and a small static server on the
// loopback address for the built package, the page and the vector table.
import { accessSync, constants, createReadStream, readFileSync, readdirSync, statSync } from "node:fs";
import { lstat, mkdir, mkdtemp, rm } from "node:fs/promises";
import { createServer } from "node:http";
import { createRequire } from "node:module";
import { tmpdir } from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";

const here = path.dirname(fileURLToPath(import.meta.url));
export const sourceRoot = path.resolve(here, "../..");

// The test's settings, from ctest's environment, with defaults for a run by
// hand from the source tree after a build of the release preset.
const fromEnvironment = (name, fallback) => path.resolve(process.env[name] ?? fallback);
export const settings = {
    packageDir: fromEnvironment("OSTRAND_JS_PACKAGE_DIR", path.join(sourceRoot, "build/release/js/package")),
    ostrandsum: fromEnvironment("OSTRANDSUM", path.join(sourceRoot, "build/release/bin/ostrandsum")),
    artefacts: fromEnvironment("OSTRAND_BROWSER_ARTEFACTS", path.join(sourceRoot, "build/release/js/browser-tests/artefacts")),
    // The folder whose node_modules holds puppeteer-core (install.sh puts it there).
    modules: fromEnvironment("OSTRAND_BROWSER_MODULES", here),
    // Where the browser's profile and the test files go, each in a folder of its own; in the
    // build tree under ctest, so that a test killed before its clean-up leaves nothing elsewhere.
    scratch: fromEnvironment("OSTRAND_BROWSER_SCRATCH", tmpdir()),
};

// A new folder of our own for scratch files (mode 0700, never one that was there before).
export async function scratchFolder(prefix) {
    await mkdir(settings.scratch, { recursive: true });
    return mkdtemp(path.join(settings.scratch, prefix));
}

// Bytes that differ from file to file and from place to place.
export function patterned(size, salt) {
    const bytes = Buffer.alloc(size);
    let x = (0x9e3779b9 ^ salt) >>> 0;
    for (let i = 0; i < size; ++i) {
        x = (Math.imul(x, 1664525) + 1013904223) >>> 0;
        bytes[i] = x >>> 24;
    }
    return bytes;
}

// What a test file of the page needs: a scratch folder of its own for its
// files, the built package served, and a browser; `close` ends all three.
export async function pageSession(prefix) {
    const fixtures = await scratchFolder(prefix);
    const server = await startServer({ "/package/": settings.packageDir });
    const chromium = await launchBrowser();
    return {
        fixtures,
        server,
        chromium,
        async close() {
            await chromium.close();
            await server.close();
            await rm(fixtures, { recursive: true, force: true });
        },
    };
}

export function findChromium() {
    for (const dir of (process.env.PATH ?? "").split(path.delimiter)) {
        if (dir === "") {
            continue;
        }
        const candidate = path.join(dir, "chromium");
        try {
            accessSync(candidate, constants.X_OK);
            if (statSync(candidate).isFile()) {
                return candidate;
            }
        } catch {
            // Not in this folder of PATH.
        }
    }
    return null;
}

// Why the browser tests cannot run here, or null.
export function skipReason() {
    if (findChromium() === null) {
        return "chromium is not on PATH (Debian's package chromium)";
    }
    return null;
}

const CONTENT_TYPES = {
    ".html": "text/html; charset=utf-8",
    ".js": "text/javascript; charset=utf-8",
    ".mjs": "text/javascript; charset=utf-8",
    ".css": "text/css; charset=utf-8",
    ".json": "application/json",
    ".wasm": "application/wasm",
};

// Serves regular files under each root at its URL prefix ("/package/" ->
// the built package), and the buffers handed to `extra` by path; a path
// that climbs out of its root, or a link, is not found.
export async function startServer(roots, extra = new Map()) {
    const server = createServer(async (request, response) => {
        const notFound = () => {
            response.writeHead(404, { "content-type": "text/plain" });
            response.end("not found\n");
        };
        try {
            const url = new URL(request.url, "http://localhost");
            const pathname = decodeURIComponent(url.pathname);
            if (extra.has(pathname)) {
                response.writeHead(200, { "content-type": "application/octet-stream", "cache-control": "no-store" });
                response.end(extra.get(pathname));
                return;
            }
            const prefix = Object.keys(roots).find((p) => pathname.startsWith(p));
            if (prefix === undefined) {
                return notFound();
            }
            const root = roots[prefix];
            const file = path.resolve(root, `.${pathname.slice(prefix.length - 1)}`);
            if (file !== root && !file.startsWith(root + path.sep)) {
                return notFound();
            }
            const info = await lstat(file).catch(() => null);
            if (info === null || !info.isFile()) {
                return notFound();
            }
            response.writeHead(200, {
                "content-type": CONTENT_TYPES[path.extname(file)] ?? "application/octet-stream",
                "cache-control": "no-store",
            });
            createReadStream(file).pipe(response);
        } catch {
            notFound();
        }
    });
    await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
    const { port } = server.address();
    return {
        origin: `http://127.0.0.1:${port}`,
        close: () => new Promise((resolve) => server.close(resolve)),
    };
}

export async function launchBrowser() {
    const puppeteer = createRequire(path.join(settings.modules, "package.json"))("puppeteer-core");
    const profile = await scratchFolder("chromium-");
    const args = [
        "--headless",
        "--disable-gpu",
        "--disable-quic",
        "--no-first-run",
        "--disable-background-networking",
        "--disable-component-update",
        "--disable-sync",
        `--user-data-dir=${profile}`,
    ];
    // Chromium's sandbox refuses to start as root; an ordinary user keeps it.
    if (process.getuid && process.getuid() === 0) {
        args.push("--no-sandbox");
    }
    const browser = await puppeteer.launch({
        executablePath: findChromium(),
        headless: true,
        args,
        protocolTimeout: 120_000,
        // Over a pipe, Chromium ends with this process, even when it is killed.
        pipe: true,
    });
    return {
        browser,
        async close() {
            await browser.close();
            await rm(profile, { recursive: true, force: true });
        },
    };
}

// The page's console and uncaught errors, kept for a failing test's message.
export function recordConsole(page) {
    const lines = [];
    page.on("console", (message) => lines.push(`console.${message.type()}: ${message.text()}`));
    page.on("pageerror", (error) => lines.push(`page error: ${error.message}`));
    return lines;
}

// The reference buffer of the vector table, made as its "algorithm" says.
export function referenceBuffer(description) {
    const mask = (1n << 64n) - 1n;
    const p = description.parameters;
    let a = BigInt(p.a);
    let b = BigInt(p.b);
    const multiplier = BigInt(p.multiplier);
    const xorShift = BigInt(p.xor_shift);
    const byteShift = BigInt(p.byte_shift);
    const out = Buffer.alloc(description.size);
    for (let i = 0; i < description.size; ++i) {
        a = (a + b) & mask;
        b = (b + a) & mask;
        a = ((a ^ (a >> xorShift)) * multiplier) & mask;
        b = (((b ^ (b >> xorShift)) * multiplier) + BigInt(i)) & mask;
        out[i] = Number((b >> byteShift) & 0xffn);
    }
    if (out.subarray(0, 8).toString("hex") !== description.first_bytes || out.subarray(-4).toString("hex") !== description.last_bytes) {
        throw new Error("the reference buffer does not start and end as the table says");
    }
    return out;
}

// The processes Chromium started below `rootPid`, with their command lines.
function descendants(rootPid) {
    const parents = new Map();
    for (const entry of readdirSync("/proc")) {
        if (!/^\d+$/.test(entry)) {
            continue;
        }
        try {
            // The parent is the fourth field, after the command's name in parentheses.
            const stat = readFileSync(`/proc/${entry}/stat`, "utf8");
            parents.set(Number(entry), Number(stat.slice(stat.lastIndexOf(")") + 2).split(" ")[1]));
        } catch {
            // Gone since the folder was read.
        }
    }
    const found = [];
    const within = (pid) => {
        for (let p = pid; p > 1; p = parents.get(p) ?? 0) {
            if (p === rootPid) {
                return true;
            }
        }
        return false;
    };
    for (const pid of parents.keys()) {
        if (pid !== rootPid && within(pid)) {
            found.push(pid);
        }
    }
    return found;
}

// The proportional memory (PSS, in bytes) of a process, or 0 once it is gone.
function pssBytes(pid) {
    try {
        const match = /^Pss:\s+(\d+) kB/m.exec(readFileSync(`/proc/${pid}/smaps_rollup`, "utf8"));
        return match === null ? 0 : Number(match[1]) * 1024;
    } catch {
        return 0;
    }
}

// Samples the PSS of the browser's renderers (the page and its Worker run in
// one of them; all of them are added up, so the figure is never too low)
// every few milliseconds until stopped, and gives the peak and the samples.
export function sampleRendererMemory(browser, intervalMs = 20) {
    const root = browser.process().pid;
    const isRenderer = (pid) => {
        try {
            return readFileSync(`/proc/${pid}/cmdline`, "utf8").includes("--type=renderer");
        } catch {
            return false;
        }
    };
    let renderers = descendants(root).filter(isRenderer);
    const samples = [];
    const sample = () => {
        samples.push(renderers.reduce((sum, pid) => sum + pssBytes(pid), 0));
    };
    sample();
    const timer = setInterval(sample, intervalMs);
    const finder = setInterval(() => {
        renderers = descendants(root).filter(isRenderer);
    }, 500);
    return {
        stop() {
            clearInterval(timer);
            clearInterval(finder);
            sample();
            return { peak: Math.max(...samples), first: samples[0], samples };
        },
    };
}
