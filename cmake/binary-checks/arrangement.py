# SPDX-License-Identifier: MIT
"""The arrangement check: the optimised machine code of one arrangement of
the hash core keeps its arrangement.

Every routine of its own exists exactly once under its own name and is called
from where the arrangement calls it, with a call and a return (never a jump
that leaves the callee to return to the caller's caller); no written-out step
survives as a routine and no copy the compiler made of a routine (a .part,
.isra, .constprop or .cold clone) stands in for one; the code refers to
nothing but its own routines; and the constants the arrangement keeps as
operands (or must not) are there (or absent).  A compiler that quietly folded
an arrangement would make the benchmark lie.  Only optimised builds promise
this.

objdump drops the underscore that 32-bit x86 PE puts before every C name, but
a relocation may still carry it.

The rules file (TOML) of an arrangement sets:
    routines            the routines beside the six functions: those of the
                        anonymous namespace as "name/parameter count"
    calls               "caller > callee" pairs that must occur as calls
    absent_calls        "caller > callee" pairs that must not occur
    byte_swap_in        routines that must use the processor's byte swap (x86)
    no_byte_swap        true when no byte-swap instruction may occur (x86)
    [required_immediates], [forbidden_immediates]
                        x86, x86_64, i386: hexadecimal constants that some
                        instruction must (or none may) take as an immediate
                        operand, in all x86 listings or in 64- or 32-bit ones
"""

import re
import tomllib

import listing
from family import FUNCTIONS

OPTIMISED = {"Release", "RelWithDebInfo", "MinSizeRel"}
# Targets outside the hash code that instrumented or 32-bit PIC code may call.
TOLERATED_TARGET = re.compile(r"^(__(asan|ubsan|sanitizer)_|__x86\.get_pc_thunk\.)")
# A routine that the compiler derived from another: GCC's "name.part.0" or
# "name.cold" of a C name, "name(...) [clone .isra.0]" of a C++ name.
C_CLONE = re.compile(r"^([A-Za-z0-9_]+)\.(part|isra|constprop|cold|lto_priv)")
CXX_CLONE = re.compile(r"^(.*\)) \[clone ")
ANONYMOUS = re.compile(r"^\(anonymous namespace\)::([A-Za-z0-9_]+)\((.*)\)$")
OFFSET = re.compile(r"\+0x[0-9a-f]+$")
FOREIGN = "foreign:"


def routine_key(symbol):
    """The function's name, or for a routine of the anonymous namespace
    "name/parameter count"; "foreign:<symbol>" for other C++ names; empty for
    the rest."""
    match = ANONYMOUS.match(symbol)
    if match:
        return f"{match.group(1)}/{match.group(2).count(',') + 1}"
    if "::" in symbol:
        return FOREIGN + symbol
    if symbol in FUNCTIONS:
        return symbol
    if symbol.startswith("_") and symbol[1:] in FUNCTIONS:
        return symbol[1:]
    return ""


def own(key):
    return bool(key) and not key.startswith(FOREIGN)


def pairs(rules, name):
    return ["{}>{}".format(*(side.strip() for side in pair.split(">", 1)))
            for pair in rules.get(name, [])]


