#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The native optimised build and its whole test suite, after the format,
# licence-line and lint checks.
set -euo pipefail
cd "$(dirname "$0")/../.."
if command -v git >/dev/null && git rev-parse --git-dir >/dev/null 2>&1; then
    scripts/check-format.sh
    scripts/check-spdx.sh
    scripts/check-lint.sh
fi
exec scripts/build-and-test.sh release
