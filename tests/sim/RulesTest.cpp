// The simulator's rules in-process: a file that does not hold is refused with its line, column
// and the closest names; one that holds answers each part from the first rule that matches and
// gives it, the loaded rules before the default ones.

#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <string>

#include "sim/rules/Rules.h"

namespace tillgate {
namespace {

// Drives the rules reader and the rule book from tables of YAML text and expected results. The
// refusal cases each feed one bad file to ReadRules and compare the full message. The answer cases
// share one book, made of the default rules with a loaded file before them, and ask it with a
// command, elements and perhaps a card. The last test takes the command frame that carries a rules
// file there and back. Positions are lines and columns counted from 1, so an edit inside a YAML
// text moves the expected numbers.
struct BadRules {
    const char* name;
    const char* yaml;
    const char* error;  // "line:column: why"
    friend void PrintTo(const BadRules& c, std::ostream* os) { *os << c.name; }
};

// An unknown key is reported where the key starts, an unknown value where the value starts: in "
// - match: { Purchse: 1.00 }" the key is at column 14, in "  - match: { card: MASTERCRAD }" the
// value is at column 20. A reply that lacks its code has no such place, so 2:12 is the opening
// brace of the reply itself.
const BadRules kBad[] = {
    {"UnknownElement", "rules:\n  - match: { Purchse: 1.00 }\n    delay: 1\n",
     "2:14: unknown element \"Purchse\" in match; closest: \"Purchase\""},
    {"UnknownOutcome", "rules:\n  - match: { command: Authorization }\n    delya: 3000\n",
     "3:5: unknown key \"delya\" in a rule; closest: \"delay\""},
    {"UnknownCardBrand", "rules:\n  - match: { card: MASTERCRAD }\n    delay: 1\n",
     "2:20: unknown card brand \"MASTERCRAD\"; closest: \"MASTERCARD\""},
    {"UnknownBrandOfASimulatedCard", "rules:\n  - card: { brand: Visa }\n",
     "2:20: unknown card brand \"Visa\"; closest: \"VISA\""},
    {"UnknownEntryMethod", "rules:\n  - card: { entry: FALLBACK }\n",
     "2:20: unknown entry method \"FALLBACK\"; known: CHIP, CONTACTLESS, SWIPE, FALLBACK SWIPE, "
     "KEYED"},
    {"UnknownCommand",
     "rules:\n  - match: { command: [BeginTicket, Authorisation] }\n    delay: 1\n",
     "2:37: unknown directive or tran code \"Authorisation\"; closest: \"Authorization\""},
    {"UnknownStatus", "rules:\n  - reply: { status: Aproved, text: x }\n",
     "2:22: unknown status \"Aproved\"; closest: \"Approved\""},
    {"NothingCloseListsTheKnown", "rules:\n  - reply: { status: Ok, text: x, origin: Bank }\n",
     "2:22: unknown status \"Ok\"; known: Success, Approved, Declined, Error, Cancelled"},
    {"UnknownReportKey", "rules:\n  - reports: [ { PadState: Idle, Mnemnic: X } ]\n",
     "2:34: unknown key \"Mnemnic\" in a report; closest: \"Mnemonic\""},
    {"DeclineWithoutItsCode", "rules:\n  - reply: { status: Declined, text: NO }\n",
     "2:12: reply needs a code (six digits) for status Declined"},
    {"CodeOfFiveDigits", "rules:\n  - reply: { status: Error, text: x, code: 12345 }\n",
     "2:44: code is six digits, such as \"001001\""},
    {"AReplyElementIsNoRequestElement",
     "rules:\n  - match: { TextResponse: APPROVED }\n    delay: 1\n",
     "2:14: unknown element \"TextResponse\" in match"},
    {"PatternRe2Refuses", "rules:\n  - match: { LineItem: { regex: '(a)\\1' } }\n    delay: 1\n",
     "2:33: bad regular expression: invalid escape sequence: \\1"},
    {"BoundNotANumber", "rules:\n  - match: { Purchase: { above: 1e2 } }\n    delay: 1\n",
     "2:33: a bound is a number such as 100.00, not \"1e2\""},
    {"AbsentWithAnotherCheck",
     "rules:\n  - match: { Tax: { present: false, min: 1 } }\n    delay: 1\n",
     "2:30: present: false takes no other check"},
    {"ShareOver100", "rules:\n  - authorize: 150%\n",
     "2:16: authorize takes 0 to 100%, not \"150%\""},
    {"ShareWithoutItsSign", "rules:\n  - authorize: 50\n",
     "2:16: authorize takes 0 to 100%, not \"50\""},
    {"ShareWithoutAReply", "rules:\n  - authorize: 50%\n    delay: 1\n",
     "2:16: authorize goes with the reply it shapes: the rule needs a reply"},
    {"HostWithoutAReply", "rules:\n  - host: timeout\n",
     "2:11: host goes with the reply it shapes: the rule needs a reply"},
    {"DelayBeyondTenMinutes", "rules:\n  - delay: 600001\n",
     "2:12: delay takes 0 to 600000, not \"600001\""},
    {"ElementNameThatIsNoName", "rules:\n  - elements: { \"<x>\": y }\n",
     "2:17: \"<x>\" is not an element name (a letter or _, then letters, digits, _, - or .)"},
    {"RuleThatGivesNothing", "rules:\n  - match: { command: Authorization }\n",
     "2:5: the rule gives nothing: reply, delay, reports, card or elements"},
    {"NoRulesList", "rule:\n  - delay: 1\n",
     "1:1: a rules file is a map whose rules: is the list of rules"},
    {"NotYaml", "rules: [ { delay: 1 }\n", "2:1: end of sequence flow not found"},
};

class RulesRefused : public ::testing::TestWithParam<BadRules> {};

TEST_P(RulesRefused, WithLineColumnAndTheClosestNames) {
    std::string error;
    // A refused file gives a null pointer, not a partial rule set. The source name passed in
    // becomes the start of the message, so the table holds only what follows it.
    EXPECT_EQ(ReadRules(GetParam().yaml, "lane.yaml", error), nullptr);
    EXPECT_EQ(error, std::string("lane.yaml:") + GetParam().error);
}

// The row's name becomes part of the test's name, so it must be unique in its table and made of
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Table, RulesRefused, ::testing::ValuesIn(kBad),
                         [](const auto& info) { return std::string(info.param.name); });

// Reads rules that are expected to hold. On a failure it records the error and hands back an empty
// set instead of null, so the caller still has a set to work with.
std::shared_ptr<const RuleSet> Read(const std::string& yaml, const std::string& source) {
    std::string error;
    auto rules = ReadRules(yaml, source, error);
    EXPECT_TRUE(rules) << error;
    return rules ? rules : std::make_shared<const RuleSet>(std::vector<Rule>{});
}

// What a loaded file says: only what differs from the default rules.
const char* const kLoaded = R"(rules:
  - name: brand
    match: { command: Authorization, card: [MASTERCARD, AMEX] }
    reply: { status: Declined, code: "001001", text: BRAND }
  - name: invoice
    match: { command: Authorization, InvoiceNo: "4711" }
    reply: { status: Approved, text: PARTIAL AP }
    authorize: 50%
  - name: slow
    match: { Purchase: { above: 100.00, max: 500 } }
    delay: 3000
  - name: slower
    match: { Purchase: { min: 0 } }
    delay: 9000
    elements: { Note: slow }
  - name: no tax
    match: { command: CardDataCollection, Tax: { present: false }, PaymentType: { regex: "^EBT" } }
    card: { entry: SWIPE }
)";

