/*
 * Turns the YAML text of a scenario into lanes of steps, and checks names, values, patterns and
 * fault specs while reading, so that a bad scenario is refused before a step runs. The helpers
 * report a problem by throwing through Fail with the place of the offending node, and LoadScenario
 * turns that into a ScenarioError. Steps and ReadStep call each other, because a repeat step holds
 * steps of its own. Once the whole tree stands, a second pass reads the rules files it names.
 * FaultStepWithoutSimulator then looks over a loaded scenario for parts that need the run's own
 * simulator.
 */
#include <re2/re2.h>
#include <yaml-cpp/yaml.h>

#include <filesystem>
#include <regex>
#include <sstream>

#include "history/ExchangeHistory.h"
#include "runner/format/ControlNames.h"
#include "runner/GoldenDiff.h"
#include "runner/Paths.h"
#include "runner/Scenario.h"
#include "sim/faults/FaultPlan.h"
#include "sim/rules/Rules.h"
#include "window/ControlIds.h"
#include "window/ControlTable.h"

namespace {

// Thrown inside the loader only, turned into a ScenarioError at its edge.
struct LoadFailure {
    // Counted from 0, as yaml-cpp does; LoadScenario adds 1 for the reader.
    YAML::Mark mark;
    std::string message;
};

// Being noreturn, it may stand as the last statement of a function that returns a value, as in
// ColumnOf, and callers need no return after it.
[[noreturn]] void Fail(const YAML::Node& node, const std::string& message) {
    throw LoadFailure{node.Mark(), message};
}

// The text comes back as written, with no conversion: true and 10 are the strings "true" and "10".
// A key with nothing after it is a null node, not a scalar, and is refused here too; `what` begins
// the message.
std::string Scalar(const YAML::Node& node, const std::string& what) {
    if (!node.IsScalar()) Fail(node, what + " must be a single value");
    return node.Scalar();
}

// Reads a time-out and refuses what is not wholly a number, so callers may take the result as
// above 0 and at most 86400.
double Seconds(const YAML::Node& node) {
    const std::string text = Scalar(node, "a time-out");
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    // "5s" leaves end at the "s" and is refused, and an empty text leaves end at its start.
    // Writing !(value > 0) instead of value <= 0 also refuses a NaN, which fails every comparison;
    // the upper limit stops infinity.
    if (end == text.c_str() || *end != '\0' || !(value > 0) || value > 86400) {
        Fail(node, "a time-out is a number of seconds above 0, not \"" + text + "\"");
    }
    return value;
}

// Builds the tail of an error message, such as `; closest: "A", "B"`. With no close name it is
// empty, so the message simply ends after the wrong name.
std::string Suggest(const std::string& name, NameUse use) {
    std::string text;
    for (const std::string& close : ClosestControlNames(name, use)) {
        text += text.empty() ? "; closest: \"" + close + "\"" : ", \"" + close + "\"";
    }
    return text;
}

// Resolves a name to its control id while loading, so that steps carry ids and a misspelt name is
// reported at its own place in the file. An id of 0 means not found and cannot belong to a
// control.
int Control(const YAML::Node& key, NameUse use) {
    const std::string name = Scalar(key, "a name");
    const int id = FindControlByName(name, use);
    if (id == 0) {
        Fail(key, std::string(use == NameUse::Button ? "no button" : "no field") + " named \"" +
                      name + "\"" + Suggest(name, use));
    }
    return id;
}

// A regex check's pattern, compiled here so that a bad one fails the file up front. RE2 refuses
// what cannot run in linear time (backreferences, lookaround) with a reason naming it.
std::shared_ptr<const re2::RE2> Pattern(const YAML::Node& node, const std::string& text) {
    // Captures are not filled into a pattern: it is compiled before any step has run.
    if (text.find("${") != std::string::npos) {
        // The runner fills captures into a check's text but matches with the pattern compiled
        // here, so a capture would have no effect on the match.
        Fail(node, "a regex cannot use a capture (${...}); for a literal \"${\" write \\$\\{");
    }
    RE2::Options options;
    // The reason goes into the load error below, so RE2 need not write it to its own log as well.
    options.set_log_errors(false);
    // Shared and const, because the runner copies a ValueCheck each time it evaluates one: the
    // copies use this one compiled pattern, and an RE2 cannot be copied itself.
    auto pattern = std::make_shared<const re2::RE2>(text, options);
    if (!pattern->ok()) Fail(node, "bad regular expression: " + pattern->error());
    return pattern;
}

// Reads either a bare value or a map with a single entry, whose key names the kind of check and
// whose value is what it compares with.
ValueCheck Check(const YAML::Node& node) {
    ValueCheck check;
    if (node.IsScalar()) {
        // A bare value sets only the text and leaves the kind at ValueCheck's default.
        check.value = node.Scalar();
        return check;
    }
    if (!node.IsMap() || node.size() != 1) {
        Fail(node, "a check is a value or one of {equals, regex, contains, present, absent}");
    }
    // The size test above guarantees that there is exactly one entry to read.
    const auto entry = *node.begin();
    const std::string kind = Scalar(entry.first, "a check");
    if (kind == "equals") {
        check.kind = ValueCheck::Kind::Equals;
    } else if (kind == "regex") {
        check.kind = ValueCheck::Kind::Regex;
    } else if (kind == "contains") {
        check.kind = ValueCheck::Kind::Contains;
    } else if (kind == "present" || kind == "absent") {
        check.kind = kind == "present" ? ValueCheck::Kind::Present : ValueCheck::Kind::Absent;
        // The comparison is with the text, so `present: yes` and `present: True` are refused. To
        // ask for the opposite one writes absent, not `present: false`.
        if (!entry.second.IsScalar() || entry.second.Scalar() != "true") {
            Fail(entry.second, kind + " takes true");
        }
        return check;
    } else {
        Fail(entry.first,
             "unknown check \"" + kind + "\" (equals, regex, contains, present, absent)");
    }
    check.value = Scalar(entry.second, kind);
    // The pattern is set for this kind alone, and the runner treats a regex check without one as
    // not held.
    if (check.kind == ValueCheck::Kind::Regex) check.pattern = Pattern(entry.second, check.value);
    return check;
}

// Declared ahead, since ReadStep needs it for the steps inside a repeat.
std::vector<Step> Steps(const YAML::Node& node);

// Gives the position of a column heading in the list below: "Mnemonic" is 2. The runner hands that
// number to the progress list as its column, so the order here has to stay that of the window.
int ColumnOf(const YAML::Node& key) {
    static const char* const kColumns[] = {"Time", "Pad State", "Mnemonic", "Display Msg"};
    const std::string name = Scalar(key, "a column");
    for (int i = 0; i < 4; ++i) {
        if (name == kColumns[i]) return i;
    }
    Fail(key, "no column \"" + name + "\" (Time, Pad State, Mnemonic, Display Msg)");
}

// Collects the expectations into the step. Within one group they keep the order of the file, but
// the runner evaluates the groups in its own fixed order, whatever order the keys have here.
void ReadExpect(const YAML::Node& node, Step& step) {
    if (!node.IsMap()) {
        Fail(node, "expect holds reply, fields, text_response, rows, receipt, day_log");
    }
    for (const auto& entry : node) {
        const std::string what = Scalar(entry.first, "an expectation");
        const YAML::Node& value = entry.second;
        if (what == "reply") {
            if (!value.IsMap()) Fail(value, "reply lists element names and their checks");
            for (const auto& e : value) {
                step.reply.emplace_back(Scalar(e.first, "an element name"), Check(e.second));
            }
        } else if (what == "fields") {
            if (!value.IsMap()) Fail(value, "fields lists field names and their checks");
            for (const auto& e : value) {
                // Fields are resolved to control ids at once, while the reply's element names
                // above are taken as they come.
                step.fields.emplace_back(Control(e.first, NameUse::Field), Check(e.second));
            }
        } else if (what == "text_response") {
            step.textResponse = Check(value);
        } else if (what == "receipt") {
            step.receipt = Check(value);
        } else if (what == "day_log") {
            if (!value.IsScalar() || value.Scalar() != "consistent") {
                Fail(value, "day_log takes consistent");
            }
            // This flag also decides, when the lane starts, whether the runner keeps the lane's
            // exchanges for the check.
            step.dayLogConsistent = true;
        } else if (what == "rows") {
            if (!value.IsSequence()) Fail(value, "rows is a list of rows");
            for (const auto& row : value) {
                if (!row.IsMap()) Fail(row, "a row lists its columns and an optional row: N");
                int index = -1;  // the last row unless one is named
                // Gathered first and stored after the loop, so that the `row` key may stand
                // before, between or after the columns it applies to.
                std::vector<std::pair<int, ValueCheck>> cells;
                for (const auto& cell : row) {
                    if (Scalar(cell.first, "a column") == "row") {
                        const std::string text = Scalar(cell.second, "row");
                        try {
                            // Numbers count from 0, and negative ones from the end: with five rows
                            // in the list, -2 is row 3. Text without a number and numbers too
                            // large for an int both make std::stoi throw, which the handler turns
                            // into an error at this cell.
                            index = text == "last"  ? -1
                                    : text == "any" ? Step::kAnyRow
                                                    : std::stoi(text);
                        } catch (const std::exception&) {
                            Fail(cell.second,
                                 "row is a number (negative counts from the end), last or any");
                        }
                        continue;
                    }
                    cells.emplace_back(ColumnOf(cell.first), Check(cell.second));
                }
                step.progressRows.emplace_back(index, std::move(cells));
            }
        } else {
            Fail(entry.first, "unknown expectation \"" + what +
                                  "\" (reply, fields, text_response, rows, receipt, day_log)");
        }
    }
}

// Reads one step. The first key of the map names its kind, so `{answer: ok, press: Get Answer}` is
// refused as an unknown step "answer"; the other keys may follow in any order.
Step ReadStep(const YAML::Node& node) {
    if (!node.IsMap() || node.size() == 0)
        Fail(node, "a step is a map such as {press: Begin Ticket}");
    Step step;
    // Kept in the step because the errors found after parsing, as for rules files, and the names
    // of the results refer to it.
    step.line = node.Mark().line + 1;
    step.column = node.Mark().column + 1;
    const auto first = *node.begin();
    const std::string kind = Scalar(first.first, "a step");
    // Refuses a key that the kind does not know, so that a misspelt `cancel_after` or a second
    // kind in the same map fails the load instead of being passed over.
    auto allowOnly = [&node](std::set<std::string> keys) {
        for (const auto& entry : node) {
            const std::string key = Scalar(entry.first, "a key");
            if (keys.count(key) == 0) Fail(entry.first, "unexpected \"" + key + "\" in this step");
        }
    };
    if (kind == "set") {
        allowOnly({"set"});
        step.kind = Step::Kind::Set;
        if (!first.second.IsMap()) Fail(first.second, "set lists field names and values");
        for (const auto& e : first.second) {
            // The fields are kept in the order written, and the runner sets them in that order.
            const int id = Control(e.first, NameUse::Field);
            const std::string value = Scalar(e.second, "a field's value");
            // The pointer is used as it comes, so the lookup by id has to know each id that the
            // lookup by name gives.
            const ControlSpec* spec = FindControl(id);
            // Compared before captures exist, so `${name}` cannot stand for a check box's value;
            // the same holds for the lists below. Other fields take it.
            if (spec->kind == ControlKind::CheckBox && value != "true" && value != "false") {
                Fail(e.second, "a check box is set to true or false");
            }
            if (spec->kind == ControlKind::DropDownList) {
                bool known = false;
                std::string items;
                for (std::string_view item : ComboItems(id)) {
                    known = known || item == value;
                    // An empty item may be chosen, as the line above compares it too, but it is
                    // left out of the message, where it would show as a stray comma.
                    if (!item.empty()) items += (items.empty() ? "" : ", ") + std::string(item);
                }
                if (!known) Fail(e.second, "\"" + value + "\" is not in the list (" + items + ")");
            }
            step.values.emplace_back(id, value);
        }
    } else if (kind == "press") {
        allowOnly({"press", "answer", "cancel_after"});
        step.kind = Step::Kind::Press;
        // The caption is kept beside the id for messages and for the timeline; the id is what gets
        // pressed.
        step.caption = Scalar(first.second, "press");
        step.button = Control(first.second, NameUse::Button);
        // The node is const, so asking for a key that is not there gives an undefined node, which
        // tests as false, and adds nothing to the map.
        if (const YAML::Node cancel = node["cancel_after"])
            step.cancelAfterSeconds = Seconds(cancel);
        if (const YAML::Node answer = node["answer"]) {
            // The runner queues a prompt answer for these same two buttons, so a further button
            // with a prompt has to be added in both places.
            if (step.button != IDC_ACCEPT_TERMS && step.button != IDC_GET_ANSWER) {
                Fail(answer, "only Accept Terms and Get Answer open a prompt to answer");
            }
            if (answer.IsScalar()) {
                if (answer.Scalar() != "cancel" && answer.Scalar() != "ok") {
                    Fail(answer, "answer is ok, cancel, or the prompt's fields and values");
                }
                // With ok nothing is put into step.answer: the prompt is confirmed with no text
                // typed.
                step.answerCancel = answer.Scalar() == "cancel";
            } else if (answer.IsMap()) {
                for (const auto& e : answer) {
                    const std::string label = Scalar(e.first, "a prompt field");
                    // The label is looked up among the fields of the prompt that this button
                    // opens. Values are stored by id, so if two labels give the same id the later
                    // value stays.
                    const int id = FindPromptField(step.button, label);
                    if (id == 0) Fail(e.first, "the prompt has no field \"" + label + "\"");
                    step.answer[id] = Scalar(e.second, "a prompt field's value");
                }
            } else {
                Fail(answer, "answer is ok, cancel, or the prompt's fields and values");
            }
        }
    } else if (kind == "wait") {
        allowOnly({"wait"});
        step.kind = Step::Kind::Wait;
        if (!first.second.IsMap()) Fail(first.second, "wait takes {rows: N, timeout: seconds}");
        for (const auto& e : first.second) {
            const std::string key = Scalar(e.first, "a key");
            if (key == "rows") {
                const std::string text = Scalar(e.second, "rows");
                // At most six digits, so the largest count is 999999: std::stoi can neither throw
                // nor overflow. A sign is refused as not being a digit.
                if (text.empty() || text.size() > 6 ||
                    text.find_first_not_of("0123456789") != std::string::npos) {
                    Fail(e.second, "rows is a count");
                }
                step.rows = std::stoi(text);
            } else if (key == "timeout") {
                step.timeoutSeconds = Seconds(e.second);
            } else {
                Fail(e.first, "wait takes rows and timeout");
            }
        }
    } else if (kind == "expect") {
        allowOnly({"expect"});
        step.kind = Step::Kind::Expect;
        ReadExpect(first.second, step);
    } else if (kind == "capture") {
        allowOnly({"capture"});
        step.kind = Step::Kind::Capture;
        if (!first.second.IsMap()) Fail(first.second, "capture maps names to reply elements");
        // No closing brace can occur in such a name, which matters because the runner reads a
        // `${name}` up to the first one it meets.
        static const std::regex kName("[A-Za-z_][A-Za-z0-9_]*");
        for (const auto& e : first.second) {
            const std::string name = Scalar(e.first, "a name");
            // regex_match has to cover the whole name: "card_2" passes and "2card" does not.
            if (!std::regex_match(name, kName))
                Fail(e.first, "a capture name is letters, digits, _");
            step.captures.emplace_back(name, Scalar(e.second, "an element name"));
        }
    } else if (kind == "repeat") {
        allowOnly({"repeat", "steps"});
        step.kind = Step::Kind::Repeat;
        const std::string text = Scalar(first.second, "repeat");
        // Seven digits at most, so that the count fits an int. A count of 0 is accepted and runs
        // the steps no times.
        if (text.empty() || text.size() > 7 ||
            text.find_first_not_of("0123456789") != std::string::npos) {
            Fail(first.second, "repeat is a count");
        }
        step.count = std::stoi(text);
        if (!node["steps"]) Fail(node, "repeat needs steps");
        // The recursion lets repeats be nested; Steps reports a value that is not a list.
        step.steps = Steps(node["steps"]);
    } else if (kind == "fault") {
        allowOnly({"fault"});
        step.kind = Step::Kind::Fault;
        const YAML::Node& value = first.second;
        // An empty list is refused, while a single spec is handled below as a list of one.
        if (!value.IsScalar() && !(value.IsSequence() && value.size() > 0)) {
            Fail(value, "fault is a spec such as \"Authorization#3: cut\", clear, or a list");
        }
        std::vector<YAML::Node> items;
        if (value.IsScalar()) {
            items.push_back(value);
        } else {
            for (const YAML::Node& item : value) items.push_back(item);
        }
        // Checked with the simulator's own grammar, so that a bad fault fails the load.
        for (const YAML::Node& item : items) {
            const std::string text = Scalar(item, "a fault");
            std::string why;
            // The word that clears faults is not a spec of the grammar, so it is let through
            // before the parser sees it. Only the parser's yes or no is used here; the step keeps
            // the text, which is what the runner sends.
            if (text != tillgate::kClearFaults && !tillgate::ParseFaultSpec(text, why)) {
                Fail(item, why);
            }
            step.faults.push_back(text);
        }
    } else if (kind == "send") {
        allowOnly({"send"});
        step.kind = Step::Kind::Send;
        // Kept exactly as written: the runner fills no captures into a request.
        step.request = Scalar(first.second, "send");
        if (step.request.empty()) Fail(first.second, "send takes the request's text");
    } else if (kind == "rules") {
        allowOnly({"rules"});
        step.kind = Step::Kind::Rules;
        // The file is read once the scenario's own name is known (ReadRulesFiles).
        const std::string name = Scalar(first.second, "rules");
        // An empty rulesSource stands for the default rules. ReadRulesFiles passes over such a
        // step, and Describe shows it as "default".
        if (name != "default") step.rulesSource = name;
    } else {
        Fail(first.first, "unknown step \"" + kind +
                              "\" (set, press, wait, expect, capture, repeat, fault, send, rules)");
    }
    return step;
}

// Reads a list of steps in order and stops at the first bad one, since the failure is thrown. An
// empty list is accepted.
std::vector<Step> Steps(const YAML::Node& node) {
    if (!node.IsSequence()) Fail(node, "steps is a list");
    std::vector<Step> steps;
    steps.reserve(node.size());
    for (const auto& s : node) steps.push_back(ReadStep(s));
    return steps;
}

// A file a scenario names, by its path from the scenario file's folder (both UTF-8 text).
std::string BesideScenario(const std::string& fileName, const std::string& path) {
    const std::filesystem::path named = Utf8Path(path);
    // An absolute path is returned untouched, not even normalized.
    if (named.is_absolute()) return path;
    // For the scenario tests/a.yaml, the name ../rules/r.yaml becomes tests/../rules/r.yaml and
    // then rules/r.yaml. This works on the text of the path alone and does not look at the disk.
    return Utf8Text((Utf8Path(fileName).parent_path() / named).lexically_normal());
}

// Reads the file of every rules step and checks it with the simulator's own reader, so that a
// rule that does not hold fails the scenario when it is read; the first failure, at its step.
std::optional<ScenarioError> ReadRulesFiles(std::vector<Step>& steps, const std::string& file) {
    for (Step& step : steps) {
        // Goes into the steps of a repeat first; for the other kinds that list is empty and the
        // call returns at once.
        if (auto nested = ReadRulesFiles(step.steps, file)) return nested;
        if (step.kind != Step::Kind::Rules || step.rulesSource.empty()) continue;
        const std::string path = BesideScenario(file, step.rulesSource);
        auto text = ReadFileBytes(Utf8Path(path));
        if (!text) {
            // The position is that of the step in the scenario, since that is where the wrong path
            // is written.
            return ScenarioError{file, step.line, step.column, "cannot read the rules file " + path};
        }
        // The text stays in the step, so the runner sends the very text checked here and does not
        // read the file again, even for a step repeated many times.
        step.rulesText = std::move(*text);
        std::string why;
        if (!tillgate::ReadRules(step.rulesText, step.rulesSource, why)) {
            return ScenarioError{file, step.line, step.column, why};
        }
    }
    return std::nullopt;
}

}  // namespace

