# SPDX-License-Identifier: MIT
# shellcheck shell=bash
# What the benchmark scripts ask of the machine, sourced by scripts/bench.sh
# and, through bench/preamble.sh, by every suite's run.sh; bench/machine.py
# asks it the same for the Python scripts.

# The processor that was idlest over the last second.
idlest_cpu() {
    local before after
    before=$(grep '^cpu[0-9]' /proc/stat)
    sleep 1
    after=$(grep '^cpu[0-9]' /proc/stat)
    paste <(echo "$before") <(echo "$after") |
        awk '{ n = NF / 2; print $(n + 5) - $5, substr($1, 4) }' | sort -n | tail -n 1 |
        cut -d' ' -f2
}

# The processor's generation where its family and model say it and its name
# may not ("AMD EPYC" under a hypervisor); nothing otherwise.  Family 25
# holds two generations: Zen 4 at models 0x10-0x1f and 0x60-0xaf, Zen 3 at
# the others.
cpu_generation() {
    local vendor family model
    vendor=$(sed -n 's/^vendor_id[[:space:]]*: //p' /proc/cpuinfo | head -n 1)
    family=$(sed -n 's/^cpu family[[:space:]]*: //p' /proc/cpuinfo | head -n 1)
    model=$(sed -n 's/^model[[:space:]]*: //p' /proc/cpuinfo | head -n 1)
    case "$vendor:$family" in
    AuthenticAMD:25)
        if { [ "${model:-0}" -ge 16 ] && [ "$model" -le 31 ]; } ||
            { [ "${model:-0}" -ge 96 ] && [ "$model" -le 175 ]; }; then
            echo "Zen 4"
        else
            echo "Zen 3"
        fi
        ;;
    AuthenticAMD:26) echo "Zen 5" ;;
    esac
}

# The processor as the reports name it: its model name, with its family and
# model numbers and the generation they say, since under KVM the name may be
# only "AMD EPYC": "AMD EPYC (family 25 model 1: Zen 3)".
cpu_model() {
    local name family model generation
    name=$(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -n 1)
    family=$(sed -n 's/^cpu family[[:space:]]*: //p' /proc/cpuinfo | head -n 1)
    model=$(sed -n 's/^model[[:space:]]*: //p' /proc/cpuinfo | head -n 1)
    if [ -z "$family" ] || [ -z "$model" ]; then
        echo "${name:-$(uname -m)}"
        return
    fi
    generation=$(cpu_generation)
    echo "${name:-unknown} (family $family model $model${generation:+: $generation})"
}
