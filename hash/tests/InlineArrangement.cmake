# SPDX-License-Identifier: MIT
# The inline back-end: each public function one body, the byte reversals
# (the processor's byte swap) and CityMurmur the only routines beside them,
# every constant an operand.
set(routines ${exports} Bswap32/1 Bswap64/1 CityMurmur/3)
set(calls
    CityHash32>Bswap32/1 CityHash64>Bswap64/1 CityHash128WithSeed>CityMurmur/3
    CityHash64WithSeed>CityHash64 CityHash64WithSeeds>CityHash64
    CityHash128>CityHash128WithSeed)
# The single seed is folded in place, not through the seed pair.
set(absent_calls CityHash64WithSeed>CityHash64WithSeeds)
set(byte_swap_in Bswap32/1 Bswap64/1)
# k1 and c1 as immediate operands; 32-bit code takes k1 in halves.
set(x86_required "\\$0xcc9e2d51")
set(x86_64_required "\\$0xb492b66fbe98f273")
set(i386_required "\\$0xb492b66f" "\\$0xbe98f273")
