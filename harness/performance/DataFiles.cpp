#include "DataFiles.hpp"

#include "HarnessErrors.hpp"

#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <memory>
#include <string_view>
#include <system_error>

namespace harness::data_files {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kDataFileExtension = ".cht";

#if defined(_WIN32)
constexpr char kPathDelimiter = '\\';
bool IsPathDelimiter(char c) {
    return c == '\\' || c == '/';
}
#else
constexpr char kPathDelimiter = '/';
bool IsPathDelimiter(char c) {
    return c == '/';
}
#endif

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using FileHandle = std::unique_ptr<std::FILE, FileCloser>;

std::string Quoted(const std::string& path) {
    return "\"" + path + "\"";
}

[[noreturn]] void RaiseCannotOpen(const std::string& path, const std::string& reason) {
    throw EFileError("Cannot open data file " + Quoted(path) + ": " + reason);
}

[[noreturn]] void RaiseCannotWrite(const std::string& path, const std::string& reason) {
    throw EFileError("Cannot write data file " + Quoted(path) + ": " + reason);
}

// The reason of a failed stdio call; some C libraries leave errno unset.
std::string StdioReason(int code) {
    return SystemErrorMessage(code != 0 ? code : EIO);
}

} // namespace

std::string WithTrailingDelimiter(const std::string& folder) {
    if (!folder.empty() && IsPathDelimiter(folder.back())) {
        return folder;
    }
    return folder + kPathDelimiter;
}

bool HasDataFileName(const std::string& name) {
    if (name.size() < kDataFileExtension.size()) {
        return false;
    }
    const std::string_view extension =
        std::string_view(name).substr(name.size() - kDataFileExtension.size());
#if defined(_WIN32)
    // File names on Windows match without regard to case.
    for (std::size_t i = 0; i < extension.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(extension[i])) != kDataFileExtension[i]) {
            return false;
        }
    }
    return true;
#else
    return extension == kDataFileExtension;
#endif
}

TTestData ReadDataFile(const std::string& path) {
    std::error_code error;
    const fs::file_status status = fs::status(path, error);
    if (!fs::exists(status)) {
        RaiseCannotOpen(path, error ? error.message() : SystemErrorMessage(ENOENT));
    }
    if (!fs::is_regular_file(status)) {
        RaiseCannotOpen(path, "not a regular file");
    }
    const std::uintmax_t length = fs::file_size(path, error);
    if (error) {
        RaiseCannotOpen(path, error.message());
    }
    constexpr auto kLargestBlock =
        static_cast<std::uintmax_t>(std::numeric_limits<std::int32_t>::max());
    if (length > kLargestBlock) {
        throw EDataFileTooLarge("Data file " + Quoted(path) +
                                " is too large: " + std::to_string(length) +
                                " bytes, a block holds at most " + std::to_string(kLargestBlock));
    }

    errno = 0;
    const FileHandle file(std::fopen(path.c_str(), "rb"));
    if (!file) {
        RaiseCannotOpen(path, StdioReason(errno));
    }
    TTestData block;
    block.Size = static_cast<std::int32_t>(length);
    if (block.Size > 0) {
        const auto size = static_cast<std::size_t>(block.Size);
        block.Data = std::make_unique_for_overwrite<char[]>(size);
        errno = 0;
        if (std::fread(block.Data.get(), 1, size, file.get()) != size) {
            const std::string reason =
                std::ferror(file.get()) != 0
                    ? StdioReason(errno)
                    : "the file ended before its " + std::to_string(size) + " bytes";
            throw EFileError("Cannot read data file " + Quoted(path) + ": " + reason);
        }
    }
    return block;
}

std::string ScratchFileFor(const std::string& path) {
    return path + ".partial";
}

void WriteDataFile(const std::string& path, const char* data, std::int32_t size) {
    const std::string scratch = ScratchFileFor(path);
    errno = 0;
    FileHandle file(std::fopen(scratch.c_str(), "wb"));
    if (!file) {
        RaiseCannotWrite(path, StdioReason(errno));
    }
    const auto length = static_cast<std::size_t>(size);
    errno = 0;
    bool written = std::fwrite(data, 1, length, file.get()) == length;
    int code = errno;
    // Buffered bytes reach the file only on closing, so closing can fail too.
    errno = 0;
    if (std::fclose(file.release()) != 0 && written) {
        written = false;
        code = errno;
    }
    std::error_code ignored;
    if (!written) {
        fs::remove(scratch, ignored);
        RaiseCannotWrite(path, StdioReason(code));
    }
    std::error_code error;
    fs::rename(scratch, path, error);
    if (error) {
        fs::remove(scratch, ignored);
        RaiseCannotWrite(path, error.message());
    }
}

} // namespace harness::data_files
