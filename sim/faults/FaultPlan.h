#pragma once

// The simulator's fault plan: faults it plays on purpose, so that a lane can be tested against a
// checkout server that misbehaves. A fault is written as one line, TARGET[COUNT]: FAULT, for
// example "Authorization#3: cut", "*%5: late 2000", "next: empty" or "report: burst 50"; the
// grammar is in docs/simulator.md. The plan counts what each of its rules matches and says which
// fault, if any, the request, report or line-item hand-over at hand gets.
//
// Also the run-time command that carries faults to a running simulator over its control channel.

#include <cstddef>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tillgate {

enum class FaultKind {
    // What happens to a request's reply.
    Hang,    // no reply until the cancel event is set (then the cancelled reply)
    Late,    // the reply after `amount` ms (reports: the report after `amount` ms)
    Cut,     // the first half of the reply only: not well-formed
    NotXml,  // a text that is not XML at all
    Empty,   // a reply of no bytes
    Twice,   // the reply sent twice on the one connection (reports: the report sent twice)
    Hangup,  // the connection closed without a reply; the simulator goes on
    Exit,    // the simulator process ends at once, as if it crashed
    // What happens to a status report.
    Drop,   // sent by no road
    Burst,  // `amount` copies of the report, numbered in DisplayMsg
    // What happens to a line-item hand-over.
    Stuck,  // not taken: its flag stays at 1 until the faults are cleared
};

// What a rule applies to.
enum class FaultTarget { Request, Report, LineItem };

struct FaultSpec {
    FaultTarget target = FaultTarget::Request;
    std::string command;  // Request: the directive or tran code; "" for every request
    enum class Count { Always, Nth, Every };
    Count count = Count::Always;
    long n = 1;  // the N of #N and %N
    FaultKind kind = FaultKind::Cut;
    long amount = 0;   // milliseconds for late, copies for burst
    std::string text;  // the spec as the plan shows it: "Authorization#3: cut"
};

// The fault a rule gave: its kind and amount, and the rule as written.
struct Fault {
    FaultTarget target;
    FaultKind kind;
    long amount;
    std::string spec;
};

// Limits of the numbers in a spec.
inline constexpr long kMaxCount = 1000000;
inline constexpr long kMaxLateMs = 600000;
inline constexpr long kMaxBurst = 256;  // a road's queue holds 256 reports

// Parses one spec. Nothing, with `error` saying what is wrong and naming it, when it is not a
// spec of a fault this simulator plays.
std::optional<FaultSpec> ParseFaultSpec(std::string_view text, std::string& error);

// Parses a plan file: one spec per line; blank lines are skipped, and a '#' at the start of a
// line or after a blank starts a comment (a count's '#' follows its target directly). Nothing
// on the first bad line, with `error` as "<source>:<line>: <why>".
std::optional<std::vector<FaultSpec>> ParseFaultPlan(std::string_view text,
                                                     const std::string& source, std::string& error);

// The directives and tran codes this simulator serves, the names a request's spec may use.
const std::vector<std::string_view>& FaultCommandNames();

// The rules in force, counted as requests, reports and hand-overs go by. Every rule counts what
// it matches from the moment it was added; of the rules that fire at once, the one added first
// gives the fault. A rule with #N is spent once it fired. Thread-safe.
class FaultPlan {
public:
    void Add(FaultSpec spec);
    // Removes every rule and ends a hand-over held by "stuck".
    void Clear();

    // For a request of `command` (the directive or tran code; "" when the request names none).
    std::optional<Fault> ForRequest(std::string_view command);
    // For a status report about to be sent.
    std::optional<Fault> ForReport();
    // For a line-item hand-over the console has just made.
    std::optional<Fault> ForLineItem();

    // Goes up by one with every Clear: a hand-over held since a value is released when it moved.
    unsigned long Clears() const;
    // The rules in force, as written, in the order they were added.
    std::vector<std::string> Rules() const;

    // Called, outside the plan's lock, with each fault as it fires.
    void OnFired(std::function<void(const Fault&)> observer);

private:
    struct Rule {
        FaultSpec spec;
        long seen = 0;
    };
    std::optional<Fault> Take(FaultTarget target, std::string_view command);

    mutable std::mutex m_lock;
    std::vector<Rule> m_rules;
    unsigned long m_clears = 0;
    std::function<void(const Fault&)> m_observer;
};

// The run-time command on the control channel: a frame that starts with a NUL byte (no request
// text does), then "faults", then one line per spec or the word "clear", applied in order.
inline constexpr std::string_view kClearFaults = "clear";
std::string FaultCommandFrame(const std::vector<std::string>& lines);
// True for a command frame, with its lines.
bool ReadFaultCommandFrame(std::string_view frame, std::vector<std::string>& lines);

// The simulator's answer to a command: accepted with the rules now in force, or refused with
// the reason (nothing of the command was applied).
struct FaultCommandAnswer {
    bool accepted = false;
    std::string text;
};
std::string FaultAnswerFrame(const FaultCommandAnswer& answer);
std::optional<FaultCommandAnswer> ReadFaultAnswerFrame(std::string_view frame);

}  // namespace tillgate
