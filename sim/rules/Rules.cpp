/*
 * Turns YAML rules into a checked RuleSet and answers requests from it. ReadRules is the way in:
 * it hands each list item to ReadRule, whose helpers throw a Failure at the node that is wrong, so
 * a file is taken whole or refused whole. To answer, RuleBook takes a snapshot of the loaded set,
 * lets it fill a RuleAnswer, then lets the default set fill what is still empty. A part once given
 * is not overwritten, which is why the order of rules matters. The frame functions at the end pack
 * and unpack the command that carries a new file to a running simulator.
 */
#include "sim/rules/Rules.h"

#include <re2/re2.h>
#include <yaml-cpp/yaml.h>

#include <algorithm>
#include <cstdlib>
#include <iterator>

#include "editdistance/EditDistance.h"
#include "sim/faults/FaultPlan.h"
#include "sim/rules/Names.h"

namespace tillgate {
namespace {

// Thrown inside the reader only, turned into the error text at its edge.
struct Failure {
    // Zero-based, as yaml-cpp counts; ReadRules adds one to line and column for the error text.
    YAML::Mark mark;
    std::string message;
};

// Being [[noreturn]], it lets callers go on after a failed check as if the check had held. Failure
// has no base class and is caught in ReadRules alone, so the readers below must run inside its try
// block.
[[noreturn]] void Fail(const YAML::Node& node, const std::string& message) {
    throw Failure{node.Mark(), message};
}

std::string Quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

// Hands back the text as the file writes it, with no conversion, so a code such as 001001 keeps
// its leading zeros even without quotes. A key with nothing after it is null, not a scalar, and is
// refused here.
std::string Scalar(const YAML::Node& node, const std::string& what) {
    if (!node.IsScalar()) Fail(node, what + " is a single value");
    return node.Scalar();
}

// "unknown WHAT "x"" and the closest of the names it could be; the whole list when it is short
// and none is close.
[[noreturn]] void Unknown(const YAML::Node& node, const std::string& what, std::string_view name,
                          std::span<const std::string_view> known, const std::string& in = {}) {
    std::string message = "unknown " + what + " " + Quoted(name) + in;
    // Known compares names exactly, so a name wrong only in its case ends up here too; ignoring
    // case in this search lets the right spelling be suggested.
    const auto near = editdistance::Closest(name, known, 3, editdistance::Case::Ignored);
    if (!near.empty()) {
        message += "; closest: ";
        for (std::size_t i = 0; i < near.size(); ++i) message += (i ? ", " : "") + Quoted(near[i]);
    } else if (known.size() <= 12) {
        message += "; known: ";
        for (std::size_t i = 0; i < known.size(); ++i) {
            message += (i ? ", " : "") + std::string(known[i]);
        }
    }
    Fail(node, message);
}

// True for an empty text as well, so callers check the length or emptiness themselves.
bool Digits(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool Among(std::span<const std::string_view> names, std::string_view name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

// A name of `known`, as written; refused with the closest when it is none.
std::string Known(const YAML::Node& node, const std::string& what,
                  std::span<const std::string_view> known) {
    const std::string name = Scalar(node, "a " + what);
    if (!Among(known, name)) Unknown(node, what, name, known);
    return name;
}

// One name or a list of them.
std::vector<std::string> KnownList(const YAML::Node& node, const std::string& what,
                                   std::span<const std::string_view> known) {
    std::vector<std::string> names;
    // An empty list falls to the single-name branch and is refused there as not a single value.
    // Let through, it would leave the rule's list empty, which Matches reads as no condition at
    // all.
    if (node.IsSequence() && node.size() > 0) {
        for (const YAML::Node& item : node) names.push_back(Known(item, what, known));
    } else {
        names.push_back(Known(node, what, known));
    }
    return names;
}

// The keys of a map, each one of `keys`.
void OnlyKeys(const YAML::Node& node, const std::string& what,
              std::span<const std::string_view> keys) {
    if (!node.IsMap()) Fail(node, what + " is a map");
    for (const auto& entry : node) {
        const std::string key = Scalar(entry.first, "a key");
        // Points at the key rather than the map, so the error's line and column lead to the typo
        // itself.
        if (!Among(keys, key)) Unknown(entry.first, "key", key, keys, " in " + what);
    }
}

// A decimal number as a rule writes it: digits with an optional sign and point, nothing else.
std::optional<double> Number(std::string_view text) {
    // The shape is checked by hand because strtod alone would also take "1e5", "0x10", "inf" or
    // leading blanks. "-12.50" splits into "12" and "50" and passes; "5." and ".5" pass with one
    // side empty; "." and "" fail for having neither side, and "1.2.3" fails because its fraction
    // "2.3" is not all digits.
    std::string_view digits = text;
    if (!digits.empty() && (digits[0] == '-' || digits[0] == '+')) digits.remove_prefix(1);
    const std::size_t point = digits.find('.');
    const std::string_view whole = digits.substr(0, point);
    const std::string_view fraction =
        point == std::string_view::npos ? std::string_view() : digits.substr(point + 1);
    if ((whole.empty() && fraction.empty()) || !Digits(whole) || !Digits(fraction)) {
        return std::nullopt;
    }
    // The copy gives strtod the terminating NUL that a string_view does not promise.
    return std::strtod(std::string(text).c_str(), nullptr);
}

double Bound(const YAML::Node& node) {
    const std::string text = Scalar(node, "a bound");
    const auto value = Number(text);
    if (!value) Fail(node, "a bound is a number such as 100.00, not " + Quoted(text));
    return *value;
}

// A suffix, when given, is required: with "%", "50%" yields 50, while "50" and "%" are both
// refused. Signs and decimal points fail the digit check, and both ends of the range are allowed.
int Whole(const YAML::Node& node, const std::string& what, int low, int high,
          std::string_view suffix = {}) {
    std::string text = Scalar(node, what);
    const bool suffixed = !suffix.empty() && text.ends_with(suffix);
    if (suffixed) text.resize(text.size() - suffix.size());
    // The order matters: seven digits at most, 9999999, fit an int, so the length and digit checks
    // must come before atoi, whose result is undefined for a value out of range. A higher limit
    // than that needs a longer length here.
    if (text.empty() || text.size() > 7 || (!suffix.empty() && !suffixed) || !Digits(text) ||
        std::atoi(text.c_str()) < low || std::atoi(text.c_str()) > high) {
        // Quotes the node again because text has lost its suffix by now.
        Fail(node, what + " takes " + std::to_string(low) + " to " + std::to_string(high) +
                       std::string(suffix) + ", not " + Quoted(node.Scalar()));
    }
    return std::atoi(text.c_str());
}

constexpr std::string_view kConditionKeys[] = {"equals", "regex", "min",    "max",
                                               "above",  "below", "present"};

// A plain value is short for equals and is compared as text, so "5.00" does not match "5". Use min
// and max to compare amounts as numbers.
TextCondition Condition(const YAML::Node& node) {
    TextCondition condition;
    if (node.IsScalar()) {
        condition.equals = node.Scalar();
        return condition;
    }
    OnlyKeys(node, "a condition", kConditionKeys);
    // An empty map passes OnlyKeys but would give a condition that holds for whatever text the
    // element has; present: true is the way to ask for that.
    if (node.size() == 0) Fail(node, "a condition needs a check");
    for (const auto& entry : node) {
        const std::string key = entry.first.Scalar();
        const YAML::Node& value = entry.second;
        if (key == "equals") {
            condition.equals = Scalar(value, "equals");
        } else if (key == "regex") {
            RE2::Options options;
            // Keeps RE2 from logging a bad pattern itself; the reason goes into the error text
            // instead.
            options.set_log_errors(false);
            auto pattern = std::make_shared<const re2::RE2>(Scalar(value, "regex"), options);
            if (!pattern->ok()) Fail(value, "bad regular expression: " + pattern->error());
            condition.pattern = std::move(pattern);
        } else if (key == "present") {
            const std::string flag = Scalar(value, "present");
            if (flag != "true" && flag != "false") Fail(value, "present is true or false");
            // present: true sets nothing, since Holds already refuses a missing element. The false
            // form must stand alone because Holds returns on mustBeAbsent before it looks at other
            // checks.
            if (flag == "false") {
                if (node.size() != 1) Fail(value, "present: false takes no other check");
                condition.mustBeAbsent = true;
            }
        } else {
            // OnlyKeys has let through only the known keys, so what remains here is one of the
            // four bounds and the last branch can only be below. A key added to kConditionKeys
            // needs its own branch above, or it would be stored as below.
            const double bound = Bound(value);
            (key == "min"     ? condition.min
             : key == "max"   ? condition.max
             : key == "above" ? condition.above
                              : condition.below) = bound;
        }
    }
    return condition;
}

// Must list each key ReadRule looks up: OnlyKeys refuses the rest before any of them is read.
constexpr std::string_view kRuleKeys[] = {"name",  "match",   "reply", "authorize", "host",
                                          "delay", "reports", "card",  "elements"};
constexpr std::string_view kReplyKeys[] = {"status", "text", "code", "origin"};
constexpr std::string_view kReportKeys[] = {"PadState", "Mnemonic", "DisplayMsg"};
constexpr std::string_view kCardKeys[] = {"brand", "entry", "last4", "type"};
constexpr std::string_view kHostWords[] = {"answers", "timeout"};

void ReadMatch(const YAML::Node& node, Rule& rule) {
    if (!node.IsMap()) Fail(node, "match is a map: command, card and element names");
    // Used only to suggest a name when a key is unknown; the test that accepts an element is
    // IsKnownElement.
    std::vector<std::string_view> keys = {"command", "card"};
    keys.insert(keys.end(), KnownRequestElements().begin(), KnownRequestElements().end());
    for (const auto& entry : node) {
        const std::string key = Scalar(entry.first, "a key of match");
        if (key == "command") {
            rule.commands = KnownList(entry.second, "directive or tran code", FaultCommandNames());
        } else if (key == "card") {
            rule.cards = KnownList(entry.second, "card brand", CardBrands());
        } else if (IsKnownElement(key)) {
            rule.elements.emplace_back(key, Condition(entry.second));
        } else {
            Unknown(entry.first, "element", key, keys, " in match");
        }
    }
}

RuleReply ReadReply(const YAML::Node& node) {
    OnlyKeys(node, "reply", kReplyKeys);
    // Both are checked first, so a missing one is reported at the reply as a whole. Origin may be
    // left out and stays empty.
    if (!node["status"] || !node["text"]) Fail(node, "reply needs status and text");
    RuleReply reply;
    reply.status = Known(node["status"], "status", ReplyStatuses());
    reply.text = Scalar(node["text"], "text");
    if (const YAML::Node origin = node["origin"])
        reply.origin = Known(origin, "origin", ReplyOrigins());
    if (const YAML::Node code = node["code"]) {
        reply.code = Scalar(code, "code");
        if (reply.code.size() != 6 || !Digits(reply.code)) {
            Fail(code, "code is six digits, such as \"001001\"");
        }
    } else if (reply.status == "Approved" || reply.status == "Success") {
        reply.code = "000000";
    } else {
        Fail(node, "reply needs a code (six digits) for status " + reply.status);
    }
    return reply;
}

// An empty list is accepted and still counts as a given part, so such a rule keeps later rules and
// the defaults from adding reports.
std::vector<RuleReport> ReadReports(const YAML::Node& node) {
    if (!node.IsSequence()) Fail(node, "reports is a list of {PadState, Mnemonic, DisplayMsg}");
    std::vector<RuleReport> reports;
    for (const YAML::Node& item : node) {
        OnlyKeys(item, "a report", kReportKeys);
        if (!item["PadState"]) Fail(item, "a report needs a PadState");
        reports.push_back({Scalar(item["PadState"], "PadState"),
                           item["Mnemonic"] ? Scalar(item["Mnemonic"], "Mnemonic") : "",
                           item["DisplayMsg"] ? Scalar(item["DisplayMsg"], "DisplayMsg") : ""});
    }
    return reports;
}

RuleCard ReadCard(const YAML::Node& node) {
    OnlyKeys(node, "card", kCardKeys);
    RuleCard card;
    if (const YAML::Node brand = node["brand"])
        card.brand = Known(brand, "card brand", CardBrands());
    if (const YAML::Node entry = node["entry"])
        card.entry = Known(entry, "entry method", EntryMethods());
    if (const YAML::Node type = node["type"]) {
        // Built from the test cards, so a payment type added to that table is accepted here
        // without a change.
        std::vector<std::string_view> types;
        for (const TestCard& test : TestCards()) types.push_back(test.paymentType);
        card.type = Known(type, "card type", types);
    }
    if (const YAML::Node last = node["last4"]) {
        card.lastFour = Scalar(last, "last4");
        if (card.lastFour.size() != 4 || !Digits(card.lastFour)) {
            Fail(last, "last4 is the card number's last four digits, such as \"0119\"");
        }
    }
    return card;
}

// Reply element names are written into the reply as they stand, so they must be XML names.
bool IsElementName(std::string_view name) {
    // The ranges are spelled out so the result does not depend on the locale. A colon is not
    // allowed, which rules out names with a namespace prefix.
    const auto letter = [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
    };
    if (name.empty() || name.size() > 64 || !letter(name[0])) return false;
    return std::all_of(name.begin(), name.end(), [&letter](char c) {
        return letter(c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
    });
}

std::vector<std::pair<std::string, std::string>> ReadElements(const YAML::Node& node) {
    if (!node.IsMap()) Fail(node, "elements maps reply element names to their texts");
    std::vector<std::pair<std::string, std::string>> elements;
    for (const auto& entry : node) {
        const std::string name = Scalar(entry.first, "an element name");
        if (!IsElementName(name)) {
            Fail(entry.first, Quoted(name) +
                                  " is not an element name (a letter or _, then "
                                  "letters, digits, _, - or .)");
        }
        elements.emplace_back(name, Scalar(entry.second, "an element's text"));
    }
    return elements;
}

// The number counts from one over all rules, named or not, so an unnamed third rule is "rule 3". A
// key present with no value still counts as present and reaches its reader, which refuses it.
Rule ReadRule(const YAML::Node& node, const std::string& source, std::size_t number) {
    OnlyKeys(node, "a rule", kRuleKeys);
    Rule rule;
    rule.name = node["name"] ? Scalar(node["name"], "name") : "rule " + std::to_string(number);
    rule.where = source + ":" + std::to_string(node.Mark().line + 1);
    if (const YAML::Node match = node["match"]) ReadMatch(match, rule);
    if (const YAML::Node reply = node["reply"]) rule.reply = ReadReply(reply);
    if (const YAML::Node share = node["authorize"]) {
        rule.authorizePercent = Whole(share, "authorize", 0, 100, "%");
    }
    if (const YAML::Node host = node["host"]) {
        // "answers" stores false rather than leaving the field empty, so it too counts as given
        // and needs a reply below.
        rule.hostTimeout = Known(host, "host answer", kHostWords) == "timeout";
    }
    if (const YAML::Node delay = node["delay"]) {
        // A delay of 0 is a given part: it stops later rules and the defaults from adding theirs.
        rule.delayMs = Whole(delay, "delay", 0, static_cast<int>(kMaxLateMs));
    }
    if (const YAML::Node reports = node["reports"]) rule.reports = ReadReports(reports);
    if (const YAML::Node card = node["card"]) rule.card = ReadCard(card);
    if (const YAML::Node elements = node["elements"]) rule.addElements = ReadElements(elements);
    // The five parts tested here are those RuleAnswer::Complete counts and RuleSet::Answer hands
    // out; a new part has to be added in all three places. The share and the host do not count, as
    // they only shape a reply.
    if (!rule.reply && !rule.delayMs && !rule.reports && !rule.card && !rule.addElements) {
        if (rule.authorizePercent || rule.hostTimeout) {
            Fail(node["authorize"] ? node["authorize"] : node["host"],
                 std::string(node["authorize"] ? "authorize" : "host") +
                     " goes with the reply it shapes: the rule needs a reply");
        }
        Fail(node, "the rule gives nothing: reply, delay, reports, card or elements");
    }
    if (!rule.reply && (rule.authorizePercent || rule.hostTimeout)) {
        Fail(node["authorize"] ? node["authorize"] : node["host"],
             std::string(node["authorize"] ? "authorize" : "host") +
                 " goes with the reply it shapes: the rule needs a reply");
    }
    return rule;
}

// Names within one list are alternatives, while the lists and elements must all agree; an empty
// list asks nothing, so a rule without a match fits each request. A rule that names cards fails
// when the query has no card.
bool Matches(const Rule& rule, const RuleQuery& query) {
    if (!rule.commands.empty() && std::find(rule.commands.begin(), rule.commands.end(),
                                            query.command) == rule.commands.end()) {
        return false;
    }
    if (!rule.cards.empty() && (!query.card || std::find(rule.cards.begin(), rule.cards.end(),
                                                         *query.card) == rule.cards.end())) {
        return false;
    }
    for (const auto& [name, condition] : rule.elements) {
        // The lookup is called only for rules that name elements; query.element must be set by
        // then, since calling an empty std::function throws.
        if (!condition.Holds(query.element(name))) return false;
    }
    return true;
}

// Fills a part only while it is empty, which is what makes the first matching rule win. The result
// tells whether this call filled it.
template <typename T>
bool Takes(std::optional<T>& part, const std::optional<T>& given) {
    if (part || !given) return false;
    part = given;
    return true;
}

// The length is given because the text starts with a NUL, where a string_view built from the
// pointer alone would end at once. Six is the NUL and the five letters.
constexpr std::string_view kRulesMark("\0rules", 6);

}  // namespace

bool TextCondition::Holds(const std::optional<std::string>& text) const {
    if (mustBeAbsent) return !text;
    if (!text) return false;
    if (equals && *text != *equals) return false;
    if (pattern && !RE2::PartialMatch(*text, *pattern)) return false;
    // The text is parsed once for all bounds. With min 10 and below 20, "10.00" holds since min
    // includes its value, "20" fails since below does not, and "abc" fails as no number.
    if (min || max || above || below) {
        const auto value = Number(*text);
        if (!value || (min && *value < *min) || (max && *value > *max) ||
            (above && !(*value > *above)) || (below && !(*value < *below))) {
            return false;
        }
    }
    return true;
}

// Leaves out the share and the host: they may rightly stay empty when a reply is there, and
// counting them would keep the search going for nothing.
bool RuleAnswer::Complete() const { return reply && delayMs && reports && card && addElements; }

// If the first matching rule gives a reply and the second a reply and a delay, the answer has the
// first one's reply and the second one's delay, and the second one's authorize is dropped. Both
// places go into from, once each.
void RuleSet::Answer(const RuleQuery& query, RuleAnswer& answer) const {
    for (const Rule& rule : m_rules) {
        if (answer.Complete()) return;
        // Only a rule that would add a part is matched at all.
        const bool adds = (rule.reply && !answer.reply) || (rule.delayMs && !answer.delayMs) ||
                          (rule.reports && !answer.reports) || (rule.card && !answer.card) ||
                          (rule.addElements && !answer.addElements);
        if (!adds || !Matches(rule, query)) continue;
        bool gave = Takes(answer.reply, rule.reply);
        // The share and the host come with the reply they shape, from its rule alone.
        if (gave) {
            answer.authorizePercent = rule.authorizePercent;
            answer.hostTimeout = rule.hostTimeout;
        }
        // Takes stands on the left of || so that it runs even when gave is already true; the other
        // way round, a rule that gave its reply would skip its remaining parts.
        gave = Takes(answer.delayMs, rule.delayMs) || gave;
        gave = Takes(answer.reports, rule.reports) || gave;
        gave = Takes(answer.card, rule.card) || gave;
        gave = Takes(answer.addElements, rule.addElements) || gave;
        if (gave) answer.from.push_back(rule.where);
    }
}

// The error is written only on failure and left as it was on success. Both catches build the same
// form, one for the checks here and one for what yaml-cpp itself throws.
std::shared_ptr<const RuleSet> ReadRules(std::string_view yaml, const std::string& source,
                                         std::string& error) {
    try {
        const YAML::Node root = YAML::Load(std::string(yaml));
        static constexpr std::string_view kTopKeys[] = {"rules"};
        if (!root.IsMap() || !root["rules"]) {
            Fail(root, "a rules file is a map whose rules: is the list of rules");
        }
        OnlyKeys(root, "a rules file", kTopKeys);
        const YAML::Node list = root["rules"];
        // A bare "rules:" is null and gives a set with no rules, so it is as valid as an empty
        // list.
        if (!list.IsSequence() && !(list.IsNull())) Fail(list, "rules is a list of rules");
        std::vector<Rule> rules;
        for (const YAML::Node& node : list) {
            rules.push_back(ReadRule(node, source, rules.size() + 1));
        }
        return std::make_shared<const RuleSet>(std::move(rules));
    } catch (const Failure& failure) {
        error = source + ":" + std::to_string(failure.mark.line + 1) + ":" +
                std::to_string(failure.mark.column + 1) + ": " + failure.message;
    } catch (const YAML::Exception& e) {
        error = source + ":" + std::to_string(e.mark.line + 1) + ":" +
                std::to_string(e.mark.column + 1) + ": " + e.msg;
    }
    return nullptr;
}

// Answers already under way hold their own reference to the former set, so replacing it here does
// not disturb them.
void RuleBook::Load(std::shared_ptr<const RuleSet> rules) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_loaded = std::move(rules);
}

RuleAnswer RuleBook::Answer(const RuleQuery& query) const {
    std::shared_ptr<const RuleSet> loaded;
    {
        // The lock covers only the copy of the pointer. The copy keeps the set alive while it is
        // matched, so a slow element lookup does not hold up Load.
        std::lock_guard<std::mutex> lock(m_lock);
        loaded = m_loaded;
    }
    RuleAnswer answer;
    if (loaded) loaded->Answer(query, answer);
    const std::size_t named = answer.from.size();
    m_defaults->Answer(query, answer);
    // Cuts off what the default rules added to from, leaving the places of loaded rules only.
    answer.from.resize(named);
    return answer;
}

// With an empty source the text is dropped and the frame is the mark alone. The source must hold
// no line break, since the reader takes it up to the first one; the text may hold as many as it
// likes.
std::string RulesCommandFrame(const RulesCommand& command) {
    std::string frame(kRulesMark);
    if (!command.source.empty()) frame += "\n" + command.source + "\n" + command.text;
    return frame;
}

std::optional<RulesCommand> ReadRulesCommandFrame(std::string_view frame) {
    if (!frame.starts_with(kRulesMark)) return std::nullopt;
    frame.remove_prefix(kRulesMark.size());
    if (frame.empty()) return RulesCommand{};
    if (frame[0] != '\n') return std::nullopt;
    frame.remove_prefix(1);
    const std::size_t end = frame.find('\n');
    // Refuses an empty name and a missing second line break, so a damaged load command is not
    // mistaken for the bare mark that means the default rules.
    if (end == 0 || end == std::string_view::npos) return std::nullopt;
    return RulesCommand{std::string(frame.substr(0, end)), std::string(frame.substr(end + 1))};
}

}  // namespace tillgate
