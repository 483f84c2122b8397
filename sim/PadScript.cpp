/*
 * Plays the pad's side of a request: it pushes a status to the console, waits as long as the
 * simulated device or cardholder would take, and produces the reply. The simple directives are
 * rows of a table, found by FindDirectiveScript and run by the Play that takes a script; the steps
 * at the bottom of the tables are for flows that play them one at a time. Both go through the Play
 * that takes a step, which shows, pauses and, when the pause is cut short, lets Ended write the
 * reply. An empty result from a step means carry on; a string is the final reply.
 */
#include "PadScript.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <iterator>
#include <thread>

#include "Reply.h"
#include "Reporter.h"
#include "Request.h"
#include "platform/NamedEvent.h"

namespace tillgate {

// All values are milliseconds. Instant speed returns the struct's own defaults untouched.
Timings TimingsFor(Speed speed) {
    Timings t;
    if (speed == Speed::Instant) return t;
    t.ticket = 150;
    t.cardRead = 1500;
    t.pin = 1200;
    t.host = 800;
    t.hostTimeout = 4000;
    t.signature = 2000;
    t.prompt = 1500;
    t.cardRemoval = 800;
    t.initDevice = 1500;
    t.reboot = 2500;
    return t;
}

namespace {

constexpr PadShow kReady{"Idle", "READY", {"Ready"}};
constexpr PadShow kThanks{"Ticket", "OK", {"Thank you"}};
constexpr PadShow kNothing{};

// One row per scripted directive: its effect on the pad; its step (the status shown, the timing
// waited, whether the cancel event ends the wait); the status shown once the wait ran its time;
// the reply's text, and the one element of its TranResponse with its value. The simulated
// cardholder answers within every time-out the console offers (10 s at least).
// clang-format off
constexpr DirectiveScript kScripts[] = {
    {"BeginTicket", PadEffect::OpensTicket,
     {{"TicketOpen", "WELCOME", {"Welcome", "Greeting", true}}, &Timings::ticket, false},
     kNothing, "Ticket started", "TranCode", {"", "TranCode"}},
    {"LineItemDisplay", PadEffect::None,
     {{"LineItem", "ITEM", {"", "LineItem"}}, &Timings::ticket, false},
     kNothing, "Line item displayed"},
    {"ClearLineItemDisplay", PadEffect::None,
     {{"Ticket", "CLEAR", {""}}, nullptr, false},
     kNothing, "Line item display cleared"},
    {"EndTicket", PadEffect::ClosesTicket,
     {{"Idle", "THANKS", {"Thank you"}}, &Timings::ticket, false},
     kNothing, "Ticket ended"},
    {"InitializeEMVDevice", PadEffect::None,
     {{"Initializing", "INIT", {"Loading EMV parameters"}}, &Timings::initDevice, false},
     kReady, "EMV device initialized"},
    {"RebootPinPad", PadEffect::ClosesTicket,
     {{"Rebooting", "BOOT", {"Rebooting"}}, &Timings::reboot, false},
     kReady, "PIN pad rebooted"},
    {"GetSignature", PadEffect::None,
     {{"Signature", "SIGN", {"Please sign"}}, &Timings::signature, true},
     kThanks, "Signature captured", "Signature", {"10,10:40,30:70,12:100,35:130,15"}},
    {"AcceptTerms", PadEffect::None,
     {{"Prompt", "PROMPT", {"", "Terms"}}, &Timings::prompt, true},
     kThanks, "Terms accepted", "TermsAccepted", {"Y"}},
    {"GetAnswer", PadEffect::None,
     {{"Prompt", "PROMPT", {"Question?", "Question"}}, &Timings::prompt, true},
     kThanks, "Answer: ", "Answer", {"YES", "AnswerYes"}, true},
    {"GetPhoneNumber", PadEffect::None,
     {{"Prompt", "PROMPT", {"Enter phone number"}}, &Timings::prompt, true},
     kThanks, "Phone number entered", "PhoneNumber", {"5555550123"}},
    {"GetID", PadEffect::None,
     {{"Prompt", "PROMPT", {"Enter ID number"}}, &Timings::prompt, true},
     kThanks, "ID entered", "IDNumber", {"XXXXX4321"}},
    {"VerifyCardRemoved", PadEffect::TakesCard,
     {{"RemoveCard", "REMOVE", {"Please remove card"}}, &Timings::cardRemoval, true},
     kThanks, "Card removed", "CardRemoved", {"Y"}},
};
// clang-format on

std::string Resolve(const Request& request, const ScriptText& text) {
    // The fixed text stands in for an element that is not named or not sent. An element sent empty
    // is used as it is unless the row says otherwise: an empty Greeting shows "Welcome", but an
    // empty AnswerYes answers with an empty value.
    if (text.element == nullptr) return text.fixed;
    const auto sent = request.Get(text.element);
    if (!sent || (text.emptyIsMissing && sent->empty())) return text.fixed;
    return *sent;
}

// WindowHWND names the console's report endpoint; a value that is not a number pushes to no
// one.
unsigned long ReportWindow(const Request& request) {
    unsigned long window = 0;
    const std::string hwnd = request.Value("WindowHWND");
    const auto [end, error] = std::from_chars(hwnd.data(), hwnd.data() + hwnd.size(), window);
    // The whole value has to be a number: an empty text, a minus sign, trailing characters as in
    // "123x" or an overflow all give 0.
    if (error != std::errc() || end != hwnd.data() + hwnd.size()) return 0;
    return window;
}

}  // namespace

namespace step {
const PadStep kCardRead{
    {"WaitingForCard", "INSERT", {"Insert, tap or swipe card"}}, &Timings::cardRead, true};
const PadStep kCardKeyed{
    {"WaitingForCard", "KEYED", {"Key in card number"}}, &Timings::cardRead, true};
const PadStep kPin{{"PINEntry", "PIN", {"Enter PIN"}}, &Timings::pin, true};
const PadStep kHost{{"Authorizing", "HOST", {"Processing - please wait"}}, &Timings::host, false};
// Shows the same status as kHost, so the console cannot tell the two apart by it, but this wait
// can be cancelled while that of kHost cannot.
const PadStep kHostTimeout{
    {"Authorizing", "HOST", {"Processing - please wait"}}, &Timings::hostTimeout, true};
const PadStep kVoid{{"Authorizing", "HOST", {"Processing void"}}, &Timings::host, false};
const PadStep kSettle{{"Settling", "BATCH", {"Closing batch"}}, &Timings::host, false};
const PadStep kForward{
    {"Forwarding", "SAF", {"Forwarding stored transactions"}}, &Timings::host, false};
}  // namespace step

// The result points into the static table, so it stays valid for the whole run and must not be
// freed. A name without a row gives null.
const DirectiveScript* FindDirectiveScript(std::string_view name) {
    const auto found = std::find_if(std::begin(kScripts), std::end(kScripts),
                                    [name](const DirectiveScript& s) { return name == s.name; });
    return found == std::end(kScripts) ? nullptr : found;
}

PadPlayer::PadPlayer(Speed speed, platform::NamedEvent& cancelEvent, Reporter& reporter)
    : m_timings(TimingsFor(speed)), m_cancelEvent(cancelEvent), m_reporter(reporter) {}

// The window is read anew for each push, so a change made by a later BeginTicket applies from the
// next status on.
void PadPlayer::Report(const Pad& pad, std::string padState, std::string mnemonic,
                       std::string displayMsg) {
    m_reporter.Report(pad.window.load(), StatusReport{std::move(padState), std::move(mnemonic),
                                                      std::move(displayMsg)});
}

void PadPlayer::Show(const Pad& pad, const Request& request, const PadShow& show) {
    Report(pad, show.padState, show.mnemonic, Resolve(request, show.display));
}

// Waits in short slices until the time has run, the cancel event is set (if the step allows it) or
// the player is stopping. The stop flag is tested before the length, so even a pause of 0 ms
// reports a shutdown. Such a pause returns Done without looking at the cancel event.
PadPlayer::Wait PadPlayer::Pause(int milliseconds, bool cancellable) {
    using Clock = std::chrono::steady_clock;
    if (m_stopping) return Wait::Stopping;
    if (milliseconds <= 0) return Wait::Done;
    const auto end = Clock::now() + std::chrono::milliseconds(milliseconds);
    for (;;) {
        // Tested before the cancel event, so a shutdown wins when both are set.
        if (m_stopping) return Wait::Stopping;
        if (cancellable && m_cancelEvent.IsSet()) return Wait::Cancelled;
        // Rounded up: a pause of N ms never ends before N ms have passed.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(end - Clock::now()).count();
        if (left <= 0) return Wait::Done;
        // The cancel event wakes this wait at once; the stop flag is looked at every 20 ms.
        const int slice = static_cast<int>(std::min<long long>(left, 20));
        // The outcome of the event wait is not used; the next round's tests decide why the pause
        // ends. A step that cannot be cancelled must not wait on the event, because an event
        // already set would end each slice at once and turn the loop into a busy one.
        if (cancellable) {
            m_cancelEvent.Wait(slice);
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(slice));
        }
    }
}

