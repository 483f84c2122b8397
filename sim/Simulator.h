#pragma once

// The simulated checkout server: one PIN pad per console process (PadScript.h), one card host
// with its batch and its store-and-forward queue (CardHost.h). Every directive and tran code of
// the console gets an RStream reply; outcomes follow the amount rules (AmountRules.h).

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "CardHost.h"
#include "PadScript.h"
#include "Reporter.h"
#include "sim/faults/FaultPlan.h"

namespace platform {
class NamedEvent;
}

namespace tillgate {

class Request;

// What one request did, for the verbose log. Never holds request values.
struct Outcome {
    std::string reply;
    std::string command;  // the directive or tran code, or "" when none could be read
    std::string status;   // CmdStatus of the reply
    std::string text;     // TextResponse of the reply
    std::vector<std::string> ignoredElements;  // names this simulator does not know
    // The plan's fault for this request. A hang is played here; the others concern the reply's
    // delivery, which is the server's.
    std::optional<Fault> fault;
};

class Simulator {
public:
    Simulator(Speed speed, platform::NamedEvent& cancelEvent, Reporter& reporter,
              FaultPlan& faults);

    // Handles one request of the console process `pad`. Thread-safe; a second request for a
    // pad that is still busy gets the busy reply at once. Every request is counted by the fault
    // plan; one that gets "hang" holds its pad until the cancel event is set.
    Outcome Handle(int pad, std::string_view request);

    // Waits `milliseconds`, less when the simulator stops meanwhile.
    void Delay(int milliseconds) { m_player.Delay(milliseconds); }

    // A line-item text the console handed over through the block: shown on every pad that
    // has a ticket's window (pushed) and in the block.
    void ShowHandedOverLineItem(const std::string& text);

    // Ends every wait at once; the requests then answer that the simulator is shutting down.
    void Stop() { m_player.Stop(); }

private:
    std::shared_ptr<Pad> PadFor(int pad);

    std::string Dispatch(Pad& pad, const Request& request, Outcome& outcome);
    std::string Directive(Pad& pad, const Request& request, const std::string& name);
    std::string Transaction(Pad& pad, const Request& request, const std::string& code);

    std::string CardDataCollection(Pad& pad, const Request& request, bool manual);
    std::string Authorization(Pad& pad, const Request& request);
    std::string VoidByRecord(Pad& pad, const Request& request, const std::string& code);
    std::string BatchSummary(const Request& request);
    std::string BatchClose(Pad& pad, const Request& request);
    std::string SafStatistics(const Request& request);
    std::string SafForwardAll(Pad& pad, const Request& request);

    // Reads a card at the pad (or keys it in); false with `reply` set when it did not happen.
    bool ReadCard(Pad& pad, const Request& request, bool manual, int limitMs, std::string& reply);

    Reporter& m_reporter;
    FaultPlan& m_faults;
    PadPlayer m_player;
    CardHost m_host;

    std::mutex m_padsLock;
    std::map<int, std::shared_ptr<Pad>> m_pads;
};

}  // namespace tillgate
