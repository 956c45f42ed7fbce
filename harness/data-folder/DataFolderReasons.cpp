// SPDX-License-Identifier: MIT
// DataFolderReasons.cpp - the reasons of the platform layer's own codes,
// which read the same on every system.
#include "DataFolderPlatform.hpp"

namespace harness::data_folder::platform {

std::string Reason(Status status) {
    switch (status) {
    case kNotARegularFile:
        return "not a regular file";
    case kFileEndedEarly:
        return "the file ended early";
    case kWritableByAnotherUser:
        return "another user can write it";
    case kLinkOfAnotherUser:
        return "it is reached through a link that belongs to another user";
    case kNotOurs:
        return "it belongs to another user";
    case kMountPoint:
        return "a file system is mounted there";
    case kMountOfAnotherUser:
        return "it is a file system that another user mounted";
    default:
        return SystemReason(status);
    }
}

} // namespace harness::data_folder::platform
