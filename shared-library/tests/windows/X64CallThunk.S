/* SPDX-License-Identifier: MIT */
/*
 * X64CallThunk.S - calls one entry point of the shared library by hand, as a
 * caller under the Microsoft x64 convention does, and records what the callee
 * left behind.
 *
 * AbiCallX64(entry, arguments, record) is itself an ordinary x64 function for
 * the C++ test driver.  It saves its own caller's callee-saved registers,
 * builds the callee's frame (the 32-byte shadow area, and above it four canary
 * slots where stack arguments would lie), loads the four arguments into RCX,
 * RDX, R8 and R9 and marker values into RBX, RBP, RDI, RSI, R12 to R15 and
 * XMM6 to XMM15, calls with RSP 16-byte aligned, and then stores into the
 * CallRecord64 (offsets below, as in X64CallThunk.hpp):
 *
 *   +0 RAX; +8 RBX, +16 RBP, +24 RDI, +32 RSI, +40 R12 to R15;
 *   +72 XMM6 to XMM15, 16 bytes each; +232 RFLAGS after the call;
 *   +240 MXCSR before the call, +244 MXCSR after it;
 *   +248 RSP right after the call minus RSP at the call;
 *   +256 RSP at the call modulo 16; +264 the four slots above the shadow area.
 *
 * The frame is found again through static variables rather than a register,
 * so a callee that breaks every register or leaves RSP elsewhere still
 * returns here cleanly and the test can report it.  Single-threaded use only.
 */
    .intel_syntax noprefix

#define RECORD_XMM 72
#define RECORD_RFLAGS 232
#define RECORD_MXCSR_BEFORE 240
#define RECORD_MXCSR_AFTER 244
#define RECORD_STACK_AT_RETURN 248
#define RECORD_ALIGNMENT 256
#define RECORD_SLOTS 264

/* The callee's part of the frame: shadow area and the four canary slots. */
#define CALLEE_FRAME 64
/* XMM6 to XMM15 of the thunk's caller, and 8 bytes that align RSP. */
#define SAVED_XMM_AREA 168

    .section .rdata, "dr"
    .balign 16
xmm_markers:
    .quad 0x0606A0A00606A0A0, 0x0606B0B00606B0B0, 0x0707A0A00707A0A0, 0x0707B0B00707B0B0
    .quad 0x0808A0A00808A0A0, 0x0808B0B00808B0B0, 0x0909A0A00909A0A0, 0x0909B0B00909B0B0
    .quad 0x1010A0A01010A0A0, 0x1010B0B01010B0B0, 0x1111A0A01111A0A0, 0x1111B0B01111B0B0
    .quad 0x1212A0A01212A0A0, 0x1212B0B01212B0B0, 0x1313A0A01313A0A0, 0x1313B0B01313B0B0
    .quad 0x1414A0A01414A0A0, 0x1414B0B01414B0B0, 0x1515A0A01515A0A0, 0x1515B0B01515B0B0
canaries:
    .quad 0xCA0A1E5ECA0A1E05, 0xCA0A1E5ECA0A1E06, 0xCA0A1E5ECA0A1E07, 0xCA0A1E5ECA0A1E08

    .bss
    .balign 8
frame:    .space 8    /* RSP after the thunk saved its caller's registers */
record:   .space 8    /* the CallRecord64 being filled */
target:   .space 8    /* the entry point being called */
at_call:  .space 8    /* RSP at the call instruction */

    .text
    .globl AbiCallX64
    .def AbiCallX64; .scl 2; .type 32; .endef
