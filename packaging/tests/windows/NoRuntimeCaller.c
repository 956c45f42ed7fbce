/* SPDX-License-Identifier: MIT */
/*
 * A Windows program without a C run-time library, as an MSVC-style toolchain
 * links it: its own entry point, imports from Ostrand.dll and kernel32.dll
 * only.  It makes the 1 MiB test buffer of the published reference vectors,
 * checks every published cell of the 300 rows through the six functions of
 * the DLL, prints one line and exits with 0 when all of them match and each
 * of the six functions was checked.
 */
#include <CityHash.h>

/* The system's convention: stdcall on 32-bit x86, the one convention on x64. */
#if defined(_M_IX86)
#define SYSTEM_CALL __stdcall
#else
#define SYSTEM_CALL
#endif

typedef void* Handle;
__declspec(dllimport) Handle SYSTEM_CALL GetStdHandle(unsigned long which);
__declspec(dllimport) int SYSTEM_CALL WriteFile(Handle file, const void* data, unsigned long size,
                                                unsigned long* written, void* overlapped);
__declspec(dllimport) __declspec(noreturn) void SYSTEM_CALL ExitProcess(unsigned int code);

#define STD_OUTPUT_HANDLE ((unsigned long)-11)
#define BUFFER_SIZE (1u << 20)
#define SEED 1234567u
#define K0 0xc3a5c85c97cb3127ULL

struct Cell {
    unsigned row;
    unsigned column;
    uint64_t value;
};

static const struct Cell cells[] = {
#include "published_cells.inc"
};

static unsigned char buffer[BUFFER_SIZE];

static void Print(const char* text) {
    unsigned long length = 0;
    unsigned long written;
    while (text[length] != '\0') {
        length++;
    }
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), text, length, &written, 0);
}

/* Writes n as decimal digits, the last one before end. */
static char* Decimal(char* end, unsigned n) {
    *--end = '\0';
    do {
        *--end = (char)('0' + n % 10);
        n /= 10;
    } while (n != 0);
    return end;
}

static void MakeBuffer(void) {
    uint64_t a = 9;
    uint64_t b = 777;
    unsigned i;
    for (i = 0; i < BUFFER_SIZE; i++) {
        a += b;
        b += a;
        a = (a ^ (a >> 41)) * K0;
        b = (b ^ (b >> 41)) * K0 + i;
        buffer[i] = (unsigned char)(b >> 37);
    }
}

/* The result of the row's function of the given column, or 0 with *known = 0
 * for a column that holds no result of the six functions. */
static uint64_t Result(unsigned row, unsigned column, int* known) {
    const char* s = (const char*)buffer + (row == 299 ? 0 : row * row);
    const size_t len = row == 299 ? BUFFER_SIZE : row;
    Uint128 seed;
    Uint128 h;
    seed.low = SEED;
    seed.high = K0;
    *known = 1;
    switch (column) {
    case 0:
        return CityHash64(s, len);
    case 1:
        return CityHash64WithSeed(s, len, SEED);
    case 2:
        return CityHash64WithSeeds(s, len, SEED, K0);
    case 3:
    case 4:
        h = CityHash128(s, len);
        return column == 3 ? h.low : h.high;
    case 5:
    case 6:
        h = CityHash128WithSeed(s, len, seed);
        return column == 5 ? h.low : h.high;
    case 15:
        return CityHash32(s, len);
    }
    *known = 0;
    return 0;
}

void __cdecl Start(void) {
    char digits[12];
    unsigned checked = 0;
    unsigned wrong = 0;
    unsigned long columns = 0;
    unsigned i;
    MakeBuffer();
    for (i = 0; i < sizeof cells / sizeof cells[0]; i++) {
        int known;
        const uint64_t value = Result(cells[i].row, cells[i].column, &known);
        if (!known) {
            continue;
        }
        checked++;
        columns |= 1ul << cells[i].column;
        if (value != cells[i].value) {
            wrong++;
            Print("mismatch in row ");
            Print(Decimal(digits + sizeof digits, cells[i].row));
            Print(", column ");
            Print(Decimal(digits + sizeof digits, cells[i].column));
            Print("\r\n");
        }
    }
    Print(Decimal(digits + sizeof digits, checked));
    Print(wrong == 0 ? " published results, all equal\r\n" : " published results, some differ\r\n");
    /* Columns 0 to 6 and 15: the six functions. */
    ExitProcess(wrong == 0 && columns == 0x807ful ? 0 : 1);
}
