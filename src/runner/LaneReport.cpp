/*
 * Writes a lane's outcome as an XML document and reads such a document back into the same
 * structure. The two functions mirror each other: a name or unit changed in one must change in the
 * other, or the value silently reads back as empty, zero or false. Texts travel as element
 * content, numbers and flags as attributes, and repeated elements keep the order of their vectors.
 * Reading fails only when the text does not parse or has no <lane> at its root.
 */
#include "runner/LaneReport.h"

#include <cstdio>
#include <pugixml.hpp>
#include <sstream>

namespace {

// Texts go into element content, where line ends and blanks stay as they are; attributes
// would have them folded into blanks when read back.
void AddText(pugi::xml_node parent, const char* name, const std::string& text) {
    // An empty text still leaves its element behind, which is how an actual value of "" stays
    // distinct from no actual value at all.
    parent.append_child(name).text() = text.c_str();
}

std::string Milliseconds(double ms) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", ms);
    return text;
}

}  // namespace

std::string LaneReportXml(const LaneOutcome& outcome) {
    pugi::xml_document doc;
    pugi::xml_node lane = doc.append_child("lane");
    AddText(lane, "name", outcome.suite.name);
    for (const StepResult& step : outcome.suite.steps) {
        pugi::xml_node s = lane.append_child("step");
        s.append_attribute("start") = Milliseconds(step.startMs).c_str();
        // Seconds in memory, milliseconds in the document: 0.25 is written as "250.000", and the
        // reader divides by 1000 again.
        s.append_attribute("duration") = Milliseconds(step.seconds * 1000).c_str();
        AddText(s, "name", step.name);
        // Leaving the element out loses nothing, since the reader gets an empty string for a
        // missing child.
        if (!step.error.empty()) AddText(s, "error", step.error);
        for (const std::string& failure : step.failures) AddText(s, "failure", failure);
        for (const CheckResult& check : step.checks) {
            pugi::xml_node c = s.append_child("check");
            c.append_attribute("held") = check.held;
            AddText(c, "what", check.what);
            AddText(c, "expected", check.expected);
            if (check.actual) AddText(c, "actual", *check.actual);
        }
    }
    for (const RequestSpan& request : outcome.requests) {
        pugi::xml_node r = lane.append_child("request");
        r.append_attribute("step") = static_cast<unsigned long long>(request.step);
        r.append_attribute("trace") = request.trace;
        r.append_attribute("press") = Milliseconds(request.pressMs).c_str();
        r.append_attribute("reply") = Milliseconds(request.replyMs).c_str();
        r.append_attribute("replied") = request.replied;
        AddText(r, "button", request.button);
    }
    for (const ProgressRow& row : outcome.timeline) {
        pugi::xml_node r = lane.append_child("row");
        r.append_attribute("ms") = Milliseconds(row.ms).c_str();
        // Empty cells are written too: a cell's column is told by its position alone, so skipping
        // one would shift those after it.
        for (const std::string& cell : row.cells) AddText(r, "cell", cell);
    }
    for (const std::string& receipt : outcome.receipts) AddText(lane, "receipt", receipt);
    AddText(lane, "differences", outcome.differences);
    std::ostringstream out;
    // Raw output adds no indentation or line breaks. The reader keeps blank text, so added blanks
    // would become part of the document's content.
    doc.save(out, "", pugi::format_raw, pugi::encoding_utf8);
    return out.str();
}

std::optional<LaneOutcome> ReadLaneReportXml(const std::string& text, std::string& error) {
    pugi::xml_document doc;
    // parse_ws_pcdata keeps a text made only of blanks, which would otherwise read back as empty,
    // and leaving out parse_eol keeps "\r\n" from becoming "\n".
    const pugi::xml_parse_result parsed = doc.load_buffer(
        text.data(), text.size(),
        (pugi::parse_default | pugi::parse_ws_pcdata) & ~pugi::parse_doctype & ~pugi::parse_eol);
    const pugi::xml_node lane = doc.child("lane");
    if (!parsed || !lane) {
        error = parsed ? "no <lane> element" : parsed.description();
        return std::nullopt;
    }
    LaneOutcome outcome;
    outcome.suite.name = lane.child_value("name");
    for (pugi::xml_node s = lane.child("step"); s; s = s.next_sibling("step")) {
        StepResult step;
        step.startMs = s.attribute("start").as_double();
        step.seconds = s.attribute("duration").as_double() / 1000;
        step.name = s.child_value("name");
        step.error = s.child_value("error");
        for (pugi::xml_node f = s.child("failure"); f; f = f.next_sibling("failure")) {
            step.failures.push_back(f.child_value());
        }
        for (pugi::xml_node c = s.child("check"); c; c = c.next_sibling("check")) {
            CheckResult check{c.child_value("what"), c.child_value("expected"), std::nullopt,
                              c.attribute("held").as_bool()};
            // Tests for the element, not for its text: a missing <actual> leaves the optional
            // empty, while an empty one sets it to "".
            if (pugi::xml_node actual = c.child("actual")) check.actual = actual.child_value();
            step.checks.push_back(std::move(check));
        }
        outcome.suite.steps.push_back(std::move(step));
    }
    for (pugi::xml_node r = lane.child("request"); r; r = r.next_sibling("request")) {
        // The braces fill the request by position, so the order here must follow the order of its
        // fields.
        outcome.requests.push_back({r.attribute("step").as_ullong(), r.child_value("button"),
                                    r.attribute("trace").as_int(), r.attribute("press").as_double(),
                                    r.attribute("reply").as_double(),
                                    r.attribute("replied").as_bool()});
    }
    for (pugi::xml_node r = lane.child("row"); r; r = r.next_sibling("row")) {
        ProgressRow row;
        row.ms = r.attribute("ms").as_double();
        std::size_t c = 0;
        // The bound drops cells beyond the row's size instead of writing past its end. With fewer
        // cells, the remaining ones stay as a new row has them.
        for (pugi::xml_node cell = r.child("cell"); cell && c < row.cells.size();
             cell = cell.next_sibling("cell")) {
            row.cells[c++] = cell.child_value();
        }
        outcome.timeline.push_back(std::move(row));
    }
    for (pugi::xml_node r = lane.child("receipt"); r; r = r.next_sibling("receipt")) {
        outcome.receipts.push_back(r.child_value());
    }
    outcome.differences = lane.child_value("differences");
    return outcome;
}
