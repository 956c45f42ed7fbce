#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Measures every hash function against xxHash and writes a report.
#
#   scripts/bench.sh [--out DIR] [--quick] [--steps LIST]
#
# Runs a list of steps, each of which measures one thing:
#   suite     the benchmark suite (Google Benchmark), built in build/bench with
#             the optimised preset: every function of every arrangement and the
#             xxHash peers, per input length, in batches of repetitions
#   harness   the three harness programs in turn, several rounds, on one data folder
#   windows   the Windows timing loop, built for i686 in build/bench-windows
#             and run under Wine in the windows stage's Wine prefix
#   windows64 the same timing loop built for x64 in build/bench-windows-x86_64
#             and run under 64-bit Wine, for the table of x64 against i686
# then writes DIR/report.md with the tables and DIR/*.png with the plots
# (default DIR: build/bench/report; docs/benchmarks holds the committed one)
# and prints a summary. LIST is a comma-separated subset of the steps.
#
# --quick runs everything briefly, to check that the chain works; its figures
# mean nothing.  BENCH_REPETITIONS, BENCH_BATCHES, BENCH_MIN_TIME (seconds per
# benchmark and repetition) and BENCH_HARNESS_ROUNDS override the defaults, and
# BENCH_JOBS the builds' parallel jobs (the processors, at most 8).
#
# A step is a function <step>_run, which measures and keeps its raw output in
# $work/<step>/, and a function <step>_report, called once every step has run,
# which writes its sections of the report into $sections/<NN>-<name>.md (the
# report takes them in the order of NN) and its lines of the terminal summary
# into $summary/<NN>-<name>.txt. To add a step, write the two functions and
# add its name to all_steps.
set -euo pipefail
cd "$(dirname "$0")/.."
started=$SECONDS

all_steps=(suite harness windows windows64)
out=build/bench/report
quick=0
steps_arg=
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
    --steps)
        steps_arg=$2
        shift 2
        ;;
    -h | --help)
        sed -n '3,23p' "$0" | sed 's/^# \{0,1\}//'
        exit 0
        ;;
    *)
        echo "bench.sh: unknown argument '$1' (see --help)" >&2
        exit 2
        ;;
    esac
done
steps=("${all_steps[@]}")
if [ -n "$steps_arg" ]; then
    IFS=, read -r -a steps <<<"$steps_arg"
    for s in "${steps[@]}"; do
        [[ " ${all_steps[*]} " == *" $s "* ]] || {
            echo "bench.sh: unknown step '$s' (steps: ${all_steps[*]})" >&2
            exit 2
        }
    done
fi

if [ "$quick" -eq 1 ]; then
    repetitions=${BENCH_REPETITIONS:-2}
    batches=${BENCH_BATCHES:-2}
    min_time=${BENCH_MIN_TIME:-0.001}
    harness_rounds=${BENCH_HARNESS_ROUNDS:-1}
else
    repetitions=${BENCH_REPETITIONS:-15}
    batches=${BENCH_BATCHES:-5}
    min_time=${BENCH_MIN_TIME:-0.005}
    harness_rounds=${BENCH_HARNESS_ROUNDS:-9}
fi
[ "$batches" -gt "$repetitions" ] && batches=$repetitions

jobs=${BENCH_JOBS:-$(nproc)}
[ -z "${BENCH_JOBS:-}" ] && [ "$jobs" -gt 8 ] && jobs=8
build=build/bench
windows_build=build/bench-windows
windows64_build=build/bench-windows-x86_64
work=$build/report-work
sections=$work/sections
summary=$work/summary
report_tools=bench/report
rm -rf "$work"
mkdir -p "$work" "$sections" "$summary" "$out"
out=$(cd "$out" && pwd)

