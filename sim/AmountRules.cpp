/*
 * Turns the text of an Authorization into cents and decides the sale on them. ReadAmounts parses
 * the request into signed parts and fills the facts, HostAnswerOf puts the rules' answer into the
 * form the decision needs, and DecideAmount combines the two into a verdict, a reply and the
 * amounts to record. No state is kept between calls. A caller has to look at the refusal before it
 * uses the facts, because a refused read returns before they are filled.
 */
#include "AmountRules.h"

#include <algorithm>

#include "Reply.h"
#include "Request.h"
#include "Texts.h"
#include "sim/rules/Rules.h"

namespace tillgate {

// A host time-out is not an approval either, so Authorized gives 0 for it although the decision's
// amount still holds the full total.
bool AmountDecision::Approved() const {
    return verdict == Verdict::Approved || verdict == Verdict::StoredOffline;
}

// An answer without a time-out or a percentage counts as a host that replies and authorises the
// whole total.
std::optional<HostAnswer> HostAnswerOf(const RuleAnswer& answer) {
    if (!answer.reply) return std::nullopt;
    const RuleReply& reply = *answer.reply;
    return HostAnswer{{reply.origin.empty() ? kOriginProcessor : reply.origin, reply.code,
                       reply.status, reply.text},
                      answer.hostTimeout.value_or(false),
                      answer.authorizePercent.value_or(100)};
}

AmountDecision DecideAmount(const AmountFacts& facts, const HostAnswer& host) {
    AmountDecision decision;
    // A discount larger than the rest leaves nothing to pay, never a negative total.
    const std::int64_t total = std::max<std::int64_t>(facts.purchase + facts.others, 0);
    // The outer remainder keeps a whole-dollar total at no donation instead of 100: 1234 gives 66
    // and a total of 1300, 1200 gives 0.
    if (facts.donation == Donation::RoundUp) decision.donation = (100 - total % 100) % 100;
    if (facts.donation == Donation::Suggestive) decision.donation = 100;
    decision.total = total + decision.donation;
    decision.amount = decision.total;

    // The host's answer is not used on this path. The count is tested before the amount, so a full
    // store answers with its own text even when the sale is also over the amount limit. A maximum
    // of 0 refuses every sale, and a total equal to the amount limit is still stored.
    if (facts.offline) {
        static const VerdictReply kStored{kOriginServer, code::kSuccess, "Approved",
                                          "APPROVED - STORED OFFLINE"};
        static const VerdictReply kFull{kOriginServer, code::kOfflineLimit, "Declined",
                                        "OFFLINE LIMIT REACHED"};
        static const VerdictReply kOver{kOriginServer, code::kOfflineLimit, "Declined",
                                        "OVER OFFLINE LIMIT"};
        if (facts.maxStored && facts.stored >= *facts.maxStored) {
            decision.verdict = Verdict::OfflineLimitReached;
            decision.reply = kFull;
        } else if (facts.offlineLimit && decision.total > *facts.offlineLimit) {
            decision.verdict = Verdict::OverOfflineLimit;
            decision.reply = kOver;
        } else {
            decision.verdict = Verdict::StoredOffline;
            decision.reply = kStored;
        }
        return decision;
    }
    decision.reply = host.reply;
    // Tested before the reply's status, so a time-out wins even over a reply marked Approved.
    if (host.timeout) {
        decision.verdict = Verdict::HostTimeout;
        decision.hostWaitMs = facts.hostTimeoutMs;
        // A wait the request names replaces the speed's, except at instant speed.
        if (facts.hostTimeoutMs > 0 && facts.responseTimeout > 0) {
            // Capped in seconds before the conversion: 90 waits 60000 ms.
            decision.hostWaitMs = std::min(facts.responseTimeout, 60) * 1000;
        }
    } else if (host.reply.status == "Approved") {
        // The verdict keeps its default, Approved. Integer division drops the fraction of a cent:
        // 1999 at 50 percent gives 999.
        decision.amount = decision.total * host.authorizePercent / 100;
    } else {
        decision.verdict = Verdict::Declined;
    }
    return decision;
}

AuthorizationAmounts ReadAmounts(const Request& request, bool batched) {
    AuthorizationAmounts read{"",
                              {{{"Purchase", 1},
                                {"Tax", 0},
                                {"FSAAmount", 0},
                                {"SurchargeWithLookup", 1},
                                {"FoodstampAmount", 0},
                                {"CashBack", 1},
                                {"PaymentFee", 1},
                                {"Discount", -1},
                                {"Gratuity", 1}}},
                              {}};
    for (AmountPart& part : read.parts) {
        const auto text = request.Get(part.name);
        // An element that was not sent keeps 0 cents and stays marked as not sent; one that was
        // sent but cannot be parsed refuses the whole request.
        if (!text) continue;
        const auto cents = ParseAmount(*text);
        if (!cents) {
            read.refusal = std::string("Invalid amount in ") + part.name;
            return read;
        }
        part.cents = *cents;
        part.sent = true;
    }
    // Relies on Purchase being the first row of the table above.
    const AmountPart& purchase = read.parts[0];
    if (!purchase.sent) {
        read.refusal = "Purchase amount missing";
        return read;
    }
    if (batched && purchase.cents == 0) {
        read.refusal = "Purchase must be above 0.00";
        return read;
    }
    AmountFacts& facts = read.facts;
    facts.purchase = purchase.cents;
    // Starts behind Purchase, which has its own fact. Cash back of 500 and a discount of 200 give
    // 300; a discount alone makes the sum negative.
    for (std::size_t i = 1; i < read.parts.size(); ++i) {
        facts.others += read.parts[i].sign * read.parts[i].cents;
    }
    if (request.Is("Donation", "AllowRoundUp")) facts.donation = Donation::RoundUp;
    if (request.Is("Donation", "AllowSuggestive")) facts.donation = Donation::Suggestive;
    facts.offline = request.Is("ForceOffline", "Y");
    if (const auto max = request.Get("MaxTransactions"); max && !max->empty()) {
        facts.maxStored = LeadingNumber(*max, 1000000);
    }
    // A text that gives no amount leaves the limit unset, and DecideAmount then skips that test.
    facts.offlineLimit = ParseAmount(request.Value("OfflineTransactionPurchaseLimit"));
    if (const auto seconds = request.Get("ResponseTimeout")) {
        facts.responseTimeout = static_cast<int>(LeadingNumber(*seconds, 60));
    }
    return read;
}

}  // namespace tillgate
