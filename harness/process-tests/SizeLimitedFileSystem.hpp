// SPDX-License-Identifier: MIT
// SizeLimitedFileSystem.hpp - a small memory file system mounted on a folder
// for the lifetime of the object, so that writing into it runs out of space
// for real.  Mounting needs the right to mount (root in most containers);
// where it is refused, Mounted() says so and the folder is left as it was.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

namespace harness::process_tests {

class SizeLimitedFileSystem {
public:
    SizeLimitedFileSystem(const std::filesystem::path& folder, std::size_t bytes);
    ~SizeLimitedFileSystem();
    SizeLimitedFileSystem(const SizeLimitedFileSystem&) = delete;
    SizeLimitedFileSystem& operator=(const SizeLimitedFileSystem&) = delete;

    bool Mounted() const { return mounted_; }
    const std::string& WhyNotMounted() const { return whyNot_; }
    // Unmounts early; the folder shows what it held before the mount.
    void Unmount();

private:
    std::filesystem::path folder_;
    bool mounted_ = false;
    std::string whyNot_;
};

} // namespace harness::process_tests
