// SPDX-License-Identifier: MIT
// The page's Web Worker: hashes the files the page sends, one at a time, and
// reports progress.  A file is never read whole: its tail comes first (the
// long paths of the family begin with the input's last bytes), then the body
// in slices, two at most in memory at once (the one hashed and the one read
// ahead), so a file of any size fits.
import { StreamingHash, toHex } from "./ostrand-package.js";

// Large enough that a slice's read costs little beside its hashing, small
// enough that the progress bar moves several times a second.
const SLICE_BYTES = 16 * 1024 * 1024;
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

async function hashFile(file, selection, progress) {
    const length = file.size;
    const tailStart = Math.max(0, length - StreamingHash.tailSize);
    const tail = await readSlice(file, tailStart, length);
    if (tail.length !== length - tailStart) {
        throw new Error("the file changed while it was read");
    }
    const hash = new StreamingHash(streamingOptions(selection, length, tail));
    const body = Number(hash.bodyLength);
    let done = 0;
    let next = body > 0 ? readSlice(file, 0, Math.min(body, SLICE_BYTES)) : null;
    while (next !== null) {
        const chunk = await next;
        if (chunk.length === 0) {
            throw new Error("the file changed while it was read");
        }
        const end = done + chunk.length;
        next = end < body ? readSlice(file, end, Math.min(body, end + SLICE_BYTES)) : null;
        hash.update(chunk);
        done = end;
        progress(done, body);
    }
    return toHex(hash.digest(), selection.bits);
}

// Selections come as plain data: BigInt seeds pass postMessage as they are.
let queue = Promise.resolve();

self.addEventListener("message", (event) => {
    const { id, file, selection } = event.data;
    queue = queue.then(async () => {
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
            // Chromium's NotReadableError is a file gone or changed since it was picked.
            const message = error && error.name === "NotReadableError" ? "the file could not be read (moved, changed or removed since it was chosen)" : String(error && error.message ? error.message : error);
            self.postMessage({ type: "error", id, message });
        }
    });
});
