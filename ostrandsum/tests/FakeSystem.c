/* SPDX-License-Identifier: MIT */
/*
 * Preloaded into ostrandsum by its tests, to show it kinds of file that a
 * test cannot make everywhere:
 *  - OSTRANDSUM_FAKE_DEVICE names a regular file that the program is told
 *    is a block device (fstat says so, with no size; its size is found by
 *    seeking to its end, as for a device);
 *  - OSTRANDSUM_FAKE_FREE (bytes) makes every file system look that small
 *    and free, less what the file asked about holds (so a temporary copy
 *    fills it as it grows).
 */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/types.h>
#include <unistd.h>

typedef int (*StatFunction)(int, struct stat*);
typedef int (*Stat64Function)(int, struct stat64*);
typedef int (*StatvfsFunction)(int, struct statvfs*);
typedef int (*Statvfs64Function)(int, struct statvfs64*);

/* Whether `fd` is the file that is to look like a device. */
static int IsFakeDevice(int fd) {
    const char* device = getenv("OSTRANDSUM_FAKE_DEVICE");
    if (device == NULL) {
        return 0;
    }
    char link[64];
    char target[PATH_MAX];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t length = readlink(link, target, sizeof target - 1);
    if (length < 0) {
        return 0;
    }
    target[length] = '\0';
    return strcmp(target, device) == 0;
}

/* The status of a device: of that type, and of no size. */
#define DISGUISE(fd, status, result)                                                               \
    do {                                                                                           \
        if ((result) == 0 && IsFakeDevice(fd)) {                                                   \
            (status)->st_mode = S_IFBLK | 0660;                                                    \
            (status)->st_size = 0;                                                                 \
        }                                                                                          \
    } while (0)

int fstat(int fd, struct stat* status) {
    const StatFunction real = (StatFunction)dlsym(RTLD_NEXT, "fstat");
    const int result = real(fd, status);
    DISGUISE(fd, status, result);
    return result;
}

int fstat64(int fd, struct stat64* status) {
    const Stat64Function real = (Stat64Function)dlsym(RTLD_NEXT, "fstat64");
    const int result = real(fd, status);
    DISGUISE(fd, status, result);
    return result;
}

/* The bytes the file system has free: the fake size less what `fd` holds;
 * zero where no fake size is set. */
static unsigned long long FakeFree(int fd, unsigned long long* total) {
    const char* free_text = getenv("OSTRANDSUM_FAKE_FREE");
    if (free_text == NULL) {
        return 0;
    }
    *total = strtoull(free_text, NULL, 10);
    struct stat64 file;
    const Stat64Function real = (Stat64Function)dlsym(RTLD_NEXT, "fstat64");
    const unsigned long long held = real(fd, &file) == 0 ? (unsigned long long)file.st_size : 0;
    return held < *total ? *total - held : 0;
}

/* A file system of the fake size, filled by what `fd` holds. */
#define SHRINK(fd, status, result)                                                                 \
    do {                                                                                           \
        unsigned long long total = 0;                                                              \
        const unsigned long long left = FakeFree(fd, &total);                                      \
        if ((result) == 0 && total != 0) {                                                         \
            const unsigned long long unit = (status)->f_frsize != 0 ? (status)->f_frsize : 4096;   \
            (status)->f_blocks = total / unit;                                                     \
            (status)->f_bavail = (status)->f_bfree = left / unit;                                  \
        }                                                                                          \
    } while (0)

int fstatvfs(int fd, struct statvfs* status) {
    const StatvfsFunction real = (StatvfsFunction)dlsym(RTLD_NEXT, "fstatvfs");
    const int result = real(fd, status);
    SHRINK(fd, status, result);
    return result;
}

int fstatvfs64(int fd, struct statvfs64* status) {
    const Statvfs64Function real = (Statvfs64Function)dlsym(RTLD_NEXT, "fstatvfs64");
    const int result = real(fd, status);
    SHRINK(fd, status, result);
    return result;
}
