/*
 * Forks a child, rewires its standard streams, and gathers what it writes and how it ended under
 * one deadline. RunChild prepares pipes, arguments and environment before the fork; ExecChild then
 * replaces the child with the requested program, while the parent hands the reading ends to
 * Collect. Only when the collected streams have ended is the exit status awaited. Missing the
 * deadline in either phase leads to the same kill and reap.
 */
#include "ChildProcess.hpp"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace faults {
namespace {

[[noreturn]] void Fail(const std::string& what) {
    throw std::runtime_error(what + ": " + std::strerror(errno));
}

class Pipe {
public:
    Pipe() {
        // Close-on-exec keeps both ends out of the new program; the copies that dup2 puts on
        // descriptors 1 and 2 lack the flag and survive.
        if (pipe2(ends_, O_CLOEXEC) != 0) {
            Fail("pipe");
        }
    }
    ~Pipe() {
        CloseReadEnd();
        CloseWriteEnd();
    }
    Pipe(const Pipe&) = delete;
    Pipe& operator=(const Pipe&) = delete;

    int ReadEnd() const { return ends_[0]; }
    int WriteEnd() const { return ends_[1]; }
    void CloseReadEnd() { Close(ends_[0]); }
    void CloseWriteEnd() { Close(ends_[1]); }

private:
    static void Close(int& fd) {
        // A closed end is -1, so the destructor cannot close a descriptor number that was reused
        // after an explicit close.
        if (fd >= 0) {
            close(fd);
            fd = -1;
        }
    }
    int ends_[2] = {-1, -1};
};

// In the child, between fork and exec: only async-signal-safe calls, and any
// failure ends the child with a code the parent can tell apart.
constexpr int kChildSetUpFailed = 125;

[[noreturn]] void ExecChild(const ChildOptions& options, char* const* argv, int outputFd,
                            int errorFd) {
    if (chdir(options.workingFolder.c_str()) != 0) {
        _exit(kChildSetUpFailed);
    }
    const int input = open("/dev/null", O_RDONLY);
    if (input < 0 || dup2(input, STDIN_FILENO) < 0) {
        _exit(kChildSetUpFailed);
    }
    switch (options.output) {
    case StandardOutput::Closed:
        close(STDOUT_FILENO);
        break;
    case StandardOutput::Full: {
        const int full = open("/dev/full", O_WRONLY);
        if (full < 0 || dup2(full, STDOUT_FILENO) < 0) {
            _exit(kChildSetUpFailed);
        }
        break;
    }
    case StandardOutput::Captured:
    case StandardOutput::ReaderGone:
        if (dup2(outputFd, STDOUT_FILENO) < 0) {
            _exit(kChildSetUpFailed);
        }
        break;
    }
    if (dup2(errorFd, STDERR_FILENO) < 0) {
        _exit(kChildSetUpFailed);
    }
    // The test runner may ignore SIGPIPE; the child starts with the default.
    signal(SIGPIPE, SIG_DFL);
    execvp(argv[0], argv);
    _exit(kChildSetUpFailed);
}

// Reads both pipes to their end or until the deadline.
bool Collect(Pipe* output, Pipe& error, std::chrono::steady_clock::time_point deadline,
             ChildResult& result) {
    struct Stream {
        int fd;
        std::string* text;
    };
    std::vector<Stream> open{{error.ReadEnd(), &result.errorOutput}};
    if (output != nullptr) {
        open.push_back({output->ReadEnd(), &result.output});
    }
    while (!open.empty()) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        // Whole milliseconds only: 0.9 ms left becomes 0 and counts as passed. Returning here also
        // keeps a negative timeout, which would wait forever, away from poll.
        if (left.count() <= 0) {
            return false;
        }
        std::vector<pollfd> polled;
        for (const Stream& s : open) {
            polled.push_back({s.fd, POLLIN, 0});
        }
        const int ready = poll(polled.data(), polled.size(), static_cast<int>(left.count()));
        if (ready < 0 && errno != EINTR) {
            Fail("poll");
        }
        // Going backwards keeps polled[i] and open[i] paired: with two streams, erasing index 1
        // leaves index 0 where it was.
        for (std::size_t i = polled.size(); i-- > 0;) {
            // Not a test for POLLIN: a pipe whose writers are gone may report only a hang-up, and
            // must reach read to be dropped.
            if (polled[i].revents == 0) {
                continue;
            }
            char buffer[4096];
            const ssize_t n = read(polled[i].fd, buffer, sizeof buffer);
            if (n > 0) {
                open[i].text->append(buffer, static_cast<std::size_t>(n));
            } else if (n == 0 || errno != EINTR) {
                open.erase(open.begin() + static_cast<std::ptrdiff_t>(i));
            }
        }
    }
    return true;
}

} // namespace

ChildResult RunChild(const ChildOptions& options) {
    std::vector<std::string> arguments = options.command;
    std::vector<char*> argv;
    // argv points into these strings, so `arguments` must stay unchanged until the exec.
    for (std::string& a : arguments) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);

    Pipe output;
    Pipe error;
    // Closed before the fork, so the child inherits no reading end that would keep its own pipe
    // alive.
    if (options.output == StandardOutput::ReaderGone) {
        output.CloseReadEnd();
    }
    // The child's environment is ours with the C locale; set before fork, as
    // the child may only make async-signal-safe calls.
    const char* previousLocale = std::getenv("LC_ALL");
    // Copied because setenv may invalidate the pointer from getenv; afterwards that pointer is
    // only compared with null.
    const std::string savedLocale = previousLocale != nullptr ? previousLocale : "";
    setenv("LC_ALL", "C", 1);
    const pid_t child = fork();
    if (child == 0) {
        ExecChild(options, argv.data(), output.WriteEnd(), error.WriteEnd());
    }
    if (previousLocale != nullptr) {
        setenv("LC_ALL", savedLocale.c_str(), 1);
    } else {
        unsetenv("LC_ALL");
    }
    if (child < 0) {
        Fail("fork");
    }
    // While the parent held a writing end, read would never return 0 and Collect would run to the
    // deadline.
    output.CloseWriteEnd();
    error.CloseWriteEnd();

    ChildResult result;
    const auto deadline = std::chrono::steady_clock::now() + options.deadline;
    bool finished = Collect(options.output == StandardOutput::Captured ? &output : nullptr, error,
                            deadline, result);
    // Both streams are at their end; the child may still be running with
    // them closed, so its end is awaited against the same deadline.
    int status = 0;
    while (finished) {
        const pid_t done = waitpid(child, &status, WNOHANG);
        if (done == child) {
            break;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            finished = false;
            break;
        }
        usleep(10000);
    }
    // Text collected so far is kept and exitCode stays -1. The blocking waitpid after SIGKILL
    // leaves no zombie.
    if (!finished) {
        result.timedOut = true;
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
        return result;
    }
    // A failed set-up or exec shows up here as exit code 125.
    if (WIFEXITED(status)) {
        result.exitCode = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        result.signal = WTERMSIG(status);
    }
    return result;
}

} // namespace faults
