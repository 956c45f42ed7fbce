/* SPDX-License-Identifier: MIT */
/*
 * WrongConventionX64.S - a library with the right names, ordinals and
 * results but calls that break the x64 convention, one fault per export, for
 * the ABI test to reject.  The results come from the inline back-end; each
 * entry point wraps it with one mistake that a library built for another
 * convention, or written by hand, could make:
 *
 *   CityHash32           loses XMM6 and XMM15 (volatile under System V)
 *   CityHash64           loses RSI and RDI (volatile under System V)
 *   CityHash64WithSeed   returns with "ret 8", removing 8 bytes of the stack
 *   CityHash64WithSeeds  takes seed0 and seed1 the other way round
 *   CityHash128          fills the result area but returns the data pointer
 *   CityHash128WithSeed  takes the seed by value: its low half in R9, its high
 *                        half from the stack slot above the shadow area
 */
    .intel_syntax noprefix
    .text

.macro ENTRY name
    .globl \name
    .def \name; .scl 2; .type 32; .endef
\name:
.endm

ENTRY WrongCityHash32
    xorps xmm6, xmm6
    xorps xmm15, xmm15
    jmp  Inline_CityHash32

ENTRY WrongCityHash64
    xor  esi, esi
    xor  edi, edi
    jmp  Inline_CityHash64

ENTRY WrongCityHash64WithSeed
    sub  rsp, 40
    call Inline_CityHash64WithSeed
    add  rsp, 40
    ret  8

ENTRY WrongCityHash64WithSeeds
    xchg r8, r9
    jmp  Inline_CityHash64WithSeeds

ENTRY WrongCityHash128
    push rdx
    sub  rsp, 32
    call Inline_CityHash128
    add  rsp, 32
    pop  rax
    ret

/* On entry [rsp + 40] is the slot above the shadow area; the copy of the
 * seed goes to a 16-byte aligned place of this frame. */
ENTRY WrongCityHash128WithSeed
    mov  rax, qword ptr [rsp + 40]
    sub  rsp, 56
    mov  qword ptr [rsp + 32], r9
    mov  qword ptr [rsp + 40], rax
    lea  r9, [rsp + 32]
    call Inline_CityHash128WithSeed
    add  rsp, 56
    ret
