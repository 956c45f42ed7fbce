// SPDX-License-Identifier: MIT
// The JavaScript lint check (scripts/check-lint.sh): eslint's recommended
// rules, which find faults (undefined and unused names, unreachable code),
// none of layout.  scripts/check-lint.sh copies this file beside the packages
// it installs, where its imports resolve.
import js from "@eslint/js";
import globals from "globals";

export default [
    js.configs.recommended,
    {
        languageOptions: {
            ecmaVersion: 2022,
            sourceType: "module",
            // The tree's scripts run in Node, in pages and in Workers.
            globals: { ...globals.node, ...globals.browser, ...globals.worker },
        },
        rules: {
            // Leaving a field out by destructuring the rest is how the tree
            // copies an object without it.
            "no-unused-vars": ["error", { ignoreRestSiblings: true }],
        },
    },
];
