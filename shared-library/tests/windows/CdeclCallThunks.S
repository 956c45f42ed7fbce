/* SPDX-License-Identifier: MIT */
/*
 * CdeclCallThunks.S - calls one entry point of the shared library by hand, as
 * a 32-bit cdecl caller does, and records what the callee left behind.
 *
 * Each thunk is itself an ordinary cdecl function for the C++ test driver.  It
 * saves its own caller's EBX, ESI, EDI and EBP, pushes the callee's arguments
 * from the last to the first in whole 32-bit slots (a 64-bit value as its high
 * slot, then its low slot, so the low slot lies at the lower address; a
 * 128-bit seed as its four slots from the highest to the lowest address; the
 * result area of a 128-bit function last, as the hidden first argument),
 * loads marker values into the callee-saved registers, calls, and then stores
 * into the CallRecord:
 *
 *   +0  EAX, +4 EDX     the result registers
 *   +8  EBX, +12 ESI, +16 EDI, +20 EBP   the markers, if the callee kept them
 *   +24 EFLAGS          after the call (the direction flag must be clear)
 *   +28 ESP right after the call, relative to ESP before the first push
 *       (-4 * slots when the callee popped nothing)
 *   +32 ESP after the thunk removed the slots itself, relative to the same
 *       point (0 when the stack is back where it was)
 *
 * The frame is found again through a static variable rather than a register,
 * so a callee that breaks every register or pops the wrong amount still
 * returns here cleanly and the test can report it.  Single-threaded use only.
 */
    .intel_syntax noprefix

/* C names carry a leading underscore on 32-bit Windows. */
#define C_NAME(name) _##name

#define MARKER_EBX 0x0B0B1E5E
#define MARKER_ESI 0x05105E5E
#define MARKER_EDI 0x0D10DE5E
#define MARKER_EBP 0x0B9B9E5E

/* Offset of the thunk's own argument n (0 = entry point) from the frame:
 * four saved registers and the return address lie below the arguments. */
#define ARG(n) [ecx + 20 + 4 * (n)]

    .bss
    .balign 4
frame:    .space 4    /* ESP after the thunk saved its caller's registers */
record:   .space 4    /* the CallRecord being filled */
target:   .space 4    /* the entry point being called */
scratch:  .space 4

    .text

/* Saves the caller's registers and the frame; `record_arg` is the index of
 * the thunk argument that points at the CallRecord. */
.macro BEGIN_THUNK record_arg
    push ebp
    push ebx
    push esi
    push edi
    mov  ecx, esp
    mov  dword ptr [frame], ecx
    mov  eax, ARG(\record_arg)
    mov  dword ptr [record], eax
    mov  eax, ARG(0)
    mov  dword ptr [target], eax
.endm

/* Pushes the 64-bit value that thunk argument `arg` points at. */
.macro PUSH_UINT64 arg
    mov  eax, ARG(\arg)
    push dword ptr [eax + 4]
    push dword ptr [eax]
.endm

/* Calls with `slots` argument slots pushed, records, removes the slots,
 * restores the caller's registers and returns. */
.macro CALL_AND_RECORD slots
    mov  ebx, MARKER_EBX
    mov  esi, MARKER_ESI
    mov  edi, MARKER_EDI
    mov  ebp, MARKER_EBP
    call dword ptr [target]

    mov  dword ptr [scratch], eax
    mov  eax, dword ptr [record]
    mov  dword ptr [eax + 4], edx
    mov  edx, dword ptr [scratch]
    mov  dword ptr [eax + 0], edx
    mov  dword ptr [eax + 8], ebx
    mov  dword ptr [eax + 12], esi
    mov  dword ptr [eax + 16], edi
    mov  dword ptr [eax + 20], ebp
    mov  edx, esp
    sub  edx, dword ptr [frame]
    mov  dword ptr [eax + 28], edx
    pushfd
    pop  edx
    mov  dword ptr [eax + 24], edx

    add  esp, 4 * \slots
    mov  edx, esp
    sub  edx, dword ptr [frame]
    mov  dword ptr [eax + 32], edx

    mov  esp, dword ptr [frame]
    pop  edi
    pop  esi
    pop  ebx
    pop  ebp
    ret
.endm

/* void AbiCallPointerLength(entry, s, len, record): (s, len). */
    .globl C_NAME(AbiCallPointerLength)
C_NAME(AbiCallPointerLength):
    BEGIN_THUNK 3
    push dword ptr ARG(2)
    push dword ptr ARG(1)
    CALL_AND_RECORD 2

/* void AbiCallPointerLengthSeed(entry, s, len, &seed, record):
 * (s, len, seed). */
    .globl C_NAME(AbiCallPointerLengthSeed)
C_NAME(AbiCallPointerLengthSeed):
    BEGIN_THUNK 4
    PUSH_UINT64 3
    push dword ptr ARG(2)
    push dword ptr ARG(1)
    CALL_AND_RECORD 4

/* void AbiCallPointerLengthSeeds(entry, s, len, &seed0, &seed1, record):
 * (s, len, seed0, seed1); seed0 lands in the two slots right after len. */
    .globl C_NAME(AbiCallPointerLengthSeeds)
C_NAME(AbiCallPointerLengthSeeds):
    BEGIN_THUNK 5
    PUSH_UINT64 4
    PUSH_UINT64 3
    push dword ptr ARG(2)
    push dword ptr ARG(1)
    CALL_AND_RECORD 6

/* void AbiCallResultAreaPointerLength(entry, area, s, len, record):
 * (area, s, len), area being the hidden result argument. */
    .globl C_NAME(AbiCallResultAreaPointerLength)
C_NAME(AbiCallResultAreaPointerLength):
    BEGIN_THUNK 4
    push dword ptr ARG(3)
    push dword ptr ARG(2)
    push dword ptr ARG(1)
    CALL_AND_RECORD 3

/* void AbiCallResultAreaPointerLengthSeed128(entry, area, s, len, &seed,
 * record): (area, s, len, seed), the seed's 16 bytes in four slots in memory
 * order. */
    .globl C_NAME(AbiCallResultAreaPointerLengthSeed128)
C_NAME(AbiCallResultAreaPointerLengthSeed128):
    BEGIN_THUNK 5
    mov  eax, ARG(4)
    push dword ptr [eax + 12]
    push dword ptr [eax + 8]
    push dword ptr [eax + 4]
    push dword ptr [eax]
    push dword ptr ARG(3)
    push dword ptr ARG(2)
    push dword ptr ARG(1)
    CALL_AND_RECORD 7
