#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The Debian packages from the tree: dpkg-buildpackage -us -uc -b on a copy of
# the source (its tests run during the build), lintian with no error or
# warning, then the packages installed on this machine, used as a user would
# (ostrandsum and its manual page, a C program built against libostrand-dev
# through pkg-config and CMake, a C++ program on the batch library through
# pkg-config, the Python module, the PostgreSQL extension in a cluster of
# pg_virtualenv's, the SQLite extension in the shell) and removed again, also
# when a check fails.  Needs root for dpkg.
set -euo pipefail
cd "$(dirname "$0")/../.."
jobs=$(($(nproc) < 8 ? $(nproc) : 8))
packages=(libostrand1 libostrandbatch1 libostrand-dev ostrandsum python3-ostrand
    postgresql-15-ostrand libsqlite3-mod-ostrand)
version=$(cat VERSION)
work=$PWD/build/debian
source_copy=$work/ostrand-$version

packaged=$(dpkg-parsechangelog -S Version)
if [ "$packaged" != "$version" ]; then
    echo "debian stage: debian/changelog is at $packaged, the project at $version (VERSION)" >&2
    exit 1
fi
if [ "$(id -u)" -ne 0 ]; then
    echo "debian stage: installing the packages needs root" >&2
    exit 1
fi

# The source as a release tarball holds it: the tracked files, or without git
# everything outside the build folder.
copy_source() { # copy_source FOLDER
    mkdir -p "$1"
    if git rev-parse --git-dir >/dev/null 2>&1; then
        git ls-files -z | tar --null -T - -cf - | tar -xf - -C "$1"
    else
        tar --exclude=./build -cf - . | tar -xf - -C "$1"
    fi
}
rm -rf "$work"
copy_source "$source_copy"

start=$SECONDS
(cd "$source_copy" && DEB_BUILD_OPTIONS="parallel=$jobs" dpkg-buildpackage -us -uc -b)
echo "debian: packages built and tested in $((SECONDS - start)) s"
# What the build left in the tree is all ignored by git (.gitignore).
if git rev-parse --git-dir >/dev/null 2>&1; then
    # grep finds nothing in a clean tree; a git command that fails stops the stage.
    left=$(cd "$source_copy" && git init -q . && git add -A &&
        { git ls-files | grep -vxF -f <(git -C "$OLDPWD" ls-files) || true; })
    rm -rf "$source_copy/.git"
    if [ -n "$left" ]; then
        printf 'debian stage: the build left files that .gitignore does not cover:\n%s\n' "$left" >&2
        exit 1
    fi
fi
changes=("$work"/ostrand_"$version"_*.changes)

start=$SECONDS
lintian --fail-on error,warning --display-level '>=warning' "${changes[@]}"
echo "debian: lintian passed in $((SECONDS - start)) s"

# The packages cross-built for i386 as a distribution's cross builders make
# them, without the tests: the manual page comes from an ostrandsum built for
# this machine, and the Python module, which needs the host's interpreter, and
# the database extensions, which need the host's servers, are left out by the
# cross profile.
cross_work=$work/cross
start=$SECONDS
copy_source "$cross_work/ostrand-$version"
if ! (cd "$cross_work/ostrand-$version" && DEB_BUILD_OPTIONS="nocheck parallel=$jobs" \
        dpkg-buildpackage -us -uc -ai386 -Pnocheck,cross -d -b) >"$cross_work/build.log" 2>&1; then
    tail -n 40 "$cross_work/build.log" >&2
    echo "debian stage: the cross build for i386 failed ($cross_work/build.log)" >&2
    exit 1
fi
for p in libostrand1 libostrandbatch1 libostrand-dev ostrandsum; do
    if [ "$(dpkg-deb -f "$cross_work/${p}_${version}_i386.deb" Architecture)" != i386 ]; then
        echo "debian stage: the cross build made no i386 package $p" >&2
        exit 1
    fi
done
cross_files=$(dpkg-deb -c "$cross_work/ostrandsum_${version}_i386.deb")
if ! grep -q '/usr/share/man/man1/ostrandsum\.1\.gz$' <<<"$cross_files"; then
    echo "debian stage: the cross-built ostrandsum has no manual page" >&2
    exit 1
fi
dpkg-deb -x "$cross_work/libostrand1_${version}_i386.deb" "$cross_work/libostrand1"
if ! readelf -h "$cross_work"/libostrand1/usr/lib/i386-linux-gnu/libOstrand.so.1 | grep -q 'Machine: *Intel 80386'; then
    echo "debian stage: the cross-built libOstrand.so.1 is not a 32-bit x86 library" >&2
    exit 1
fi
lintian --fail-on error,warning --display-level '>=warning' "$cross_work/ostrand_${version}_i386.changes"
echo "debian: packages cross-built for i386 in $((SECONDS - start)) s"

# What an earlier, interrupted run left installed goes first.
installed=()
for p in "${packages[@]}"; do
    if dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        installed+=("$p")
    fi
