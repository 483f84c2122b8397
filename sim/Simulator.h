#pragma once

// The simulated checkout server: one PIN pad per console process, one card host with its batch
// and its store-and-forward queue. Every directive and tran code of the console gets an RStream
// reply; outcomes follow the amount rules of docs/simulator.md.

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "Reporter.h"

namespace platform {
class NamedEvent;
}

namespace pugi {
class xml_document;
}

namespace tillgate {

enum class Speed { Human, Instant };

// How long the pad and the host take, in milliseconds; all 0 at instant speed.
struct Timings {
    int ticket = 0;       // Begin Ticket, End Ticket, line items
    int cardRead = 0;     // the cardholder inserts, taps or swipes (or the clerk keys it)
    int pin = 0;          // PIN entry
    int host = 0;         // one round trip to the card host
    int hostTimeout = 0;  // how long the host is waited for before a time-out (99 cents)
    int signature = 0;
    int prompt = 0;  // terms, a question, phone number, ID
    int cardRemoval = 0;
    int initDevice = 0;
    int reboot = 0;
};
Timings TimingsFor(Speed speed);

// What one request did, for the verbose log. Never holds request values.
struct Outcome {
    std::string reply;
    std::string command;  // the directive or tran code, or "" when none could be read
    std::string status;   // CmdStatus of the reply
    std::string text;     // TextResponse of the reply
    std::vector<std::string> ignoredElements;  // names this simulator does not know
};

class Simulator {
public:
    Simulator(Speed speed, platform::NamedEvent& cancelEvent, Reporter& reporter);
    ~Simulator();

    // Handles one request of the console process `pad`. Thread-safe; a second request for a
    // pad that is still busy gets the busy reply at once.
    Outcome Handle(int pad, std::string_view request);

    // A line-item text the console handed over through the block: shown on every pad that
    // has a ticket's window (pushed) and in the block.
    void ShowHandedOverLineItem(const std::string& text);

    // Ends every wait at once; the requests then answer that the simulator is shutting down.
    void Stop();

    struct Pad;
    struct Record;
    class Request;

private:
    enum class Wait { Done, Cancelled, Stopping };
    Wait Pause(int milliseconds, bool cancellable);
    void Report(const Pad& pad, std::string padState, std::string mnemonic, std::string displayMsg);
    std::shared_ptr<Pad> PadFor(int pad);

    std::string Dispatch(Pad& pad, const Request& request, Outcome& outcome);
    std::string Directive(Pad& pad, const Request& request, const std::string& name);
    std::string Transaction(Pad& pad, const Request& request, const std::string& code);

    std::string BeginTicket(Pad& pad, const Request& request);
    std::string CardDataCollection(Pad& pad, const Request& request, bool manual);
    std::string Authorization(Pad& pad, const Request& request);
    std::string Prompt(Pad& pad, const Request& request, const std::string& name);
    std::string VoidByRecord(Pad& pad, const Request& request, const std::string& code);
    std::string BatchSummary(const Request& request);
    std::string BatchClose(Pad& pad, const Request& request);
    std::string SafStatistics(const Request& request);
    std::string SafForwardAll(Pad& pad, const Request& request);

    // Reads a card at the pad (or keys it in); false with `reply` set when it did not happen.
    bool ReadCard(Pad& pad, const Request& request, bool manual, int limitMs, std::string& reply);
    std::string WaitEndedReply(Wait wait);

    const Speed m_speed;
    const Timings m_timings;
    platform::NamedEvent& m_cancelEvent;
    Reporter& m_reporter;
    std::atomic<bool> m_stopping{false};

    std::mutex m_padsLock;
    std::map<int, std::shared_ptr<Pad>> m_pads;

    // The host: records of this batch and the store-and-forward queue, under one lock.
    std::mutex m_hostLock;
    std::vector<Record> m_records;
    int m_batchNo = 1;
    std::uint64_t m_nextRecord = 1;
    std::uint64_t m_nextCard = 1;
};

}  // namespace tillgate