AbiCallX64:
    push rbp
    push rbx
    push rdi
    push rsi
    push r12
    push r13
    push r14
    push r15
    sub  rsp, SAVED_XMM_AREA
    movdqu [rsp + 0], xmm6
    movdqu [rsp + 16], xmm7
    movdqu [rsp + 32], xmm8
    movdqu [rsp + 48], xmm9
    movdqu [rsp + 64], xmm10
    movdqu [rsp + 80], xmm11
    movdqu [rsp + 96], xmm12
    movdqu [rsp + 112], xmm13
    movdqu [rsp + 128], xmm14
    movdqu [rsp + 144], xmm15
    mov  qword ptr [rip + frame], rsp
    mov  qword ptr [rip + record], r8
    mov  qword ptr [rip + target], rcx
    stmxcsr dword ptr [r8 + RECORD_MXCSR_BEFORE]

    /* Entry left RSP 8 past a 16-byte boundary; eight pushes and the XMM area
     * brought it onto one, and the callee's frame keeps it there. */
    sub  rsp, CALLEE_FRAME
    mov  qword ptr [rip + at_call], rsp
    mov  rax, rsp
    and  rax, 15
    mov  qword ptr [r8 + RECORD_ALIGNMENT], rax
    /* The shadow area is the callee's to use; it starts out as junk. */
    mov  rax, 0x5AD05AD05AD05AD0
    mov  qword ptr [rsp + 0], rax
    mov  qword ptr [rsp + 8], rax
    mov  qword ptr [rsp + 16], rax
    mov  qword ptr [rsp + 24], rax
    mov  rax, qword ptr [rip + canaries + 0]
    mov  qword ptr [rsp + 32], rax
    mov  rax, qword ptr [rip + canaries + 8]
    mov  qword ptr [rsp + 40], rax
    mov  rax, qword ptr [rip + canaries + 16]
    mov  qword ptr [rsp + 48], rax
    mov  rax, qword ptr [rip + canaries + 24]
    mov  qword ptr [rsp + 56], rax

    mov  r9, qword ptr [rdx + 24]
    mov  r8, qword ptr [rdx + 16]
    mov  rcx, qword ptr [rdx + 0]
    mov  rdx, qword ptr [rdx + 8]
    mov  rbx, 0x0B0B1E5E0B0B1E5E
    mov  rbp, 0x0B9B9E5E0B9B9E5E
    mov  rdi, 0x0D10DE5E0D10DE5E
    mov  rsi, 0x05105E5E05105E5E
    mov  r12, 0x1212C0DE1212C0DE
    mov  r13, 0x1313C0DE1313C0DE
    mov  r14, 0x1414C0DE1414C0DE
    mov  r15, 0x1515C0DE1515C0DE
    movdqa xmm6, [rip + xmm_markers + 0]
    movdqa xmm7, [rip + xmm_markers + 16]
    movdqa xmm8, [rip + xmm_markers + 32]
    movdqa xmm9, [rip + xmm_markers + 48]
    movdqa xmm10, [rip + xmm_markers + 64]
    movdqa xmm11, [rip + xmm_markers + 80]
    movdqa xmm12, [rip + xmm_markers + 96]
    movdqa xmm13, [rip + xmm_markers + 112]
    movdqa xmm14, [rip + xmm_markers + 128]
    movdqa xmm15, [rip + xmm_markers + 144]
    call qword ptr [rip + target]

    /* R10 and R11 are the caller's to use. */
    mov  r11, qword ptr [rip + record]
    mov  qword ptr [r11 + 0], rax
    mov  qword ptr [r11 + 8], rbx
    mov  qword ptr [r11 + 16], rbp
    mov  qword ptr [r11 + 24], rdi
    mov  qword ptr [r11 + 32], rsi
    mov  qword ptr [r11 + 40], r12
    mov  qword ptr [r11 + 48], r13
    mov  qword ptr [r11 + 56], r14
    mov  qword ptr [r11 + 64], r15
    movdqu [r11 + RECORD_XMM + 0], xmm6
    movdqu [r11 + RECORD_XMM + 16], xmm7
    movdqu [r11 + RECORD_XMM + 32], xmm8
    movdqu [r11 + RECORD_XMM + 48], xmm9
    movdqu [r11 + RECORD_XMM + 64], xmm10
    movdqu [r11 + RECORD_XMM + 80], xmm11
    movdqu [r11 + RECORD_XMM + 96], xmm12
    movdqu [r11 + RECORD_XMM + 112], xmm13
    movdqu [r11 + RECORD_XMM + 128], xmm14
    movdqu [r11 + RECORD_XMM + 144], xmm15
    mov  rax, rsp
    sub  rax, qword ptr [rip + at_call]
    mov  qword ptr [r11 + RECORD_STACK_AT_RETURN], rax
    mov  r10, qword ptr [rip + at_call]
    mov  rax, qword ptr [r10 + 32]
    mov  qword ptr [r11 + RECORD_SLOTS + 0], rax
    mov  rax, qword ptr [r10 + 40]
    mov  qword ptr [r11 + RECORD_SLOTS + 8], rax
    mov  rax, qword ptr [r10 + 48]
    mov  qword ptr [r11 + RECORD_SLOTS + 16], rax
    mov  rax, qword ptr [r10 + 56]
    mov  qword ptr [r11 + RECORD_SLOTS + 24], rax
    stmxcsr dword ptr [r11 + RECORD_MXCSR_AFTER]

    /* From here on the thunk's own frame, whatever the callee did to RSP;
     * the caller gets its MXCSR and a clear direction flag back. */
    mov  rsp, qword ptr [rip + frame]
    pushfq
    pop  rax
    mov  qword ptr [r11 + RECORD_RFLAGS], rax
    cld
    ldmxcsr dword ptr [r11 + RECORD_MXCSR_BEFORE]
    movdqu xmm6, [rsp + 0]
    movdqu xmm7, [rsp + 16]
    movdqu xmm8, [rsp + 32]
    movdqu xmm9, [rsp + 48]
    movdqu xmm10, [rsp + 64]
    movdqu xmm11, [rsp + 80]
    movdqu xmm12, [rsp + 96]
    movdqu xmm13, [rsp + 112]
    movdqu xmm14, [rsp + 128]
    movdqu xmm15, [rsp + 144]
    add  rsp, SAVED_XMM_AREA
    pop  r15
    pop  r14
    pop  r13
    pop  r12
    pop  rsi
    pop  rdi
    pop  rbx
    pop  rbp
    ret
