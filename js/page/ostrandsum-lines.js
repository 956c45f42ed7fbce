// SPDX-License-Identifier: MIT
// The text of ostrandsum's lines, for the file page: the result line of a
// file (plain or --tag), the seeds as its command line reads them, and the
// parsing and reporting of a checksum list as `ostrandsum --check` does it.
// No DOM here, so that Node's test runner checks it as it is.

export const FUNCTIONS = Object.freeze({
    CityHash32: { bits: 32, seeded: false },
    CityHash64: { bits: 64, seeded: false },
    CityHash64WithSeed: { bits: 64, seeded: true },
    CityHash64WithSeeds: { bits: 64, seeded: true },
    CityHash128: { bits: 128, seeded: false },
    CityHash128WithSeed: { bits: 128, seeded: true },
});

const UNSEEDED_OF_WIDTH = { 32: "CityHash32", 64: "CityHash64", 128: "CityHash128" };

// A choice the page cannot run, worded as ostrandsum words its own.
export class UsageError extends Error {}

// A number of up to `bits` bits: decimal, 0x-hex, or exactly `bareHexDigits`
// hex digits without the prefix; null when the text is none of these.
function parseNumber(text, bits, bareHexDigits = 0) {
    let hex = false;
    if (text.startsWith("0x") || text.startsWith("0X")) {
        hex = true;
        text = text.slice(2);
    } else if (bareHexDigits !== 0 && text.length === bareHexDigits) {
        hex = true;
    }
    if (!(hex ? /^[0-9a-fA-F]+$/ : /^[0-9]+$/).test(text)) {
        return null;
    }
    const value = BigInt(hex ? `0x${text}` : text);
    return value >> BigInt(bits) === 0n ? value : null;
}

function parseWord(option, text) {
    const value = parseNumber(text, 64);
    if (value === null) {
        throw new UsageError(
            `option ${option}: '${text}' is not a 64-bit number (decimal or 0x-hex)`,
        );
    }
    return value;
}

function parseSeed128(text) {
    const comma = text.indexOf(",");
    if (comma !== -1) {
        const low = parseWord("--seed", text.slice(0, comma));
        const high = parseWord("--seed", text.slice(comma + 1));
        return (high << 64n) | low;
    }
    const value = parseNumber(text, 128, 32);
    if (value === null) {
        throw new UsageError(
            `option --seed: '${text}' is not a 128-bit number (decimal, 0x-hex, exactly 32 ` +
                "hex digits high half first, or LOW,HIGH with each half decimal or 0x-hex)",
        );
    }
    return value;
}

// The function and seeds that `-a BITS [--seed SEED] [--seeds SEEDS]` choose;
// an empty seed text is an option not given.  Throws a UsageError.
export function selectionFromOptions({ bits, seed = "", seeds = "" }) {
    const width = Number(bits);
    if (!(width in UNSEEDED_OF_WIDTH)) {
        throw new UsageError(
            `option --algorithm: '${bits}' is not one of 32, 64, 128, CityHash32, CityHash64, CityHash128`,
        );
    }
    seed = seed.trim();
    seeds = seeds.trim();
    if (seed !== "" && seeds !== "") {
        throw new UsageError("options --seed and --seeds exclude each other");
    }
    if (seed !== "") {
        if (width === 32) {
            throw new UsageError("option --seed: CityHash32 takes no seed");
        }
        if (width === 64) {
            return { name: "CityHash64WithSeed", bits: 64, seed: parseWord("--seed", seed) };
        }
        return { name: "CityHash128WithSeed", bits: 128, seed: parseSeed128(seed) };
    }
    if (seeds !== "") {
        if (width !== 64) {
            throw new UsageError("option --seeds: only CityHash64 takes two seeds");
        }
        const comma = seeds.indexOf(",");
        if (comma === -1) {
            throw new UsageError(`option --seeds: '${seeds}' is not two numbers A,B`);
        }
        return {
            name: "CityHash64WithSeeds",
            bits: 64,
            seeds: [parseWord("--seeds", seeds.slice(0, comma)), parseWord("--seeds", seeds.slice(comma + 1))],
        };
    }
    return { name: UNSEEDED_OF_WIDTH[width], bits: width };
}

