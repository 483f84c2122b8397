#pragma once

// Serves the control channel: one thread per connection, one request frame in and one reply
// frame out per connection. Malformed, cut-short, oversized or unknown requests get an error
// reply and the server goes on.

#include <atomic>
#include <cstdio>
#include <list>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/ControlChannel.h"
#include "platform/Event.h"

namespace tillgate {

class Simulator;
struct Outcome;

class Server {
public:
    // Connections served at the same time; one more gets the busy reply at once.
    static constexpr int kMaxConnections = 64;
    // How long a connected control may take to send its request frame.
    static constexpr int kRequestTimeoutMs = 10000;

    Server(Simulator& simulator, platform::ControlListener& listener, std::FILE* verbose);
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
    void Log(int pad, const Outcome& outcome, bool request);
    void Reap(bool all);

    Simulator& m_simulator;
    platform::ControlListener& m_listener;
    std::FILE* m_verbose;
    std::mutex m_logLock;
    std::list<Connection> m_connections;  // accept thread only
};

}  // namespace tillgate
