// SPDX-License-Identifier: MIT
#include "HashBench.hpp"

#include <csignal>

#if !defined(_WIN32)
#include <fcntl.h>
#include <unistd.h>

namespace {

// A standard descriptor that was closed when the program started is taken by
// /dev/null opened for reading: writes to it still fail as they would on the
// closed descriptor, but no data file opened later can get its number and
// receive the program's output.
void OccupyClosedStandardDescriptors() {
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (fcntl(fd, F_GETFD) == -1) {
            const int opened = open("/dev/null", O_RDONLY);
            if (opened != -1 && opened != fd) {
                dup2(opened, fd);
                close(opened);
            }
        }
    }
}

} // namespace
#endif

int main() {
#if !defined(_WIN32)
    OccupyClosedStandardDescriptors();
    // A reader that has gone away makes the next write fail like any other
    // failed write, instead of ending the process by a signal.
    std::signal(SIGPIPE, SIG_IGN);
    // A file that reaches the size limit makes the write fail, reported like
    // any other failed write, instead of ending the process silently.
    std::signal(SIGXFSZ, SIG_IGN);
#endif
    return harness::RunHashBench();
}
