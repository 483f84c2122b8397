/*
 * Answers questions about the process and its user from POSIX calls, and turns termination signals
 * into a readable pipe. The installer creates that pipe before it hooks the handler, because the
 * handler writes to it.
 */
#include "platform/Process.h"

#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <vector>

namespace platform {

std::string UserName(std::size_t bufferSize) {
    long hint = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(hint > 0 ? static_cast<std::size_t>(hint) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    // ERANGE means the entry's strings did not fit, so the buffer doubles and the lookup repeats.
    // Another error or an unknown user leaves found null.
    while (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found) == ERANGE) {
        buffer.resize(buffer.size() * 2);
    }
    if (found == nullptr || found->pw_name == nullptr) return {};
    std::string name = found->pw_name;
    // The NUL counts: with bufferSize 100, a name of 99 characters passes and one of 100 gives the
    // empty text.
    if (name.size() + 1 > bufferSize) return {};
    return name;
}

std::uint32_t TickCount() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    auto ms = static_cast<std::uint64_t>(now.tv_sec) * 1000u +
              static_cast<std::uint64_t>(now.tv_nsec) / 1000000u;
    return static_cast<std::uint32_t>(ms);
}

unsigned long NewWindowHandle() {
    static std::atomic<unsigned long> serial{0};
    // The remainder keeps the serial below 1000, within this process id's own range: process 1234
    // gets 1234001 first.
    return static_cast<unsigned long>(::getpid()) * 1000ul + (++serial % 1000ul);
}

bool SetEnvironmentVariable(const std::string& name, const std::string& value) {
    return ::setenv(name.c_str(), value.c_str(), 1) == 0;
}

bool UnsetEnvironmentVariable(const std::string& name) { return ::unsetenv(name.c_str()) == 0; }

int ProcessId() { return static_cast<int>(::getpid()); }

std::string ExecutableDirectory() {
    std::vector<char> path(4096);
    const ssize_t n = ::readlink("/proc/self/exe", path.data(), path.size() - 1);
    if (n <= 0) return {};
    // readlink writes no terminating NUL, so the length comes from its result.
    std::string exe(path.data(), static_cast<std::size_t>(n));
    const auto slash = exe.rfind('/');
    return slash == std::string::npos ? std::string() : exe.substr(0, slash);
}

namespace {

int g_terminationPipe[2] = {-1, -1};

void OnTerminationSignal(int signal) {
    // Only async-signal-safe calls here: restore the default so a second signal ends the
    // process, and wake the reader.
    ::signal(signal, SIG_DFL);
    const char byte = 1;
    [[maybe_unused]] ssize_t ignored = ::write(g_terminationPipe[1], &byte, 1);
}

}  // namespace

WaitHandle InstallTerminationRequest() {
    if (g_terminationPipe[0] >= 0) return g_terminationPipe[0];
    // Non-blocking, so the handler's write can never stall on a full pipe; close-on-exec keeps
    // both ends out of programs started by exec.
    if (::pipe2(g_terminationPipe, O_CLOEXEC | O_NONBLOCK) != 0) return -1;
    struct sigaction action {};
    action.sa_handler = OnTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) ::sigaction(signal, &action, nullptr);
    return g_terminationPipe[0];
}

}  // namespace platform
