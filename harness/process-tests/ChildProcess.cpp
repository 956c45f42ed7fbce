// SPDX-License-Identifier: MIT
#include "ChildProcess.hpp"

#if !defined(_WIN32)
#include <cerrno>
#include <cstring>
#include <stdexcept>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;
#else
#include <stdexcept>
#include <thread>

#include <windows.h>
#endif

namespace harness::process_tests {
#if !defined(_WIN32)
namespace {

[[noreturn]] void Fail(const std::string& what) {
    throw std::runtime_error(what + ": " + std::strerror(errno));
}

class Pipe {
public:
    Pipe() {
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
        if (fd >= 0) {
            close(fd);
            fd = -1;
        }
    }
    int ends_[2] = {-1, -1};
};

void Check(int error, const char* what) {
    if (error != 0) {
        errno = error;
        Fail(what);
    }
}

// What posix_spawn does in the child before the program starts.  Spawning
// rather than fork and exec also works where the tests themselves run under
// a user-mode emulator, whose fork children can stall before they exec.
struct SpawnSetUp {
    SpawnSetUp() {
        posix_spawn_file_actions_init(&actions);
        posix_spawnattr_init(&attributes);
    }
    ~SpawnSetUp() {
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
    }
    SpawnSetUp(const SpawnSetUp&) = delete;
    SpawnSetUp& operator=(const SpawnSetUp&) = delete;

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
};

// The environment of ours with the child's LC_ALL in place of any LC_ALL.
std::vector<std::string> ChildEnvironment(const std::string& locale) {
    std::vector<std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        if (std::strncmp(*entry, "LC_ALL=", 7) != 0) {
            environment.emplace_back(*entry);
        }
    }
    environment.emplace_back("LC_ALL=" + locale);
    return environment;
}

std::vector<char*> Pointers(std::vector<std::string>& words) {
    std::vector<char*> pointers;
    for (std::string& w : words) {
        pointers.push_back(w.data());
    }
    pointers.push_back(nullptr);
    return pointers;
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
        for (std::size_t i = polled.size(); i-- > 0;) {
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

struct RunningChild::State {
    StandardOutput output = StandardOutput::Captured;
    Pipe outputPipe;
    Pipe errorPipe;
    pid_t pid = -1;
    bool waited = false;
    std::chrono::steady_clock::time_point deadline;
};

RunningChild::RunningChild(const ChildOptions& options) : FState(std::make_unique<State>()) {
    std::vector<std::string> arguments = options.command;
    std::vector<std::string> environment = ChildEnvironment(options.locale);
    const std::vector<char*> argv = Pointers(arguments);
    const std::vector<char*> envp = Pointers(environment);

    Pipe& output = FState->outputPipe;
    Pipe& error = FState->errorPipe;
    FState->output = options.output;
    if (options.output == StandardOutput::ReaderGone) {
        output.CloseReadEnd();
    }
    SpawnSetUp spawn;
    posix_spawn_file_actions_t* actions = &spawn.actions;
    Check(posix_spawn_file_actions_addchdir_np(actions, options.workingFolder.c_str()),
          "chdir action");
    Check(posix_spawn_file_actions_addopen(actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0),
          "stdin action");
    switch (options.output) {
    case StandardOutput::Closed:
        Check(posix_spawn_file_actions_addclose(actions, STDOUT_FILENO), "stdout action");
        break;
    case StandardOutput::Full:
        Check(posix_spawn_file_actions_addopen(actions, STDOUT_FILENO, "/dev/full", O_WRONLY, 0),
              "stdout action");
        break;
    case StandardOutput::Captured:
    case StandardOutput::ReaderGone:
        Check(posix_spawn_file_actions_adddup2(actions, output.WriteEnd(), STDOUT_FILENO),
              "stdout action");
        break;
    }
    Check(posix_spawn_file_actions_adddup2(actions, error.WriteEnd(), STDERR_FILENO),
          "stderr action");
    // The child starts with these signals at their defaults, whatever the
    // runner has.
    sigset_t defaults;
    sigemptyset(&defaults);
    for (const int signal : {SIGPIPE, SIGXFSZ, SIGINT, SIGTERM}) {
        sigaddset(&defaults, signal);
    }
    Check(posix_spawnattr_setsigdefault(&spawn.attributes, &defaults), "signal defaults");
    Check(posix_spawnattr_setflags(&spawn.attributes, POSIX_SPAWN_SETSIGDEF), "flags");

    // The child inherits the limit; the runner's own is back at once.
    rlimit previous{};
    if (options.fileSizeLimit) {
        if (getrlimit(RLIMIT_FSIZE, &previous) != 0) {
            Fail("getrlimit");
        }
        rlimit limited = previous;
        limited.rlim_cur = static_cast<rlim_t>(*options.fileSizeLimit);
        if (setrlimit(RLIMIT_FSIZE, &limited) != 0) {
            Fail("setrlimit");
        }
    }
    const int spawned =
        posix_spawnp(&FState->pid, argv[0], actions, &spawn.attributes, argv.data(), envp.data());
    if (options.fileSizeLimit) {
        setrlimit(RLIMIT_FSIZE, &previous);
    }
    Check(spawned, "spawn");
    FState->deadline = std::chrono::steady_clock::now() + options.deadline;
    output.CloseWriteEnd();
    error.CloseWriteEnd();
}

RunningChild::~RunningChild() {
    if (!FState->waited) {
        kill(FState->pid, SIGKILL);
        waitpid(FState->pid, nullptr, 0);
    }
}

ProcessId RunningChild::Pid() const {
    return FState->pid;
}

ChildResult RunningChild::Wait() {
    ChildResult result;
    const pid_t child = FState->pid;
    const auto deadline = FState->deadline;
    FState->waited = true;
    bool finished =
        Collect(FState->output == StandardOutput::Captured ? &FState->outputPipe : nullptr,
                FState->errorPipe, deadline, result);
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
    if (!finished) {
        result.timedOut = true;
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
        return result;
    }
    if (WIFEXITED(status)) {
        result.exitCode = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        result.signal = WTERMSIG(status);
    }
    return result;
}

#else
namespace {

[[noreturn]] void Fail(const std::string& what) {
    throw std::runtime_error(what + ": error " + std::to_string(GetLastError()));
}

std::wstring Wide(const std::string& text) {
    return std::filesystem::path(text).wstring();
}

// One word of a command line, quoted as the C run-time library splits it.
std::wstring Quoted(const std::wstring& word) {
    std::wstring quoted = L"\"";
    std::size_t backslashes = 0;
    for (const wchar_t c : word) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        quoted.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        quoted += c;
    }
    quoted.append(backslashes * 2, L'\\');
    return quoted + L"\"";
}

class OwnedHandle {
public:
    OwnedHandle() = default;
    explicit OwnedHandle(HANDLE handle) : FHandle(handle) {}
    ~OwnedHandle() { Reset(); }
    OwnedHandle(const OwnedHandle&) = delete;
    OwnedHandle& operator=(const OwnedHandle&) = delete;
    HANDLE Get() const { return FHandle; }
    HANDLE* Out() { return &FHandle; }
    void Reset() {
        if (FHandle != nullptr && FHandle != INVALID_HANDLE_VALUE) {
            CloseHandle(FHandle);
        }
        FHandle = nullptr;
    }

private:
    HANDLE FHandle = nullptr;
};

// Reads a pipe to its end on a thread of its own.
class PipeReader {
public:
    explicit PipeReader(HANDLE pipe)
        : FThread([this, pipe] {
              char buffer[4096];
              DWORD read = 0;
              while (ReadFile(pipe, buffer, sizeof buffer, &read, nullptr) != 0 && read > 0) {
                  FText.append(buffer, read);
              }
          }) {}
    std::string Finish() {
        FThread.join();
        return FText;
    }

private:
    std::string FText;
    std::thread FThread;
};

std::string WithoutCarriageReturns(std::string text) {
    std::erase(text, '\r');
    return text;
}

} // namespace

struct RunningChild::State {
    OwnedHandle process;
    OwnedHandle outputRead;
    OwnedHandle errorRead;
    ProcessId id = 0;
    bool waited = false;
    std::chrono::steady_clock::time_point deadline;
};

RunningChild::RunningChild(const ChildOptions& options) : FState(std::make_unique<State>()) {
    if (options.output != StandardOutput::Captured || options.fileSizeLimit) {
        throw std::runtime_error("only a captured standard output is made on Windows");
    }
    SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
    OwnedHandle outputWrite;
    OwnedHandle errorWrite;
    if (CreatePipe(FState->outputRead.Out(), outputWrite.Out(), &inherited, 1 << 20) == 0 ||
        CreatePipe(FState->errorRead.Out(), errorWrite.Out(), &inherited, 1 << 16) == 0) {
        Fail("pipe");
    }
    SetHandleInformation(FState->outputRead.Get(), HANDLE_FLAG_INHERIT, 0);
    SetHandleInformation(FState->errorRead.Get(), HANDLE_FLAG_INHERIT, 0);
    OwnedHandle input(CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  &inherited, OPEN_EXISTING, 0, nullptr));
    if (input.Get() == INVALID_HANDLE_VALUE) {
        Fail("NUL");
    }
    std::wstring commandLine;
    for (const std::string& word : options.command) {
        commandLine += (commandLine.empty() ? L"" : L" ") + Quoted(Wide(word));
    }
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = input.Get();
    startup.hStdOutput = outputWrite.Get();
    startup.hStdError = errorWrite.Get();
    PROCESS_INFORMATION started{};
    const std::wstring folder = options.workingFolder.wstring();
    if (CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr,
                       folder.empty() ? nullptr : folder.c_str(), &startup, &started) == 0) {
        Fail("cannot start " + options.command.front());
    }
    CloseHandle(started.hThread);
    *FState->process.Out() = started.hProcess;
    FState->id = started.dwProcessId;
    FState->deadline = std::chrono::steady_clock::now() + options.deadline;
}

