#pragma once

// The PIN pad's script: what it shows, how long each step takes, which steps the cancel event
// ends, and what each directive answers. One table row per scripted directive and prompt, and
// one small interpreter (PadPlayer) that plays them and the steps of the other requests.

#include <atomic>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace platform {
class NamedEvent;
}

namespace tillgate {

class Reporter;
class Request;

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

// What one console's pad holds between requests.
struct Pad {
    std::mutex busy;  // held for the whole of a request
    std::atomic<unsigned long> window{0};
    // Guarded by busy:
    std::string ticketType;
    struct Card {
        std::string paymentType, brand, lastFour, entry, cardId;
        bool debit = false;
    };
    std::optional<Card> card;      // read in this ticket
    std::optional<Card> lastCard;  // kept across tickets for UseLastCardID
};

// A text of the script: the request's element when it is sent, else the fixed text.
struct ScriptText {
    const char* fixed = "";
    const char* element = nullptr;
    bool emptyIsMissing = false;  // an element sent empty takes the fixed text too
};

// A status the pad shows (the report's PadState, Mnemonic and DisplayMsg).
struct PadShow {
    const char* padState = nullptr;
    const char* mnemonic = "";
    ScriptText display{};
};

// A status shown, then one of the speed's timings waited; the cancel event ends a cancellable
// wait at once.
struct PadStep {
    PadShow show;
    int Timings::*time = nullptr;  // nullptr: no wait
    bool cancellable = false;
};

enum class PadEffect {
    None,
    OpensTicket,   // before the step: the ticket's type, its report window, no card yet
    ClosesTicket,  // before the step: the card is forgotten
    TakesCard,     // once the wait ran its time: the card is gone
};

// A directive that only shows, waits and answers: a Success reply from the device.
struct DirectiveScript {
    const char* name;
    PadEffect effect;
    PadStep step;
    PadShow done;      // shown once the wait ran its time; none when its padState is null
    const char* text;  // TextResponse
    // The one element of the reply's TranResponse block; no block when null.
    const char* element = nullptr;
    ScriptText value{};
    bool textEndsWithValue = false;  // the value follows the text ("Answer: YES")
};

// The scripted directive of that name; nullptr for the others.
const DirectiveScript* FindDirectiveScript(std::string_view name);

// The steps of the requests that decide as they go.
namespace step {
extern const PadStep kCardRead;
extern const PadStep kCardKeyed;
extern const PadStep kPin;
extern const PadStep kHost;         // the host answers
extern const PadStep kHostTimeout;  // the host never answers; the time comes from the rules
extern const PadStep kVoid;
extern const PadStep kSettle;
extern const PadStep kForward;
}  // namespace step

class PadPlayer {
public:
    PadPlayer(Speed speed, platform::NamedEvent& cancelEvent, Reporter& reporter);

    const Timings& timings() const { return m_timings; }
    // Ends every wait at once; a step then answers that the simulator is shutting down.
    void Stop() { m_stopping = true; }

    void Report(const Pad& pad, std::string padState, std::string mnemonic, std::string displayMsg);

    // Shows the step's status, then waits its time (`milliseconds` instead, when given).
    // Nothing when the wait ran its time; else the reply that ends the request, after a
    // cancellable step has shown Cancelled.
    std::optional<std::string> Play(Pad& pad, const Request& request, const PadStep& step,
                                    std::optional<int> milliseconds = std::nullopt);
    // Plays a directive's script; its reply.
    std::string Play(Pad& pad, const Request& request, const DirectiveScript& script);
    // Waits for the cancel event without limit, for a request the fault plan holds: the
    // cancelled reply once the event is set (after showing Cancelled), the shutdown reply when
    // the simulator stops first.
    std::string Hold(Pad& pad);
    // Waits `milliseconds`, ended early by a stop only.
    void Delay(int milliseconds) { Pause(milliseconds, false); }

private:
    enum class Wait { Done, Cancelled, Stopping };
    Wait Pause(int milliseconds, bool cancellable);
    // The reply of a step that the cancel event or a stop ended.
    std::string Ended(const Pad& pad, Wait wait, bool cancellable);
    void Show(const Pad& pad, const Request& request, const PadShow& show);

    const Timings m_timings;
    platform::NamedEvent& m_cancelEvent;
    Reporter& m_reporter;
    std::atomic<bool> m_stopping{false};
};

}  // namespace tillgate
