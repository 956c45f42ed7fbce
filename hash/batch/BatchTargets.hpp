// SPDX-License-Identifier: MIT
// BatchTargets.hpp - where the vector paths of the batch functions are built.
//
// On x86-64 with g++ or clang, which take per-function target attributes, on
// ELF targets.  Not on Windows: MinGW's g++ cannot align the stack beyond 16
// bytes there, so that spilled 32- and 64-byte vectors would be stored with
// aligned moves to misaligned slots.  Elsewhere the scalar path serves.
#pragma once

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__)) && !defined(_WIN32)
#define OSTRAND_BATCH_X86_VECTORS 1
#else
#define OSTRAND_BATCH_X86_VECTORS 0
#endif
