// SPDX-License-Identifier: MIT
#include "SizeLimitedFileSystem.hpp"

#include <cerrno>
#include <cstring>

#include <sys/mount.h>

namespace harness::process_tests {

SizeLimitedFileSystem::SizeLimitedFileSystem(const std::filesystem::path& folder, std::size_t bytes)
    : folder_(folder) {
    const std::string options = "size=" + std::to_string(bytes) + ",mode=0755";
    if (mount("tmpfs", folder_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) == 0) {
        mounted_ = true;
    } else {
        // Refusal does not throw: mounted_ stays false and the reason is kept for the caller.
        whyNot_ = std::strerror(errno);
    }
}

SizeLimitedFileSystem::~SizeLimitedFileSystem() {
    Unmount();
}

void SizeLimitedFileSystem::Unmount() {
    // The flag lets the destructor run after an early Unmount without unmounting twice.
    if (mounted_) {
        // MNT_DETACH takes the mount off the folder even while files on it are open.
        umount2(folder_.c_str(), MNT_DETACH);
        mounted_ = false;
    }
}

} // namespace harness::process_tests
