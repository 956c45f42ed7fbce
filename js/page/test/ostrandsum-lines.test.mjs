// SPDX-License-Identifier: MIT
// The page's ostrandsum lines: the options' seeds, the result lines, and the
// reading of a checksum list, each as ostrandsum has them.
import assert from "node:assert/strict";
import { describe, test } from "node:test";

import {
    UsageError,
    checkSummary,
    checkedName,
    commandLine,
    parseCheckLine,
    planCheck,
    resultLine,
    selectionFromOptions,
} from "../ostrandsum-lines.js";

describe("options", () => {
    test("seeds as --seed and --seeds read them", () => {
        const cases = [
            [{ bits: "64" }, { name: "CityHash64", bits: 64 }],
            [{ bits: "32" }, { name: "CityHash32", bits: 32 }],
            [{ bits: "64", seed: "0x12d687" }, { name: "CityHash64WithSeed", bits: 64, seed: 0x12d687n }],
            [{ bits: "64", seed: " 18446744073709551615 " }, { name: "CityHash64WithSeed", bits: 64, seed: 2n ** 64n - 1n }],
            [{ bits: "64", seeds: "1,0XfF" }, { name: "CityHash64WithSeeds", bits: 64, seeds: [1n, 255n] }],
            // 128 bits: LOW,HIGH; exactly 32 bare hex digits, high half first; 0x-hex; decimal.
            [{ bits: "128", seed: "1,2" }, { name: "CityHash128WithSeed", bits: 128, seed: (2n << 64n) | 1n }],
            [
                { bits: "128", seed: "00000000000000020000000000000001" },
                { name: "CityHash128WithSeed", bits: 128, seed: (2n << 64n) | 1n },
            ],
            [{ bits: "128", seed: "0x10" }, { name: "CityHash128WithSeed", bits: 128, seed: 16n }],
            [{ bits: "128", seed: "10" }, { name: "CityHash128WithSeed", bits: 128, seed: 10n }],
        ];
        for (const [options, selection] of cases) {
            assert.deepEqual(selectionFromOptions(options), selection, JSON.stringify(options));
        }
    });

    test("refusals worded as ostrandsum's", () => {
        const cases = [
            [{ bits: "32", seed: "1" }, "option --seed: CityHash32 takes no seed"],
            [{ bits: "64", seed: "1", seeds: "1,2" }, "options --seed and --seeds exclude each other"],
            [{ bits: "128", seeds: "1,2" }, "option --seeds: only CityHash64 takes two seeds"],
            [{ bits: "64", seeds: "12" }, "option --seeds: '12' is not two numbers A,B"],
            [{ bits: "64", seed: "18446744073709551616" }, "option --seed: '18446744073709551616' is not a 64-bit number (decimal or 0x-hex)"],
            [{ bits: "64", seed: "0x" }, "option --seed: '0x' is not a 64-bit number (decimal or 0x-hex)"],
            [{ bits: "64", seed: "-1" }, "option --seed: '-1' is not a 64-bit number (decimal or 0x-hex)"],
            [{ bits: "128", seed: `0x1${"0".repeat(32)}` }, /^option --seed: '0x10+' is not a 128-bit number/],
            [{ bits: "128", seed: "1,0x10000000000000000" }, /is not a 64-bit number/],
        ];
        for (const [options, message] of cases) {
            assert.throws(() => selectionFromOptions(options), (error) => {
                assert.ok(error instanceof UsageError);
                if (message instanceof RegExp) {
                    assert.match(error.message, message);
                } else {
                    assert.equal(error.message, message);
                }
                return true;
            });
        }
    });

    test("the command line that prints the same", () => {
        assert.equal(commandLine(selectionFromOptions({ bits: "64" }), false), "ostrandsum");
        assert.equal(
            commandLine(selectionFromOptions({ bits: "128", seed: "1,2" }), true),
            "ostrandsum -a 128 --seed=0x20000000000000001 --tag",
        );
        assert.equal(commandLine(selectionFromOptions({ bits: "64", seeds: "1,2" }), false), "ostrandsum --seeds=0x1,0x2");
    });
});

describe("result lines", () => {
    const city64 = { name: "CityHash64", bits: 64 };
    test("plain, tagged and escaped names", () => {
        const hex = "0123456789abcdef";
        assert.equal(resultLine(city64, "a b.txt", hex, false), `${hex}  a b.txt\n`);
        assert.equal(resultLine(city64, "a b.txt", hex, true), `CityHash64 (a b.txt) = ${hex}\n`);
        assert.equal(resultLine(city64, "a\\b\nc\rd", hex, false), `\\${hex}  a\\\\b\\nc\\rd\n`);
        assert.equal(resultLine(city64, "x\ny", hex, true), `\\CityHash64 (x\\ny) = ${hex}\n`);
    });
});

