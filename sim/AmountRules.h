#pragma once

// The amounts of an Authorization and what is decided on them: the total, the donation, the
// offline store's verdict, and the share the host's answer (chosen by the rules, sim/rules)
// authorises. Pure functions: no I/O, no waits, no lock.

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace tillgate {

class Request;
struct RuleAnswer;

enum class Donation { None, RoundUp, Suggestive };

// Everything the rules look at.
struct AmountFacts {
    std::int64_t purchase = 0;  // Purchase in cents: its cents choose the host's answer
    // The further amounts with their signs: cash back, tip, surcharge and fee add, the discount
    // takes off; tax, FSA and food stamp amounts are parts of the purchase and count 0.
    std::int64_t others = 0;
    Donation donation = Donation::None;
    bool offline = false;                        // ForceOffline Y: the store decides, not the host
    long stored = 0;                             // sales the offline store holds now
    std::optional<long> maxStored{};             // MaxTransactions, when sent and not empty
    std::optional<std::int64_t> offlineLimit{};  // OfflineTransactionPurchaseLimit in cents
    int hostTimeoutMs = 0;                       // the speed's wait for a host that never answers
    int responseTimeout = 0;                     // ResponseTimeout in seconds; 0 when not sent

    bool operator==(const AmountFacts&) const = default;
};

enum class Verdict {
    Approved,  // by the host (in whole or in part) or by the offline store
    Declined,
    HostTimeout,
    StoredOffline,
    OfflineLimitReached,
    OverOfflineLimit,
};

// How a verdict is answered in CmdResponse.
struct VerdictReply {
    std::string origin;
    std::string returnCode;
    std::string status;
    std::string text;
};

// What the host answers an Authorization that reaches it, as the rules say.
struct HostAnswer {
    VerdictReply reply;           // approved when its status is Approved
    bool timeout = false;         // the host never answers: the reply comes after the wait
    int authorizePercent = 100;   // of the total, when approved; rounded down to the cent
};

// The host's answer the rules give; nothing when they give no reply. The reply's origin is the
// Processor's unless the rule names one.
std::optional<HostAnswer> HostAnswerOf(const RuleAnswer& answer);

struct AmountDecision {
    Verdict verdict = Verdict::Approved;
    VerdictReply reply;
    std::int64_t total = 0;     // what the cardholder pays, the donation included
    std::int64_t donation = 0;  // in the total
    // The record's amount: the authorised share of the total when approved, else the total.
    std::int64_t amount = 0;
    int hostWaitMs = 0;  // how long a host time-out is waited for

    bool Approved() const;
    // The reply's Authorize: the amount when approved, else 0.
    std::int64_t Authorized() const { return Approved() ? amount : 0; }
};

// The offline store decides a ForceOffline sale; the host's answer every other one.
AmountDecision DecideAmount(const AmountFacts& facts, const HostAnswer& host);

// One amount element of an Authorization.
struct AmountPart {
    const char* name;
    int sign;  // +1 adds to the total, -1 takes off, 0 is part of the purchase
    std::int64_t cents = 0;
    bool sent = false;
};

// What an Authorization asks for: its amounts (Purchase first, then the others in the order
// they are echoed) and the facts of the rules, all but the store's count and the host's wait.
struct AuthorizationAmounts {
    std::string refusal;  // why the request is refused (002005); empty when it is not
    std::array<AmountPart, 9> parts;
    AmountFacts facts;
};

// Reads the amounts of an Authorization; a sale or return (`batched`) needs a Purchase above 0.
AuthorizationAmounts ReadAmounts(const Request& request, bool batched);

}  // namespace tillgate
