#pragma once

// Serves the control channel: one thread per connection, one request frame in and one reply
// frame out per connection. Malformed, cut-short, oversized or unknown requests get an error
// reply and the server goes on. A fault command frame changes the fault plan instead, and the
// plan's faults decide how a reply is delivered: late, cut short, not XML, empty, twice, not at
// all, or with the whole process ending. A rules command frame loads a rules file over the
// default rules (or goes back to them alone).

#include <atomic>
#include <cstdio>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/ControlChannel.h"
#include "platform/Event.h"

namespace tillgate {

class FaultPlan;
class RuleBook;
class Simulator;
struct FaultCommandAnswer;
struct Outcome;
struct RulesCommand;

class Server {
public:
    // Connections served at the same time; one more gets the busy reply at once.
    static constexpr int kMaxConnections = 64;
    // How long a connected control may take to send its request frame.
    static constexpr int kRequestTimeoutMs = 10000;
    // The exit status of a simulator that the "exit" fault ended.
    static constexpr int kFaultExitStatus = 4;
    // What the "notxml" fault sends instead of the reply.
    static constexpr const char* kNotXmlReply =
        "tillgate-sim: this reply is not XML (the notxml fault of the fault plan)\r\n";

    // Faults that fire for reports and hand-overs are logged too, when `verbose` is given.
    Server(Simulator& simulator, platform::ControlListener& listener, FaultPlan& faults,
           RuleBook& rules, std::FILE* verbose);
    ~Server();

    // Serves until `stop` is readable, then ends the connections in flight (their requests
    // answer that the simulator is shutting down) and waits for their threads.
    void Run(platform::WaitHandle stop);

private:
    struct Connection {
        std::unique_ptr<platform::ControlConnection> channel;
        std::thread thread;
        std::atomic<bool> done{false};
    };
    void Serve(Connection& connection);
    // Sends the reply as the request's fault, if any, has it.
    void Deliver(platform::ControlConnection& channel, const Outcome& outcome);
    // Applies a fault command: every line checked first, then all applied in order.
    FaultCommandAnswer Command(const std::vector<std::string>& lines);
    // Loads a rules file, whole or not at all.
    FaultCommandAnswer LoadRules(const RulesCommand& command);
    void Log(int pad, const Outcome& outcome, bool request);
    void Note(const std::string& text);
    void Reap(bool all);

    Simulator& m_simulator;
    platform::ControlListener& m_listener;
    FaultPlan& m_faults;
    RuleBook& m_rules;
    std::FILE* m_verbose;
    std::mutex m_logLock;
    std::list<Connection> m_connections;  // accept thread only
    // Set by a request whose fault ends the process; the accept thread then ends it.
    platform::Event m_exitRequested;
};

}  // namespace tillgate
