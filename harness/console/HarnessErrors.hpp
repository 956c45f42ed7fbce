// SPDX-License-Identifier: MIT
// HarnessErrors.hpp - the exception classes of the harness.
//
// No harness module catches an exception; the driver's one handler prints the
// class name, ": " and the message.  Messages name the file involved and the
// operating system's reason.
#pragma once

#include <exception>
#include <stdexcept>
#include <string>

namespace harness {

// Base of every failure the harness raises itself.
class EHarnessError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Standard output could not be written.
class EOutputError : public EHarnessError {
public:
    using EHarnessError::EHarnessError;
};

// A file or folder operation failed (open, read, write, rename, enumerate).
class EFileError : public EHarnessError {
public:
    using EHarnessError::EHarnessError;
};

// A data file is too large for a block, whose size is a signed 32-bit count.
class EDataFileTooLarge : public EFileError {
public:
    using EFileError::EFileError;
};

// The operating system's message text for an error code (errno on POSIX, the
// last-error code on Windows).
std::string SystemErrorMessage(int code);

// The unqualified class name of the exception's dynamic type, for example
// "EFileError" or "bad_alloc".
std::string ClassNameOf(const std::exception& error);

} // namespace harness