// The command line that prints what the page prints, for a reader to rerun.
export function commandLine(selection, tag) {
    const words = ["ostrandsum"];
    if (selection.bits !== 64) {
        words.push("-a", String(selection.bits));
    }
    if (selection.seed !== undefined) {
        words.push(`--seed=0x${selection.seed.toString(16)}`);
    }
    if (selection.seeds !== undefined) {
        words.push(`--seeds=0x${selection.seeds[0].toString(16)},0x${selection.seeds[1].toString(16)}`);
    }
    if (tag) {
        words.push("--tag");
    }
    return words.join(" ");
}

export function needsEscaping(name) {
    return /[\\\n\r]/.test(name);
}

export function escapeName(name) {
    return name.replace(/[\\\n\r]/g, (c) => (c === "\\" ? "\\\\" : c === "\n" ? "\\n" : "\\r"));
}

// The name an escaped list line holds, or null for a backslash that escapes
// nothing known.
export function unescapeName(text) {
    let out = "";
    for (let i = 0; i < text.length; ++i) {
        if (text[i] !== "\\") {
            out += text[i];
            continue;
        }
        const next = text[++i];
        if (next === "\\") {
            out += "\\";
        } else if (next === "n") {
            out += "\n";
        } else if (next === "r") {
            out += "\r";
        } else {
            return null;
        }
    }
    return out;
}

// One line of output for a file, with its newline: "HASH  NAME", or with
// --tag "FUNCTION (NAME) = HASH".
export function resultLine(selection, name, hex, tag) {
    const escaped = needsEscaping(name);
    const shown = escaped ? escapeName(name) : name;
    const body = tag ? `${selection.name} (${shown}) = ${hex}` : `${hex}  ${shown}`;
    return `${escaped ? "\\" : ""}${body}\n`;
}

function parseHex(text, bits) {
    return text.length === bits / 4 && /^[0-9a-fA-F]+$/.test(text) ? text.toLowerCase() : null;
}

function parseTagged(functionName, rest, escaped) {
    // rest is "NAME) = HASH"; the name may hold ") = " itself, so the last one ends it.
    const separator = ") = ";
    const end = rest.lastIndexOf(separator);
    if (end === -1) {
        return null;
    }
    const bits = FUNCTIONS[functionName].bits;
    const expected = parseHex(rest.slice(end + separator.length), bits);
    const nameText = rest.slice(0, end);
    const name = nameText === "" ? null : escaped ? unescapeName(nameText) : nameText;
    if (expected === null || name === null) {
        return null;
    }
    return { tagged: functionName, bits, expected, name };
}

function parseUntagged(line, escaped, state) {
    const digits = /^[0-9a-fA-F]*/.exec(line)[0].length;
    const bits = digits * 4;
    if (![32, 64, 128].includes(bits) || digits === line.length || (line[digits] !== " " && line[digits] !== "\t")) {
        return null;
    }
    let nameStart = digits + 1;
    // A second space, or the '*' of a list made in binary mode, unless the
    // name is one character long.
    const two = line.length - nameStart > 1 && (line[nameStart] === " " || line[nameStart] === "*");
    if (!two) {
        if (state.separator === "two") {
            return null;
        }
        state.separator = "one";
    } else if (state.separator !== "one") {
        state.separator = "two";
        ++nameStart;
    }
    const expected = parseHex(line.slice(0, digits), bits);
    const nameText = line.slice(nameStart);
    const name = nameText === "" ? null : escaped ? unescapeName(nameText) : nameText;
    if (expected === null || name === null) {
        return null;
    }
    return { tagged: null, bits, expected, name };
}

// One line of a checksum list: null for a blank or comment line, "malformed",
// or the entry { tagged, bits, expected, name }.  `state` carries, from line
// to line, whether the list separates hash and name by one space or two.
export function parseCheckLine(line, state) {
    if (line.endsWith("\r")) {
        line = line.slice(0, -1);
    }
    if (line === "" || line[0] === "#") {
        return null;
    }
    const start = line.search(/[^ \t]/);
    if (start === -1) {
        return "malformed";
    }
    line = line.slice(start);
    const escaped = line[0] === "\\";
    if (escaped) {
        line = line.slice(1);
    }
    // No function's name holds a space, so a tag ends at the first " (".
    const tagEnd = line.indexOf(" (");
    if (tagEnd !== -1 && Object.hasOwn(FUNCTIONS, line.slice(0, tagEnd))) {
        return parseTagged(line.slice(0, tagEnd), line.slice(tagEnd + 2), escaped) ?? "malformed";
    }
    return parseUntagged(line, escaped, state) ?? "malformed";
}

