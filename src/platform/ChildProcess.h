#pragma once

// A program started as a child process: the simulator a headless run needs, the lanes of a run.
// The child is stopped (terminated, then killed after a grace period) when the object goes,
// unless it was waited for.
// Windows: CreateProcess; a termination request sets the child's termination event (see
// InstallTerminationRequest), else is a Ctrl+Break event to the child's own process group (seen
// by a child that shares this process's console), a kill ends the child's job, the
// programs it started included, with the exit code 128 + 9; signal numbers as on Linux (2 and
// 15 request, 9 kills).

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace platform {

class ChildProcess {
public:
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Starts `program` with `arguments` (argv[1]...) and the environment of this process plus
    // `environment`. Output goes where this process's goes, or to `outputFile` (both streams)
    // when it is not empty. nullptr with `why` when it cannot start.
    static std::unique_ptr<ChildProcess> Start(
        const std::string& program, const std::vector<std::string>& arguments,
        const std::map<std::string, std::string>& environment, const std::string& outputFile = {},
        std::string* why = nullptr);

    int Pid() const { return m_pid; }
    // True while the child has not ended.
    bool Running();
    // Waits up to `timeoutMs` (negative: no limit) for the child to end. Its exit status, 128 +
    // the signal for a child ended by one, or -1 when it is still running.
    int Wait(int timeoutMs);
    // SIGTERM, up to `graceMs` for the child to end, then SIGKILL. Returns its exit status.
    int Stop(int graceMs = 2000);
    // Sends `signal` (SIGINT, SIGKILL, ...) without waiting; false once the child was reaped.
    // Safe from another thread while no other call is made on this object.
    bool Signal(int signal);

private:
#ifdef _WIN32
    ChildProcess(int pid, void* process, void* job) : m_pid(pid), m_process(process), m_job(job) {}
    bool Kill();
#else
    explicit ChildProcess(int pid) : m_pid(pid) {}
#endif
    int m_pid;
#ifdef _WIN32
    void* m_process;  // the process's handle
    void* m_job;      // the job it and its own children run in, or nullptr
#endif
    int m_status = -1;
    bool m_ended = false;
};

}  // namespace platform