done
if [ ${#installed[@]} -gt 0 ]; then
    echo "debian: removing ${installed[*]}, left installed before this run"
    dpkg --purge "${installed[@]}"
fi
trap 'dpkg --purge "${packages[@]}" >/dev/null' EXIT
debs=()
for p in "${packages[@]}"; do
    debs+=("$work/${p}_${version}_"*.deb)
done
dpkg -i "${debs[@]}"

scratch=$(mktemp -d "$work/use.XXXXXX")
cd "$scratch"
check() { # check WHAT EXPECTED ACTUAL
    if [ "$2" != "$3" ]; then
        printf 'debian: %s printed\n%s\ninstead of\n%s\n' "$1" "$3" "$2" >&2
        exit 1
    fi
    echo "debian: $1: OK"
}
check "ostrandsum" "652fb54d17f44844  -" "$(printf 'Hello, world\n' | /usr/bin/ostrandsum)"
check "ostrandsum's manual page" "/usr/share/man/man1/ostrandsum.1.gz" "$(man -w ostrandsum)"

expected="Ostrand $version: CityHash64() = 0x9ae16a3b2f90404f, CityHash32(e4) = 0x99929334"
consumer=$OLDPWD/packaging/tests/consumer.c
# shellcheck disable=SC2046 # pkg-config's words are the compiler's arguments
cc -std=c99 -Wall -Wextra -Werror "$consumer" -o shared $(pkg-config --cflags --libs ostrand)
# shellcheck disable=SC2046
cc -std=c99 -Wall -Wextra -Werror "$consumer" -o static $(pkg-config --cflags --libs ostrand-static)
check "a C program on libOstrand.so.1 (pkg-config)" "$expected" "$(./shared)"
check "a C program on libOstrandStatic.a (pkg-config)" "$expected" "$(./static)"
batch_expected="batch: 59798944198adf19 95665c6b8bcdc424 f3cf39a3a5f2cf07, checked 0 1, same"
# shellcheck disable=SC2046
c++ -std=c++17 -Wall -Wextra -Werror "$OLDPWD/packaging/tests/batch_consumer.cpp" -o batch \
    $(pkg-config --cflags --libs ostrand-batch)
check "a C++ program on libOstrandBatch.so.1 (pkg-config)" "$batch_expected" "$(./batch)"
# The system's folders stay off the command line, the headers' own does not.
check "ostrand.pc's flags" "-I/usr/include/ostrand -DOSTRAND_SHARED -lOstrand" \
    "$(pkg-config --cflags --libs ostrand | sed 's/ *$//')"
# shellcheck disable=SC2046
cc -static -std=c99 -Wall -Wextra -Werror "$consumer" -o fully-static $(pkg-config --static --cflags --libs ostrand)
check "a fully static C program on libOstrand.a (pkg-config --static)" "$expected" "$(./fully-static)"
mkdir app
cp "$consumer" app/consumer.c
cat > app/CMakeLists.txt <<'CMAKE'
cmake_minimum_required(VERSION 3.25)
project(app C)
find_package(Ostrand CONFIG REQUIRED)
add_executable(app consumer.c)
target_link_libraries(app PRIVATE Ostrand::Ostrand)
CMAKE
cmake -S app -B app/build -G Ninja >/dev/null
cmake --build app/build >/dev/null
check "a C program on Ostrand::Ostrand (CMake)" "$expected" "$(app/build/app)"
if ! objdump -p app/build/app | grep -q 'NEEDED *libOstrand\.so\.1$'; then
    echo "debian: the CMake program does not load libOstrand.so.1" >&2
    exit 1
fi
check "the Python module" "0x9ae16a3b2f90404f $version /usr/lib/python3/dist-packages/ostrand/__init__.py" \
    "$(env -u PYTHONPATH /usr/bin/python3 -c 'import ostrand; print(hex(ostrand.city_hash64(b"")), ostrand.__version__, ostrand.__file__)')"
check "the PostgreSQL extension" "9ae16a3b2f90404f" \
    "$(pg_virtualenv -v 15 psql -X -q -A -t -c 'CREATE EXTENSION ostrand' \
        -c "SELECT ostrand_hex(city_hash64(''))" 2>/dev/null | grep -E '^[0-9a-f]{16}$')"
check "the SQLite extension" "9ae16a3b2f90404f" \
    "$(printf '.load /usr/lib/%s/sqlite3/libostrand_sqlite\nSELECT printf("%%016x", city_hash64(x%s));\n' \
        "$(dpkg-architecture -qDEB_HOST_MULTIARCH)" "''" | sqlite3 -batch :memory:)"
check "the Python module's metadata" "$version" \
    "$(env -u PYTHONPATH /usr/bin/python3 -c 'import importlib.metadata as m; print(m.version("ostrand"))')"

cd "$OLDPWD"
dpkg --purge "${packages[@]}"
trap - EXIT
for p in "${packages[@]}"; do
    if dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "installed"; then
        echo "debian: $p is still installed" >&2
        exit 1
    fi
done
echo "debian: the packages installed, worked and were removed"
