# SPDX-License-Identifier: MIT
# The modular back-end: the 32-byte mixing step in both forms, CityMurmur,
# Hash32Len0to4 and Mul64 routines of their own; every 64-bit product a call
# of Mul64; k0, k1, k2, c1, c2 loaded from variables, never immediates (32-bit
# code would take the 64-bit ones in halves); byte reversals by masks and
# shifts.
set(routines ${exports}
    Mul64/2 WeakHashLen32WithSeeds/6 WeakHashLen32WithSeeds/3 Hash32Len0to4/2 CityMurmur/3)
set(calls
    CityHash32>Hash32Len0to4/2
    CityHash64>Mul64/2 CityHash64>WeakHashLen32WithSeeds/3
    CityHash64WithSeeds>CityHash64 CityHash64WithSeeds>Mul64/2
    CityHash64WithSeed>CityHash64WithSeeds
    CityHash128>CityHash128WithSeed
    CityHash128WithSeed>Mul64/2 CityHash128WithSeed>CityMurmur/3
    CityHash128WithSeed>WeakHashLen32WithSeeds/3
    CityMurmur/3>Mul64/2
    WeakHashLen32WithSeeds/3>WeakHashLen32WithSeeds/6)
set(no_byte_swap TRUE)
set(x86_forbidden "\\$0xcc9e2d51" "\\$0x1b873593")
set(x86_64_forbidden "\\$0xc3a5c85c97cb3127" "\\$0xb492b66fbe98f273" "\\$0x9ae16a3b2f90404f")
set(i386_forbidden
    "\\$0xc3a5c85c" "\\$0x97cb3127" "\\$0xb492b66f" "\\$0xbe98f273" "\\$0x9ae16a3b" "\\$0x2f90404f")
