/* SPDX-License-Identifier: MIT */
/*
 * Preloaded into ostrandsum by its tests: once the program has first read
 * at an offset (the last bytes of a large file come first), or mapped a
 * file (as earlier versions did), the file named
 * by OSTRANDSUM_CHANGE_FILE is cut short by OSTRANDSUM_CHANGE_CUT bytes, or,
 * with a cut of 0, has its last byte changed in place, so that the rest of
 * the reading finds a file other than the one it began with.
 */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

typedef ssize_t (*ReadAtFunction)(int, void*, size_t, off64_t);
typedef void* (*MapFunction)(void*, size_t, int, int, int, off64_t);

static int g_changed = 0;

/* Changes the victim once, after a read or mapping of the victim itself. */
static void Change(int fd) {
    const char* victim = getenv("OSTRANDSUM_CHANGE_FILE");
    const char* cut_text = getenv("OSTRANDSUM_CHANGE_CUT");
    if (g_changed || victim == NULL || cut_text == NULL) {
        return;
    }
    struct stat status;
    struct stat read_status;
    if (stat(victim, &status) != 0 || fstat(fd, &read_status) != 0) {
        abort();
    }
    if (status.st_dev != read_status.st_dev || status.st_ino != read_status.st_ino) {
        return;
    }
    g_changed = 1;
    const long cut = strtol(cut_text, NULL, 10);
    if (cut > 0) {
        if (truncate(victim, status.st_size - cut) != 0) {
            abort();
        }
        return;
    }
    const int writer = open(victim, O_WRONLY);
    if (writer < 0 || pwrite(writer, "!", 1, status.st_size - 1) != 1) {
        abort();
    }
    close(writer);
}

static ssize_t ReadAt(const char* real_name, int fd, void* data, size_t size, off64_t offset) {
    ReadAtFunction real = (ReadAtFunction)dlsym(RTLD_NEXT, real_name);
    const ssize_t got = real(fd, data, size, offset);
    Change(fd);
    return got;
}

/* ostrandsum is built with 64-bit file offsets, so it reads through pread64. */
ssize_t pread64(int fd, void* data, size_t size, off64_t offset) {
    return ReadAt("pread64", fd, data, size, offset);
}

void* mmap64(void* address, size_t length, int protection, int flags, int fd, off64_t offset) {
    MapFunction real = (MapFunction)dlsym(RTLD_NEXT, "mmap64");
    void* mapped = real(address, length, protection, flags, fd, offset);
    if (mapped != MAP_FAILED && fd >= 0) {
        Change(fd);
    }
    return mapped;
}
