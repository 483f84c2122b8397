#pragma once

// A scenario: what a tester does in the window, step by step, and what they expect to see.
// Steps name controls by what the window shows (a field's label, a button's caption); the
// loader resolves every name before anything runs, so a typo fails the scenario up front.

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace re2 {
class RE2;
}

// A check of one text: equal, matching a regular expression, containing, present or absent.
struct ValueCheck {
    enum class Kind { Equals, Regex, Contains, Present, Absent };
    Kind kind = Kind::Equals;
    std::string value;  // may hold ${name} captures, filled in when the step runs (not a regex)
    // A regex's pattern, compiled once when the scenario is read (RE2: linear-time matching,
    // bounded memory); shared by the copies of the check.
    std::shared_ptr<const re2::RE2> pattern;
    std::string Describe() const;
};

struct Step {
    enum class Kind { Set, Press, Wait, Expect, Capture, Repeat, Fault, Send, Rules };
    Kind kind = Kind::Set;
    int line = 0;  // 1-based place in the scenario file, for messages
    int column = 0;

    // Set: control ID and text ("true"/"false" for a check box; an item's text for a list).
    std::vector<std::pair<int, std::string>> values;

    // Press: the button; the prompt's answer (IDOK with texts by control ID, or IDCANCEL).
    int button = 0;
    std::string caption;
    bool answerCancel = false;
    std::map<int, std::string> answer;
    double cancelAfterSeconds = 0;  // > 0: press the Please Wait window's Cancel this much later

    // Wait: until the progress list holds at least `rows` rows.
    int rows = 0;
    double timeoutSeconds = 0;  // 0: the scenario's default

    // Expect.
    std::vector<std::pair<std::string, ValueCheck>> reply;  // reply elements by name
    std::vector<std::pair<int, ValueCheck>> fields;         // window fields by control ID
    std::optional<ValueCheck> textResponse;
    // Rows of the progress list: row index (negative counts from the end, kAnyRow for any row
    // that passes every check of the entry), column -> check.
    static constexpr int kAnyRow = -1000000000;
    std::vector<std::pair<int, std::vector<std::pair<int, ValueCheck>>>> progressRows;
    std::optional<ValueCheck> receipt;
    // Every request and reply of the lane so far in the day log, under consecutive trace numbers.
    bool dayLogConsistent = false;

    // Capture: variable name -> reply element name.
    std::vector<std::pair<std::string, std::string>> captures;

    // Repeat: `count` times the nested steps.
    int count = 0;
    std::vector<Step> steps;

    // Fault: the simulator's fault specs, or "clear", sent in order before the next step.
    std::vector<std::string> faults;

    // Send: a request sent as it stands, as the history's Send Again sends one (no capture is
    // filled into it).
    std::string request;

    // Rules: a rules file, checked when the scenario is read, loaded into the simulator over its
    // default rules for the rest of the file; no source for the default rules alone again.
    std::string rulesSource;  // the file as the step names it
    std::string rulesText;

    std::string Describe() const;
};

struct Lane {
    std::string name;
    std::vector<Step> steps;
};

struct Scenario {
    std::string name;
    std::string file;
    double timeoutSeconds = 30;
    std::string speed = "instant";           // the private simulator's pace: instant or human
    std::set<std::string> volatileElements;  // the default list, extended or narrowed
    std::vector<Lane> lanes;                 // one lane unless the file lists several
    std::string text;                        // the file as read, for the evidence pack
    // Day logs the private simulator answers with (its --replay), by their paths, and its
    // --replay-mode.
    std::vector<std::string> replay;
    std::string replayMode = "strict";
};

struct ScenarioError {
    std::string file;
    int line = 0;
    int column = 0;
    std::string message;
    std::string Describe() const;  // "file:line:column: message"
};

// Reads a scenario from YAML text. Nothing on failure, with `error` saying where and why.
std::optional<Scenario> LoadScenario(const std::string& yamlText, const std::string& fileName,
                                     ScenarioError& error);
std::optional<Scenario> LoadScenarioFile(const std::string& path, ScenarioError& error);

// The scenario's first fault or rules step, or its replay, as an error, for a run without a
// simulator of its own (they are the simulator's to play); nothing when it has none.
std::optional<ScenarioError> FaultStepWithoutSimulator(const Scenario& scenario);
