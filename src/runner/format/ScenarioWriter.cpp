#include "runner/format/ScenarioWriter.h"

#include <algorithm>
#include <cstdio>

#include "cardnumber/CardNumber.h"
#include "runner/format/ControlNames.h"
#include "window/ControlTable.h"

namespace {

// Shorter values are too common to tell which reply, if any, they came from.
constexpr std::size_t kShortestCaptured = 4;

// One escape per byte: the YAML double-quoted form.
void AppendEscaped(std::string& out, char c) {
    switch (c) {
        case '"':
            out += "\\\"";
            return;
        case '\\':
            out += "\\\\";
            return;
        case '\0':
            out += "\\0";
            return;
        case '\t':
            out += "\\t";
            return;
        case '\n':
            out += "\\n";
            return;
        case '\r':
            out += "\\r";
            return;
        default:
            break;
    }
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7f) {
        char hex[8];
        std::snprintf(hex, sizeof hex, "\\x%02x", u);
        out += hex;
        return;
    }
    out += c;  // bytes of 0x80 and above go through as they are
}

// A value the runner fills captures into: "${" written as "$${", which the runner reads back
// as a literal "${".
std::string Literal(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '$' && i + 1 < text.size() && text[i + 1] == '{') out += '$';
        out += text[i];
    }
    return out;
}

std::string Masked(std::string_view text) { return cardnumber::Mask(text); }

// A pattern matching `text` as it stands but for its runs of digits, each of which stands for
// any run of digits (RE2 syntax, anchored): metacharacters escaped, control characters by
// their code.
std::string DigitsPattern(std::string_view text) {
    constexpr std::string_view kMeta = "\\.+*?()|[]{}^$";
    std::string pattern = "^";
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto u = static_cast<unsigned char>(text[i]);
        if (u >= '0' && u <= '9') {
            while (i + 1 < text.size() && text[i + 1] >= '0' && text[i + 1] <= '9') ++i;
            pattern += "[0-9]+";
        } else if (u < 0x20 || u == 0x7f) {
            char code[8];
            std::snprintf(code, sizeof code, "\\x%02X", u);
            pattern += code;
        } else {
            if (kMeta.find(text[i]) != std::string_view::npos) pattern += '\\';
            pattern += text[i];
        }
    }
    return pattern + "$";
}

