// SPDX-License-Identifier: MIT
// The file page: takes the files a person drops or picks, has the Worker hash
// them, prints their lines as ostrandsum does, and checks a pasted list.
// `document.body.dataset.state` tells what the page is doing ("ready",
// "busy", "done"), for a person's script or a test to wait on.
import {
    UsageError,
    checkSummary,
    checkedName,
    commandLine,
    planCheck,
    resultLine,
    selectionFromOptions,
} from "./ostrandsum-lines.js";
import { startHashWorker } from "./start-worker.js";

const $ = (id) => document.getElementById(id);
const ui = {
    bits: () => document.querySelector('input[name="bits"]:checked').value,
    seed: $("seed"),
    seeds: $("seeds"),
    tag: $("tag"),
    command: $("command"),
    optionError: $("option-error"),
    drop: $("drop"),
    files: $("files"),
    progress: $("progress"),
    progressText: $("progress-text"),
    lines: $("lines"),
    messages: $("messages"),
    copy: $("copy"),
    copyState: $("copy-state"),
    list: $("list"),
    check: $("check"),
    ignoreMissing: $("ignore-missing"),
    warn: $("warn"),
    checkLines: $("check-lines"),
    checkMessages: $("check-messages"),
};

// Why a file has no line: it could not be read, or the page could not hash it.
class HashFailure extends Error {
    constructor(message, kind) {
        super(message);
        this.kind = kind;
    }
}

// What a person is told when the hashing itself failed on a file twice, each
// time in a fresh Worker: the module's own words mean nothing to them.
const HASHING_FAILED = "the page could not hash this file (its hashing failed on it twice; the file itself is fine)";
const WORKER_FAILED = "the page could not hash this file (its hashing worker stopped twice)";

// The Worker and the jobs it has been given.  A new run throws away a busy
// Worker, so that a long file of a run no longer wanted stops at once.  A
// Worker whose hashing failed is replaced at once, and the jobs it held are
// given to the new one: the job it failed on once more, the others as they
// were, so that one bad call costs no other file its line.
class Hasher {
    constructor() {
        this.worker = null;
        this.jobs = new Map();
        this.nextId = 1;
        // Counts the Workers thrown away with their jobs: a job of an older
        // epoch never ends.
        this.epoch = 0;
    }

    start() {
        const worker = startHashWorker();
        this.worker = worker;
        worker.addEventListener("message", (event) => {
            // A Worker thrown away may still have messages on their way.
            if (this.worker === worker) {
                this.receive(event.data);
            }
        });
        worker.addEventListener("error", (event) => {
            event.preventDefault();
            if (this.worker === worker) {
                // Which job it failed on is not known: each has its one more
                // try.  A Worker that cannot even start is not started again
                // and again: the next job starts one, if none is left here.
                this.replace([...this.jobs.keys()], WORKER_FAILED, this.jobs.size > 0);
            }
        });
    }

    // Ends the Worker, fails the jobs given that have had their second try,
    // and hands the rest to a new Worker, started at once when `eager`.
    replace(blamed, failure, eager = true) {
        this.worker.terminate();
        this.worker = null;
        for (const id of blamed) {
            const job = this.jobs.get(id);
            if (job !== undefined && ++job.failures > 1) {
                this.jobs.delete(id);
                job.reject(new HashFailure(failure, "hash"));
            }
        }
        if (eager || this.jobs.size > 0) {
            this.start();
            for (const [id, job] of this.jobs) {
                this.send(id, job);
            }
        }
    }

    receive(message) {
        if (message.type === "broken") {
            this.replace([message.id], HASHING_FAILED);
            return;
        }
        const job = this.jobs.get(message.id);
        if (job === undefined) {
            return;
        }
        if (message.type === "progress") {
            job.onProgress(message.done, message.total);
            return;
        }
        this.jobs.delete(message.id);
        if (message.type === "result") {
            job.resolve(message.hex);
        } else {
            job.reject(new HashFailure(message.message, "read"));
        }
    }

    send(id, job) {
        this.worker.postMessage({ id, file: job.file, selection: job.selection });
    }

