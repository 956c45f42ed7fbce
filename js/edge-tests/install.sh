#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs workerd from npm, exactly as package-lock.json pins it (the
# package and its native binary for this platform, an optional dependency),
# into DIR/node_modules: from npm's cache when it holds them, else from the
# registry.  Nothing is installed when DIR holds this lock's install already.  An
# install that fails, or a binary that does not run here, leaves no workerd,
# and the test says it is skipped.
#   js/edge-tests/install.sh DIR
set -euo pipefail
source_dir=$(cd "$(dirname "$0")" && pwd)
dest=$1
# The lock's install is the browser tests' own, from this folder's lock.
if ! "$source_dir/../browser-tests/install.sh" "$dest" "$source_dir"; then
    echo "install: workerd could not be installed from npm" >&2
    rm -rf "$dest/node_modules"
    exit 0
fi
# Its native binary comes for a few platforms only, and needs a recent glibc.
if ! "$dest/node_modules/workerd/bin/workerd" --version >/dev/null; then
    echo "install: workerd does not run on this machine" >&2
    rm -rf "$dest/node_modules"
    exit 0
fi
