# SPDX-License-Identifier: MIT
"""What the Python benchmark scripts ask of the machine, beside machine.sh for
the shell scripts, whose reading of the processor's generation it takes."""

import os
import platform
import subprocess


def cpu_model():
    """The model name with its family and model numbers and the generation that
    machine.sh reads from them, since under KVM the name may be only
    "AMD EPYC"."""
    fields = {}
    try:
        with open("/proc/cpuinfo", encoding="ascii", errors="replace") as f:
            for line in f:
                key, _, value = line.partition(":")
                fields.setdefault(key.strip(), value.strip())
    except OSError:
        pass
    name = fields.get("model name") or platform.processor() or "unknown"
    if "cpu family" in fields and "model" in fields:
        machine = os.path.join(os.path.dirname(os.path.abspath(__file__)), "machine.sh")
        generation = subprocess.run(["bash", "-c", '. "$0"; cpu_generation', machine],
                                    capture_output=True, text=True, check=False).stdout.strip()
        name += f" (family {fields['cpu family']} model {fields['model']}"
        name += f": {generation})" if generation else ")"
    return name
