#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The whole test suite built by clang with AddressSanitizer and
# UndefinedBehaviorSanitizer; the first report ends the test that made it.
set -euo pipefail
exec "$(dirname "$0")/../build-and-test.sh" asan