bool HasDigit(std::string_view text) {
    return std::any_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The check of an expected reply value, as flow YAML.
std::string Expected(const std::optional<std::string>& value, bool digitsVary) {
    if (!value) return "{ absent: true }";
    const std::string text = Masked(*value);
    if (digitsVary && HasDigit(text)) return "{ regex: " + QuotedYaml(DigitsPattern(text)) + " }";
    return QuotedYaml(Literal(text));
}

// `request` as a double-quoted scalar broken after each line end, each further line indented
// by `indent` blanks; a blank that starts a line is escaped, since YAML drops it.
std::string QuotedLines(std::string_view request, int indent) {
    std::string out = "\"";
    bool lineStart = false;
    for (std::size_t i = 0; i < request.size(); ++i) {
        if (lineStart) {
            out += "\\\n" + std::string(static_cast<std::size_t>(indent), ' ');
            lineStart = false;
            if (request[i] == ' ') {
                out += "\\x20";
                continue;
            }
        }
        AppendEscaped(out, request[i]);
        lineStart = request[i] == '\n' && i + 1 < request.size();
    }
    return out + "\"";
}

struct Capture {
    std::string value;
    std::size_t press;
    std::string element;
};

// What one press writes; its captures follow its steps once a later press needs them.
struct PressSteps {
    std::string steps;
    std::vector<std::pair<std::string, std::string>> captures;  // name -> element
};

class Writer {
public:
    explicit Writer(const Session& session) : m_session(session) {
        for (const FieldValue& value : session.opening) {
            m_window[value.id] = value;
            m_played[value.id] = value.text;
        }
    }

    std::string Text() {
        for (std::size_t p = 0; p < m_session.presses.size(); ++p) WritePress(p);
        std::string out;
        for (std::size_t at = 0; at < m_session.comment.size();) {
            std::size_t end = m_session.comment.find('\n', at);
            if (end == std::string::npos) end = m_session.comment.size();
            out += "# " + Masked(m_session.comment.substr(at, end - at)) + "\n";
            at = end + 1;
        }
        out += "scenario: " + QuotedYaml(Masked(m_session.name)) + "\n";
        out += m_pressSteps.empty() ? "steps: []\n" : "steps:\n";
        for (const PressSteps& press : m_pressSteps) {
            out += press.steps;
            if (press.captures.empty()) continue;
            out += "  - capture:\n";
            for (const auto& [name, element] : press.captures) {
                out += "      " + name + ": " + QuotedYaml(element) + "\n";
            }
        }
        return out;
    }

private:
    void WritePress(std::size_t index) {
        const SessionPress& press = m_session.presses[index];
        PressSteps& out = m_pressSteps.emplace_back();
        for (const FieldValue& value : press.edited) m_window[value.id] = value;
        if (press.button != 0) {
            out.steps += SetStep();
            out.steps +=
                "  - press: " + QuotedYaml(ScenarioName(press.button, NameUse::Button)) + "\n";
            std::string answer;
            for (const int id : PromptFields(press.button)) {
                const auto text = press.answer.find(id);
                if (text == press.answer.end()) continue;
                answer += "      " + QuotedYaml(PromptFieldName(press.button, id)) + ": " +
                          QuotedYaml(Literal(Masked(text->second))) + "\n";
            }
            if (!answer.empty()) out.steps += "    answer:\n" + answer;
        } else {
            out.steps += "  - send: " + QuotedLines(Masked(press.request), 6) + "\n";
        }
        if (press.replied) {
            out.steps += "  - expect:\n      reply:\n";
            out.steps += "        CmdStatus: " + Expected(press.status, false) + "\n";
            out.steps += "        TextResponse: " + Expected(press.textResponse, true) + "\n";
            for (const auto& [element, value] : press.volatileValues) {
                if (value.size() >= kShortestCaptured)
                    m_captures.push_back({value, index, element});
            }
        }
        // What the reply put into the window it puts there in a later run too, with that
        // run's own values.
        for (const FieldValue& value : press.changed) {
            m_window[value.id] = value;
            m_played[value.id] = value.text;
        }
    }

    // The fields a run must set to hold what this press found, boxes first.
    std::string SetStep() {
        std::vector<std::string> lines[2];  // boxes, then the others
        for (const ControlSpec& spec : ConsoleControls()) {
            const auto found = m_window.find(spec.id);
            if (found == m_window.end()) continue;
            const FieldValue& value = found->second;
            std::string& played = m_played[spec.id];
            if (played == value.text || !value.enabled) continue;  // a disabled one waits
            played = value.text;
            const bool box = spec.kind == ControlKind::CheckBox;
            const std::string name = QuotedYaml(ScenarioName(spec.id, NameUse::Field));
            lines[box ? 0 : 1].push_back("      " + name + ": " +
                                         (box ? value.text : SetValue(value.text)) + "\n");
        }
        if (lines[0].empty() && lines[1].empty()) return {};
        std::string step = "  - set:\n";
        for (const auto& group : lines) {
            for (const std::string& line : group) step += line;
        }
        return step;
    }

    // A field's value, or the capture of the earlier reply that returned it.
    std::string SetValue(const std::string& text) {
        if (text.size() >= kShortestCaptured) {
            for (auto it = m_captures.rbegin(); it != m_captures.rend(); ++it) {
                if (it->value == text) return QuotedYaml("${" + CaptureName(*it) + "}");
            }
        }
        return QuotedYaml(Literal(Masked(text)));
    }

    // The name of a capture, added after its press the first time a set needs it.
    std::string CaptureName(const Capture& capture) {
        std::string name;
        for (char c : capture.element) {
            const bool word = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                              (c >= '0' && c <= '9') || c == '_';
            name += word ? c : '_';
        }
        name += "_" + std::to_string(capture.press + 1);
        auto& captures = m_pressSteps[capture.press].captures;
        if (std::none_of(captures.begin(), captures.end(),
                         [&name](const auto& c) { return c.first == name; })) {
            captures.emplace_back(name, capture.element);
        }
        return name;
    }

    const Session& m_session;
    std::map<int, FieldValue> m_window;   // the session's window
    std::map<int, std::string> m_played;  // what a run's window holds at the same point
    std::vector<Capture> m_captures;
    std::vector<PressSteps> m_pressSteps;
};

}  // namespace

std::string QuotedYaml(std::string_view text) {
    std::string out = "\"";
    for (char c : text) AppendEscaped(out, c);
    return out + "\"";
}

std::string WriteScenario(const Session& session) { return Writer(session).Text(); }
