#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Fails when a tracked shell script, Python or JavaScript file has a finding
# of its linter: shellcheck over the shell (*.sh, and extensionless files
# whose shebang names a shell), flake8 over the Python, eslint over the
# JavaScript (scripts/lint/eslint.config.mjs).  flake8 and eslint check for
# faults only (undefined and unused names, syntax errors, unreachable code),
# not layout: the tree keeps its own line lengths and wrapping.
set -euo pipefail
cd "$(dirname "$0")/.."

shell_files=()
python_files=()
javascript_files=()
while IFS= read -r -d '' file; do
    case $file in
        *.sh) shell_files+=("$file") ;;
        *.py) python_files+=("$file") ;;
        *.js | *.mjs | *.cjs) javascript_files+=("$file") ;;
        */*.* | *.*) ;;
        *)
            if head -n 1 -- "$file" | grep -qE '^#!.*[/ ](ba|da)?sh( |$)'; then
                shell_files+=("$file")
            fi
            ;;
    esac
done < <(git ls-files -z)

# eslint from npm, pinned by scripts/lint/package-lock.json, installed into
# build/lint (from npm's cache when it holds it) with its configuration.
lint_dir=build/lint
js/browser-tests/install.sh "$lint_dir" scripts/lint
cp scripts/lint/eslint.config.mjs "$lint_dir/"

status=0
if ! "$lint_dir/node_modules/.bin/eslint" --no-warn-ignored --config "$lint_dir/eslint.config.mjs" \
    "${javascript_files[@]}"; then
    status=1
fi
if ! shellcheck --external-sources "${shell_files[@]}"; then
    status=1
fi
if ! flake8 --select=F,E9 "${python_files[@]}"; then
    status=1
fi
if [ "$status" -ne 0 ]; then
    echo "check-lint: the findings above need fixing" >&2
    exit 1
fi
echo "check-lint: ${#shell_files[@]} shell scripts, ${#python_files[@]} Python files and" \
    "${#javascript_files[@]} JavaScript files without findings"
