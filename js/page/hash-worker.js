// SPDX-License-Identifier: MIT
// The page's Web Worker: hashes the files the page sends and reports
// progress.  A large file is never read whole: its tail comes first (the
// long paths of the family begin with the input's last bytes), then the body
// in slices, a few of them read at once ahead of the one being hashed.
//
// Memory: every read fills a buffer of a fixed pool, made once and used again
// for every slice and every small file, through a byte stream's own-buffer
// reader.  A buffer from `Blob.arrayBuffer()` is freed only when the
// collector runs, and Chromium let a 1 GiB file's slices pile up to 320 MiB
// above the page at rest (4 GiB: 760 MiB) before it did; with the pool, the
// reads hold READ_AHEAD slices (64 MiB) and SMALL_READS small files (16 MiB)
// at most, whatever the files' sizes and number, and the module's memory one
// copy of its own 8 MiB slice beside them.  Measured as the renderer's PSS
// while hashing (js/browser-tests/page-memory.test.mjs, which holds the peak
// to 224 MiB above the page at rest), in headless Chromium 156 on an AMD EPYC
// Zen 3: the page at rest about 130 MiB; at peak about 260 MiB for 1 GiB and
// for 4 GiB alike (1 GiB in 0.8 s), 215 MiB for 300 files of 1 MiB, and
// about 300 MiB after these and 2,000 files of 64 KiB one after the other.
// The pool costs the smallest files some speed, since a byte stream costs
// each file more than `arrayBuffer()` does (3,000 files of 64 KiB: 3.1 s,
// against 2.1 s with `file.arrayBuffer()`), and buys a bound that does not
// depend on when the collector runs.
//
// A fault of the hashing module (a trap, or any error from a call that was
// given valid bytes) leaves its memory in a state nothing can trust: the
// Worker says so once, for the file it was hashing, and then answers nothing
// more; the page replaces it (page.js).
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
// about as many times faster up to four (1 GiB read into the pool, nothing
// hashed: 0.86 s two at a time, 0.57 s four at a time, on the benchmark's
// machine).
const READ_AHEAD = 4;
// Files up to this size are read whole and hashed side by side (the page
// keeps 16 in flight); larger ones one at a time, in slices.
const SMALL_FILE_BYTES = 1024 * 1024;
// As many small files read at once as the page keeps in flight.
const SMALL_READS = 16;
// At most this often a progress message, so that the page is not flooded.
const PROGRESS_INTERVAL_MS = 50;

// A failed read of the file, as against a failure of the hashing.
class ReadFailure extends Error {
    constructor(message, name) {
        super(message);
        this.errorName = name;
    }
}

// Buffers of one size, made on first need up to `count`, handed out and
// given back; a taker waits while all are out, which holds the reads back.
class BufferPool {
    constructor(size, count) {
        this.size = size;
        this.left = count;
        this.free = [];
        this.waiting = [];
    }

    take() {
        if (this.free.length > 0) {
            return Promise.resolve(this.free.pop());
        }
        if (this.left > 0) {
            --this.left;
            return Promise.resolve(new ArrayBuffer(this.size));
        }
        return new Promise((resolve) => this.waiting.push(resolve));
    }

    give(buffer) {
        // A read that failed keeps the buffer it was reading into (its stream
        // had taken it over): a new one takes its place.
        if (buffer.byteLength !== this.size) {
            buffer = new ArrayBuffer(this.size);
        }
        const waiter = this.waiting.shift();
        if (waiter === undefined) {
            this.free.push(buffer);
        } else {
            waiter(buffer);
        }
    }
}
const slicePool = new BufferPool(SLICE_BYTES, READ_AHEAD);
const smallPool = new BufferPool(SMALL_FILE_BYTES, SMALL_READS);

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

// The readers of the reads in flight.  Nothing else refers to a reader
// that waits on its stream, and Chromium may collect one with its stream,
// whose read then never ends.
const openReaders = new Set();

// The name of the error a failed read of the file gives.  A stream's
// error says only "network error"; a read of one byte names the cause.
async function failureName(file, error) {
    try {
        await file.slice(0, 1).arrayBuffer();
    } catch (cause) {
        return cause?.name;
    }
    return error?.name;
}

// Reads bytes [start, end) of the file into `buffer` (which the reader takes
// over and gives back, as `bytes.buffer`); a file now shorter is a changed one.
async function readInto(buffer, file, start, end) {
    const length = end - start;
    const reader = file.slice(start, end).stream().getReader({ mode: "byob" });
    openReaders.add(reader);
    let filled = 0;
    try {
        while (filled < length) {
            const { value, done } = await reader.read(new Uint8Array(buffer, filled, length - filled));
            if (value !== undefined) {
                buffer = value.buffer;
                filled += value.byteLength;
            }
            if (done) {
                break;
            }
        }
    } catch (error) {
        throw new ReadFailure(String(error?.message ?? error), await failureName(file, error));
    } finally {
        openReaders.delete(reader);
        reader.releaseLock();
    }
    if (filled !== length) {
        throw new ReadFailure("the file changed while it was read");
    }
    return new Uint8Array(buffer, 0, length);
}

