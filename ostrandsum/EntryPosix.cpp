// SPDX-License-Identifier: MIT
// The entry point on POSIX systems: arguments are bytes already, taken as
// UTF-8 like every name ostrandsum handles.
#include "Program.hpp"

#include <cstdio>

int main(int argc, char** argv) {
    static char output_buffer[64 * 1024];
    std::setvbuf(stdout, output_buffer, _IOFBF, sizeof output_buffer);
    return ostrandsum::RunProgram({argv + (argc > 0 ? 1 : 0), argv + (argc > 0 ? argc : 0)});
}
