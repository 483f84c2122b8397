/*
 * Writes a lane's outcome as one XML document and rebuilds the outcome from that document.
 * LaneReportXml passes its free texts through AddText, which picks plain or hexadecimal form, and
 * ReadLaneReportXml takes them back through Reader, which undoes that choice. The two sides meet
 * only in the element and attribute names, so a name changed in one must change in the other.
 * Malformed XML or a wrong root refuses the whole document, while a missing element or attribute
 * reads as an empty or zero value.
 */
#include "runner/LaneReport.h"

#include <charconv>
#include <cstdio>
#include <optional>
#include <string_view>

#include "xml/Document.h"
#include "xml/Writer.h"

namespace {

// Texts go into element content, where line ends and blanks stay as they are; attributes
// would have them folded into blanks when read back. A text holding bytes that XML cannot
// carry (a printer's ESC in a receipt, bytes that are not UTF-8) goes as hexadecimal digits,
// two per byte, so that it too arrives byte for byte.
void AddText(xml::Writer& out, const char* name, const std::string& text) {
    out.Start(name);
    if (xml::CarriesWhole(text)) {
        out.Text(text);
    } else {
        static constexpr char kDigits[] = "0123456789abcdef";
        std::string encoded;
        encoded.reserve(2 * text.size());
        // The byte must be unsigned: a negative char would shift to a negative index into kDigits.
        // ESC, 0x1B, becomes "1b".
        for (const unsigned char byte : text) {
            encoded += kDigits[byte >> 4];
            encoded += kDigits[byte & 0x0F];
        }
        out.Attribute("encoding", "hex");
        out.Text(encoded);
    }
    out.End();
}

// The bytes of an even run of hexadecimal digits; nothing for any other text.
std::optional<std::string> FromHex(std::string_view text) {
    if (text.size() % 2 != 0) return std::nullopt;
    std::string bytes(text.size() / 2, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        unsigned value = 0;
        const char* pair = text.data() + 2 * i;
        // from_chars stops at the first character that is no hexadecimal digit, so the end pointer
        // shows whether both were used: "1g" stops after one and refuses the whole text. Two
        // digits give at most 255, which fits the byte.
        if (std::from_chars(pair, pair + 2, value, 16).ptr != pair + 2) return std::nullopt;
        bytes[i] = static_cast<char>(value);
    }
    return bytes;
}

// Three decimals keep microseconds: a step of 0.0123456 s is written as "12.346" and comes back as
// 0.012346 s.
std::string Milliseconds(double ms) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", ms);
    return text;
}

// The lane report as read: each element's children by name, texts decoded.
class Reader {
public:
    explicit Reader(const xml::Document& doc) : m_doc(doc) {}

    // The children of `element` named `name`, in order.
    std::vector<std::size_t> Children(std::size_t element, std::string_view name) const {
        std::vector<std::size_t> found;
        // Elements are numbered in document order and End gives the number just past an element's
        // subtree, so each jump skips grandchildren. That keeps a step's "name" from being taken
        // for the lane's own.
        for (std::size_t child = element + 1; child < m_doc.End(element);
             child = m_doc.End(child)) {
            if (m_doc.Name(child) == name) found.push_back(child);
        }
        return found;
    }

    // The text of the first child of that name; "" when there is none.
    std::string Text(std::size_t element, std::string_view name) const {
        const std::vector<std::size_t> children = Children(element, name);
        return children.empty() ? std::string() : Text(children.front());
    }

    // An element without the encoding attribute is returned as it stands. Hexadecimal text that
    // does not decode gives "", the same as an empty element.
    std::string Text(std::size_t element) const {
        const std::string_view text = m_doc.Text(element);
        if (m_doc.Attribute(element, "encoding") != "hex") return std::string(text);
        return FromHex(text).value_or(std::string());
    }

    // A missing, unreadable or out-of-range number leaves the zero it starts with. Characters
    // after a valid number are ignored, so "12x" reads as 12.
    template <class Number>
    Number Attribute(std::size_t element, std::string_view name) const {
        Number value{};
        if (const auto text = m_doc.Attribute(element, name)) {
            std::from_chars(text->data(), text->data() + text->size(), value);
        }
        return value;
    }

    bool Flag(std::size_t element, std::string_view name) const {
        return m_doc.Attribute(element, name) == "true";
    }

private:
    // Held by reference, so the document must outlive the Reader.
    const xml::Document& m_doc;
};

}  // namespace