# Progress lines, with the time since the start.
say() { echo "=== bench ($((SECONDS - started)) s): $*"; }
# The C++ compiler and the optimised build's flags of a configured build folder.
cxx_of() { sed -n 's/^set(CMAKE_CXX_COMPILER "\(.*\)")$/\1/p' "$1"/CMakeFiles/*/CMakeCXXCompiler.cmake | head -n 1; }
release_flags_of() { sed -n 's/^CMAKE_CXX_FLAGS_RELEASE:[A-Z]*=//p' "$1/CMakeCache.txt"; }
source bench/machine.sh

# The suite and the harness programs come from one native optimised build.
native_built=0
build_native() {
    [ "$native_built" -eq 1 ] && return
    say "building the suite and the harness programs in $build"
    cmake --preset release -B "$build" -DOSTRAND_BUILD_TESTS=OFF -DOSTRAND_BUILD_BENCHMARKS=ON \
        >"$work/configure.log"
    cmake --build "$build" -j "$jobs" >"$work/build.log"
    native_built=1
}

# --- suite ----------------------------------------------------------------------------------
# The repetitions run in batches, one process each, so that progress shows
# between them; within a batch the benchmarks run in random order
# (--benchmark_enable_random_interleaving), so a slow spell of the machine hits
# all subjects alike, and every batch runs pinned to the processor that was
# idlest just before, so that no subject alone is hit by a migration.
suite_run() {
    build_native
    local dir=$work/suite batch per_batch done_reps=0 cpu cpus=() left
    mkdir -p "$dir"
    local count
    count=$("$build/bin/ostrand-bench" --benchmark_list_tests | wc -l)
    say "suite: $count benchmarks, $repetitions repetitions of at least $min_time s each, in $batches batches"
    for batch in $(seq 1 "$batches"); do
        # The repetitions left, spread over the batches left.
        per_batch=$(((repetitions - done_reps + batches - batch) / (batches - batch + 1)))
        cpu=$(idlest_cpu)
        cpus+=("$cpu")
        left=
        if [ "$batch" -gt 1 ]; then
            left=", about $(((SECONDS - suite_started) * (batches - batch + 1) / (batch - 1))) s left"
        else
            suite_started=$SECONDS
        fi
        say "suite: batch $batch of $batches ($per_batch of the repetitions) on processor $cpu$left"
        taskset -c "$cpu" "$build/bin/ostrand-bench" \
            --benchmark_repetitions="$per_batch" \
            --benchmark_min_time="$min_time" \
            --benchmark_enable_random_interleaving=true \
            --benchmark_display_aggregates_only=true \
            --benchmark_out="$dir/batch-$batch.json" --benchmark_out_format=json \
            >"$dir/batch-$batch.txt" 2>&1
        done_reps=$((done_reps + per_batch))
    done
    suite_cpus=${cpus[*]}
    suite_cpus=${suite_cpus// /, }
}

suite_report() {
    local jsons=("$work"/suite/batch-*.json)
    [ -f "${jsons[0]}" ] || return 0
    local windows=()
    [ -s "$work/windows/windows.tsv" ] && windows=(--windows "$work/windows/windows.tsv")
    python3 "$report_tools/suite_report.py" --section summary "${windows[@]}" "${jsons[@]}" \
        >"$sections/10-suite-summary.md"
    {
        echo "## Plots"
        echo
        python3 "$report_tools/suite_plots.py" "$out" "$work/plots" "${jsons[@]}"
    } >"$sections/20-suite-plots.md"
    python3 "$report_tools/suite_report.py" --section details "${jsons[@]}" \
        >"$sections/30-suite-details.md"
    python3 "$report_tools/suite_report.py" --section tables "${jsons[@]}" \
        >"$sections/90-suite-tables.md"
    python3 "$report_tools/suite_report.py" --terminal "${windows[@]}" "${jsons[@]}" \
        >"$summary/10-suite.txt"
}

# --- harness --------------------------------------------------------------------------------
programs=(hashbench-inline hashbench-modular hashbench-library)

harness_run() {
    build_native
    local dir=$work/harness bin=$PWD/$build/bin round program
    mkdir -p "$dir"
    for program in "${programs[@]}"; do
        if [ ! -x "$build/bin/$program" ]; then
            say "harness: programs not built, skipped"
            return
        fi
    done
    # One data folder for all: the first run makes it, every later one loads it.
    say "harness: ${programs[*]}, $harness_rounds rounds, on one data folder"
    for round in $(seq 1 "$harness_rounds"); do
        for program in "${programs[@]}"; do
            (cd "$dir" && echo | LC_ALL=C "$bin/$program" >"$program.$round.txt")
        done
    done
}

harness_report() {
    [ -d "$work/harness" ] || return 0
    python3 "$report_tools/harness_table.py" "$work/harness" >"$sections/50-harness.md"
    python3 "$report_tools/harness_table.py" --terminal "$work/harness" >"$summary/50-harness.txt"
}

# --- windows, windows64 ---------------------------------------------------------------------
# The i686 build's compiler and flags, for the report.
windows_compiler=
windows_flags=

# Whether cmake/wine-run.sh finds a Wine for WINEARCH, looking where it looks.
wine_found() {
    case $1 in
    win32) command -v wine >/dev/null ;;
    # A 64-bit loader proper: plain wine, the runner's last resort, may be
    # 32-bit only.
    win64) command -v wine64 >/dev/null || [ -x /usr/lib/wine/wine64 ] ;;
    esac
}

# Builds the timing loop with the MinGW-w64 compiler of a preset and runs it
# under Wine, in the Wine prefix that the preset's stage uses as well, into
# $work/STEP/STEP.tsv:
#   timing_loop_run STEP PRESET BUILD_DIR ARCH_NAME WINEARCH
timing_loop_run() {
    local step=$1 preset=$2 build_dir=$3 arch=$4 winearch=$5
    local compiler=${preset#windows-}-w64-mingw32-g++-posix dir=$work/$step
    if ! command -v "$compiler" >/dev/null || ! wine_found "$winearch"; then
        say "$step: no $compiler or no Wine for $winearch, skipped"
        return
    fi
    mkdir -p "$dir"
    say "$step: building the timing loop for $arch in $build_dir"
    cmake --preset "$preset" -B "$build_dir" -DOSTRAND_BUILD_TESTS=OFF \
        -DOSTRAND_BUILD_HARNESS=OFF -DOSTRAND_BUILD_BENCHMARKS=ON >"$dir/configure.log"
    cmake --build "$build_dir" -j "$jobs" --target ostrand-bench-windows >"$dir/build.log"
    say "$step: running the timing loop under Wine, $winearch (under a minute)"
    cmake/wine-run.sh "$winearch" "$PWD/build/wine/$winearch" \
        "$build_dir/bin/ostrand-bench-windows.exe" >"$dir/$step.tsv" 2>"$dir/$step.log"
}

windows_run() {
    timing_loop_run windows windows-i686 "$windows_build" i686 win32
    [ -s "$work/windows/windows.tsv" ] || return 0
    local compiler package
    compiler=$(cxx_of "$windows_build")
    windows_flags="$(release_flags_of "$windows_build") -static"
    windows_compiler="$("$compiler" --version | head -n 1)"
    package=$(dpkg -S "$(readlink -f "$(command -v "$compiler")")" 2>/dev/null | cut -d: -f1)
    if [ -n "$package" ]; then
        windows_compiler+=" ($package $(dpkg-query -W -f='${Version}' "$package"))"
    fi
}

windows_report() {
    [ -s "$work/windows/windows.tsv" ] || return 0
    python3 "$report_tools/windows_table.py" "$work/windows/windows.tsv" \
        --compiler "$windows_compiler" --flags="$windows_flags" >"$sections/60-windows.md"
}

windows64_run() {
    timing_loop_run windows64 windows-x86_64 "$windows64_build" x64 win64
}

windows64_report() {
    [ -s "$work/windows64/windows64.tsv" ] || return 0
    if [ ! -s "$work/windows/windows.tsv" ]; then
        say "windows64: no i686 figures (the windows step did not run), so no table of x64 against i686"
        return 0
    fi
    python3 "$report_tools/windows_arch_table.py" "$work/windows/windows.tsv" \
        "$work/windows64/windows64.tsv" >"$sections/65-windows64.md"
}

# --- The report -----------------------------------------------------------------------------
machine() {
    local cpu family model stepping units hypervisor builds jsons generation
    cpu=$(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -n 1)
    family=$(sed -n 's/^cpu family[[:space:]]*: //p' /proc/cpuinfo | head -n 1)
    model=$(sed -n 's/^model[[:space:]]*: //p' /proc/cpuinfo | head -n 1)
    stepping=$(sed -n 's/^stepping[[:space:]]*: //p' /proc/cpuinfo | head -n 1)
    units=$(grep -m 1 '^flags' /proc/cpuinfo | tr ' ' '\n' |
        sed -n 's/^sse2$/SSE2/p; s/^avx2$/AVX2/p; s/^avx512f$/AVX-512/p' | paste -sd ',' |
        sed 's/,/, /g')
    builds=
    jsons=("$work"/suite/batch-*.json)
    [ -f "${jsons[0]}" ] && builds=$(python3 "$report_tools/suite_report.py" --vector-units "${jsons[@]}")
    echo "## Machine"
    echo
    echo "| | |"
    echo "|---|---|"
    generation=$(cpu_generation)
    echo "| CPU | $cpu (family $family, model $model, stepping $stepping${generation:+, $generation}) |"
    echo "| vector units | ${units:-none found} |"
    echo "| cores | $(nproc) online, $(lscpu | sed -n 's/^Thread(s) per core:[[:space:]]*/threads per core: /p') |"
    echo "| caches | $(lscpu | sed -n 's/^\(L[123][di]* cache\):[[:space:]]*/\1 /p' | paste -sd ';' | sed 's/;/; /g') |"
    hypervisor=$(lscpu | sed -n 's/^Hypervisor vendor:[[:space:]]*//p')
    [ -n "$hypervisor" ] && echo "| virtualisation | $hypervisor guest |"
    echo "| load | $(cut -d' ' -f1-3 /proc/loadavg) (1, 5, 15 minutes) when the report was written |"
    echo "| kernel | $(uname -sr) |"
    if [ -f "$build/CMakeCache.txt" ]; then
        echo "| C++ compiler (suite) | $("$(cxx_of "$build")" --version | head -n 1), flags \`$(release_flags_of "$build")\` |"
    fi
    echo "| other compilers | $(clang++ --version 2>/dev/null | head -n 1); ${windows_compiler:-no MinGW} |"
    echo "| Wine | $(wine --version 2>/dev/null || echo none) |"
    echo "| xxHash | libxxhash-dev $(dpkg-query -W -f='${Version}' libxxhash-dev 2>/dev/null): the static archive \`libxxhash.a\` (built for the x86-64 baseline, so XXH3 runs its SSE2 code; no run-time dispatch), and XXH3 from the header \`xxhash.h\` with \`XXH_INLINE_ALL\`, compiled for ${builds:-no wider vector unit on this processor} |"
    echo "| Google Benchmark | libbenchmark-dev $(dpkg-query -W -f='${Version}' libbenchmark-dev 2>/dev/null) |"
    echo
}

