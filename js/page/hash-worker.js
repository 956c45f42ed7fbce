// SPDX-License-Identifier: MIT
// The page's Web Worker: hashes the files the page sends and reports
// progress.  A large file is never read whole: its tail comes first (the
// long paths of the family begin with the input's last bytes), then the body
// in slices, a few of them read at once ahead of the one being hashed, so
// that memory stays under (READ_AHEAD + 1) slices for a file of any size.
//
// The built page runs this file as a classic Worker script, after the
// package's CommonJS build, whose exports it finds as `ostrandPackage`
// (js/page/build-page.mjs).
/* global ostrandPackage */
const ostrand = ostrandPackage;

// Large enough that a slice's read costs little beside its hashing, small
// enough that the progress bar moves several times a second.
const SLICE_BYTES = 16 * 1024 * 1024;
// Chromium reads one slice of a file at about 0.4 GB/s, and several at once
// about as many times faster up to four (1 GiB: 2.9 s one at a time, 1.1 s
// four at a time, 1.0 s eight at a time, on the benchmark's machine).
const READ_AHEAD = 4;
// Files up to this size are read whole and hashed side by side (the page
// keeps 16 in flight); larger ones one at a time, in slices.
const SMALL_FILE_BYTES = 1024 * 1024;
// At most this often a progress message, so that the page is not flooded.
const PROGRESS_INTERVAL_MS = 50;

function streamingOptions(selection, length, tail) {
    const options = { bits: selection.bits, length, tail };
    if (selection.seed !== undefined) {
        options.seed = BigInt(selection.seed);
    }
    if (selection.seeds !== undefined) {
        options.seeds = selection.seeds.map((s) => BigInt(s));
    }
    return options;
}

async function readSlice(file, start, end) {
    return new Uint8Array(await file.slice(start, end).arrayBuffer());
}

// A small file is read whole, in one read: for thousands of small files the
// reads, not the hashing, take the time.
async function hashSmallFile(file, selection) {
    const { StreamingHash, toHex } = ostrand;
    const length = file.size;
    const bytes = await readSlice(file, 0, length);
    if (bytes.length !== length) {
        throw new Error("the file changed while it was read");
    }
    const tail = bytes.subarray(Math.max(0, length - StreamingHash.tailSize));
    const hash = new StreamingHash(streamingOptions(selection, length, tail));
    hash.update(bytes.subarray(0, Number(hash.bodyLength)));
    return toHex(hash.digest(), selection.bits);
}

async function hashFile(file, selection, progress) {
    const { StreamingHash, toHex } = ostrand;
    const length = file.size;
    if (length <= SMALL_FILE_BYTES) {
        const hex = await hashSmallFile(file, selection);
        progress(1, 1);
        return hex;
    }
    const tailStart = Math.max(0, length - StreamingHash.tailSize);
    const tail = await readSlice(file, tailStart, length);
    if (tail.length !== length - tailStart) {
        throw new Error("the file changed while it was read");
    }
    const hash = new StreamingHash(streamingOptions(selection, length, tail));
    const body = Number(hash.bodyLength);
    const reads = [];
    let requested = 0;
    const readAhead = () => {
        while (reads.length < READ_AHEAD && requested < body) {
            const end = Math.min(body, requested + SLICE_BYTES);
            const bytes = readSlice(file, requested, end);
            // A read still in flight when an earlier one fails is not waited for.
            bytes.catch(() => {});
            reads.push({ expected: end - requested, bytes });
            requested = end;
        }
    };
    let done = 0;
    readAhead();
    while (reads.length > 0) {
        const read = reads.shift();
        const chunk = await read.bytes;
        if (chunk.length !== read.expected) {
            throw new Error("the file changed while it was read");
        }
        readAhead();
        hash.update(chunk);
        done += chunk.length;
        progress(done, body);
    }
    return toHex(hash.digest(), selection.bits);
}

// What a failed read means to the person who chose the file: the browser's
// own texts for these name no file and no cause they could act on.
const READ_FAILURES = {
    NotFoundError: "the file is no longer there (moved or removed since it was chosen)",
    NotReadableError: "the file could not be read (changed, or its permissions, since it was chosen)",
};

function readFailure(error) {
    return READ_FAILURES[error?.name] ?? String(error?.message ?? error);
}

// Large files one at a time, each with its slices in flight; a small one at
// once, beside them, so that thousands of small files are not read one after
// the other.  The page keeps 16 jobs in flight, so memory stays within one
// large file's slices (80 MiB) and 16 small files (16 MiB).
let largeFiles = Promise.resolve();

async function run({ id, file, selection }) {
    // Selections come as plain data: BigInt seeds pass postMessage as they are.
    let lastReport = 0;
    const progress = (done, total) => {
        const now = performance.now();
        if (now - lastReport >= PROGRESS_INTERVAL_MS || done === total) {
            lastReport = now;
            self.postMessage({ type: "progress", id, done, total });
        }
    };
    try {
        const hex = await hashFile(file, selection, progress);
        self.postMessage({ type: "result", id, hex });
    } catch (error) {
        self.postMessage({ type: "error", id, message: readFailure(error) });
    }
}

self.addEventListener("message", (event) => {
    if (event.data.file.size <= SMALL_FILE_BYTES) {
        run(event.data);
    } else {
        largeFiles = largeFiles.then(() => run(event.data));
    }
});