std::string LaneReportXml(const LaneOutcome& outcome) {
    xml::Writer out;
    out.Start("lane");
    AddText(out, "name", outcome.suite.name);
    for (const StepResult& step : outcome.suite.steps) {
        out.Start("step");
        out.Attribute("start", Milliseconds(step.startMs));
        out.Attribute("duration", Milliseconds(step.seconds * 1000));
        AddText(out, "name", step.name);
        // An empty error is left out; the reader's "" for a missing element restores it, and
        // JUnitXml takes an empty error to mean that the step ran.
        if (!step.error.empty()) AddText(out, "error", step.error);
        for (const std::string& failure : step.failures) AddText(out, "failure", failure);
        for (const CheckResult& check : step.checks) {
            out.Start("check");
            out.Attribute("held", check.held ? "true" : "false");
            AddText(out, "what", check.what);
            AddText(out, "expected", check.expected);
            // Written even when the text is empty, because only the element's absence stands for
            // "nothing there".
            if (check.actual) AddText(out, "actual", *check.actual);
            out.End();
        }
        out.End();
    }
    for (const RequestSpan& request : outcome.requests) {
        out.Start("request");
        out.Attribute("step", std::to_string(request.step));
        out.Attribute("trace", std::to_string(request.trace));
        out.Attribute("press", Milliseconds(request.pressMs));
        out.Attribute("reply", Milliseconds(request.replyMs));
        out.Attribute("replied", request.replied ? "true" : "false");
        AddText(out, "button", request.button);
        out.End();
    }
    for (const ProgressRow& row : outcome.timeline) {
        out.Start("row");
        out.Attribute("ms", Milliseconds(row.ms));
        for (const std::string& cell : row.cells) AddText(out, "cell", cell);
        out.End();
    }
    for (const std::string& receipt : outcome.receipts) AddText(out, "receipt", receipt);
    AddText(out, "differences", outcome.differences);
    out.End();
    return out.Take();
}

std::optional<LaneOutcome> ReadLaneReportXml(const std::string& text, std::string& error) {
    xml::Document doc;
    xml::Problem problem;
    // Blanks are kept because texts such as receipts may depend on their spacing.
    if (!doc.Parse(text, &problem, xml::Blanks::Keep, xml::Input::Utf8)) {
        error = "line " + std::to_string(problem.line) + ": " + problem.reason;
        return std::nullopt;
    }
    if (doc.Name(0) != "lane") {
        error = "no <lane> element";
        return std::nullopt;
    }
    const Reader lane(doc);
    LaneOutcome outcome;
    outcome.suite.name = lane.Text(0, "name");
    for (const std::size_t s : lane.Children(0, "step")) {
        StepResult step;
        step.startMs = lane.Attribute<double>(s, "start");
        // Undoes the writer's factor of 1000: 1.5 s travels as "1500.000".
        step.seconds = lane.Attribute<double>(s, "duration") / 1000;
        step.name = lane.Text(s, "name");
        step.error = lane.Text(s, "error");
        for (const std::size_t f : lane.Children(s, "failure")) {
            step.failures.push_back(lane.Text(f));
        }
        for (const std::size_t c : lane.Children(s, "check")) {
            CheckResult check{lane.Text(c, "what"), lane.Text(c, "expected"), std::nullopt,
                              lane.Flag(c, "held")};
            // Looks for the element itself, since Text by name would give "" both for a missing
            // value and for an empty one.
            const std::vector<std::size_t> actual = lane.Children(c, "actual");
            if (!actual.empty()) check.actual = lane.Text(actual.front());
            step.checks.push_back(std::move(check));
        }
        outcome.suite.steps.push_back(std::move(step));
    }
    for (const std::size_t r : lane.Children(0, "request")) {
        // These values are matched by position, so their order must follow the members of
        // RequestSpan.
        outcome.requests.push_back(
            {lane.Attribute<std::size_t>(r, "step"), lane.Text(r, "button"),
             lane.Attribute<std::int32_t>(r, "trace"), lane.Attribute<double>(r, "press"),
             lane.Attribute<double>(r, "reply"), lane.Flag(r, "replied")});
    }
    for (const std::size_t r : lane.Children(0, "row")) {
        ProgressRow row;
        row.ms = lane.Attribute<double>(r, "ms");
        const std::vector<std::size_t> cells = lane.Children(r, "cell");
        // Bounded by both sizes: cells beyond the row's own size are dropped, and places without a
        // cell keep their initial value.
        for (std::size_t c = 0; c < cells.size() && c < row.cells.size(); ++c) {
            row.cells[c] = lane.Text(cells[c]);
        }
        outcome.timeline.push_back(std::move(row));
    }
    for (const std::size_t r : lane.Children(0, "receipt")) {
        outcome.receipts.push_back(lane.Text(r));
    }
    outcome.differences = lane.Text(0, "differences");
    return outcome;
}