write_report() {
    local report=$out/report.md section
    {
        echo "# Benchmark report"
        echo
        echo "Written by \`scripts/bench.sh\` on $(date -u '+%Y-%m-%d %H:%M UTC') from commit" \
            "\`$(git rev-parse --short HEAD)\`$(git diff --quiet HEAD -- hash shared-library bench || echo ' (with uncommitted changes)')," \
            "steps: ${steps[*]}."
        if [ -d "$work/suite" ]; then
            echo "Suite: Google Benchmark, $repetitions repetitions of each benchmark in $batches" \
                "batches (processes), randomly interleaved within each, at least $min_time s each," \
                "pinned to the idlest processor per batch (processors ${suite_cpus:-}); every figure is the" \
                "median of the repetitions (CPU time)."
        fi
        echo "The machine is shared with other work, so single figures are noisy: compare ratios" \
            "from the same run. [benchmarks.md](../benchmarks.md) explains the arrangements" \
            "and the method;"
        echo "[analysis.md](analysis.md) reads the figures against the machine code."
        echo
        machine
        # Each section ends with an empty line.
        for section in "$sections"/*.md; do
            [ -f "$section" ] && cat "$section"
        done
        echo "The whole of \`scripts/bench.sh\` took $((SECONDS - started)) s up to this report."
    } >"$report"
}

for s in "${steps[@]}"; do
    "${s}_run"
done
say "writing the report into $out"
for s in "${steps[@]}"; do
    "${s}_report"
done
write_report

echo
echo "Summary (on a busy machine single figures are noisy: compare ratios):"
echo
for part in "$summary"/*.txt; do
    [ -f "$part" ] && cat "$part" && echo
done
echo "Report: $out/report.md ($((SECONDS - started)) s)"