class Reading:
    """What the listing shows: the routines found, the calls between them,
    the routines that swap bytes, and every departure met on the way."""

    def __init__(self, routines):
        self.routines = routines
        self.failures = []
        self.found = []
        self.calls = []
        self.byte_swaps = []

    def branch(self, current, kind, symbol):
        """The call, or the tail jump, that `current` makes to `symbol`."""
        key = routine_key(symbol)
        if own(key):
            if kind == "call":
                self.calls.append(f"{current}>{key}")
            elif key != current:
                self.failures.append(f"{current} jumps to {key} instead of calling it")
        elif not TOLERATED_TARGET.match(symbol):
            self.failures.append(f"{current} {kind}s {symbol}")

    def routine(self, symbol):
        """The key of the routine that starts here, empty for one not read."""
        clone = C_CLONE.match(symbol) or CXX_CLONE.match(symbol)
        if clone:
            original = routine_key(clone.group(1))
            if own(original):
                self.failures.append(f"a copy of {original} that the compiler made: {symbol}")
            return ""
        key = routine_key(symbol)
        if key.startswith(FOREIGN) or ("/" in key and key not in self.routines):
            self.failures.append(f"a routine that the arrangement writes out: {key}")
        elif key:
            self.found.append(key)
        return key

    def instruction(self, current, instruction):
        mnemonic, operands = instruction.mnemonic, instruction.operands
        # Branch prefixes of x86 code built for control-flow protection.
        prefixed = re.match(r"^ +([a-z][a-z0-9.]*)(.*)$", operands)
        if mnemonic in ("bnd", "notrack") and prefixed:
            mnemonic, operands = prefixed.group(1), prefixed.group(2)
        if re.match(r"^(bswap|movbe)", mnemonic):
            self.byte_swaps.append(current)
        target = re.search(r"<(.+)>$", operands)
        if target is None:
            return
        target = target.group(1)
        # Calls: x86 call, s390x branch and save.  Jumps: x86 jmp and jcc,
        # s390x j, jg and their conditional forms, brc and brcl.  A branch
        # into a symbol's middle is resolved by its relocation, if it has one.
        kind = ("call" if re.match(r"^(call|bras)", mnemonic)
                else "jump" if re.match(r"^(j|brc)", mnemonic) else None)
        if kind:
            if instruction.relocation is not None:
                self.branch(current, kind, re.sub(r"[+-]0x[0-9a-f]+$", "", instruction.relocation))
            elif not OFFSET.search(target):
                self.branch(current, kind, target)
        elif not OFFSET.search(target):
            # Any other reference to the start of a symbol: an address taken.
            if not own(routine_key(target)) and not TOLERATED_TARGET.match(target):
                self.failures.append(f"{current} refers to {target}")


def immediate(value):
    return re.compile(r"\$" + re.escape(value.lower()) + r"(?![0-9a-f])")


def check(objdump, rules_file, file, config):
    """(failures, the report line); no failures and a line starting
    "SKIPPED:" for a build that is not optimised."""
    if config not in OPTIMISED:
        return [], f"SKIPPED: '{config}' is not an optimised build"
    with open(rules_file, "rb") as stream:
        rules = tomllib.load(stream)
    text = listing.run_objdump(objdump, "-d", "-r", "--demangle", file)
    routines = FUNCTIONS + rules.get("routines", [])
    reading = Reading(routines)
    for routine in listing.routines(text):
        current = reading.routine(routine.symbol)
        if current:
            for instruction in routine.instructions:
                reading.instruction(current, instruction)

    failures = reading.failures
    for routine in routines:
        count = reading.found.count(routine)
        if count == 0:
            failures.append(f"no routine {routine}")
        elif count > 1:
            failures.append(f"more than one routine {routine}")
    failures += [f"no call {call}" for call in pairs(rules, "calls")
                 if call not in reading.calls]
    failures += [f"a call the arrangement does not make: {call}"
                 for call in pairs(rules, "absent_calls") if call in reading.calls]
    architecture = listing.architecture(text)
    if architecture:
        failures += [f"no byte-swap instruction in {routine}"
                     for routine in rules.get("byte_swap_in", [])
                     if routine not in reading.byte_swaps]
        if rules.get("no_byte_swap", False) and reading.byte_swaps:
            swapping = ";".join(dict.fromkeys(reading.byte_swaps))
            failures.append(f"byte-swap instructions in {swapping}")
        for kind, present in (("required", False), ("forbidden", True)):
            table = rules.get(f"{kind}_immediates", {})
            for value in table.get("x86", []) + table.get(architecture, []):
                if bool(immediate(value).search(text)) == present:
                    verb = "is" if present else "is not"
                    failures.append(f"{value} {verb} an immediate operand")
    if failures:
        return (list(dict.fromkeys(failures)),
                f"{file}: the machine code departs from its arrangement")
    distinct = len(dict.fromkeys(reading.calls))
    return [], f"{file}: {distinct} distinct calls between the six functions and their own routines"