// Words for the report, read after "expected". The runner calls it on a copy with the captures
// filled in, except where it describes a whole row.
std::string ValueCheck::Describe() const {
    switch (kind) {
        case Kind::Equals:
            return "\"" + value + "\"";
        case Kind::Regex:
            return "matching /" + value + "/";
        case Kind::Contains:
            return "containing \"" + value + "\"";
        case Kind::Present:
            return "present";
        case Kind::Absent:
            return "absent";
    }
    // Reached only by a value outside the enumeration; it gives that path a result.
    return {};
}

// A short text that the runner puts into the name of the step's result, after its line number.
std::string Step::Describe() const {
    switch (kind) {
        case Kind::Set:
            return "set " + std::to_string(values.size()) + " field(s)";
        case Kind::Press:
            return "press " + caption;
        case Kind::Wait:
            return "wait for " + std::to_string(rows) + " row(s)";
        case Kind::Expect:
            return "expect";
        case Kind::Capture:
            return "capture";
        case Kind::Repeat:
            return "repeat " + std::to_string(count);
        case Kind::Fault: {
            std::string text;
            // Two faults read "fault A; B": the first is led by the word and the later ones by a
            // semicolon.
            for (const std::string& fault : faults)
                text += (text.empty() ? "fault " : "; ") + fault;
            return text;
        }
        case Kind::Send:
            // Only the command is shown, as the request's whole text would be too long for a name.
            return "send " + CommandOfRequest(request);
        case Kind::Rules:
            return "rules " + (rulesSource.empty() ? std::string("default") : rulesSource);
    }
    return {};
}

