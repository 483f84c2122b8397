#pragma once

// The simulator's answers chosen by rules: an ordered list, each rule a match on the request
// (its directive or tran code, the texts of its elements, the card at the pad) and the parts of
// an answer it gives (the reply's CmdResponse with the share an approval authorises and whether
// the host answers at all, a delay, the pad's reports, the simulated card, extra reply
// elements). For each part the first rule that matches and gives it wins. Rules are read from YAML
// with every name checked, so a typo is refused with its line, column and the closest names; the
// grammar is in docs/simulator.md. A rules file names no file and no command: it only decides
// replies.
//
// Also the run-time command that loads a rules file into a running simulator.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace re2 {
class RE2;
}

namespace tillgate {

// Checks on the text of a request's element (its first of that name, at any depth); a rule's
// condition holds when every check given holds.
struct TextCondition {
    std::optional<std::string> equals;
    std::shared_ptr<const re2::RE2> pattern;  // searched anywhere in the text
    // Bounds on the text read as a decimal number; a text that is not one holds none.
    std::optional<double> min, max, above, below;
    bool mustBeAbsent = false;  // present: false (and nothing else)

    bool Holds(const std::optional<std::string>& text) const;
};

// CmdResponse of a reply a rule gives. An empty origin is the request's own.
struct RuleReply {
    std::string origin, code, status, text;
};

// A simulated card; each field empty when the rule leaves it to the card's payment type.
struct RuleCard {
    std::string brand, entry, lastFour, type;
};

struct RuleReport {
    std::string padState, mnemonic, displayMsg;
};

struct Rule {
    std::string name;   // as the file names it, else "rule N"
    std::string where;  // "file:line"
    // The match: every condition given holds.
    std::vector<std::string> commands;  // the request's directive or tran code is one of these
    std::vector<std::string> cards;     // the card at the pad is of one of these brands
    std::vector<std::pair<std::string, TextCondition>> elements;
    // The parts it gives. The share and the host shape its reply and come with it.
    std::optional<RuleReply> reply;
    std::optional<int> authorizePercent;  // of the total, rounded down to the cent
    std::optional<bool> hostTimeout;
    std::optional<int> delayMs;
    std::optional<std::vector<RuleReport>> reports;
    std::optional<RuleCard> card;
    std::optional<std::vector<std::pair<std::string, std::string>>> addElements;
};

// A request as the rules see it.
struct RuleQuery {
    std::string_view command;  // its directive or tran code, "" when it names none
    std::function<std::optional<std::string>(std::string_view)> element;
    std::optional<std::string_view> card;  // the brand of the card at the pad, when it has one
};

// The parts of an answer, each from the first matching rule that gives it (the share and the
// host from the rule of the reply).
struct RuleAnswer {
    std::optional<RuleReply> reply;
    std::optional<int> authorizePercent;
    std::optional<bool> hostTimeout;
    std::optional<int> delayMs;
    std::optional<std::vector<RuleReport>> reports;
    std::optional<RuleCard> card;
    std::optional<std::vector<std::pair<std::string, std::string>>> addElements;
    // Where each rule that gave a part is, in order (RuleBook leaves out the default rules).
    std::vector<std::string> from;

    bool Complete() const;
};

class RuleSet {
public:
    explicit RuleSet(std::vector<Rule> rules) : m_rules(std::move(rules)) {}

    const std::vector<Rule>& Rules() const { return m_rules; }
    // Adds to `answer` the parts it does not have yet, from the rules that match, in order.
    void Answer(const RuleQuery& query, RuleAnswer& answer) const;

private:
    std::vector<Rule> m_rules;
};

// Reads a rules file. Nothing on failure, with `error` as "<source>:<line>:<column>: <why>".
std::shared_ptr<const RuleSet> ReadRules(std::string_view yaml, const std::string& source,
                                         std::string& error);

// Where the simulator's answers come from.
class Answers {
public:
    virtual ~Answers() = default;
    virtual RuleAnswer Answer(const RuleQuery& query) const = 0;
};

// The rules in force: those loaded (from --rules or a scenario's rules step), then the
// default rules, so a loaded file says only what differs. Thread-safe; a request is answered
// by the rules that were in force when it asked.
class RuleBook final : public Answers {
public:
    explicit RuleBook(std::shared_ptr<const RuleSet> defaults) : m_defaults(std::move(defaults)) {}

    // Replaces the loaded rules; nullptr leaves the default rules alone.
    void Load(std::shared_ptr<const RuleSet> rules);
    RuleAnswer Answer(const RuleQuery& query) const override;

private:
    const std::shared_ptr<const RuleSet> m_defaults;
    mutable std::mutex m_lock;
    std::shared_ptr<const RuleSet> m_loaded;
};

// The run-time command on the control channel: a frame that starts with a NUL byte, then
// "rules", then the file's name and text, or nothing to go back to the default rules alone. The
// simulator answers with the frame of a fault command's answer (FaultAnswerFrame).
struct RulesCommand {
    std::string source;  // "" to go back to the default rules
    std::string text;
};
std::string RulesCommandFrame(const RulesCommand& command);
std::optional<RulesCommand> ReadRulesCommandFrame(std::string_view frame);

}  // namespace tillgate
