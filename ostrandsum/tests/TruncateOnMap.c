/* SPDX-License-Identifier: MIT */
/*
 * Preloaded into ostrandsum by its tests: truncates the file named by
 * OSTRANDSUM_TRUNCATE_ON_MAP to nothing as soon as a file is mapped, so that
 * the program's first access to the mapping raises SIGBUS.
 */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <sys/types.h>
#include <unistd.h>

typedef void* (*MapFunction)(void*, size_t, int, int, int, off64_t);

static void* MapThenTruncate(const char* real_name, void* address, size_t length, int protection,
                             int flags, int fd, off64_t offset) {
    MapFunction real_mmap = (MapFunction)dlsym(RTLD_NEXT, real_name);
    void* mapped = real_mmap(address, length, protection, flags, fd, offset);
    const char* victim = getenv("OSTRANDSUM_TRUNCATE_ON_MAP");
    if (mapped != MAP_FAILED && fd >= 0 && victim != NULL) {
        if (truncate(victim, 0) != 0) {
            abort();
        }
    }
    return mapped;
}

/* ostrandsum is built with 64-bit file offsets, so it maps through mmap64. */
void* mmap64(void* address, size_t length, int protection, int flags, int fd, off64_t offset) {
    return MapThenTruncate("mmap64", address, length, protection, flags, fd, offset);
}
