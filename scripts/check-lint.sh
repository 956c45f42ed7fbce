#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Fails when a tracked shell script or Python file has a finding of its
# linter: shellcheck over the shell (*.sh, and extensionless files whose
# shebang names a shell), flake8 over the Python.  flake8 checks for faults
# only (pyflakes' undefined and unused names, syntax errors), not layout: the
# tree keeps its own line lengths and wrapping.
set -euo pipefail
cd "$(dirname "$0")/.."

shell_files=()
python_files=()
while IFS= read -r -d '' file; do
    case $file in
        *.sh) shell_files+=("$file") ;;
        *.py) python_files+=("$file") ;;
        */*.* | *.*) ;;
        *)
            if head -n 1 -- "$file" | grep -qE '^#!.*[/ ](ba|da)?sh( |$)'; then
                shell_files+=("$file")
            fi
            ;;
    esac
done < <(git ls-files -z)

status=0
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
echo "check-lint: ${#shell_files[@]} shell scripts and ${#python_files[@]} Python files without findings"
