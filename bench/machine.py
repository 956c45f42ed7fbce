# SPDX-License-Identifier: MIT
"""What the Python benchmark scripts ask of the machine: the same answers as
machine.sh gives the shell scripts, asked of it, so that every report names
the processor alike."""

import os
import platform
import subprocess

MACHINE_SH = os.path.join(os.path.dirname(os.path.abspath(__file__)), "machine.sh")


def cpu_model():
    """The processor as the reports name it, with its family, model and
    generation, since under KVM the name may be only "AMD EPYC"."""
    answer = subprocess.run(["bash", "-c", '. "$0"; cpu_model', MACHINE_SH],
                            capture_output=True, text=True, check=False).stdout.strip()
    return answer or platform.processor() or "unknown"
