# SPDX-License-Identifier: MIT
# shellcheck shell=bash
# What the benchmark scripts ask of the machine, sourced by scripts/bench.sh
# and bench/batch/run.sh.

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

# The processor's generation where its family says it and its name may not
# ("AMD EPYC" under a hypervisor); nothing otherwise.
cpu_generation() {
    local vendor family
    vendor=$(sed -n 's/^vendor_id[[:space:]]*: //p' /proc/cpuinfo | head -n 1)
    family=$(sed -n 's/^cpu family[[:space:]]*: //p' /proc/cpuinfo | head -n 1)
    case "$vendor:$family" in
    AuthenticAMD:25) echo "Zen 3 or Zen 4" ;;
    AuthenticAMD:26) echo "Zen 5" ;;
    esac
}
