#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs workerd from npm, exactly as package-lock.json pins it (the
# package and its native binary for this platform, an optional dependency),
# into DIR/node_modules: from npm's cache when it holds them, else from the
# registry.  Nothing is done when DIR holds this lock's install already.  An
# install that fails, or a binary that does not run here, leaves no workerd,
# and the test says it is skipped.
#   js/edge-tests/install.sh DIR
set -euo pipefail
source_dir=$(cd "$(dirname "$0")" && pwd)
dest=$1
mkdir -p "$dest"
if [ -f "$dest/node_modules/.ostrand-lock.json" ] &&
    cmp -s "$source_dir/package-lock.json" "$dest/node_modules/.ostrand-lock.json"; then
    exit 0
fi
cp "$source_dir/package.json" "$source_dir/package-lock.json" "$dest/"
cd "$dest"
quiet=(--no-fund --no-audit --loglevel=error)
if ! npm ci --offline "${quiet[@]}" 2>/dev/null && ! npm ci "${quiet[@]}"; then
    echo "install: workerd could not be installed from npm" >&2
    rm -rf node_modules
    exit 0
fi
# Its native binary comes for a few platforms only, and needs a recent glibc.
if ! node_modules/workerd/bin/workerd --version >/dev/null; then
    echo "install: workerd does not run on this machine" >&2
    rm -rf node_modules
    exit 0
fi
cp package-lock.json node_modules/.ostrand-lock.json
