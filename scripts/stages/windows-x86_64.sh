#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The 64-bit (x64) Windows build and its whole test suite under 64-bit Wine,
# as scripts/stages/windows.sh runs the 32-bit one.
set -euo pipefail
exec "$(dirname "$0")/windows.sh" windows-x86_64