RunningChild::~RunningChild() {
    if (!FState->waited) {
        TerminateProcess(FState->process.Get(), 1);
        WaitForSingleObject(FState->process.Get(), INFINITE);
    }
}

ProcessId RunningChild::Pid() const {
    return FState->id;
}

ChildResult RunningChild::Wait() {
    ChildResult result;
    FState->waited = true;
    PipeReader output(FState->outputRead.Get());
    PipeReader error(FState->errorRead.Get());
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        FState->deadline - std::chrono::steady_clock::now());
    if (WaitForSingleObject(FState->process.Get(),
                            static_cast<DWORD>(left.count() > 0 ? left.count() : 0)) !=
        WAIT_OBJECT_0) {
        result.timedOut = true;
        TerminateProcess(FState->process.Get(), 1);
        WaitForSingleObject(FState->process.Get(), INFINITE);
    }
    DWORD code = 0;
    GetExitCodeProcess(FState->process.Get(), &code);
    // The child's own handles of the pipes went with it; the readers end.
    result.output = WithoutCarriageReturns(output.Finish());
    result.errorOutput = error.Finish();
    if (!result.timedOut) {
        result.exitCode = static_cast<int>(code);
    }
    return result;
}
#endif

ChildResult RunChild(const ChildOptions& options) {
    RunningChild child(options);
    return child.Wait();
}

} // namespace harness::process_tests
