// SPDX-License-Identifier: MIT
// The vector check inside a Worker: the page that starts it names the
// package's module, the table and the buffer in its message.
import { checkVectors } from "./vector-check.js";

self.addEventListener("message", async (event) => {
    try {
        const { moduleUrl, tableUrl, bufferUrl } = event.data;
        const m = await import(moduleUrl);
        const table = await (await fetch(tableUrl)).json();
        const buffer = new Uint8Array(await (await fetch(bufferUrl)).arrayBuffer());
        self.postMessage(checkVectors(m, table, buffer));
    } catch (error) {
        self.postMessage({ error: String(error && error.stack ? error.stack : error) });
    }
});
