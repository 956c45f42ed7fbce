#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The hash core and its tests, and the harness's in-process tests, on a
# big-endian host: cross-built for s390x, every test program run under
# qemu-s390x.  The s390x test preset leaves out the end-to-end tests, which
# start the harness programs through the shell, where no emulator stands in
# front of them.
set -euo pipefail
exec "$(dirname "$0")/../build-and-test.sh" s390x
