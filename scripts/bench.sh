#!/usr/bin/env bash
# Measures every hash function against xxHash and writes a report.
#
#   scripts/bench.sh [--out DIR] [--quick]
#
# 1. Builds the benchmark suite and the three harness programs in the
#    optimised preset (build/bench).
# 2. Runs the suite with repetitions, random interleaving and medians.
# 3. Runs the three harness programs in turn, several rounds, on one data folder.
# 4. Builds the Windows timing loop in the windows-i686 preset
#    (build/bench-windows) and runs it under Wine, in a Wine prefix of its own.
# 4b. Builds the same timing loop in the windows-x86_64 preset
#    (build/bench-windows-x86_64) and runs it under 64-bit Wine, for the table
#    of x64 against i686.
# 5. Writes DIR/report.md with the tables and DIR/*.png with the plots
#    (default DIR: build/bench/report; docs/benchmarks holds the committed one).
#
# --quick runs everything briefly, to check that the chain works; its figures
# mean nothing.  BENCH_REPETITIONS, BENCH_MIN_TIME (seconds per benchmark and
# repetition) and BENCH_HARNESS_ROUNDS override the defaults.
set -euo pipefail
cd "$(dirname "$0")/.."
started=$SECONDS

out=build/bench/report
quick=0
while [ $# -gt 0 ]; do
    case "$1" in
    --out)
        out=$2
        shift 2
        ;;
    --quick)
        quick=1
        shift
        ;;
    -h | --help)
        sed -n '2,17p' "$0" | sed 's/^# \{0,1\}//'
        exit 0
        ;;
    *)
        echo "bench.sh: unknown argument '$1' (see --help)" >&2
        exit 2
        ;;
    esac
done

if [ "$quick" -eq 1 ]; then
    repetitions=${BENCH_REPETITIONS:-2}
    min_time=${BENCH_MIN_TIME:-0.001}
    harness_rounds=${BENCH_HARNESS_ROUNDS:-1}
else
    repetitions=${BENCH_REPETITIONS:-15}
    min_time=${BENCH_MIN_TIME:-0.005}
    harness_rounds=${BENCH_HARNESS_ROUNDS:-9}
fi

jobs=$(nproc)
[ "$jobs" -gt 8 ] && jobs=8
build=build/bench
windows_build=build/bench-windows
work=$build/report-work
report_tools=bench/report
rm -rf "$work"
mkdir -p "$work" "$out"

