// SPDX-License-Identifier: MIT
// The page's Worker, started from the source the built page carries inline
// (the element #hash-worker-source): a page opened straight from a file
// (file://) may start a Worker from a blob URL, never from a script file.
let workerUrl = null;

export function startHashWorker() {
    if (workerUrl === null) {
        const source = document.getElementById("hash-worker-source").textContent;
        workerUrl = URL.createObjectURL(new Blob([source], { type: "text/javascript" }));
    }
    return new Worker(workerUrl);
}
