// The amount rules of an Authorization, decided in-process through the default rules file the
// simulator ships: one row per rule of docs/simulator.md and per edge between two rules.

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>

#include "sim/AmountRules.h"
#include "sim/Request.h"
#include "sim/Texts.h"
#include "sim/rules/Rules.h"

namespace tillgate {
namespace {

// The CmdResponse each outcome answers with: origin, return code, status, text.
const VerdictReply kApproved{"Processor", "000000", "Approved", "APPROVED"};
// Differs from a full approval only in the text; the return code and status are the same, and the
// smaller Authorize carries the rest.
const VerdictReply kPartial{"Processor", "000000", "Approved", "PARTIAL AP"};
const VerdictReply kDeclined{"Processor", "001001", "Declined", "DECLINED"};
// The origin is Server, not Processor, because no processor answered.
const VerdictReply kTimeout{"Server", "001003", "Error",
                                "Host time-out - no answer from the processor"};
const VerdictReply kStored{"Server", "000000", "Approved", "APPROVED - STORED OFFLINE"};
// Shares origin, code and status with kOverLimit, so only the text tells the two refusals apart.
const VerdictReply kStoreFull{"Server", "001006", "Declined", "OFFLINE LIMIT REACHED"};
const VerdictReply kOverLimit{"Server", "001006", "Declined", "OVER OFFLINE LIMIT"};

// The total and the authorized amount are kept apart because a refusal still reports the full
// total: a declined 1.05 has total 105 and authorize 0. The wait defaults to 0, so just the
// time-out rows that really wait need to give one.
struct RuleCase {
    const char* name;
    AmountFacts facts;
    VerdictReply reply;
    std::int64_t total;      // what the cardholder pays, the donation included
    std::int64_t authorize;  // the reply's Authorize
    int hostWaitMs = 0;
    friend void PrintTo(const RuleCase& c, std::ostream* os) { *os << c.name; }
};

// Offline facts: the store holds `stored` sales, at most `max`, each at most `limit` cents.
AmountFacts Offline(std::int64_t purchase, long stored, std::optional<long> max,
                    std::optional<std::int64_t> limit) {
    // An empty optional means no such limit, which differs from a maximum of 0: a store that may
    // hold no sales is full from the start.
    AmountFacts facts{.purchase = purchase, .offline = true, .stored = stored};
    facts.maxStored = max;
    facts.offlineLimit = limit;
    return facts;
}

// The cents of the purchase pick the rule, and the amounts then follow from the total. A purchase
// of 10.51 with 2.00 more makes 1251, and the half is cut down to 625. Rounding up comes before
// halving: 1051 becomes 1100, then 550. A discount that outweighs the rest stops at 0, and
// rounding up adds nothing to it. ResponseTimeout is in seconds and replaces the speed's wait, so
// 10 gives 10000 ms and 90 gives 60000, but a speed with no wait stays at 0.
const RuleCase kRules[] = {
    // Online: the cents of Purchase decide.
    {"WholeDollarsApproved", {.purchase = 1200}, kApproved, 1200, 1200},
    {"Cents04Approved", {.purchase = 104}, kApproved, 104, 104},
    {"Cents05Declined", {.purchase = 105}, kDeclined, 105, 0},
    {"FiveCentsAloneDeclined", {.purchase = 5}, kDeclined, 5, 0},
    {"Cents06Approved", {.purchase = 106}, kApproved, 106, 106},
    {"Cents50Approved", {.purchase = 1050}, kApproved, 1050, 1050},
    {"Cents51HalfApproved", {.purchase = 1051}, kPartial, 1051, 525},
    {"PartialRoundsDownToTheCent", {.purchase = 251}, kPartial, 251, 125},
    {"PartialIsHalfTheTotal", {.purchase = 1051, .others = 200}, kPartial, 1251, 625},
    {"Cents52Approved", {.purchase = 1052}, kApproved, 1052, 1052},
    {"Cents98Approved", {.purchase = 298}, kApproved, 298, 298},
    {"Cents99HostTimeOutAfterTheSpeedsWait",
     {.purchase = 299, .hostTimeoutMs = 4000},
     kTimeout,
     299,
     0,
     4000},
    {"HostTimeOutWaitsResponseTimeout",
     {.purchase = 299, .hostTimeoutMs = 4000, .responseTimeout = 10},
     kTimeout,
     299,
     0,
     10000},
    {"ResponseTimeoutAtMost60Seconds",
     {.purchase = 299, .hostTimeoutMs = 4000, .responseTimeout = 90},
     kTimeout,
     299,
     0,
     60000},
    {"HostTimeOutAtOnceAtInstantSpeed",
     {.purchase = 99, .hostTimeoutMs = 0, .responseTimeout = 10},
     kTimeout,
     99,
     0,
     0},
    {"ZeroAmountOfAnotherTypeApproved", {.purchase = 0}, kApproved, 0, 0},
    // The total: the further amounts and a donation.
    {"CentsOfPurchaseNotOfTotal", {.purchase = 100, .others = 5}, kApproved, 105, 105},
    {"DeclinedWhateverTheOthersAdd", {.purchase = 105, .others = 95}, kDeclined, 200, 0},
    // 1.00 + 5.00 cash back + 1.00 tip - 0.50 discount, rounded up to 7.00.
    {"OthersAndRoundUpMakeTheTotal",
     {.purchase = 100, .others = 550, .donation = Donation::RoundUp},
     kApproved,
     700,
     700},
    {"RoundUpOfWholeDollarsAddsNothing",
     {.purchase = 700, .donation = Donation::RoundUp},
     kApproved,
     700,
     700},
    {"RoundUpToTheNextDollar",
     {.purchase = 101, .donation = Donation::RoundUp},
     kApproved,
     200,
     200},
    {"SuggestiveDonationAddsOneDollar",
     {.purchase = 350, .donation = Donation::Suggestive},
     kApproved,
     450,
     450},
    {"DiscountBeyondTheRestLeavesNothing",
     {.purchase = 100, .others = -500, .donation = Donation::RoundUp},
     kApproved,
     0,
     0},
    {"PartialOfARoundedUpTotal",
     {.purchase = 1051, .donation = Donation::RoundUp},
     kPartial,
     1100,
     550},
    // Offline: the store decides, the host's rules do not apply.
    {"ForcedOfflineStored", Offline(400, 0, 2, 5000), kStored, 400, 400},
    {"OfflineAtTheLimitStored", Offline(5000, 0, 2, 5000), kStored, 5000, 5000},
    {"OfflineOverTheLimit", Offline(6000, 1, 2, 5000), kOverLimit, 6000, 0},
    {"OfflineCents05Stored", Offline(105, 1, 2, 5000), kStored, 105, 105},
    {"OfflineCents51StoredWhole", Offline(1051, 0, std::nullopt, std::nullopt), kStored, 1051,
     1051},
    {"OfflineCents99Stored", Offline(299, 0, std::nullopt, std::nullopt), kStored, 299, 299},
    {"OfflineStoreFull", Offline(700, 2, 2, 5000), kStoreFull, 700, 0},
    {"OfflineStoreFullBeforeOverTheLimit", Offline(6000, 2, 2, 5000), kStoreFull, 6000, 0},
    {"OfflineStoreOfNoSales", Offline(100, 0, 0, std::nullopt), kStoreFull, 100, 0},
    {"OfflineWithoutLimits", Offline(900000, 500, std::nullopt, std::nullopt), kStored, 900000,
     900000},
};

class AmountRules : public ::testing::TestWithParam<RuleCase> {};

// The rules are read once, on the first call, and shared by the rows after it. The path comes from
// the TILLGATE_DEFAULT_RULES macro, which the build has to define.
const RuleSet& DefaultRules() {
    static const std::shared_ptr<const RuleSet> rules = [] {
        std::ifstream in(TILLGATE_DEFAULT_RULES, std::ios::binary);
        const std::string text{std::istreambuf_iterator<char>(in),
                               std::istreambuf_iterator<char>()};
        std::string error;
        auto read = ReadRules(text, "default.yaml", error);
        if (!read) ADD_FAILURE() << error;
        // An unreadable file gives an empty rule set, so the reference returned below is not to a
        // null pointer. The failure is recorded under the test that made the first call.
        return read ? read : std::make_shared<const RuleSet>(std::vector<Rule>{});
    }();
    return *rules;
}

// The host's answer the default rules give an Authorization of that purchase.
HostAnswer HostAnswerFor(std::int64_t purchase) {
    // Only the purchase goes into this request. Further amounts, donations and offline facts reach
    // DecideAmount through the row's facts instead, which keeps the host's rules dependent on the
    // purchase alone.
    Request request;
    std::string problem;
    EXPECT_TRUE(request.Parse("<TStream><Transaction><Directive>Authorization</Directive>"
                              "<Amount><Purchase>" + FormatAmount(purchase) +
                                  "</Purchase></Amount></Transaction></TStream>",
                              problem));
    RuleAnswer answer;
    // The lookup holds a reference to the local request, so it must not be used after this
    // function returns.
    DefaultRules().Answer(
        {"Authorization", [&request](std::string_view name) { return request.Get(name); },
         "VISA"},
        answer);
    // When no host answer comes out of the rules, a default HostAnswer stands in for it.
    return HostAnswerOf(answer).value_or(HostAnswer{});
}

TEST_P(AmountRules, Decide) {
    const RuleCase& c = GetParam();
    // Offline rows get the host's answer as well, and the decision has to disregard it. A purchase
    // of 105 is declined online, yet OfflineCents05Stored expects it stored in full.
    const AmountDecision decision = DecideAmount(c.facts, HostAnswerFor(c.facts.purchase));
    const VerdictReply& reply = decision.reply;
    // The fields are checked one by one and without stopping, so a failing row shows every part of
    // the reply that is off.
    EXPECT_EQ(reply.origin, c.reply.origin);
    EXPECT_EQ(reply.returnCode, c.reply.returnCode);
    EXPECT_EQ(reply.status, c.reply.status);
    EXPECT_EQ(reply.text, c.reply.text);
    EXPECT_EQ(decision.total, c.total);
    // What is authorized depends on the outcome: the whole total when approved or stored, half of
    // it for a partial approval, and 0 for a refusal or time-out.
    EXPECT_EQ(decision.Authorized(), c.authorize);
    EXPECT_EQ(decision.hostWaitMs, c.hostWaitMs);
}

// The row names become test names, so they have to be unique and free of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(Table, AmountRules, ::testing::ValuesIn(kRules),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tillgate