// Gives the usual file:line:column form. A 0 for line and column means the error belongs to the
// file as a whole.
std::string ScenarioError::Describe() const {
    return file + ":" + std::to_string(line) + ":" + std::to_string(column) + ": " + message;
}

// Returns the scenario, or nothing with `error` filled in. Parsing and checking come first, then
// the rules files are read.
std::optional<Scenario> LoadScenario(const std::string& yamlText, const std::string& fileName,
                                     ScenarioError& error) {
    // Set on entry even if the load succeeds, so the handlers below need to add only position and
    // message. The return value, not this object, tells success.
    error = {fileName, 0, 0, {}};
    try {
        const YAML::Node root = YAML::Load(yamlText);
        if (!root.IsMap()) Fail(root, "a scenario is a map with scenario and steps (or lanes)");
        Scenario scenario;
        scenario.file = fileName;
        scenario.text = yamlText;
        // Put in before the keys are read, so that `volatile` changes the default set instead of
        // starting from an empty one.
        scenario.volatileElements = DefaultVolatileElements();
        for (const auto& entry : root) {
            const std::string key = Scalar(entry.first, "a key");
            const YAML::Node& value = entry.second;
            if (key == "scenario") {
                scenario.name = Scalar(value, "scenario");
            } else if (key == "timeout") {
                scenario.timeoutSeconds = Seconds(value);
            } else if (key == "speed") {
                scenario.speed = Scalar(value, "speed");
                if (scenario.speed != "instant" && scenario.speed != "human") {
                    Fail(value, "speed is instant or human");
                }
            } else if (key == "volatile") {
                if (!value.IsMap()) Fail(value, "volatile takes add and remove lists");
                for (const auto& e : value) {
                    const std::string how = Scalar(e.first, "add or remove");
                    if ((how != "add" && how != "remove") || !e.second.IsSequence()) {
                        Fail(e.first, "volatile takes add and remove lists");
                    }
                    // Names are added and removed in the order written, so a name under both add
                    // and remove ends up as the later of the two says.
                    for (const auto& name : e.second) {
                        if (how == "add") {
                            scenario.volatileElements.insert(Scalar(name, "an element name"));
                        } else {
                            scenario.volatileElements.erase(Scalar(name, "an element name"));
                        }
                    }
                }
            } else if (key == "replay") {
                // Checked by the simulator when it starts: a day log that does not hold stops it.
                const bool list = value.IsSequence() && value.size() > 0;
                if (!value.IsScalar() && !list) {
                    Fail(value, "replay is a day log or a list of them");
                }
                std::vector<YAML::Node> items;
                if (list) {
                    for (const YAML::Node& item : value) items.push_back(item);
                } else {
                    items.push_back(value);
                }
                for (const YAML::Node& item : items) {
                    // Only the path is worked out here, from the scenario's folder as for rules
                    // files.
                    scenario.replay.push_back(
                        BesideScenario(fileName, Scalar(item, "a day log")));
                }
            } else if (key == "replay_mode") {
                scenario.replayMode = Scalar(value, "replay_mode");
                if (scenario.replayMode != "strict" && scenario.replayMode != "fallback") {
                    Fail(value, "replay_mode is strict or fallback");
                }
            } else if (key == "steps") {
                // A plain `steps` list is the short form for a single lane, so the rest of the
                // program deals with lanes alone.
                scenario.lanes.push_back({"lane 1", Steps(value)});
            } else if (key == "lanes") {
                if (!value.IsSequence() || value.size() == 0)
                    Fail(value, "lanes is a list of lanes");
                for (const auto& lane : value) {
                    if (!lane.IsMap() || !lane["steps"]) Fail(lane, "a lane has a name and steps");
                    // A lane without a name is numbered by its place: with two lanes already read,
                    // the next is "lane 3".
                    const std::string name =
                        lane["name"] ? Scalar(lane["name"], "name")
                                     : "lane " + std::to_string(scenario.lanes.size() + 1);
                    scenario.lanes.push_back({name, Steps(lane["steps"])});
                }
            } else {
                Fail(entry.first, "unknown key \"" + key +
                                      "\" (scenario, timeout, speed, volatile, replay, "
                                      "replay_mode, steps, lanes)");
            }
        }
        // Asked after the loop, because the keys may come in any order; the same goes for the
        // clash of steps and lanes below.
        if (scenario.lanes.empty()) Fail(root, "a scenario needs steps or lanes");
        if (root["steps"] && root["lanes"])
            Fail(root["lanes"], "steps and lanes exclude each other");
        if (scenario.name.empty()) scenario.name = fileName;
        for (Lane& lane : scenario.lanes) {
            // Runs last, when the steps have passed their own checks, and stops at the first lane
            // with a rules file that is refused.
            if (auto refused = ReadRulesFiles(lane.steps, fileName)) {
                error = *refused;
                return std::nullopt;
            }
        }
        return scenario;
    } catch (const LoadFailure& failure) {
        error.line = failure.mark.line + 1;
        error.column = failure.mark.column + 1;
        error.message = failure.message;
    } catch (const YAML::Exception& e) {
        // Syntax errors found by yaml-cpp arrive here with marks that also count from 0.
        error.line = e.mark.line + 1;
        error.column = e.mark.column + 1;
        error.message = e.msg;
    }
    return std::nullopt;
}

