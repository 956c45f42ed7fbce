# SPDX-License-Identifier: MIT
# The shared library: every composite step a routine of its own, the one-line
# primitives expanded, byte reversals by the processor's byte swap.  Routines
# go by name and parameter count, so that the two forms of the 32-byte mixing
# step are told apart and HashLen16 is the form with a multiplier.
set(routines ${exports}
    Hash32Len0to4/2 Hash32Len5to12/2 Hash32Len13to24/2 Hash128to64/1 HashLen16/3
    HashLen0to16/2 HashLen17to32/2 HashLen33to64/2 WeakHashLen32WithSeeds/6
    WeakHashLen32WithSeeds/3 CityMurmur/3)
set(calls
    CityHash32>Hash32Len0to4/2 CityHash32>Hash32Len5to12/2 CityHash32>Hash32Len13to24/2
    CityHash64>HashLen0to16/2 CityHash64>HashLen17to32/2 CityHash64>HashLen33to64/2
    CityHash64>WeakHashLen32WithSeeds/3 CityHash64>Hash128to64/1
    CityHash64WithSeed>CityHash64 CityHash64WithSeed>Hash128to64/1
    CityHash64WithSeeds>CityHash64 CityHash64WithSeeds>Hash128to64/1
    CityHash128>CityHash128WithSeed CityHash128WithSeed>CityMurmur/3
    CityHash128WithSeed>WeakHashLen32WithSeeds/3 CityHash128WithSeed>Hash128to64/1
    CityMurmur/3>HashLen0to16/2 CityMurmur/3>Hash128to64/1
    HashLen0to16/2>HashLen16/3 HashLen17to32/2>HashLen16/3
    WeakHashLen32WithSeeds/3>WeakHashLen32WithSeeds/6)
set(byte_swap_in HashLen33to64/2 CityHash32)
# Constants as immediate operands: c1, and k1 (in halves in 32-bit code).
set(x86_required "\\$0xcc9e2d51")
set(x86_64_required "\\$0xb492b66fbe98f273")
set(i386_required "\\$0xb492b66f" "\\$0xbe98f273")
