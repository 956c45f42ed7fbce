#!/usr/bin/env bash
# The native optimised build and its whole test suite, after the format check.
set -euo pipefail
cd "$(dirname "$0")/../.."
if command -v git >/dev/null && git rev-parse --git-dir >/dev/null 2>&1; then
    scripts/check-format.sh
fi
exec scripts/build-and-test.sh release
