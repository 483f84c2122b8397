#pragma once

// A real tillgate-sim process on the test program's private name space, and requests sent to it
// the way the console sends them: through the console's worker procedure and the real hlvEMVX
// plug-in. The test program's name space is set once (its environment and its OS layer), since
// the plug-in, loaded anew for every request, reads it from the environment.

#include <chrono>
#include <csignal>
#include <string>
#include <vector>

#include "PluginRequest.h"
#include "sim/launch/SimLauncher.h"

namespace platform {
class ReportEndpoint;
class SharedBlock;
}  // namespace platform

// The names the simulator creates its cancel event and status block under.
inline constexpr const char* kEvent = "Global\\TillgateCancel";
inline constexpr const char* kBlock = "Global\\TillgateFileMappingObject";

// Puts this test program on a name space of its own ("e2e-<pid>-<n>") and has every request
// load the built hlvEMVX plug-in; call before anything else.
void UsePrivateNamespace();

class SimProcess {
public:
    // Starts tillgate-sim on the test program's name space with these options (beyond
    // --namespace and --verbose) and waits until it is ready (see SimLauncher.h). The verbose
    // output goes to a file (Output()).
    explicit SimProcess(std::vector<std::string> options = {"--speed", "instant"});
    // SIGTERM when a test left it running, SIGKILL when that does not end it; its output is
    // kept beside the test's logs.
    ~SimProcess();
    SimProcess(const SimProcess&) = delete;
    SimProcess& operator=(const SimProcess&) = delete;

    bool Ready() const { return m_launcher.Ready(); }
    int Pid() const { return m_launcher.Pid(); }
    // Sends the signal and waits for the process to end; its exit status, or -1 when it did
    // not end within the limit (128 + signal when a signal ended it). Whatever a killed
    // simulator left in the name space is gone when it returns.
    int Stop(int signal = SIGTERM, std::chrono::milliseconds limit = std::chrono::seconds(10));
    // Waits for a simulator that ends by itself: its exit status, or -1 when it still runs.
    int Wait(std::chrono::milliseconds limit);
    // Everything it printed so far, and why it is not ready when it is not.
    std::string Output() const;

private:
    tillgate::SimLauncher m_launcher;
    std::string m_notReady;  // why Start failed
    int m_serial = 0;        // of this program's simulators
};

// The first element of that name in the reply, in document order; "" when missing or the
// reply is not XML.
std::string ReplyValue(const std::string& reply, const std::string& name);
bool ReplyHas(const std::string& reply, const std::string& name);

// Reports of one road, read the way the console reads them, until `want` came or `limit` passed.
std::vector<std::string> DrainBlock(platform::SharedBlock& block, std::size_t want,
                                    std::chrono::milliseconds limit);
std::vector<std::string> DrainEndpoint(platform::ReportEndpoint& endpoint, std::size_t want,
                                       std::chrono::milliseconds limit);

// Requests as the console composes them.
std::string DirectiveRequest(const std::string& body);
std::string AdminRequest(const std::string& tranCode, const std::string& extra = "");
std::string AuthorizationRequest(const std::string& purchase, const std::string& extra = "");
std::string VoidRequest(const std::string& code, const std::string& recordNo);
