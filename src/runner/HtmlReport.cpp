/*
 * Renders a run as one self-contained HTML page: a summary with links to the failed steps, then
 * per scenario and lane an SVG timeline, a table of steps and the golden differences. HtmlReport
 * builds a Writer, whose methods append to one string, so the order of calls is the order on the
 * page. Text from the run goes through Clean, which masks card numbers, cuts and replaces bad
 * bytes, and then through Escape. The lanes of a scenario share one TimeAxis, and StepAnchor gives
 * the ids by which summary, timeline and step table link up.
 */
#include "runner/HtmlReport.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <map>
#include <optional>
#include <string_view>

#include "cardnumber/CardNumber.h"
#include "xml/Writer.h"

namespace {

// The timeline's geometry, in CSS pixels.
constexpr double kPad = 8;           // left and right of the time axis
constexpr double kMinWidth = 960;    // the time axis of a short run
constexpr double kPerRequest = 8;    // a long run widens the axis to give each request this
constexpr double kMaxWidth = 48000;  // ... up to this; the page scrolls the timeline sideways
// From top to bottom the axis lies at 18, bars fill 22 to 44, bands 48 to 62 and marks 66 to 76 of
// the 80 px height; a change to one row has to shift those below it.
constexpr double kAxisY = 18;
constexpr double kBarY = 22, kBarHeight = 22;
constexpr double kBandY = 48, kBandHeight = 14;
constexpr double kMarkY = 66, kMarkHeight = 10;
constexpr double kSvgHeight = 80;
constexpr double kCharWidth = 6.5;  // of the 11 px labels, for deciding whether one fits
// Limit in bytes for tooltips and the timeline's accessible name, which carry more than a visible
// label but not a text of any length.
constexpr std::size_t kTitleText = 4096;

// Light colours for the pad states, given in the order the states first appear in the run.
constexpr const char* kPadColours[] = {"#9ecae1", "#a1d99b", "#fdd0a2", "#dadaeb",
                                       "#fcbba1", "#c7e9c0", "#fdae6b", "#bcbddc",
                                       "#c6dbef", "#fee391", "#d9d9d9", "#e7cb94"};
constexpr const char* kNoPadState = "#eeeeee";

// printf into a string; every use here is one short SVG element or number.
std::string Format(const char* format, ...) {
    // A longer result is cut at 255 characters without notice, so text from the run is added by
    // concatenation and never through a format argument.
    char text[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    return text;
}

// Covers both kinds of quote as well, so the result fits element text and quoted attributes alike.
// It has to come after Clean, since a cut made after escaping could split an entity in two.
std::string Escape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&#39;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

// A card number's longest written form (19 digits with a separator between each two) is
// shorter than this. A text is masked this far past where it is cut, so that a number running
// over the cut is masked as a whole, and only so far, so that a text of any length costs no
// more than what is shown of it.
constexpr std::size_t kCardSpan = 64;

// The start of a text as the page may show it, and how many bytes of the text it left out.
struct Cleaned {
    std::string text;
    std::size_t omitted = 0;
};

// Card numbers masked, then only characters our XML carries too (xml::CarriedLength): a byte
// that starts no valid UTF-8 character, a control character other than tab and line ends, and
// U+FFFE and U+FFFF each become U+FFFD. At most `limit` bytes come out, ending between
// characters.
Cleaned Clean(std::string_view raw, std::size_t limit) {
    // Masking keeps every byte where it was, so an offset in `text` is one in `raw`.
    const std::string text = cardnumber::Mask(raw.substr(0, limit + kCardSpan));
    std::string out;
    out.reserve(std::min(text.size(), limit));
    constexpr std::string_view kReplacement = "\xEF\xBF\xBD";
    std::size_t i = 0;
    while (i < text.size()) {
        // A length of 0 means the character cannot be carried: one byte of input is used up and
        // the three bytes of U+FFFD come out. Output is thus never shorter than the input read, so
        // a text longer than the limit stops at the limit and not at the end of the masked piece.
        const std::size_t length = xml::CarriedLength(std::string_view(text).substr(i));
        const std::string_view piece =
            length != 0 ? std::string_view(text).substr(i, length) : kReplacement;
        // Breaks off before a piece that would not fit whole: with a limit of 10 and 9 bytes out,
        // a 3-byte character is left out and counted as omitted.
        if (out.size() + piece.size() > limit) break;
        out += piece;
        i += length != 0 ? length : 1;
    }
    // Counted in bytes of the raw text, and from i, so a byte that was replaced does not count as
    // left out.
    return {std::move(out), raw.size() - i};
}

// A note on what a cut left out, "" when nothing was.
std::string Omitted(std::size_t omitted) {
    if (omitted == 0) return "";
    return "<p class=\"more\">&#8230; " + std::to_string(omitted) +
           " more bytes not in this report</p>";
}

// Flow content: the text, or its start with the rest behind a click.
std::string Shown(std::string_view raw) {
    // The size tested is that of the cleaned text, in which each replaced byte has grown to three,
    // so a text of bad bytes can need the fold although its raw size is under the short limit.
    const Cleaned whole = Clean(raw, kReportWholeText);
    if (whole.omitted == 0 && whole.text.size() <= kReportShortText) return Escape(whole.text);
    return "<details class=\"long\"><summary>" +
           Escape(Clean(raw, kReportShortText).text) + "&#8230;</summary><pre>" +
           Escape(whole.text) + "</pre>" + Omitted(whole.omitted) + "</details>";
}

// Phrasing content (a heading, a link): the start of the text, the longer part in its title.
std::string Label(std::string_view raw, std::size_t limit = kReportShortText) {
    // One cut decides here: omitted is 0 when the whole cleaned text fits in `limit`. The tooltip
    // itself ends at kTitleText, without a note on the rest.
    const Cleaned label = Clean(raw, limit);
    if (label.omitted == 0) return Escape(label.text);
    return "<span title=\"" + Escape(Clean(raw, kTitleText).text) + "\">" + Escape(label.text) +
           "&#8230;</span>";
}

// A text of many lines (golden differences) as preformatted text, cut at kReportWholeText.
std::string Block(std::string_view raw) {
    const Cleaned whole = Clean(raw, kReportWholeText);
    return "<pre class=\"block\">" + Escape(whole.text) + "</pre>" + Omitted(whole.omitted);
}

// The text of an SVG <title>, which the browser shows as the element's tooltip.
std::string Tooltip(std::string_view raw) {
    return "<title>" + Escape(Clean(raw, kTitleText).text) + "</title>";
}

// Gives 0.25 as "250 ms", 2.5 as "2.50 s" and 75 as "1 min 15 s".
std::string Seconds(double seconds) {
    if (seconds < 1) return Format("%.0f ms", seconds * 1000);
    if (seconds < 60) return Format("%.2f s", seconds);
    return Format("%d min %.0f s", static_cast<int>(seconds / 60), std::fmod(seconds, 60));
}

// Eight digits with leading zeros: trace 42 reads "00000042", the width the day log uses.
std::string Trace(std::int32_t trace) { return Format("%08d", trace); }

enum class Outcome { Passed, Failed, Error };

// An error outranks failures: a step that has both counts as Error, so each step has exactly one
// outcome.
Outcome OutcomeOf(const StepResult& step) {
    if (!step.error.empty()) return Outcome::Error;
    return step.failures.empty() ? Outcome::Passed : Outcome::Failed;
}

const char* ClassOf(Outcome outcome) {
    switch (outcome) {
        case Outcome::Passed:
            return "ok";
        case Outcome::Failed:
            return "fail";
        case Outcome::Error:
            return "error";
    }
    return "";
}

// Indexes from 0 become numbers from 1: scenario 0, lane 1, step 2 gives "s1-2-3". Scenario
// sections use "s1" and lanes "s1-2", so the ids of the three levels cannot clash.
std::string StepAnchor(std::size_t scenario, std::size_t lane, std::size_t step) {
    return "s" + std::to_string(scenario + 1) + "-" + std::to_string(lane + 1) + "-" +
           std::to_string(step + 1);
}

// The first thing a failed step has to say: its error, else its first failure.
const std::string& FirstProblem(const StepResult& step) {
    // Call it only for a step whose outcome is not Passed: with neither error nor failure, front()
    // would read an empty vector.
    return step.error.empty() ? step.failures.front() : step.error;
}

// The time axis of one scenario: all its lanes' steps, requests and rows.
class TimeAxis {
public:
    // Widens the range over the times of all lanes, so that lanes drawn one below the other line
    // up in time. The width follows the busiest lane: up to 120 requests give 960 px, 500 give
    // 4000, and from 6000 on it stays at 48000.
    explicit TimeAxis(const ReportScenario& scenario) {
        std::size_t requests = 0;
        for (const ReportLane& lane : scenario.lanes) {
            const LaneOutcome& outcome = lane.outcome;
            for (const StepResult& step : outcome.suite.steps) {
                Take(step.startMs);
                Take(step.startMs + step.seconds * 1000);
            }
            for (const RequestSpan& request : outcome.requests) {
                Take(request.pressMs);
                Take(request.replyMs);
            }
            for (const ProgressRow& row : outcome.timeline) Take(row.ms);
            requests = std::max(requests, outcome.requests.size());
        }
        // True only when no time was taken and both ends still have their infinities; an axis from
        // 0 to 0 keeps the arithmetic finite.
        if (m_end < m_origin) m_origin = m_end = 0;
        m_width = std::clamp(static_cast<double>(requests) * kPerRequest, kMinWidth, kMaxWidth);
    }

    double End() const { return m_end; }
    double Width() const { return m_width; }
    double X(double ms) const {
        // At least 1 ms, so that a range of zero length does not divide by zero.
        const double span = std::max(m_end - m_origin, 1.0);
        return kPad + (ms - m_origin) / span * m_width;
    }
    // Offset from the scenario's start, "+1.234 s".
    std::string Offset(double ms) const { return Format("+%.3f s", (ms - m_origin) / 1000); }

    // Ticks 1, 2 or 5 times a power of ten apart, at least 90 px from each other.
    std::string Ticks() const {
        const double span = std::max(m_end - m_origin, 1.0);
        const double least = span * 90 / m_width;
        // With 10 s on 960 px, least is 937.5 ms; the power of ten below it is 100, and of 100,
        // 200, 500 and 1000 the first to reach least is 1000, which puts the ticks 96 px apart.
        // Factor 10 is there for values like this, above five times the power.
        double step = std::pow(10.0, std::floor(std::log10(least)));
        for (double factor : {1.0, 2.0, 5.0, 10.0}) {
            if (step * factor >= least) {
                step *= factor;
                break;
            }
        }
        std::string out =
            Format("<line class=\"axis\" x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\"/>", kPad,
                   kAxisY, kPad + m_width, kAxisY);
        // Adding up steps gathers rounding errors; the thousandth of a step keeps the last tick
        // when it falls on the end of the span.
        for (double t = 0; t <= span + step / 1000; t += step) {
            const double x = X(m_origin + t);
            out += Format("<line class=\"tick\" x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\"/>",
                          x, kAxisY - 4, x, kAxisY);
            // The first label grows rightwards and one within 30 px of the right end leftwards, so
            // neither is cut off by the edge of the drawing.
            const char* anchor = t == 0 ? "start" : x > kPad + m_width - 30 ? "end" : "middle";
            out += Format("<text class=\"ticklabel\" x=\"%.1f\" y=\"%.1f\" text-anchor=\"%s\">", x,
                          kAxisY - 6, anchor) +
                   (step >= 1000 ? Format("%g s", t / 1000) : Format("%g ms", t)) + "</text>";
        }
        return out;
    }

private:
    void Take(double ms) {
        m_origin = std::min(m_origin, ms);
        m_end = std::max(m_end, ms);
    }
    // Starts as an empty range, the wrong way round, so that the first time taken sets both ends.
    double m_origin = HUGE_VAL;
    double m_end = -HUGE_VAL;
    double m_width = kMinWidth;
};

// Holds a reference to the run, which has to outlive it, and serves for one page: Write moves the
// text out at its end.
class Writer {
public:
    explicit Writer(const RunReport& run) : m_run(run) {}

    std::string Write() {
        m_out += "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n";
        m_out += "<title>Scenario run";
        if (!m_run.started.empty()) m_out += " " + Escape(Clean(m_run.started, 80).text);
        m_out += "</title>\n<style>\n" + std::string(kStyle) + "</style>\n</head>\n<body>\n<main>\n";
        m_out += "<h1>Scenario run</h1>\n";
        Summary();
        for (std::size_t s = 0; s < m_run.scenarios.size(); ++s) Scenario(s);
        m_out += "</main>\n</body>\n</html>\n";
        return std::move(m_out);
    }

private:
    static constexpr std::string_view kStyle =
        "body{font-family:system-ui,sans-serif;font-size:14px;margin:16px 24px;color:#222}\n"
        "h1{font-size:22px}h2{font-size:18px;margin-top:28px;border-bottom:1px solid #bbb}"
        "h3{font-size:15px;margin-top:18px}\n"
        "table{border-collapse:collapse}td,th{padding:2px 8px;text-align:left;"
        "vertical-align:top}\n"
        "#summary td,#summary th{border:1px solid #ccc;font-size:15px}"
        "#summary td{text-align:right;min-width:60px}\n"
        ".steps{width:100%}.steps>tbody>tr>td{border-top:1px solid #e4e4e4}\n"
        "tr.fail>td,tr.error>td,.problems,.failtext{color:#b00020}"
        "tr.fail>td:first-child,tr.error>td:first-child{border-left:4px solid #d0312d}\n"
        ".checks td,.checks th{font-size:12px;border:1px solid #e4e4e4}"
        ".checks tr.notheld td{background:#fde7e9}.nothing{color:#666;font-style:italic}\n"
        ".file,.when{color:#666}.more{color:#666;font-style:italic;margin:2px 0}\n"
        "pre{white-space:pre-wrap;word-break:break-all;margin:2px 0;font-size:12px}"
        "details.long summary{cursor:pointer}\n"
        ".timeline{overflow-x:auto;border:1px solid #ddd;background:#fcfcfc}"
        "svg text{font-size:11px;font-family:system-ui,sans-serif}\n"
        ".axis,.tick{stroke:#888}.ticklabel{fill:#555;font-size:10px}\n"
        ".req{fill:#4a7fc1}.req.fail{fill:#d0312d}.req.noreply{fill:#d0312d;opacity:.6}"
        ".reqlabel{fill:#fff;pointer-events:none}\n"
        ".bandlabel{fill:#333;pointer-events:none;font-size:10px}"
        ".failmark{fill:#d0312d}\n"
        ".legend span{display:inline-block;margin-right:12px;font-size:12px}"
        ".legend i{display:inline-block;width:12px;height:12px;margin-right:4px;"
        "vertical-align:middle;border:1px solid #aaa}\n";

    void Summary() {
        std::size_t steps = 0, failed = 0, errors = 0;
        for (const ReportScenario& scenario : m_run.scenarios) {
            for (const ReportLane& lane : scenario.lanes) {
                steps += lane.outcome.suite.steps.size();
                failed += static_cast<std::size_t>(lane.outcome.suite.Failures());
                errors += static_cast<std::size_t>(lane.outcome.suite.Errors());
            }
        }
        if (!m_run.started.empty()) {
            m_out += "<p class=\"when\">Started " + Label(m_run.started);
            if (!m_run.shard.empty()) m_out += ", shard " + Label(m_run.shard);
            m_out += "</p>\n";
        }
        m_out +=
            "<table id=\"summary\"><tr><th>Scenarios</th><th>Steps</th><th>Passed</th>"
            "<th>Failed</th><th>Errors</th><th>Time</th></tr>\n<tr>";
        // Passed is what remains of the steps, which relies on Failures() and Errors() not
        // counting one step twice, as the subtraction is unsigned.
        const std::pair<const char*, std::string> cells[] = {
            {"sum-scenarios", std::to_string(m_run.scenarios.size())},
            {"sum-steps", std::to_string(steps)},
            {"sum-passed", std::to_string(steps - failed - errors)},
            {"sum-failed", std::to_string(failed)},
            {"sum-errors", std::to_string(errors)},
            {"sum-time", Seconds(m_run.seconds)}};
        for (const auto& [id, text] : cells) {
            m_out += "<td id=\"" + std::string(id) + "\">" + text + "</td>";
        }
        m_out += "</tr></table>\n";
        if (!m_run.problems.empty()) {
            m_out += "<ul id=\"problems\" class=\"problems\">\n";
            for (const std::string& problem : m_run.problems) {
                m_out += "<li>" + Shown(problem) + "</li>\n";
            }
            m_out += "</ul>\n";
        }
        if (m_run.scenarios.empty()) m_out += "<p>No scenario ran.</p>\n";
        // The list below is built from OutcomeOf, not from the two counts, which only decide
        // whether it appears.
        if (failed + errors == 0) return;
        m_out += "<h2>Failed steps</h2>\n<ol id=\"failed-steps\">\n";
        for (std::size_t s = 0; s < m_run.scenarios.size(); ++s) {
            const ReportScenario& scenario = m_run.scenarios[s];
            for (std::size_t l = 0; l < scenario.lanes.size(); ++l) {
                const ReportLane& lane = scenario.lanes[l];
                const auto& steps = lane.outcome.suite.steps;
                for (std::size_t i = 0; i < steps.size(); ++i) {
                    if (OutcomeOf(steps[i]) == Outcome::Passed) continue;
                    std::string where = scenario.name;
                    // The lane's name helps only when there are several; Scenario leaves out the
                    // lane heading by the same rule.
                    if (scenario.lanes.size() > 1) where += " / " + lane.name;
                    m_out += "<li><a class=\"faillink\" href=\"#" + StepAnchor(s, l, i) + "\">" +
                             Label(where, 80) + ", step " + Label(steps[i].name, 80) +
                             "</a>: <span class=\"failtext\">" + Label(FirstProblem(steps[i])) +
                             "</span></li>\n";
                }
            }
        }
        m_out += "</ol>\n";
    }

    void Scenario(std::size_t s) {
        const ReportScenario& scenario = m_run.scenarios[s];
        const TimeAxis axis(scenario);
        m_out += "<section class=\"scenario\" id=\"s" + std::to_string(s + 1) + "\">\n<h2>" +
                 Label(scenario.name) + "</h2>\n<p class=\"file\">" + Label(scenario.file) +
                 "</p>\n";
        for (std::size_t l = 0; l < scenario.lanes.size(); ++l) {
            const ReportLane& lane = scenario.lanes[l];
            m_out += "<section class=\"lane\" id=\"s" + std::to_string(s + 1) + "-" +
                     std::to_string(l + 1) + "\">\n";
            if (scenario.lanes.size() > 1) m_out += "<h3>Lane " + Label(lane.name) + "</h3>\n";
            Timeline(axis, s, l);
            Steps(axis, s, l);
            if (!lane.outcome.differences.empty()) {
                m_out +=
                    "<h4>Differences from the golden run</h4>\n" + Block(lane.outcome.differences);
            }
            m_out += "</section>\n";
        }
        m_out += "</section>\n";
    }

    const char* PadColour(const std::string& state) {
        if (state.empty()) return kNoPadState;
        // emplace leaves a known state's number alone and gives a new state the next one, so a
        // state keeps its colour through the whole page, as m_padColours belongs to the Writer.
        // There are 12 colours: the 13th state gets the first one again.
        const auto [found, added] = m_padColours.emplace(state, m_padColours.size());
        return kPadColours[found->second % std::size(kPadColours)];
    }

    // Requests as bars from press to reply, the pad states under them as bands from one row's
    // arrival to the next, and a red mark under each failed step, linked to the step.
    void Timeline(const TimeAxis& axis, std::size_t s, std::size_t l) {
        const LaneOutcome& outcome = m_run.scenarios[s].lanes[l].outcome;
        const auto& steps = outcome.suite.steps;
        // A group, not an image: the bars and marks inside are links a keyboard reaches.
        const ReportScenario& scenario = m_run.scenarios[s];
        std::string name = "Timeline of " + scenario.name;
        if (scenario.lanes.size() > 1) name += ", lane " + scenario.lanes[l].name;
        m_out += Format(
                     "<div class=\"timeline\"><svg class=\"lanetimeline\" width=\"%.0f\" "
                     "height=\"%.0f\" viewBox=\"0 0 %.0f %.0f\" role=\"group\" aria-label=\"",
                     axis.Width() + 2 * kPad, kSvgHeight, axis.Width() + 2 * kPad, kSvgHeight) +
                 Escape(Clean(name, kTitleText).text) + "\">";
        m_out += axis.Ticks();
        // A map, so the legend comes in the order of the state names, not of first appearance as
        // the colours do.
        std::map<std::string, const char*> legend;
        for (std::size_t r = 0; r < outcome.timeline.size(); ++r) {
            const ProgressRow& row = outcome.timeline[r];
            // The last row's band runs to the end of the scenario's axis, which may lie past this
            // lane's own last event.
            const double end =
                r + 1 < outcome.timeline.size() ? outcome.timeline[r + 1].ms : axis.End();
            const double x = axis.X(row.ms);
            // Never under 1 px, so a state that lasted only a moment can still be seen and pointed
            // at.
            const double width = std::max(axis.X(end) - x, 1.0);
            // Cell 1 holds the pad state; the tooltip also reads cells 0, 2 and 3, so a row needs
            // at least four.
            const std::string& state = row.cells[1];
            const char* colour = PadColour(state);
            legend.emplace(state, colour);
            m_out += Format(
                         "<rect class=\"band\" x=\"%.1f\" y=\"%.1f\" width=\"%.1f\" "
                         "height=\"%.1f\" fill=\"%s\">",
                         x, kBandY, width, kBandHeight, colour) +
                     Tooltip(row.cells[0] + " (" + axis.Offset(row.ms) + ") pad state " + state +
                             ", " + row.cells[2] + ", " + row.cells[3]) +
                     "</rect>";
            const std::string shown = Clean(state, kTitleText).text;
            // size() counts bytes, so a label beyond ASCII is taken as wider than it is and is
            // left out rather than run over its band. A state of 6 letters needs 45 px.
            if (!shown.empty() && width >= kCharWidth * shown.size() + 6) {
                m_out += Format("<text class=\"bandlabel\" x=\"%.1f\" y=\"%.1f\">", x + 3,
                                kBandY + kBandHeight - 3) +
                         Escape(shown) + "</text>";
            }
        }
        for (const RequestSpan& request : outcome.requests) {
            // A request whose step number lies outside the lane's steps gets a plain group instead
            // of a link, and no "fail" class, since there is no step to point at or to ask.
            const bool known = request.step < steps.size();
            const bool failed = known && OutcomeOf(steps[request.step]) != Outcome::Passed;
            const double x = axis.X(request.pressMs);
            const double width = std::max(axis.X(request.replyMs) - x, 1.5);
            const std::string label = request.button + " #" + Trace(request.trace);
            std::string tip = request.button + ", trace " + Trace(request.trace) + ", " +
                              Seconds((request.replyMs - request.pressMs) / 1000) + ", step " +
                              std::to_string(request.step + 1);
            if (!request.replied) tip += ", no reply";
            m_out += (known ? "<a href=\"#" + StepAnchor(s, l, request.step) + "\">" : "<g>") +
                     Tooltip(tip) +
                     Format(
                         "<rect class=\"req%s%s\" x=\"%.1f\" y=\"%.1f\" width=\"%.1f\" "
                         "height=\"%.1f\"/>",
                         failed ? " fail" : "", request.replied ? "" : " noreply", x, kBarY, width,
                         kBarHeight);
            const std::string shown = Clean(label, kTitleText).text;
            if (width >= kCharWidth * shown.size() + 8) {
                m_out += Format("<text class=\"reqlabel\" x=\"%.1f\" y=\"%.1f\">", x + 4,
                                kBarY + kBarHeight - 7) +
                         Escape(shown) + "</text>";
            }
            m_out += known ? "</a>" : "</g>";
        }
        for (std::size_t i = 0; i < steps.size(); ++i) {
            if (OutcomeOf(steps[i]) == Outcome::Passed) continue;
            // Set at the moment the step ended. The path goes from x - 5 ten px to the right and
            // then down to x, a triangle whose tip marks that moment.
            const double x = axis.X(steps[i].startMs + steps[i].seconds * 1000);
            m_out += "<a class=\"faillink\" href=\"#" + StepAnchor(s, l, i) + "\">" +
                     Tooltip(steps[i].name + ": " + FirstProblem(steps[i])) +
                     Format("<path class=\"failmark\" d=\"M%.1f %.1fh10l-5 %.1fz\"/></a>", x - 5,
                            kMarkY, kMarkHeight);
        }
        m_out += "</svg></div>\n";
        if (legend.empty()) return;
        m_out += "<p class=\"legend\">Pad states: ";
        for (const auto& [state, colour] : legend) {
            m_out += "<span><i style=\"background:" + std::string(colour) + "\"></i>" +
                     (state.empty() ? "<span class=\"nothing\">none</span>" : Label(state, 40)) +
                     "</span>";
        }
        m_out += "</p>\n";
    }

    void Steps(const TimeAxis& axis, std::size_t s, std::size_t l) {
        const auto& steps = m_run.scenarios[s].lanes[l].outcome.suite.steps;
        m_out +=
            "<table class=\"steps\"><thead><tr><th>Step</th><th>Result</th><th>Start</th>"
            "<th>Time</th></tr></thead><tbody>\n";
        for (std::size_t i = 0; i < steps.size(); ++i) {
            const StepResult& step = steps[i];
            const Outcome outcome = OutcomeOf(step);
            // This row's id is the target of the links in the summary and the timeline, so it must
            // come from the same StepAnchor numbers.
            m_out += "<tr id=\"" + StepAnchor(s, l, i) + "\" class=\"" + ClassOf(outcome) +
                     "\"><td>" + Shown(step.name) + "</td><td>" +
                     (outcome == Outcome::Passed   ? "passed"
                      : outcome == Outcome::Failed ? "FAILED"
                                                   : "ERROR") +
                     "</td><td>" + axis.Offset(step.startMs) + "</td><td>" + Seconds(step.seconds) +
                     "</td></tr>\n";
            // A passed step gets a detail row too when it has checks, so that what held can be
            // read as well as what did not.
            if (!step.error.empty() || !step.failures.empty() || !step.checks.empty()) {
                m_out += "<tr class=\"detail\"><td colspan=\"4\">";
                Details(step);
                m_out += "</td></tr>\n";
            }
        }
        m_out += "</tbody></table>\n";
    }

    void Details(const StepResult& step) {
        if (!step.error.empty() || !step.failures.empty()) {
            m_out += "<ul class=\"failtext\">";
            // The error goes ahead of the failures, as FirstProblem picks it, so the text beside
            // the link in the summary is the first entry here.
            if (!step.error.empty()) m_out += "<li>" + Shown(step.error) + "</li>";
            for (const std::string& failure : step.failures) {
                m_out += "<li>" + Shown(failure) + "</li>";
            }
            m_out += "</ul>";
        }
        if (step.checks.empty()) return;
        m_out +=
            "<table class=\"checks\"><tr><th>Check</th><th>Expected</th><th>Actual</th>"
            "<th>Held</th></tr>";
        for (const CheckResult& check : step.checks) {
            m_out += std::string("<tr class=\"") + (check.held ? "held" : "notheld") + "\"><td>" +
                     Shown(check.what) + "</td><td>" + Shown(check.expected) + "</td><td>" +
                     Actual(check.actual) + "</td><td>" + (check.held ? "yes" : "NO") +
                     "</td></tr>";
        }
        m_out += "</table>";
    }

    static std::string Actual(const std::optional<std::string>& actual) {
        // No value and an empty value are different findings, and each gets its own word, as Shown
        // would print nothing for an empty text.
        if (!actual) return "<span class=\"nothing\">nothing</span>";
        if (actual->empty()) return "<span class=\"nothing\">empty</span>";
        return Shown(*actual);
    }

    const RunReport& m_run;
    std::string m_out;
    std::map<std::string, std::size_t> m_padColours;
};

}  // namespace

// The Writer lives only for this expression, so its reference to `run` is gone before the caller
// uses the page.
std::string HtmlReport(const RunReport& run) { return Writer(run).Write(); }
