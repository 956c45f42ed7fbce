// SPDX-License-Identifier: MIT
// The module's memory as the package sees it: views of it, made anew when it
// grows; blocks of its heap; and the input area, the one block that inputs
// are copied or encoded into.

// Inputs up to this size are copied into the module whole; larger ones that
// lie outside it are hashed in slices of this size by the streaming hash, so
// the module's memory stays bounded whatever the input.
export const SLICE = 8 << 20;

// Copies of a large view go in pieces of this size: glibc's memmove, which
// set() calls, moves up to a limit tied to the cache's size with rep movsb
// and past it with a vector loop, which on Zen 5 is the slower (4% of a 1 MiB
// hash, the copy included; 8% at 8 MiB; the same speed with rep movsb turned
// off).  Pieces of this size lie under the limit wherever it lies near a
// core's L2 cache.
const COPY_PIECE = 256 << 10;

export function createMemory(wasm) {
    const memory = wasm.memory;
    const m = {
        // The memory's buffer and views of it; the buffers it had before are
        // remembered to tell a stale view of the module's memory from an
        // empty input.
        buffer: null,
        bytes: null,
        words: null,
        oldBuffers: new WeakSet(),
        // The input area: kept between calls and replaced by a larger one as
        // inputs need (up to SLICE; a larger string gets a block of its own
        // for its call).
        areaAddress: 0,
        areaSize: 0,
        areaView: null,
        refresh,
        allocateOrThrow,
        area,
        copyIn,
    };

    function refresh() {
        // Growing the memory detaches its buffer, which empties every view of
        // it; this test is cheaper than reading memory.buffer on each call.
        if (m.bytes === null || m.bytes.length === 0) {
            if (m.buffer !== null) {
                m.oldBuffers.add(m.buffer);
            }
            m.buffer = memory.buffer;
            m.bytes = new Uint8Array(m.buffer);
            m.words = new BigUint64Array(m.buffer);
            m.areaView = null;
        }
    }

    function allocateOrThrow(size, caller = "") {
        const address = wasm.allocate(size) >>> 0;
        if (address === 0) {
            const by = caller === "" ? "" : `${caller}: `;
            throw new RangeError(`${by}the module's memory cannot grow by ${size} bytes`);
        }
        return address;
    }

    // The input area's address, at least size bytes long.
    function area(size) {
        if (size > m.areaSize) {
            // The new block first: where it cannot be had, the old one stays.
            const wanted = Math.min(Math.max(size, m.areaSize * 2, 4096), Math.max(size, SLICE));
            const address = allocateOrThrow(wanted);
            wasm.free(m.areaAddress);
            m.areaAddress = address;
            m.areaSize = wanted;
            m.areaView = null;
        }
        refresh();
        if (m.areaView === null) {
            m.areaView = m.bytes.subarray(m.areaAddress, m.areaAddress + m.areaSize);
        }
        return m.areaAddress;
    }

    // Copies view into the module's memory at address.
    function copyIn(view, address) {
        const length = view.length;
        if (length <= COPY_PIECE) {
            m.bytes.set(view, address);
            return;
        }
        for (let at = 0; at < length; at += COPY_PIECE) {
            m.bytes.set(view.subarray(at, at + COPY_PIECE), address + at);
        }
    }

    // Room for the short inputs, which are copied with no test of the area's size.
    area(4096);
    return m;
}