// Order decides: the two patterns on the cents stand before the rule that takes any Authorization,
// which would otherwise answer 1.05 and 1.99 as well. In single quotes YAML leaves the backslash
// to the pattern, so \. is a real dot and $ ties the match to the end.
const char* const kDefaults = R"(rules:
  - match: { command: Authorization, Purchase: { regex: '\.05$' } }
    reply: { status: Declined, code: "001001", text: DECLINED }
  - match: { command: Authorization, Purchase: { regex: '\.99$' } }
    reply: { status: Error, code: "001003", text: TIME-OUT }
    host: timeout
  - match: { command: Authorization }
    reply: { status: Approved, text: APPROVED }
)";

// One question and the answer it must get. The elements are just those the request holds: a name
// left out counts as absent, which is what present: false looks for and what no bound matches.
struct Asked {
    const char* name;
    const char* command;
    std::map<std::string, std::string> elements;
    const char* card;  // "" for none
    // What the answer holds: its reply's text ("" for none) with the share and the host that
    // shape it (-1, false for none), its delay (-1 for none), its card's entry.
    const char* text;
    // A share runs from 0 to 100, so -1 can mean none while 0% stays a value of its own.
    int percent;
    bool timeout;
    // The first matching rule with a delay wins: 100.01 is above 100.00 and gets 3000, while
    // 100.00 is not and falls through to the 9000 of the next rule.
    int delayMs;
    const char* entry;
    // Source and line of each such rule, in file order, listed even if it gave only one part. For
    // 100.01, loaded.yaml:9 gives the delay, and loaded.yaml:12 is still named for its elements
    // although its own delay came too late.
    std::vector<std::string> from;  // the loaded rules that gave a part
    friend void PrintTo(const Asked& c, std::ostream* os) { *os << c.name; }
};

