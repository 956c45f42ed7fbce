#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The suites' shared start, bench/preamble.sh: every suite's run.sh builds
# through it and through nothing of its own; it configures a build folder
# that is not yet configured (not build/release in its place), builds the
# target there and names the build's interpreter; and a failed build stops
# the suite with the build's output shown.
set -euo pipefail
cd "$(dirname "$0")/../.."
fail() {
    echo "FAIL: $*" >&2
    exit 1
}

for script in bench/*/run.sh; do
    grep -q '^source bench/preamble.sh$' "$script" || fail "$script does not source bench/preamble.sh"
    if grep -n 'cmake \|Python3_EXECUTABLE\|/proc/cpuinfo' "$script"; then
        fail "$script configures, builds or reads the machine itself, beside the preamble"
    fi
done

folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
# shellcheck source=bench/preamble.sh
source bench/preamble.sh
build_targets "$folder/build" ostrandsum-in-memory
[ -x "$folder/build/bin/ostrandsum-in-memory" ] || fail "build_targets left no program in $folder/build"
"$python" -c 'import sys; sys.exit(sys.version_info < (3, 8))' ||
    fail "build_targets names no interpreter of the build: '$python'"

status=0
(build_targets "$folder/build" no-such-target) 2>"$folder/stderr" || status=$?
[ "$status" -ne 0 ] || fail "a failed build did not fail"
grep -q "no-such-target" "$folder/stderr" || fail "a failed build did not show its output"
echo "bench/preamble.sh: every suite builds through it, into the folder it is given"
