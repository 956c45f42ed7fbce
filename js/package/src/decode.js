// SPDX-License-Identifier: MIT
// The module's bytes from their base64 text, with what every runtime has
// (atob: Node 16 and later, browsers, Workers, edge runtimes).

export function decodeModuleBytes(text) {
    const binary = atob(text);
    const bytes = new Uint8Array(binary.length);
    for (let i = 0; i < binary.length; i++) {
        bytes[i] = binary.charCodeAt(i);
    }
    return bytes;
}