// The optional time replaces the one from the timings table, for example with a wait taken from
// the request. It has no effect on a step without a timing, which only shows its status and goes
// on.
std::optional<std::string> PadPlayer::Play(Pad& pad, const Request& request, const PadStep& step,
                                           std::optional<int> milliseconds) {
    Show(pad, request, step.show);
    if (step.time == nullptr) return std::nullopt;
    const Wait wait = Pause(milliseconds.value_or(m_timings.*step.time), step.cancellable);
    if (wait == Wait::Done) return std::nullopt;
    return Ended(pad, wait, step.cancellable);
}

std::string PadPlayer::Ended(const Pad& pad, Wait wait, bool cancellable) {
    // Pushed only for a step that can be cancelled. When a shutdown cuts short any other step, the
    // console keeps the last status and learns of it from the reply alone.
    if (cancellable) Report(pad, "Cancelled", "CANCEL", "Cancelled");
    if (wait == Wait::Stopping) {
        return SimpleReply(kOriginServer, code::kShuttingDown, "Error",
                           "Tillgate is shutting down - request not completed");
    }
    return SimpleReply(kOriginDevice, code::kCancelled, "Cancelled",
                       "Cancelled - the cancel event was set");
}

// Keeps the pad busy with no time limit: each minute that runs out starts another, so only a
// cancel or a shutdown ends it. The length is fixed and not taken from the timings, so the cancel
// event is watched at instant speed too.
std::string PadPlayer::Hold(Pad& pad) {
    Wait wait = Wait::Done;
    while (wait == Wait::Done) wait = Pause(60000, true);
    return Ended(pad, wait, true);
}