    hash(file, selection, onProgress) {
        if (this.worker === null) {
            this.start();
        }
        const id = this.nextId++;
        return new Promise((resolve, reject) => {
            const job = { file, selection, resolve, reject, onProgress, failures: 0 };
            this.jobs.set(id, job);
            this.send(id, job);
        });
    }

    // Ends every job in flight; the next one starts a fresh Worker.
    reset() {
        if (this.worker !== null && this.jobs.size > 0) {
            this.worker.terminate();
            this.worker = null;
            ++this.epoch;
            for (const job of this.jobs.values()) {
                job.reject(new HashFailure("stopped", "stopped"));
            }
            this.jobs.clear();
        }
    }
}

// An output of the page, shown as it comes: text gathered and added once a
// frame, each batch a block of its own, so that the browser lays out only
// the newest batch, not the thousands of lines before it, on every frame.
class Output {
    constructor(element) {
        this.element = element;
        this.pending = "";
        this.scheduled = false;
    }

    clear() {
        this.element.textContent = "";
        this.pending = "";
    }

    add(text) {
        this.pending += text;
        if (!this.scheduled) {
            this.scheduled = true;
            requestAnimationFrame(() => this.flush());
        }
    }

    flush() {
        this.scheduled = false;
        if (this.pending !== "") {
            const block = document.createElement("div");
            block.textContent = this.pending;
            this.element.append(block);
            this.pending = "";
        }
    }

    text() {
        this.flush();
        return this.element.textContent;
    }
}
const out = {
    lines: new Output(ui.lines),
    messages: new Output(ui.messages),
    checkLines: new Output(ui.checkLines),
    checkMessages: new Output(ui.checkMessages),
};

const hasher = new Hasher();
// The jobs in the Worker at once: enough to hide each small file's read
// behind the others'; the Worker reads large files one at a time anyway.
const HASHES_AHEAD = 16;
// Each file's results so far, by the function and seeds: a check after the
// lines (or the lines after a change back) hashes nothing twice.
const resultCache = new WeakMap();
let chosenFiles = [];
// Bumped by every new run; an older run that wakes up sees it and stops.
let generation = 0;

function selectionKey(selection) {
    return JSON.stringify(selection, (_, value) => (typeof value === "bigint" ? `0x${value.toString(16)}` : value));
}

function displayName(file) {
    return file.webkitRelativePath || file.name;
}

// A hash known, or on its way from the Worker of this epoch (a reset's
// Worker took the ones of the epochs before it along).
function hashCached(file, selection, onProgress) {
    let byKey = resultCache.get(file);
    if (byKey === undefined) {
        byKey = new Map();
        resultCache.set(file, byKey);
    }
    const key = selectionKey(selection);
    const known = byKey.get(key);
    if (known !== undefined && (known.hex !== undefined || known.epoch === hasher.epoch)) {
        return known.promise;
    }
    const entry = { epoch: hasher.epoch, hex: undefined, promise: hasher.hash(file, selection, onProgress) };
    byKey.set(key, entry);
    entry.promise.then(
        (hex) => {
            entry.hex = hex;
        },
        () => {
            if (byKey.get(key) === entry) {
                byKey.delete(key);
            }
        },
    );
    return entry.promise;
}

function formatBytes(count) {
    const units = ["bytes", "KiB", "MiB", "GiB", "TiB"];
    let unit = 0;
    while (count >= 1024 && unit < units.length - 1) {
        count /= 1024;
        ++unit;
    }
    return unit === 0 ? `${count} bytes` : `${count.toFixed(1)} ${units[unit]}`;
}

// Progress over a run's files together, by bytes, whichever of them are
// being read at the time.
function progressMeter(files) {
    const total = files.reduce((sum, file) => sum + file.size, 0);
    const counted = new Map();
    let bytes = 0;
    ui.progress.value = 0;
    const show = (file, fileBytes) => {
        bytes += fileBytes - (counted.get(file) ?? 0);
        counted.set(file, fileBytes);
        ui.progress.value = total > 0 ? bytes / total : 1;
        ui.progressText.textContent = `${displayName(file)}: ${formatBytes(Math.round(bytes))} of ${formatBytes(total)}`;
    };
    return {
        file(file) {
            return (done, body) => show(file, body > 0 ? (done / body) * file.size : file.size);
        },
        finished(file) {
            show(file, file.size);
        },
        end(text) {
            ui.progress.value = 1;
            ui.progressText.textContent = text;
        },
    };
}