step() { echo "=== bench: $* ($((SECONDS - started)) s)"; }
# The C++ compiler and the optimised build's flags of a configured build folder.
cxx_of() { sed -n 's/^set(CMAKE_CXX_COMPILER "\(.*\)")$/\1/p' "$1"/CMakeFiles/*/CMakeCXXCompiler.cmake | head -n 1; }
release_flags_of() { sed -n 's/^CMAKE_CXX_FLAGS_RELEASE:[A-Z]*=//p' "$1/CMakeCache.txt"; }

# --- 1. Build -----------------------------------------------------------------
step "building the suite and the harness programs"
cmake --preset release -B "$build" -DOSTRAND_BUILD_TESTS=OFF -DOSTRAND_BUILD_BENCHMARKS=ON \
    >"$work/configure.log"
cmake --build "$build" -j "$jobs" >"$work/build.log"

# --- 2. The suite -------------------------------------------------------------
step "running the suite: $repetitions repetitions, min time $min_time s each"
# Pinned to the processor that was idlest over the last second, so that every
# subject runs on the same core and no migration lands in one subject alone.
idlest_cpu() {
    local before after
    before=$(grep '^cpu[0-9]' /proc/stat)
    sleep 1
    after=$(grep '^cpu[0-9]' /proc/stat)
    paste <(echo "$before") <(echo "$after") |
        awk '{ n = NF / 2; print $(n + 5) - $5, substr($1, 4) }' | sort -n | tail -n 1 |
        cut -d' ' -f2
}
cpu=$(idlest_cpu)
step "suite pinned to processor $cpu"
taskset -c "$cpu" "$build/bin/ostrand-bench" \
    --benchmark_repetitions="$repetitions" \
    --benchmark_min_time="$min_time" \
    --benchmark_enable_random_interleaving=true \
    --benchmark_report_aggregates_only=true \
    --benchmark_out="$work/suite.json" --benchmark_out_format=json \
    >"$work/suite.txt" 2>&1

# --- 3. The harness programs --------------------------------------------------
harness_dir=$work/harness
bin=$PWD/$build/bin
mkdir -p "$harness_dir"
programs=(hashbench-inline hashbench-modular hashbench-library)
have_harness=1
for program in "${programs[@]}"; do
    [ -x "$build/bin/$program" ] || have_harness=0
done
if [ "$have_harness" -eq 1 ]; then
    step "running the harness programs: $harness_rounds rounds"
    # One data folder for all: the first run makes it, every later one loads it.
    for round in $(seq 1 "$harness_rounds"); do
        for program in "${programs[@]}"; do
            (cd "$harness_dir" && echo | LC_ALL=C "$bin/$program" >"$program.$round.txt")
        done
    done
else
    step "harness programs not built: skipped"
fi

# --- 4. i686 Windows under Wine -----------------------------------------------
windows_tsv=
windows_compiler=
windows_flags=
if command -v wine >/dev/null && command -v i686-w64-mingw32-g++-posix >/dev/null; then
    step "building and running the Windows timing loop"
    cmake --preset windows-i686 -B "$windows_build" -DOSTRAND_BUILD_TESTS=OFF \
        -DOSTRAND_BUILD_HARNESS=OFF -DOSTRAND_BUILD_BENCHMARKS=ON >"$work/windows-configure.log"
    cmake --build "$windows_build" -j "$jobs" --target ostrand-bench-windows \
        >"$work/windows-build.log"
    windows_exe=$windows_build/bin/ostrand-bench-windows.exe
    compiler=$(cxx_of "$windows_build")
    windows_flags="$(release_flags_of "$windows_build") -static"
    windows_compiler="$("$compiler" --version | head -n 1)"
    package=$(dpkg -S "$(readlink -f "$(command -v "$compiler")")" 2>/dev/null | cut -d: -f1)
    [ -n "$package" ] &&
        windows_compiler+=" ($package $(dpkg-query -W -f='${Version}' "$package"))"
    mkdir -p "$windows_build/wine-prefix"
    export WINEPREFIX=$PWD/$windows_build/wine-prefix WINEDEBUG=-all
    wine "$windows_exe" >"$work/windows.tsv" 2>"$work/windows.log"
    wineserver -k || true # this prefix's server only, so it does not linger
    windows_tsv=$work/windows.tsv
else
    step "no MinGW compiler or no Wine: Windows figures skipped"
fi

# --- 4b. x64 Windows under Wine, beside i686 -----------------------------------
x64_tsv=
if [ -n "$windows_tsv" ] && command -v x86_64-w64-mingw32-g++-posix >/dev/null; then
    step "building and running the x64 Windows timing loop"
    x64_build=build/bench-windows-x86_64
    cmake --preset windows-x86_64 -B "$x64_build" -DOSTRAND_BUILD_TESTS=OFF \
        -DOSTRAND_BUILD_HARNESS=OFF -DOSTRAND_BUILD_BENCHMARKS=ON >"$work/windows-x64-configure.log"
    cmake --build "$x64_build" -j "$jobs" --target ostrand-bench-windows \
        >"$work/windows-x64-build.log"
    # In the x64 Wine prefix that the windows-x86_64 stage uses as well.
    cmake/wine-run.sh win64 "$PWD/build/wine/win64" "$x64_build/bin/ostrand-bench-windows.exe" \
        >"$work/windows-x64.tsv" 2>"$work/windows-x64.log"
    x64_tsv=$work/windows-x64.tsv
fi

# --- 5. The report ------------------------------------------------------------
step "writing the report into $out"
machine() {
    local cpu family model stepping
    cpu=$(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -n 1)
    family=$(sed -n 's/^cpu family[[:space:]]*: //p' /proc/cpuinfo | head -n 1)
    model=$(sed -n 's/^model[[:space:]]*: //p' /proc/cpuinfo | head -n 1)
    stepping=$(sed -n 's/^stepping[[:space:]]*: //p' /proc/cpuinfo | head -n 1)
    echo "## Machine"
    echo
    echo "| | |"
    echo "|---|---|"
    echo "| CPU | $cpu (family $family, model $model, stepping $stepping) |"
    echo "| cores | $(nproc) online, $(lscpu | sed -n 's/^Thread(s) per core:[[:space:]]*/threads per core: /p') |"
    echo "| caches | $(lscpu | sed -n 's/^\(L[123][di]* cache\):[[:space:]]*/\1 /p' | paste -sd ';' | sed 's/;/; /g') |"
    local hypervisor
    hypervisor=$(lscpu | sed -n 's/^Hypervisor vendor:[[:space:]]*//p')
    [ -n "$hypervisor" ] && echo "| virtualisation | $hypervisor guest |"
    echo "| kernel | $(uname -sr) |"
    echo "| C++ compiler (suite) | $("$(cxx_of "$build")" --version | head -n 1), flags \`$(release_flags_of "$build")\` |"
    echo "| other compilers | $(clang++ --version 2>/dev/null | head -n 1); ${windows_compiler:-no MinGW} |"
    echo "| Wine | $(wine --version 2>/dev/null || echo none) |"
    echo "| xxHash | libxxhash-dev $(dpkg-query -W -f='${Version}' libxxhash-dev 2>/dev/null), static archive |"
    echo "| Google Benchmark | libbenchmark-dev $(dpkg-query -W -f='${Version}' libbenchmark-dev 2>/dev/null) |"
    echo
}

report=$out/report.md
{
    echo "# Benchmark report"
    echo
    echo "Written by \`scripts/bench.sh\` on $(date -u '+%Y-%m-%d %H:%M UTC') from commit" \
        "\`$(git rev-parse --short HEAD)\`$(git diff --quiet HEAD -- hash shared-library bench || echo ' (with uncommitted changes)')."
    echo "Suite: Google Benchmark, $repetitions repetitions of each benchmark, randomly" \
        "interleaved, at least $min_time s each; every figure is the median of the repetitions" \
        "(CPU time). This machine is shared with other work, so single figures are noisy;" \
        "compare ratios from the same run. See [benchmarks.md](../benchmarks.md) for the method."
    [ -f "$out/analysis.md" ] &&
        echo "The goals missed, and the disassembly, are discussed in [analysis.md](analysis.md)."
    echo
    machine
    python3 "$report_tools/suite_report.py" "$work/suite.json" ${windows_tsv:+--windows "$windows_tsv"}
    echo
    echo "## Plots"
    echo
    python3 "$report_tools/suite_plots.py" "$work/suite.json" "$out" "$work/plots"
    python3 "$report_tools/harness_table.py" "$harness_dir"
    if [ -n "$windows_tsv" ]; then
        python3 "$report_tools/windows_table.py" "$windows_tsv" --compiler "$windows_compiler" \
            --flags="$windows_flags"
    fi
    if [ -n "$x64_tsv" ]; then
        python3 "$report_tools/windows_arch_table.py" "$windows_tsv" "$x64_tsv"
    fi
    echo "The whole of \`scripts/bench.sh\` took $((SECONDS - started)) s up to this report."
} >"$report"
step "done: $report"
