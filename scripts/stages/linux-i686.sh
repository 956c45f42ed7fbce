#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The native suite as 32-bit x86 Linux, where size_t is 32 bits: cross-built
# with the i686 GNU toolchain, every test program run under qemu-i386.  The
# end-to-end tests start the harness programs through the shell, so those
# run directly on the host's 32-bit support (the i386 C and C++ libraries
# that wine32 brings in).
set -euo pipefail
exec "$(dirname "$0")/../build-and-test.sh" linux-i686