// The hashes of jobs ({ file, selection }) in order, a few of them asked for
// ahead of the one awaited, each as { file, hex } or { file, error }.
async function* hashesInOrder(jobs, meter) {
    const ahead = [];
    let next = 0;
    const askAhead = () => {
        while (ahead.length < HASHES_AHEAD && next < jobs.length) {
            const { file, selection } = jobs[next++];
            ahead.push(
                hashCached(file, selection, meter.file(file)).then(
                    (hex) => ({ file, hex }),
                    (error) => ({ file, error }),
                ),
            );
        }
    };
    askAhead();
    while (ahead.length > 0) {
        const result = await ahead.shift();
        askAhead();
        yield result;
    }
}

// The selection the options give, or null after showing why there is none.
function currentSelection() {
    try {
        const selection = selectionFromOptions({ bits: ui.bits(), seed: ui.seed.value, seeds: ui.seeds.value });
        ui.optionError.hidden = true;
        ui.command.textContent = `${commandLine(selection, ui.tag.checked)} FILE...`;
        return selection;
    } catch (error) {
        if (!(error instanceof UsageError)) {
            throw error;
        }
        ui.optionError.textContent = error.message;
        ui.optionError.hidden = false;
        ui.command.textContent = "";
        return null;
    }
}

// Whoever waits on "done" reads every output whole.
function setState(state) {
    if (state === "done") {
        Object.values(out).forEach((output) => output.flush());
    }
    document.body.dataset.state = state;
}

// What became of a run's files, counted truthfully: "2 files hashed, 1 not read".
function runSummary(printed, failed) {
    const parts = [`${printed} ${printed === 1 ? "file" : "files"} hashed`];
    if (failed.read > 0) {
        parts.push(`${failed.read} not read`);
    }
    if (failed.hash > 0) {
        parts.push(`${failed.hash} not hashed`);
    }
    return parts.join(", ");
}

async function hashChosen() {
    const run = ++generation;
    hasher.reset();
    out.lines.clear();
    out.messages.clear();
    ui.copy.disabled = true;
    const selection = currentSelection();
    if (selection === null || chosenFiles.length === 0) {
        setState("ready");
        return;
    }
    setState("busy");
    const tag = ui.tag.checked;
    const meter = progressMeter(chosenFiles);
    let printed = 0;
    const failed = { read: 0, hash: 0 };
    const jobs = chosenFiles.map((file) => ({ file, selection }));
    for await (const { file, hex, error } of hashesInOrder(jobs, meter)) {
        if (run !== generation) {
            return;
        }
        if (error === undefined) {
            out.lines.add(resultLine(selection, displayName(file), hex, tag));
            ++printed;
        } else {
            ++failed[error.kind === "read" ? "read" : "hash"];
            out.messages.add(`${displayName(file)}: ${error.message}\n`);
        }
        meter.finished(file);
    }
    meter.end(runSummary(printed, failed));
    ui.copy.disabled = printed === 0;
    setState("done");
}

// Finds the chosen file a list line names: by its name, or else by the last
// part of a path, where one chosen file alone has that name.
function chosenFinder() {
    const byName = new Map();
    const byBase = new Map();
    for (const file of chosenFiles) {
        if (!byName.has(displayName(file))) {
            byName.set(displayName(file), file);
        }
        byBase.set(file.name, byBase.has(file.name) ? null : file);
    }
    return (name) => byName.get(name) ?? byBase.get(name.slice(name.lastIndexOf("/") + 1)) ?? undefined;
}

