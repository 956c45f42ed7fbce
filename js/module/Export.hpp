// SPDX-License-Identifier: MIT
// Marks a function as one of the module's exports, under the given name.
#pragma once

#define OSTRAND_WASM_EXPORT(name) __attribute__((export_name(#name)))
