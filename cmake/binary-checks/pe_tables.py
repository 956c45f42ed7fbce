# SPDX-License-Identifier: MIT
"""Checks of the Windows build's export and import tables, read with pefile,
and of the code behind them, read from objdump's listing: the DLL exports the
six names undecorated at ordinals 1 to 6 and none of them removes its own
arguments; the programs import from system DLLs only; the library program
imports the six by name and calls each through its import address table
slot, never through a stub of its own; a user's DLL linked with the static
library exports the user's names alone; and the package's programs and DLL
carry their version resources, reproducible time stamps and, 32-bit, the
mark of registering no exception handler."""

import os
import re

import pefile

import listing
from family import FUNCTIONS

LIBRARY = "Ostrand.dll"
SYSTEM_DLLS = re.compile(r"^(KERNEL32|msvcrt|ntdll|USER32|ADVAPI32|GDI32|SHELL32|ole32|OLEAUT32"
                         r"|WS2_32|bcrypt|api-ms-win-[a-z0-9-]+)\.dll$")
# A return that removes the arguments from the stack: "ret $0x8".
CALLEE_POPS = re.compile(r"\sret[lw]?\s+\$")
# The DLL registers no structured exception handler.
NO_SEH = pefile.DLL_CHARACTERISTICS["IMAGE_DLLCHARACTERISTICS_NO_SEH"]


def _read(path, *directories):
    try:
        image = pefile.PE(path, fast_load=True)
    except (OSError, pefile.PEFormatError) as error:
        raise listing.Failure(f"{path}: {error}") from error
    image.parse_data_directories(
        directories=[pefile.DIRECTORY_ENTRY[directory] for directory in directories])
    return image


def _read_whole(path):
    """The file with every directory parsed, its version resource included."""
    try:
        return pefile.PE(path)
    except (OSError, pefile.PEFormatError) as error:
        raise listing.Failure(f"{path}: {error}") from error


def _imports(path):
    """{DLL name: [member names, "<ordinal>" for one imported by ordinal]}, in
    the order of the import directory."""
    image = _read(path, "IMAGE_DIRECTORY_ENTRY_IMPORT")
    tables = {}
    for entry in getattr(image, "DIRECTORY_ENTRY_IMPORT", []):
        members = [member.name.decode() if member.name else "<ordinal>"
                   for member in entry.imports]
        tables.setdefault(entry.dll.decode(), []).extend(members)
    return image, tables


def imported_dlls(path):
    """The DLLs of the file's import table, in order."""
    return list(_imports(path)[1])


def exports(objdump, dll):
    image = _read(dll, "IMAGE_DIRECTORY_ENTRY_EXPORT")
    table = getattr(image, "DIRECTORY_ENTRY_EXPORT", None)
    if table is None:
        return [f"{os.path.basename(dll)} has no export table"], ""
    failures = []
    name = image.get_string_at_rva(table.struct.Name).decode(errors="replace")
    if name != LIBRARY:
        failures.append(f'export table names the library "{name}"')
    if table.struct.Base != 1:
        failures.append(f"ordinal base is {table.struct.Base}, not 1")
    if table.struct.NumberOfFunctions != 6:
        failures.append(f"{table.struct.NumberOfFunctions} exports, not 6")
    named = sorted((symbol.ordinal, symbol.name.decode())
                   for symbol in table.symbols if symbol.name)
    expected = list(enumerate(FUNCTIONS, start=1))
    if named != expected:
        shown = "\n".join(f"{ordinal} {fn}" for ordinal, fn in named)
        wanted = "\n".join(f"{ordinal} {fn}" for ordinal, fn in expected)
        failures.append(f"exports by ordinal are:\n{shown}\nexpected:\n{wanted}")
    if any("@" in fn for _, fn in named):
        failures.append("decorated export names")

    # The callee must not pop: no "ret $n" in the code at any of the six
    # export addresses.  The 128-bit ones matter most, since a callee-popped
    # hidden result pointer is a common default for 32-bit code.
    code = {routine.address: routine
            for routine in listing.routines(
                listing.run_objdump(objdump, "-d", "--no-show-raw-insn", dll), raw_bytes=False)}
    image_base = image.OPTIONAL_HEADER.ImageBase
    for symbol in sorted(table.symbols, key=lambda symbol: symbol.ordinal):
        fn = (FUNCTIONS[symbol.ordinal - 1] if 1 <= symbol.ordinal <= len(FUNCTIONS)
              else f"ordinal {symbol.ordinal}")
        address = image_base + symbol.address
        routine = code.get(address)
        if routine is None or not routine.instructions:
            failures.append(f"{fn}: no function starts at its export address {address:x}")
            continue
        pops = [instruction.text for instruction in routine.instructions
                if CALLEE_POPS.search("\t" + instruction.text)]
        if pops:
            failures.append(f"{fn} removes its own arguments: {pops[0]}")
    return failures, f"exports {os.path.basename(dll)}"