async function checkPasted() {
    const run = ++generation;
    hasher.reset();
    out.checkLines.clear();
    out.checkMessages.clear();
    const selection = currentSelection();
    if (selection === null) {
        return;
    }
    setState("busy");
    const plan = planCheck(ui.list.value, selection, { warn: ui.warn.checked });
    const ignoreMissing = ui.ignoreMissing.checked;
    const say = (message) => out.checkMessages.add(`${message}\n`);
    // The complaints about the list's lines come among the entries' own
    // messages, in the order of the lines.
    let noted = 0;
    const sayNotesBefore = (index) => {
        while (noted < plan.notes.length && plan.notes[noted].entriesBefore <= index) {
            say(plan.notes[noted++].text);
        }
    };
    const find = chosenFinder();
    const found = plan.entries.map((entry) => find(entry.name));
    const jobs = plan.entries
        .map((entry, index) => ({ file: found[index], selection: entry.selection }))
        .filter((job) => job.file !== undefined);
    const meter = progressMeter(jobs.map((job) => job.file));
    const hashes = hashesInOrder(jobs, meter);
    const outcomes = [];
    for (const [index, entry] of plan.entries.entries()) {
        sayNotesBefore(index);
        let outcome;
        if (found[index] === undefined) {
            outcome = ignoreMissing ? "skipped" : "unread";
            if (!ignoreMissing) {
                say(`${entry.name}: not among the chosen files`);
            }
        } else {
            const { file, hex, error } = (await hashes.next()).value;
            if (run !== generation) {
                return;
            }
            if (error === undefined) {
                outcome = hex === entry.expected ? "OK" : "FAILED";
            } else {
                outcome = "unread";
                say(`${entry.name}: ${error.message}`);
            }
            meter.finished(file);
        }
        outcomes.push(outcome);
        const word = { OK: "OK", FAILED: "FAILED", unread: "FAILED open or read" }[outcome];
        if (word !== undefined) {
            out.checkLines.add(`${checkedName(entry.name)}: ${word}\n`);
        }
    }
    sayNotesBefore(plan.entries.length);
    const summary = checkSummary(plan, outcomes, { ignoreMissing });
    summary.messages.forEach(say);
    meter.end(summary.passed ? "every listed file matched" : "the check failed");
    setState("done");
}

async function copyLines() {
    const text = out.lines.text();
    try {
        await navigator.clipboard.writeText(text);
    } catch {
        // Without the clipboard's permission (a page opened from a file, an
        // older browser): the selection and the copy command.
        const area = document.createElement("textarea");
        area.value = text;
        document.body.append(area);
        area.select();
        document.execCommand("copy");
        area.remove();
    }
    ui.copyState.textContent = "Copied";
    setTimeout(() => {
        ui.copyState.textContent = "";
    }, 2000);
}

function choose(fileList) {
    chosenFiles = [...fileList];
    // A check's verdicts were about the files chosen before.
    out.checkLines.clear();
    out.checkMessages.clear();
    hashChosenGuarded();
}

// A fault of the page itself is shown where its output goes, and the page
// does not stay busy for ever.
function guarded(task, output) {
    return async () => {
        try {
            await task();
        } catch (error) {
            output().add(`the page failed: ${error && error.stack ? error.stack : error}\n`);
            setState("done");
        }
    };
}
const hashChosenGuarded = guarded(hashChosen, () => out.messages);

ui.files.addEventListener("change", () => choose(ui.files.files));
// The drop zone is the chooser's button: a click, Enter or Space opens it.
ui.drop.addEventListener("click", () => ui.files.click());
ui.drop.addEventListener("keydown", (event) => {
    if ((event.key === "Enter" || event.key === " ") && !event.repeat) {
        // Space would scroll the page as well.
        event.preventDefault();
        ui.files.click();
    }
});
for (const input of [...document.querySelectorAll('input[name="bits"]'), ui.tag, ui.seed, ui.seeds]) {
    input.addEventListener("change", hashChosenGuarded);
}
ui.copy.addEventListener("click", copyLines);
ui.check.addEventListener("click", guarded(checkPasted, () => out.checkMessages));

// A file dropped anywhere is taken, never opened by the browser in place of the page.
window.addEventListener("dragover", (event) => {
    event.preventDefault();
    ui.drop.classList.add("over");
});
window.addEventListener("dragleave", (event) => {
    if (event.relatedTarget === null) {
        ui.drop.classList.remove("over");
    }
});
window.addEventListener("drop", (event) => {
    event.preventDefault();
    ui.drop.classList.remove("over");
    if (event.dataTransfer && event.dataTransfer.files.length > 0) {
        choose(event.dataTransfer.files);
    }
});

currentSelection();
setState("ready");
