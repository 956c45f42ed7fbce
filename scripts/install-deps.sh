#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs, as root through apt-get, every Debian package the build and the
# tests need, and only what is missing.  Safe to run again.
set -euo pipefail

packages=(
    build-essential cmake ninja-build clang libclang-rt-14-dev
    libgtest-dev googletest libbenchmark-dev
    clang-format valgrind locales
)
# The lint checks of the shell scripts and the Python (scripts/check-lint.sh).
packages+=(shellcheck flake8)
# Cross builds and their emulators: i686 Windows under Wine, i686 Linux, s390x.
i386_packages=(wine32:i386)
packages+=(g++-mingw-w64-i686 wine g++-i686-linux-gnu g++-s390x-linux-gnu qemu-user)
# 64-bit Windows under 64-bit Wine; an MSVC-style linker and import-library tool
# for the /SAFESEH link test.
packages+=(g++-mingw-w64-x86-64 wine64 llvm lld)
# Benchmarks and their report.
packages+=(libxxhash-dev gnuplot-nox xxhash b3sum hyperfine python3-xxhash)
# The vector paths of the batch functions, emulated for the tests on
# processors that lack AVX2 or AVX-512.
packages+=(libsimde-dev)
# The data folder's tests give folders access control lists with setfacl.
packages+=(acl)
# The command-line tool's manual page; GNU time for its benchmark's peak memory.
packages+=(help2man time)
# ostrandsum's tests: strace counts its system calls, losetup makes a loop
# device where the test may.
packages+=(strace mount)
# The package tests: pkg-config consumers and the Python module.
packages+=(pkgconf python3)
# The Python package: its compiled module, built offline with Debian's backend.
packages+=(python3-dev python3-setuptools python3-wheel python3-build python3-venv python3-pip python3-numpy)
# Column hashing on Dask: its test starts a cluster of worker processes.
packages+=(python3-pandas python3-dask python3-distributed)

# The Debian packages: their build and lintian.
packages+=(dpkg-dev debhelper dh-python lintian man-db)
# Their cross build for i386: the host's run-time libraries, whose symbols
# dpkg-shlibdeps reads for the packages' dependencies.
i386_packages+=(libc6:i386 libgcc-s1:i386 libstdc++6:i386)
# The type stubs' checkers: Debian's mypy, and pyright from the npm registry
# (through nodejs's npm) at the version the stub tests were written against.
packages+=(python3-mypy nodejs)
# The npm package's type declarations are checked with TypeScript's tsc,
# from the npm registry too.
install_npm_tools() {
    command -v pyright >/dev/null ||
        npm install --global --no-fund --no-audit --loglevel=error pyright@1.1.414
    command -v tsc >/dev/null ||
        npm install --global --no-fund --no-audit --loglevel=error typescript@5.9.3
    # The browser tests' puppeteer-core, as their lock pins it, where the
    # release build's tests look for it (their fixture js.browser.install
    # does the same, offline when npm's cache has it); nothing when it is there.
    "$(dirname "$0")/../js/browser-tests/install.sh" "$(dirname "$0")/../build/release/js/browser-tests"
}
# The npm package: clang (above) compiles the inline back-end for wasm32 with
# the WASI C++ headers, lld's wasm-ld links it, nodejs (Node and npm, above)
# builds and tests it.
packages+=(libc++-14-dev-wasm32)
# The package and its file page tested in a real browser: Debian's Chromium,
# driven headless by puppeteer-core from npm (js/browser-tests/install.sh).
packages+=(chromium)
# The database extensions: PostgreSQL 15's server and its development files,
# which their tests start a server from; SQLite's extension header and shell.
packages+=(postgresql-15 postgresql-server-dev-15 postgresql-common libsqlite3-dev sqlite3)
# The binary checks (cmake/binary-checks): ELF and PE tables read by Debian's readers.
packages+=(python3-pyelftools python3-pefile)

missing=()
for p in "${packages[@]}" "${i386_packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done
if [ ${#missing[@]} -eq 0 ]; then
    install_npm_tools
    exit 0
fi

if [ "$(id -u)" -ne 0 ]; then
    echo "install-deps: missing packages (${missing[*]}); run this script as root" >&2
    exit 1
fi
if [ ${#i386_packages[@]} -gt 0 ] && ! dpkg --print-foreign-architectures | grep -qx i386; then
    dpkg --add-architecture i386
fi
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}"
install_npm_tools