// clang-format off
const Asked kAsked[] = {
    {"DefaultsAnswerWhatTheFileLeavesOpen", "Authorization", {{"Purchase", "1.00"}}, "VISA",
     "APPROVED", -1, false, 9000, "", {"loaded.yaml:12"}},
    {"AListOfBrands", "Authorization", {{"Purchase", "1.05"}}, "AMEX",
     "BRAND", -1, false, 9000, "", {"loaded.yaml:2", "loaded.yaml:12"}},
    {"FirstMatchGivesEachPart", "Authorization", {{"Purchase", "100.01"}, {"InvoiceNo", "4711"}},
     "VISA", "PARTIAL AP", 50, false, 3000, "",
     {"loaded.yaml:5", "loaded.yaml:9", "loaded.yaml:12"}},
    // The brand's reply wins, and the invoice's share goes with the invoice's reply.
    {"TheShareComesWithItsReply", "Authorization", {{"Purchase", "1.00"}, {"InvoiceNo", "4711"}},
     "MASTERCARD", "BRAND", -1, false, 9000, "", {"loaded.yaml:2", "loaded.yaml:12"}},
    // Nor does the default rules' host time-out join the file's reply.
    {"TheHostComesWithItsReply", "Authorization", {{"Purchase", "1.99"}}, "AMEX",
     "BRAND", -1, false, 9000, "", {"loaded.yaml:2", "loaded.yaml:12"}},
    {"TheDefaultsHostTimeOut", "Authorization", {{"Purchase", "1.99"}}, "VISA",
     "TIME-OUT", -1, true, 9000, "", {"loaded.yaml:12"}},
    {"BoundsHoldOrNot", "Authorization", {{"Purchase", "100.00"}}, "VISA",
     "APPROVED", -1, false, 9000, "", {"loaded.yaml:12"}},
    {"ATextThatIsNoNumberHoldsNoBound", "Authorization", {{"Purchase", "1.0O"}}, "VISA",
     "APPROVED", -1, false, -1, "", {}},
    {"NoCardHoldsNoCardCondition", "Authorization", {{"Purchase", "1.05"}}, "",
     "DECLINED", -1, false, 9000, "", {"loaded.yaml:12"}},
    {"AbsentAndPattern", "CardDataCollection", {{"PaymentType", "EBTFood"}}, "",
     "", -1, false, -1, "SWIPE", {"loaded.yaml:16"}},
    {"APresentElementIsNotAbsent", "CardDataCollection",
     {{"PaymentType", "EBTFood"}, {"Tax", "0.00"}}, "", "", -1, false, -1, "", {}},
    {"AnchoredPatternThatDoesNotHold", "CardDataCollection", {{"PaymentType", "Credit"}}, "",
     "", -1, false, -1, "", {}},
};
// clang-format on

class RulesAnswer : public ::testing::TestWithParam<Asked> {};

// Built on the first call and shared by all the cases, which can only read it through the const
// reference.
const RuleBook& Book() {
    static RuleBook book(Read(kDefaults, "default.yaml"));
    // The static initializer makes Load run once, and the comma expression gives it a value to
    // store. As a plain statement, Load would run again at each call.
    static const bool loaded = (book.Load(Read(kLoaded, "loaded.yaml")), true);
    (void)loaded;
    return book;
}

TEST_P(RulesAnswer, EachPartFromTheFirstRuleThatGivesIt) {
    const RuleBook& book = Book();
    const Asked& c = GetParam();
    // Gives no value for an element the request lacks, and the text, even an empty one, for an
    // element it has. Returning "" for both would make an absent Tax look like an empty one.
    const auto element = [&c](std::string_view name) -> std::optional<std::string> {
        const auto found = c.elements.find(std::string(name));
        if (found == c.elements.end()) return std::nullopt;
        return found->second;
    };
    // An empty card text is passed as no card at all, so a rule with a card condition cannot
    // match: 1.05 without a card gets DECLINED from the default rules.
    const RuleAnswer answer = book.Answer(
        {c.command, element, *c.card ? std::optional<std::string_view>(c.card) : std::nullopt});
    EXPECT_EQ(answer.reply ? answer.reply->text : "", c.text);
    EXPECT_EQ(answer.authorizePercent.value_or(-1), c.percent);
    // No host setting and one that is false look the same here; the table does not tell them
    // apart.
    EXPECT_EQ(answer.hostTimeout.value_or(false), c.timeout);
    EXPECT_EQ(answer.delayMs.value_or(-1), c.delayMs);
    EXPECT_EQ(answer.card ? answer.card->entry : "", c.entry);
    EXPECT_EQ(answer.from, c.from);
}

INSTANTIATE_TEST_SUITE_P(Table, RulesAnswer, ::testing::ValuesIn(kAsked),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RulesCommand, CarriesAFileOrTheWayBackToTheDefaults) {
    // The text has line ends of its own, which must come back unchanged and not be taken for the
    // end of a field.
    const auto loaded = ReadRulesCommandFrame(RulesCommandFrame({"lane.yaml", "rules:\n- x\n"}));
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->source, "lane.yaml");
    EXPECT_EQ(loaded->text, "rules:\n- x\n");
    // With both fields empty the frame still reads as a command; the empty source marks the way
    // back to the defaults.
    const auto cleared = ReadRulesCommandFrame(RulesCommandFrame({}));
    ASSERT_TRUE(cleared);
    EXPECT_TRUE(cleared->source.empty());
    // A request is no command, and neither is a fault command.
    EXPECT_FALSE(ReadRulesCommandFrame("<TStream/>"));
    // The length is given because the text starts with a zero byte, where a plain literal would
    // end and leave an empty string: 1 + 6 + 1 + 5 makes 13 bytes.
    EXPECT_FALSE(ReadRulesCommandFrame(std::string("\0faults\nclear", 13)));
}

}  // namespace
}  // namespace tillgate
