/*
 * Starts a program with posix_spawn and follows it until waitpid has reaped it. Wait is the one
 * place that reaps: Running polls through it with a zero time-out, and Stop calls it after each
 * signal it sends. Once Wait has set m_ended, Signal refuses, because the system may by then have
 * given the pid to another process.
 */
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include "platform/ChildProcess.h"

extern char** environ;

namespace platform {

ChildProcess::~ChildProcess() {
    if (!m_ended) Stop();
}

std::unique_ptr<ChildProcess> ChildProcess::Start(
    const std::string& program, const std::vector<std::string>& arguments,
    const std::map<std::string, std::string>& environment, const std::string& outputFile,
    std::string* why) {
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry = *e;
        const std::string name = entry.substr(0, entry.find('='));
        // A name set in `environment` replaces the inherited entry instead of following it: with
        // LANG=C inherited and LANG=de given, the child gets only LANG=de.
        if (environment.count(name) == 0) env.push_back(entry);
    }
    for (const auto& [name, value] : environment) env.push_back(name + "=" + value);

    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    // These pointers are taken only once env is complete, since a later push_back could move the
    // strings they point into.
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!outputFile.empty()) {
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outputFile.c_str(),
                                         O_WRONLY | O_CREAT | O_APPEND, 0600);
        // Standard error copies the already redirected standard output, so this action must come
        // after the open.
        posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    }
    pid_t pid = 0;
    // No shell: the program and its arguments are passed as they are.
    const int result =
        posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (result != 0) {
        // posix_spawn returns the error number itself, so errno is not consulted.
        if (why != nullptr) *why = "cannot start " + program + ": " + std::strerror(result);
        return nullptr;
    }
    return std::unique_ptr<ChildProcess>(new ChildProcess(pid));
}

bool ChildProcess::Running() { return Wait(0) == -1; }

int ChildProcess::Wait(int timeoutMs) {
    using Clock = std::chrono::steady_clock;
    // With a negative time-out this lies in the past, but the check below then never looks at it.
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!m_ended) {
        int status = 0;
        const pid_t done = ::waitpid(m_pid, &status, WNOHANG);
        if (done == m_pid) {
            m_ended = true;
            // An exit with 3 gives 3; an end by SIGKILL gives 128 + 9 = 137.
            m_status = WIFEXITED(status) ? WEXITSTATUS(status)
                                         : 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
            break;
        }
        if (done < 0 && errno != EINTR) {
            m_ended = true;  // not our child any more: nothing left to wait for
            break;
        }
        // Tested after waitpid, so a time-out of 0 still makes one attempt to reap.
        if (timeoutMs >= 0 && Clock::now() >= deadline) return -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return m_status;
}

bool ChildProcess::Signal(int signal) { return !m_ended && ::kill(m_pid, signal) == 0; }

int ChildProcess::Stop(int graceMs) {
    if (!m_ended) {
        ::kill(m_pid, SIGTERM);
        if (Wait(graceMs) == -1) {
            ::kill(m_pid, SIGKILL);
            // Reaps the killed child, so that no zombie stays behind.
            Wait(-1);
        }
    }
    return m_status;
}

}  // namespace platform