// Runs `use` on bytes [start, end) of the file, read into a buffer of the
// pool, and gives the buffer back whatever happens.
async function withBytes(pool, file, start, end, use) {
    let buffer = await pool.take();
    try {
        const bytes = await readInto(buffer, file, start, end);
        buffer = bytes.buffer;
        return use(bytes);
    } finally {
        pool.give(buffer);
    }
}

// The hashing calls, whose every error is the module's.
class ModuleFault extends Error {
    constructor(error) {
        super(String(error?.message ?? error));
    }
}
function hashing(step) {
    try {
        return step();
    } catch (error) {
        throw new ModuleFault(error);
    }
}

// A small file is read whole, in one read: for thousands of small files the
// reads, not the hashing, take the time.
function hashSmallFile(file, selection) {
    const { StreamingHash, toHex } = ostrand;
    const length = file.size;
    return withBytes(smallPool, file, 0, length, (bytes) =>
        hashing(() => {
            const tail = bytes.subarray(Math.max(0, length - StreamingHash.tailSize));
            const hash = new StreamingHash(streamingOptions(selection, length, tail));
            hash.update(bytes.subarray(0, Number(hash.bodyLength)));
            return toHex(hash.digest(), selection.bits);
        }),
    );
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
    const hash = await withBytes(smallPool, file, tailStart, length, (tail) =>
        hashing(() => new StreamingHash(streamingOptions(selection, length, tail))),
    );
    const body = Number(hash.bodyLength);
    // Each slice is read into a buffer of the pool as soon as one is free,
    // and hashed in its turn; a slice's buffer goes back once it is hashed.
    const reads = [];
    let requested = 0;
    const readAhead = () => {
        while (reads.length < READ_AHEAD && requested < body) {
            const start = requested;
            const end = Math.min(body, start + SLICE_BYTES);
            const read = slicePool.take().then(async (buffer) => {
                try {
                    return await readInto(buffer, file, start, end);
                } catch (error) {
                    slicePool.give(buffer);
                    throw error;
                }
            });
            // A read still in flight when an earlier one fails is not waited for.
            read.catch(() => {});
            reads.push(read);
            requested = end;
        }
    };
    let done = 0;
    let failed = false;
    readAhead();
    try {
        while (reads.length > 0) {
            const chunk = await reads.shift();
            try {
                hashing(() => hash.update(chunk));
            } finally {
                slicePool.give(chunk.buffer);
            }
            readAhead();
            done += chunk.length;
            progress(done, body);
        }
    } catch (error) {
        failed = true;
        throw error;
    } finally {
        if (failed) {
            // The reads already asked for still give their buffers back.
            for (const read of reads) {
                read.then((chunk) => slicePool.give(chunk.buffer), () => {});
            }
        }
    }
    return hashing(() => toHex(hash.digest(), selection.bits));
}

// What a failed read means to the person who chose the file: the browser's
// own texts for these name no file and no cause they could act on.
const READ_FAILURES = {
    NotFoundError: "the file is no longer there (moved or removed since it was chosen)",
    NotReadableError: "the file could not be read (changed, or its permissions, since it was chosen)",
};

// Large files one at a time, each with its slices in flight; a small one at
// once, beside them, so that thousands of small files are not read one after
// the other.
let largeFiles = Promise.resolve();
// Set by the first fault of the module: nothing hashed after it is sent.
let broken = false;

async function run({ id, file, selection }) {
    // Selections come as plain data: BigInt seeds pass postMessage as they are.
    let lastReport = 0;
    const progress = (done, total) => {
        const now = performance.now();
        if (!broken && (now - lastReport >= PROGRESS_INTERVAL_MS || done === total)) {
            lastReport = now;
            self.postMessage({ type: "progress", id, done, total });
        }
    };
    let message;
    try {
        message = { type: "result", id, hex: await hashFile(file, selection, progress) };
    } catch (error) {
        if (error instanceof ReadFailure) {
            message = { type: "error", id, message: READ_FAILURES[error.errorName] ?? error.message };
        } else if (!broken) {
            broken = true;
            self.postMessage({ type: "broken", id, message: error.message });
        }
    }
    if (!broken) {
        self.postMessage(message);
    }
}

self.addEventListener("message", (event) => {
    if (event.data.file.size <= SMALL_FILE_BYTES) {
        run(event.data);
    } else {
        largeFiles = largeFiles.then(() => run(event.data));
    }
});