namespace {

// Searches in the order of the file, going into a repeat before the step after it. The pointer
// leads into the given steps and is valid only as long as they are.
const Step* FirstFaultStep(const std::vector<Step>& steps) {
    for (const Step& step : steps) {
        if (step.kind == Step::Kind::Fault || step.kind == Step::Kind::Rules) return &step;
        if (const Step* nested = FirstFaultStep(step.steps)) return nested;
    }
    return nullptr;
}

}  // namespace

// Tells whether the scenario can run against a control other than the run's own simulator: an
// error names the first thing that prevents it, and an empty result means nothing does. A rules
// step counts even when it asks for the default rules.
std::optional<ScenarioError> FaultStepWithoutSimulator(const Scenario& scenario) {
    const char* const kElsewhere = " needs the run's own simulator, and --control runs against "
                                   "another control";
    if (!scenario.replay.empty()) {
        // A replay belongs to the scenario and not to a step, so there is no line to name.
        return ScenarioError{scenario.file, 0, 0, std::string("a replay") + kElsewhere};
    }
    for (const Lane& lane : scenario.lanes) {
        if (const Step* step = FirstFaultStep(lane.steps)) {
            return ScenarioError{
                scenario.file, step->line, step->column,
                std::string(step->kind == Step::Kind::Rules ? "a rules step" : "a fault step") +
                    kElsewhere};
        }
    }
    return std::nullopt;
}

// Reads the file and passes its path on as the scenario's file name, from which the relative paths
// inside it are then resolved.
std::optional<Scenario> LoadScenarioFile(const std::string& path, ScenarioError& error) {
    const auto text = ReadFileBytes(Utf8Path(path));
    if (!text) {
        error = {path, 0, 0, "cannot read the file"};
        return std::nullopt;
    }
    return LoadScenario(*text, path, error);
}