describe("check lists", () => {
    test("the lines ostrandsum takes, and those it refuses", () => {
        const hex16 = "0123456789ABCDEF";
        const cases = [
            ["", null],
            ["# comment", null],
            [`${hex16}  name`, { tagged: null, bits: 64, expected: hex16.toLowerCase(), name: "name" }],
            [`${hex16} *bin`, { tagged: null, bits: 64, expected: hex16.toLowerCase(), name: "bin" }],
            [`  ${hex16}\tx`, { tagged: null, bits: 64, expected: hex16.toLowerCase(), name: "x" }],
            [`89abcdef  f\r`, { tagged: null, bits: 32, expected: "89abcdef", name: "f" }],
            [`CityHash32 (a) = b) = 89abcdef`, { tagged: "CityHash32", bits: 32, expected: "89abcdef", name: "a) = b" }],
            [`\\CityHash64 (a\\nb) = ${hex16}`, { tagged: "CityHash64", bits: 64, expected: hex16.toLowerCase(), name: "a\nb" }],
            [`\\${hex16}  a\\\\b`, { tagged: null, bits: 64, expected: hex16.toLowerCase(), name: "a\\b" }],
            [`\\${hex16}  a\\qb`, "malformed"],
            [`${hex16}`, "malformed"],
            [`${hex16.slice(1)}  short`, "malformed"],
            [`CityHash64 (x) = 89abcdef`, "malformed"],
            [`CityHash99 (x) = 89abcdef`, "malformed"],
            ["   ", "malformed"],
        ];
        for (const [line, expected] of cases) {
            assert.deepEqual(parseCheckLine(line, { separator: null }), expected, JSON.stringify(line));
        }
    });

    test("one list keeps to one space or two between hash and name", () => {
        const state = { separator: null };
        assert.equal(parseCheckLine("89abcdef  ab", state).name, "ab");
        // A list of two spaces: one space and a name of a space and more is not one of its lines.
        assert.equal(parseCheckLine("89abcdef cd", state), "malformed");
        assert.equal(parseCheckLine("89abcdef  x", state).name, "x");
        // A list of one space: a second space starts the name.
        const one = { separator: null };
        assert.equal(parseCheckLine("89abcdef a", one).name, "a");
        assert.equal(parseCheckLine("89abcdef  b", one).name, " b");
    });

    test("the function of each line: tagged, chosen width, other widths, missing seeds", () => {
        const chosen = selectionFromOptions({ bits: "64", seed: "7" });
        const list = [
            "CityHash32 (a) = 00000000",
            "0000000000000000  b",
            "00000000000000000000000000000000  c",
            "CityHash64WithSeed (d) = 0000000000000000",
            "CityHash128WithSeed (e) = 00000000000000000000000000000000",
            "CityHash64WithSeeds (f) = 0000000000000000",
            "not a line",
            "0000000000000000  -",
            "",
        ].join("\n");
        const plan = planCheck(list, chosen);
        assert.deepEqual(
            plan.entries.map((e) => [e.lineNumber, e.name, e.selection.name]),
            [
                [1, "a", "CityHash32"],
                [2, "b", "CityHash64WithSeed"],
                [3, "c", "CityHash128"],
                [4, "d", "CityHash64WithSeed"],
            ],
        );
        assert.equal(plan.entries[1].selection.seed, 7n);
        assert.equal(plan.malformed, 4);
        assert.deepEqual(plan.messages, [
            "'standard input': 5: CityHash128WithSeed line needs the seed it was made with (-a 128 --seed)",
            "'standard input': 6: CityHash64WithSeeds line needs the seed it was made with (--seeds)",
        ]);
        assert.deepEqual(planCheck("junk\n", chosen, { warn: true }).messages, [
            "'standard input': 1: improperly formatted CityHash checksum line",
        ]);
        // Each complaint knows how many entries come before it, for the order of the lines.
        const mixed = planCheck("00000000  a\njunk\n00000000  b\nCityHash64WithSeeds (c) = 0000000000000000\n", chosen, { warn: true });
        assert.deepEqual(mixed.notes, [
            { entriesBefore: 1, text: "'standard input': 2: improperly formatted CityHash checksum line" },
            { entriesBefore: 2, text: "'standard input': 4: CityHash64WithSeeds line needs the seed it was made with (--seeds)" },
        ]);
    });

    test("the closing warnings and the verdict", () => {
        const plan = planCheck("00000000  a\n00000000  b\n00000000  c\nbad\n", { name: "CityHash32", bits: 32 });
        assert.deepEqual(checkSummary(plan, ["OK", "FAILED", "unread"]), {
            messages: [
                "WARNING: 1 line is improperly formatted",
                "WARNING: 1 listed file could not be read",
                "WARNING: 1 computed checksum did NOT match",
            ],
            passed: false,
        });
        assert.deepEqual(checkSummary(plan, ["OK", "OK", "OK"]).passed, true);
        assert.deepEqual(checkSummary(plan, ["skipped", "skipped", "skipped"], { ignoreMissing: true }).messages, [
            "WARNING: 1 line is improperly formatted",
            "'standard input': no file was verified",
        ]);
        assert.deepEqual(checkSummary(planCheck("bad\n", { name: "CityHash32", bits: 32 }), []), {
            messages: ["'standard input': no properly formatted checksum lines found"],
            passed: false,
        });
        assert.equal(checkedName("a\nb"), "\\a\\nb");
        assert.equal(checkedName("a\\b"), "a\\b");
    });
});
