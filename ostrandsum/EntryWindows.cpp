// SPDX-License-Identifier: MIT
// The entry point on Windows: a wide main, so that names in any script reach
// the program whole whatever the console's code page; they are converted to
// UTF-8, the form ostrandsum keeps every name in, and back to UTF-16 at each
// file system call.  Output is bytes (UTF-8, LF line ends) as on every other
// system; the console is switched to UTF-8 to show it.
#include "Program.hpp"
#include "WindowsText.hpp"

#include <cstdio>

#include <fcntl.h>
#include <io.h>
#include <windows.h>

int wmain(int argc, wchar_t** argv) {
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
    SetConsoleOutputCP(CP_UTF8);
    static char output_buffer[64 * 1024];
    std::setvbuf(stdout, output_buffer, _IOFBF, sizeof output_buffer);
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) {
        args.push_back(ostrandsum::Utf8FromWide(argv[i]));
    }
    return ostrandsum::RunProgram(args);
}
