#pragma once

// The amount rules of an Authorization: what its amounts are, and what the host (or the offline
// store) decides on them. Pure functions: no I/O, no waits, no lock.

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace tillgate {

class Request;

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
    Approved,
    PartiallyApproved,
    Declined,
    HostTimeout,
    StoredOffline,
    OfflineLimitReached,
    OverOfflineLimit,
};

struct AmountDecision {
    Verdict verdict = Verdict::Approved;
    std::int64_t total = 0;     // what the cardholder pays, the donation included
    std::int64_t donation = 0;  // in the total
    // The record's amount: half the total for a partial approval, else the total.
    std::int64_t amount = 0;
    int hostWaitMs = 0;  // how long a host time-out is waited for

    bool Approved() const;
    // The reply's Authorize: the amount when approved, else 0.
    std::int64_t Authorized() const { return Approved() ? amount : 0; }
};

AmountDecision DecideAmount(const AmountFacts& facts);

// How a verdict is answered in CmdResponse.
struct VerdictReply {
    const char* origin;
    const char* returnCode;
    const char* status;
    const char* text;
};
const VerdictReply& ReplyFor(Verdict verdict);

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