// Effects on the ticket come before the step and the removal of the card comes after it, so a
// cut-short step returns with the former done and the latter not.
std::string PadPlayer::Play(Pad& pad, const Request& request, const DirectiveScript& script) {
    if (script.effect == PadEffect::OpensTicket) {
        // Set before the step is played, so that the welcome status already goes to the window
        // this request names. The card of an earlier ticket is dropped here as well.
        pad.window = ReportWindow(request);
        pad.ticketType = request.Value("TranCode");
        pad.card.reset();
    } else if (script.effect == PadEffect::ClosesTicket) {
        // The window is left as it is, because the statuses that follow still have to reach the
        // console.
        pad.card.reset();
    }
    if (auto ended = Play(pad, request, script.step)) return *ended;
    // Reached only when the wait ran its full time: a cancelled VerifyCardRemoved leaves the card
    // in the pad.
    if (script.effect == PadEffect::TakesCard) pad.card.reset();
    // Rows without a closing status leave the step's own status on show.
    if (script.done.padState != nullptr) Show(pad, request, script.done);

    if (script.element == nullptr) {
        return SimpleReply(kOriginDevice, code::kSuccess, "Success", script.text);
    }
    // The value may come from the request, and some rows repeat it in the text: GetAnswer without
    // an AnswerYes replies "Answer: YES" and puts YES in the Answer element.
    const std::string value = Resolve(request, script.value);
    return ReplyWriter(kOriginDevice, code::kSuccess, "Success",
                       script.textEndsWithValue ? script.text + value : script.text)
        .Open("TranResponse")
        .Element(script.element, value)
        .Close()
        .Text();
}

}  // namespace tillgate
