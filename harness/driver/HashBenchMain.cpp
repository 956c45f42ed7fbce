#include "HashBench.hpp"

#include <csignal>

int main() {
#if !defined(_WIN32)
    // A reader that has gone away makes the next write fail like any other
    // failed write, instead of ending the process by a signal.
    std::signal(SIGPIPE, SIG_IGN);
#endif
    return harness::RunHashBench();
}
