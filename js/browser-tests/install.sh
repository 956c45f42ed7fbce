#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs the npm packages of a folder with a package-lock.json (by default
# the browser tests'), exactly as the lock pins them, into DIR/node_modules:
# from npm's cache when it holds them all, else from the registry.  Nothing
# is done when DIR holds this lock's install already.
#   js/browser-tests/install.sh DIR [SOURCE_DIR]
set -euo pipefail
source_dir=$(cd "${2:-$(dirname "$0")}" && pwd)
dest=$1
mkdir -p "$dest"
if [ -f "$dest/node_modules/.ostrand-lock.json" ] &&
    cmp -s "$source_dir/package-lock.json" "$dest/node_modules/.ostrand-lock.json"; then
    exit 0
fi
cp "$source_dir/package.json" "$source_dir/package-lock.json" "$dest/"
cd "$dest"
# puppeteer-core fetches no browser; this makes sure of it for any version.
export PUPPETEER_SKIP_DOWNLOAD=1
quiet=(--no-fund --no-audit --loglevel=error)
if ! npm ci --offline "${quiet[@]}" 2>/dev/null; then
    npm ci "${quiet[@]}"
fi
cp package-lock.json node_modules/.ostrand-lock.json
