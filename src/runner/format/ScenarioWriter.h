#pragma once

// Writes a session the console ran as a scenario file that tillbridge-run plays back, in the
// format the loader reads (docs/scenarios.md): per press a `set:` of what the operator changed
// in the window before it, the `press:` with the prompt's `answer:`, and an `expect:` of the
// reply's CmdStatus and TextResponse; a request sent again as it stood is a `send:` of its
// bytes. No card number is written in the clear: every text is masked by the shared rule.

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "runner/format/WindowValues.h"

// One press of a session.
struct SessionPress {
    // The button pressed, or 0 for `request` sent as it stands.
    int button = 0;
    std::string request;
    // The prompt's texts as the operator confirmed them, by control ID; empty without one.
    std::map<int, std::string> answer;
    // The fields and boxes the operator changed since the previous press ended (or the window
    // opened), with their values at this press, and those the command then changed (the reply
    // read back into the window), with their values after it.
    std::vector<FieldValue> edited;
    std::vector<FieldValue> changed;
    // The press's last reply, if it sent anything: its CmdStatus and TextResponse (none when
    // it has no such element), and the values of its volatile elements (DefaultVolatileElements).
    bool replied = false;
    std::optional<std::string> status;
    std::optional<std::string> textResponse;
    std::vector<std::pair<std::string, std::string>> volatileValues;
};

struct Session {
    std::string name;                 // the scenario's name
    std::string comment;              // lines written first, as YAML comments
    std::vector<FieldValue> opening;  // the window as it opened (ReadWindowValues)
    std::vector<SessionPress> presses;
};

// The scenario's text. A field a press finds changed is set before it, option boxes first (a
// box enables its fields), unless the field is disabled then: it is set at the first later
// press that finds it enabled. A value of four characters or more that an earlier reply
// returned in a volatile element is captured from that reply and set as "${name}", since a
// later run gets its own. A TextResponse with digits is expected as a pattern in which each
// run of digits stands for any (a batch number, a count).
std::string WriteScenario(const Session& session);

// A text as a double-quoted YAML scalar: `"`, `\` and control characters escaped, other bytes
// as they are.
std::string QuotedYaml(std::string_view text);
