# SPDX-License-Identifier: MIT
"""GNU objdump's disassembly, read as routines and their instructions.

objdump is the one disassembler that reads every file these checks look at
(ELF of x86 and s390x, PE of x86) and both compilers' code; the cross build
names its own.  Its listing is split here once, so that each check reads
routines, instructions and relocations rather than lines.
"""

import re
import subprocess

ROUTINE = re.compile(r"^([0-9a-f]+) <(.+)>:$")
# "   1f:\t48 89 f8             \tmov    %rdi,%rax": the address, the raw bytes,
# then the instruction; "   1f:\tmov    %rdi,%rax" with --no-show-raw-insn.
INSTRUCTION = re.compile(r"^ *([0-9a-f]+):[ \t][^\t]*\t([a-z][a-z0-9.]*)(.*)$")
INSTRUCTION_ALONE = re.compile(r"^ *([0-9a-f]+):\t([a-z][a-z0-9.]*)(.*)$")
# "\t\t\t5: R_X86_64_PLT32\tCityHash64-0x4": a relocation of the instruction
# just before, which names the real target of a call left to the linker.
RELOCATION = re.compile(r"^\t+[0-9a-f]+:[ \t]+[A-Za-z_][A-Za-z0-9_]*[ \t]+(.+)$")
FILE_FORMAT = re.compile(r"file format (\S+)")


class Failure(Exception):
    """The tool could not read a file: no verdict on it."""


def run_objdump(objdump, *arguments):
    """objdump's standard output for the arguments, or Failure."""
    try:
        done = subprocess.run([objdump, *arguments], capture_output=True, text=True,
                              errors="replace", check=False)
    except OSError as error:
        raise Failure(f"{objdump}: {error}") from error
    if done.returncode != 0:
        command = " ".join([objdump, *arguments])
        raise Failure(f"{command} failed ({done.returncode}): {done.stderr.strip()}")
    return done.stdout


def architecture(text):
    """"x86_64", "i386" or "" (any other processor) from the listing's file format."""
    match = FILE_FORMAT.search(text)
    if match is None:
        return ""
    if re.fullmatch(r"elf64-x86-64|pei?-x86-64", match.group(1)):
        return "x86_64"
    if re.fullmatch(r"elf32-i386|pei?-i386", match.group(1)):
        return "i386"
    return ""


class Instruction:
    """One instruction: its address, mnemonic and operands, the text after the
    address as objdump printed it, and the symbol its relocation names."""

    def __init__(self, address, mnemonic, operands, text):
        self.address = address
        self.mnemonic = mnemonic
        self.operands = operands
        self.text = text
        self.relocation = None


class Routine:
    def __init__(self, address, symbol):
        self.address = address
        self.symbol = symbol
        self.instructions = []


def routines(text, raw_bytes=True):
    """The routines of a listing in their order, each with its instructions
    (and their relocations, in a listing made with -r); raw_bytes is False
    for a listing made with --no-show-raw-insn."""
    instruction = INSTRUCTION if raw_bytes else INSTRUCTION_ALONE
    found = []
    current = None
    for line in text.splitlines():
        match = ROUTINE.match(line)
        if match:
            current = Routine(int(match.group(1), 16), match.group(2))
            found.append(current)
            continue
        if current is None:
            continue
        match = RELOCATION.match(line)
        if match and current.instructions:
            if current.instructions[-1].relocation is None:
                current.instructions[-1].relocation = match.group(1)
            continue
        match = instruction.match(line)
        if match:
            text_after_address = re.sub(r"^ *[0-9a-f]+:\t", "", line)
            current.instructions.append(Instruction(int(match.group(1), 16), match.group(2),
                                                    match.group(3), text_after_address))
    return found
