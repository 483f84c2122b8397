#pragma once

// The simulated checkout server: one PIN pad per console process (PadScript.h), one card host
// with its batch and its store-and-forward queue (CardHost.h). Every directive and tran code of
// the console gets an RStream reply; outcomes follow the rules in force (sim/rules: the default
// rules file, and a file loaded over it), or, when a day log is replayed, the replies it
// recorded (Replay.h).

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "CardHost.h"
#include "PadScript.h"
#include "Replay.h"
#include "Reporter.h"
#include "sim/faults/FaultPlan.h"
#include "sim/rules/Rules.h"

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
    // How it was answered, when that is worth a line: the recorded exchange that answered it,
    // why none did, the loaded rules that chose its answer. Names and places, never values.
    std::vector<std::string> notes;
    // The plan's fault for this request. A hang is played here; the others concern the reply's
    // delivery, which is the server's.
    std::optional<Fault> fault;
};

class Simulator {
public:
    // With `replay`, requests are answered with the replies it recorded; in strict mode one it
    // has none for gets an error reply, in fallback mode the simulator's own answer.
    Simulator(Speed speed, platform::NamedEvent& cancelEvent, Reporter& reporter,
              FaultPlan& faults, const Answers& answers, ReplayBook* replay = nullptr,
              ReplayMode replayMode = ReplayMode::Strict);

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
    std::string Directive(Pad& pad, const Request& request, const std::string& name,
                          const std::optional<RuleCard>& card);
    std::string Transaction(Pad& pad, const Request& request, const std::string& code);
    // The rest of the rules' answer once the reply is made and its delay waited: the reports,
    // then the reply's elements.
    std::string Finish(Pad& pad, const RuleAnswer& answer, std::string reply);
    // The rules' answer to a request, with the brand of the card it is answered with.
    RuleAnswer Ask(const Request& request, std::string_view command,
                   std::optional<std::string_view> card, Outcome* outcome) const;
    // Plays the pad as the recorded reply went, and answers with it.
    std::string Replayed(Pad& pad, const Request& request, const std::string& command,
                         const RecordedExchange& recorded);

    std::string CardDataCollection(Pad& pad, const Request& request, bool manual,
                                   const std::optional<RuleCard>& card);
    // The card a Card Data Collection names by its CardID, taken without a read while the pad
    // still has it (true); else the amount it shows is reported (false).
    bool CardOnFile(Pad& pad, const Request& request);
    std::string Authorization(Pad& pad, const Request& request, Outcome& outcome);
    std::string VoidByRecord(Pad& pad, const Request& request, const std::string& code);
    std::string BatchSummary(const Request& request);
    std::string BatchClose(Pad& pad, const Request& request);
    std::string SafStatistics(const Request& request);
    std::string SafForwardAll(Pad& pad, const Request& request);

    // Reads a card at the pad (or keys it in): the test card of the request's payment type, as
    // `card` changes it; false with `reply` set when it did not happen.
    bool ReadCard(Pad& pad, const Request& request, bool manual, int limitMs,
                  const std::optional<RuleCard>& card, std::string& reply);

    Reporter& m_reporter;
    FaultPlan& m_faults;
    const Answers& m_answers;
    ReplayBook* const m_replay;
    const ReplayMode m_replayMode;
    PadPlayer m_player;
    CardHost m_host;

    std::mutex m_padsLock;
    std::map<int, std::shared_ptr<Pad>> m_pads;
};

}  // namespace tillgate