// The function an entry is checked with: a tag names it (a seeded one only
// when the chosen function is that one, for its seed); an untagged line takes
// the chosen function at the chosen width, else the unseeded one of its width.
export function selectionForEntry(entry, chosen) {
    if (entry.tagged !== null) {
        if (!FUNCTIONS[entry.tagged].seeded) {
            return { name: entry.tagged, bits: entry.bits };
        }
        return chosen.name === entry.tagged ? chosen : null;
    }
    if (chosen.bits === entry.bits) {
        return chosen;
    }
    return { name: UNSEEDED_OF_WIDTH[entry.bits], bits: entry.bits };
}

const SEED_OPTIONS = {
    CityHash64WithSeed: "--seed",
    CityHash64WithSeeds: "--seeds",
    CityHash128WithSeed: "-a 128 --seed",
};

// The work a pasted list asks for: its entries, each with the function that
// checks it, and the complaints about lines that cannot be checked, each
// also as a note with the count of entries before it, so that the page can
// print it among the entries' own messages in the order of the lines, as
// ostrandsum does.  The
// list is named as ostrandsum names a list read from its standard input,
// quoted as it quotes a name with a space.
export function planCheck(listText, chosen, { listName = "'standard input'", warn = false } = {}) {
    const state = { separator: null };
    const entries = [];
    const messages = [];
    const notes = [];
    const complain = (text) => {
        messages.push(text);
        notes.push({ entriesBefore: entries.length, text });
    };
    let malformed = 0;
    const lines = listText.split("\n");
    // A list that ends in a newline has no line after it.
    if (lines.length > 0 && lines[lines.length - 1] === "") {
        lines.pop();
    }
    lines.forEach((line, index) => {
        const parsed = parseCheckLine(line, state);
        if (parsed === null) {
            return;
        }
        const lineNumber = index + 1;
        let selection = null;
        if (parsed !== "malformed") {
            // A name is a C string to the system: it ends at a NUL.
            const nul = parsed.name.indexOf("\0");
            if (nul !== -1) {
                parsed.name = parsed.name.slice(0, nul);
            }
            if (parsed.name !== "" && parsed.name !== "-") {
                selection = selectionForEntry(parsed, chosen);
                if (selection === null) {
                    ++malformed;
                    complain(
                        `${listName}: ${lineNumber}: ${parsed.tagged} line needs the seed it was made with (${SEED_OPTIONS[parsed.tagged]})`,
                    );
                    return;
                }
            }
        }
        if (selection === null) {
            ++malformed;
            if (warn) {
                complain(`${listName}: ${lineNumber}: improperly formatted CityHash checksum line`);
            }
            return;
        }
        entries.push({ lineNumber, name: parsed.name, expected: parsed.expected, selection });
    });
    return { entries, messages, notes, malformed, listName };
}

// The name as a check line shows it: escaped only when it holds a newline.
export function checkedName(name) {
    return name.includes("\n") ? `\\${escapeName(name)}` : name;
}

function counted(count, one, many) {
    return `WARNING: ${count} ${count === 1 ? one : many}`;
}

// The closing complaints of a check and whether it passed, from the outcome
// of each entry: "OK", "FAILED", "unread" or "skipped" (--ignore-missing).
export function checkSummary(plan, outcomes, { ignoreMissing = false } = {}) {
    const count = (what) => outcomes.filter((o) => o === what).length;
    const matched = count("OK");
    const mismatched = count("FAILED");
    const unreadable = count("unread");
    const messages = [];
    if (plan.entries.length === 0) {
        messages.push(`${plan.listName}: no properly formatted checksum lines found`);
        return { messages, passed: false };
    }
    if (plan.malformed !== 0) {
        messages.push(counted(plan.malformed, "line is improperly formatted", "lines are improperly formatted"));
    }
    if (unreadable !== 0) {
        messages.push(counted(unreadable, "listed file could not be read", "listed files could not be read"));
    }
    if (mismatched !== 0) {
        messages.push(counted(mismatched, "computed checksum did NOT match", "computed checksums did NOT match"));
    }
    if (ignoreMissing && matched === 0) {
        messages.push(`${plan.listName}: no file was verified`);
    }
    return { messages, passed: matched !== 0 && mismatched === 0 && unreadable === 0 };
}