def system_imports(files):
    failures = []
    for path in files:
        name = os.path.basename(path)
        _, tables = _imports(path)
        if not tables:
            failures.append(f"{name}: no import table")
        failures += [f"{name} imports from {dll}" for dll in tables
                     if dll != LIBRARY and not SYSTEM_DLLS.match(dll)]
    return failures, "system-imports " + " ".join(os.path.basename(path) for path in files)


def library_imports(program):
    _, tables = _imports(program)
    members = sorted(tables.get(LIBRARY, []))
    if members != sorted(FUNCTIONS):
        shown = "\n".join(members) or "(nothing)"
        wanted = "\n".join(sorted(FUNCTIONS))
        return [f"{os.path.basename(program)} imports from {LIBRARY}:\n{shown}\n"
                f"expected, by name:\n{wanted}"], ""
    return [], f"library-imports {os.path.basename(program)}"


def _slots(image):
    """{address of an import address table slot of the library: member name}."""
    slots = {}
    for entry in getattr(image, "DIRECTORY_ENTRY_IMPORT", []):
        if entry.dll.decode() == LIBRARY:
            for member in entry.imports:
                if member.name:
                    slots[member.address] = member.name.decode()
    return slots


# An instruction names a slot by its absolute address: as the operand in
# 32-bit code ("*0x4073a8", "0x4073a8,%eax"), in the comment that objdump
# adds to a RIP-relative operand in 64-bit code ("# 140009010 <...>").
COMMENTED_ADDRESS = re.compile(r"# (?:0x)?([0-9a-f]+)")
OPERAND_ADDRESS = re.compile(r"[*, \t]0x([0-9a-f]+)(?:,|$)")
CALL_THROUGH_MEMORY = re.compile(r"^call[lq]? +\*")
LOAD_INTO_REGISTER = re.compile(r"^mov[lq]? +[^,]*,(%[a-z0-9]+)(?: |$)")
CALL_THROUGH_REGISTER = re.compile(r"^call[lq]? +\*(%[a-z0-9]+) *$")
WRITES_REGISTER = re.compile(r",(%[a-z0-9]+)$")


def _slot_uses(routines, slots):
    """(calls: the members called through their slot, faults).  A call is
    "call *slot", or a load of the slot into a register that a "call
    *%register" of the same routine then uses (the compiler may keep the
    address in a register across a loop).  Every other use is a fault, and so
    is a load that no call uses before the register is written again."""
    called, faults = set(), []
    for routine in routines:
        loaded = {}  # register: [member, the loading instruction, called since]

        def drop(register):
            member, where, used = loaded.pop(register)
            if not used:
                faults.append(("UNCALLED", member, where))

        for instruction in routine.instructions:
            line = instruction.text
            match = COMMENTED_ADDRESS.search(line) or OPERAND_ADDRESS.search(line)
            address = int(match.group(1), 16) if match else None
            if address in slots:
                member = slots[address]
                load = LOAD_INTO_REGISTER.match(line)
                if CALL_THROUGH_MEMORY.match(line):
                    called.add(member)
                elif load:
                    if load.group(1) in loaded:
                        drop(load.group(1))
                    loaded[load.group(1)] = [member, line, False]
                else:
                    faults.append(("OTHER", member, line))
                continue
            call = CALL_THROUGH_REGISTER.match(line)
            written = WRITES_REGISTER.search(line)
            if call:
                if call.group(1) in loaded:
                    called.add(loaded[call.group(1)][0])
                    loaded[call.group(1)][2] = True
            elif written and written.group(1) in loaded:
                drop(written.group(1))
        for register in list(loaded):
            drop(register)
    return called, faults


