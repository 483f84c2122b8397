#pragma once

// tillgate-sim as a child process on a private name space: started, waited for until it is
// ready, stopped by its process id, and the name space cleared of whatever it left.
//
// Ready means one thing: the simulator's output holds its line "tillgate-sim: ready on ...".
// It prints that line only after its control channel listens (a connection made from then on
// waits in the channel's backlog until it is served) and its cancel event and status block
// exist, so a console started after it finds all three.

#include <memory>
#include <string>
#include <vector>

#include "platform/ChildProcess.h"

namespace tillgate {

// A name space unique among running processes: "<prefix>-<pid>-<n>", n counting the calls in
// this process.
std::string NewNamespace(const std::string& prefix);

// Puts this process on `space`: the shared objects it opens and, through TILLGATE_NAMESPACE,
// the plug-ins it loads and the children it starts. Call it before other threads use either.
// False for a name space with other characters than letters, digits, '-' and '_'.
bool JoinNamespace(const std::string& space);

struct SimOptions {
    std::string program = {};                 // the tillgate-sim to start
    std::vector<std::string> arguments = {};  // its options beyond --namespace
    std::string nameSpace = {};               // "": a new one, NewNamespace(prefix)
    std::string prefix = "tillgate";
    // Where its standard output and error go (emptied first); "": a file of the launcher's own
    // in the temporary directory.
    std::string outputFile = {};
    int readyTimeoutMs = 10000;
};

class SimLauncher {
public:
    explicit SimLauncher(SimOptions options);
    // Stops a simulator still running; the output file goes too unless it was kept.
    ~SimLauncher();
    SimLauncher(const SimLauncher&) = delete;
    SimLauncher& operator=(const SimLauncher&) = delete;

    // Starts the simulator and waits until it is ready, it ends or the time limit passes. False
    // with `why`: it cannot start, it ended first (its exit status and last lines), or it was
    // not ready in time (it is then stopped). Once only.
    bool Start(std::string* why = nullptr);
    bool Ready() const { return m_ready; }

    const std::string& Namespace() const { return m_options.nameSpace; }
    int Pid() const { return m_child ? m_child->Pid() : -1; }
    const std::string& OutputFile() const { return m_options.outputFile; }
    // Everything it printed so far.
    std::string Output() const;
    // Leaves the output file in place when the launcher goes.
    void KeepOutput() { m_keepOutput = true; }

    // As soon as Wait or Stop finds the simulator ended, every shared object left in its name
    // space is removed, since a simulator killed by a signal cannot remove its own; reap a
    // killed one before starting another on the same name space. Not when it ended on its own
    // before it was ready: a refused second simulator leaves the first one's objects alone.

    // Sends the signal without waiting; false once the simulator was reaped. Another thread
    // may call it while nothing else is called on the launcher.
    bool Signal(int signal);
    // Waits up to `timeoutMs` (negative: no limit) for the simulator to end: its exit status,
    // 128 + the signal that ended it, or -1 while it runs.
    int Wait(int timeoutMs);
    // SIGTERM, up to `graceMs` for it to end, then SIGKILL. Its exit status.
    int Stop(int graceMs = 2000);

private:
    void Ended();

    SimOptions m_options;
    std::unique_ptr<platform::ChildProcess> m_child;
    bool m_ready = false;
    bool m_ownsObjects = false;  // what the name space holds may be this simulator's
    bool m_keepOutput = false;
};

}  // namespace tillgate
