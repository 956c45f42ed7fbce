#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The PostgreSQL and SQLite extensions: their tests in the release build, each
# against a real server or library (here none may be skipped), then both
# installed from the build tree into a staging prefix and loaded from there.
set -euo pipefail
cd "$(dirname "$0")/../.."
jobs=$(($(nproc) < 8 ? $(nproc) : 8))
cmake --preset release >/dev/null
cmake --build --preset release -j "$jobs"

expected="database.everywhere database.postgresql.cluster database.postgresql.regress database.sqlite"
listed=$(ctest --preset release -N -R '^database\.' | sed -n 's/^ *Test *#[0-9]*: //p' | sort | xargs)
if [ "$listed" != "$expected" ]; then
    echo "database: expected the tests '$expected', the build has '$listed'" >&2
    exit 1
fi
log=$(mktemp)
trap 'rm -rf "$log" "${stage:-}"' EXIT
ctest --preset release -R '^database\.' -j 4 --output-on-failure | tee "$log"
if grep -q 'Skipped' "$log"; then
    echo "database: a test was skipped; scripts/install-deps.sh installs what it needs" >&2
    exit 1
fi

stage=$(mktemp -d)
cmake --install build/release --component postgresql --prefix "$stage" >/dev/null
cmake --install build/release --component sqlite --prefix "$stage" >/dev/null
for file in lib/postgresql/15/lib/ostrand.so share/postgresql/15/extension/ostrand.control \
    share/postgresql/15/extension/ostrand--1.0.sql; do
    if [ ! -f "$stage/$file" ]; then
        echo "database: the PostgreSQL component did not install $file" >&2
        exit 1
    fi
done
sqlite_extension=$(find "$stage" -name libostrand_sqlite.so)
if [ -z "$sqlite_extension" ]; then
    echo "database: the SQLite component installed no libostrand_sqlite.so" >&2
    exit 1
fi
got=$(printf '.load %s\nSELECT printf("%%016x", city_hash64(x%s));\n' \
    "${sqlite_extension%.so}" "''" | sqlite3 -batch :memory:)
if [ "$got" != "9ae16a3b2f90404f" ]; then
    echo "database: the installed SQLite extension gives '$got' for the empty input" >&2
    exit 1
fi
echo "database: both extensions install from the build tree"