def library_calls(objdump, program):
    name = os.path.basename(program)
    image = _read(program, "IMAGE_DIRECTORY_ENTRY_IMPORT")
    slots = _slots(image)
    failures = []
    if len(slots) != 6:
        shown = "\n".join(f"{member} {address:x}" for address, member in slots.items())
        failures.append(f"{name}: the import slots of {LIBRARY} are:\n{shown}")
    routines = listing.routines(
        listing.run_objdump(objdump, "-d", "--no-show-raw-insn", "--demangle", program),
        raw_bytes=False)
    for routine in routines:
        fn = routine.symbol[1:] if routine.symbol.startswith("_") else routine.symbol
        if fn in FUNCTIONS:
            failures.append(f"{name} holds a routine of its own named {fn}: <{routine.symbol}>")
    called, faults = _slot_uses(routines, slots)
    for kind, fn, where in faults:
        if kind == "OTHER":
            failures.append(f"{name} uses the import slot of {fn} other than by a call: {where}")
        else:
            failures.append(f"{name} loads the import slot of {fn} and does not call it: {where}")
    failures += [f"{name} never calls {fn} through its import slot"
                 for fn in FUNCTIONS if fn not in called]
    return failures, f"library-calls {name}"


def exports_only(dll, names):
    """The DLL exports exactly names (a user's DLL on the static library)."""
    table = getattr(_read_whole(dll), "DIRECTORY_ENTRY_EXPORT", None)
    exported = sorted(symbol.name.decode() for symbol in table.symbols if symbol.name) if table else []
    if exported != sorted(names):
        return [f"{os.path.basename(dll)} exports {exported}, not {sorted(names)} alone"], ""
    return [], f"exports-only {os.path.basename(dll)}: {exported}"


def _version_strings(image):
    strings = {}
    for info in getattr(image, "FileInfo", None) or []:
        for entry in info:
            for table in getattr(entry, "StringTable", []):
                strings.update({key.decode(): value.decode() for key, value in table.entries.items()})
    return strings


def package(root, version, epoch):
    """Every .exe and .dll in root/bin carries a version resource of the
    project's version and its own file name and the PE time stamp epoch; a
    32-bit Ostrand.dll is marked as registering no exception handler (what
    SafeSEH asks of a module without a handler table)."""
    folder = os.path.join(root, "bin")
    binaries = sorted(name for name in os.listdir(folder)
                      if os.path.splitext(name)[1].lower() in (".exe", ".dll"))
    if not binaries:
        return [f"no binaries in {folder}"], ""
    failures = []
    for name in binaries:
        image = _read_whole(os.path.join(folder, name))
        strings = _version_strings(image)
        for key, expected in [("FileVersion", version), ("ProductVersion", version),
                              ("OriginalFilename", name), ("ProductName", "Ostrand")]:
            if strings.get(key) != expected:
                failures.append(f"{name}: {key} is {strings.get(key)!r}, not {expected!r}")
        stamp = image.FILE_HEADER.TimeDateStamp
        if stamp != epoch:
            failures.append(f"{name}: PE time stamp {stamp}, not {epoch}")
        i386 = image.FILE_HEADER.Machine == pefile.MACHINE_TYPE["IMAGE_FILE_MACHINE_I386"]
        if name == LIBRARY and i386 and not image.OPTIONAL_HEADER.DllCharacteristics & NO_SEH:
            failures.append(f"{LIBRARY} (32-bit) is not marked NO_SEH")
    return failures, f"package {version}, time stamp {epoch}: " + " ".join(binaries)
