/*
 * Builds run results by hand, renders them with HtmlReport and searches the page's text with
 * regular expressions. Step and OneLane make the input; Bars and All pull positions, links and ids
 * out of the page. The tests check that texts are escaped and cut, that bars and bands sit in
 * proportion to their times, that links reach their anchors and that the totals add up. The
 * patterns depend on the order of attributes in the page, so a change of markup can fail a test
 * though the page still looks right.
 */
#include <gtest/gtest.h>

#include <regex>
#include <set>

#include "runner/HtmlReport.h"

namespace {

// A step of `ms` milliseconds from `startMs`.
StepResult Step(const std::string& name, double startMs, double ms,
                std::vector<std::string> failures = {}, std::string error = {}) {
    StepResult step;
    step.name = name;
    step.startMs = startMs;
    // The start stays in milliseconds, but the duration is stored in seconds: 100 ms becomes 0.1.
    step.seconds = ms / 1000;
    step.failures = std::move(failures);
    step.error = std::move(error);
    return step;
}

RunReport OneLane(LaneOutcome outcome, const std::string& name = "Sale") {
    RunReport run;
    run.scenarios.push_back({name, "sale.yaml", {{"lane 1", std::move(outcome)}}});
    return run;
}

struct Bar {
    std::string classes;
    double x;
    double width;
};

// The request bars of a report, in document order.
std::vector<Bar> Bars(const std::string& html) {
    // The class must begin with "req", which leaves out the bands of the pad states. The whole
    // class list is kept, so that a test can tell "req" from "req fail".
    static const std::regex bar(
        R"re(<rect class="(req[^"]*)" x="([0-9.]+)" y="[0-9.]+" width="([0-9.]+)")re");
    std::vector<Bar> bars;
    for (auto it = std::sregex_iterator(html.begin(), html.end(), bar);
         it != std::sregex_iterator(); ++it) {
        bars.push_back({(*it)[1], std::stod((*it)[2]), std::stod((*it)[3])});
    }
    return bars;
}

// Gives the first group of each match in page order, repeats included, so a pattern needs a group.
std::vector<std::string> All(const std::string& html, const std::string& pattern) {
    const std::regex re(pattern);
    std::vector<std::string> found;
    for (auto it = std::sregex_iterator(html.begin(), html.end(), re); it != std::sregex_iterator();
         ++it) {
        found.push_back((*it)[1]);
    }
    return found;
}

// Every text the report shows, in every place it shows one: it must come out as text.
struct EscapeCase {
    const char* label;
    std::string text;
    std::string shown;   // what the page holds instead
    std::string notRaw;  // what it must never hold
};

class HtmlReportEscapeTest : public testing::TestWithParam<EscapeCase> {};

TEST_P(HtmlReportEscapeTest, EveryTextIsShownAsText) {
    const std::string& text = GetParam().text;
    // The same text goes into every text slot filled here, so a single place that forgets to
    // escape it puts notRaw into the page.
    LaneOutcome outcome;
    StepResult step = Step(text, 0, 10, {text}, text);
    step.checks.push_back({text, text, text, false});
    outcome.suite.steps.push_back(step);
    outcome.requests.push_back({0, text, 1, 0, 10, true});
    outcome.timeline.push_back({5, {text, text, text, text}});
    outcome.differences = text;
    RunReport run = OneLane(outcome, text);
    run.scenarios[0].file = text;
    // OneLane calls its lane "lane 1", so a second lane is needed to try the text as a lane name.
    run.scenarios[0].lanes.push_back({text, outcome});
    run.started = text;
    run.problems.push_back(text);

    const std::string html = HtmlReport(run);
    EXPECT_NE(html.find(GetParam().shown), std::string::npos) << GetParam().label;
    EXPECT_EQ(html.find(GetParam().notRaw), std::string::npos) << GetParam().label;
    EXPECT_EQ(html.find("<script"), std::string::npos);
    // Nothing of the text is fetched, and however long it is, the page stays small.
    EXPECT_EQ(html.find("http"), std::string::npos);
    // The bound is a multiple of the length limit and not of the input's length, although each
    // lane holds the text about a dozen times.
    EXPECT_LT(html.size(), 40 * kReportWholeText);
}

// END closes the text, so finding it in the page would mean that the text was not cut.
const std::string kLong = std::string(10 * 1024 * 1024 - 7, 'x') + "<b>END";

INSTANTIATE_TEST_SUITE_P(
    Texts, HtmlReportEscapeTest,
    testing::Values(
        EscapeCase{"script", "<script>alert(1)</script>", "&lt;script&gt;alert(1)&lt;/script&gt;",
                   "alert(1)</script>"},
        EscapeCase{"ampersand", "Fish & Chips &amp;", "Fish &amp; Chips &amp;amp;", "Fish & "},
        EscapeCase{"quotes", "say \"hi\" 'there'", "say &quot;hi&quot; &#39;there&#39;", "\"hi\""},
        EscapeCase{"attribute break-out", "\" onmouseover=\"x", "&quot; onmouseover=&quot;x",
                   "\" onmouseover"},
        EscapeCase{"card number", "PAN 4111 1111 1111 1111 end", "PAN **** **** **** 1111 end",
                   "4111 1111"},
        EscapeCase{"broken UTF-8", "a\xC3(b\x01", "a\xEF\xBF\xBD(b\xEF\xBF\xBD", "\xC3("},
        EscapeCase{"10 MB", kLong, "more bytes not in this report", "END"}),
    [](const testing::TestParamInfo<EscapeCase>& info) {
        // Test names may hold only letters, digits and underscores: "broken UTF-8" becomes
        // broken_UTF_8. Labels must still differ after this.
        std::string name = info.param.label;
        for (char& c : name) {
            if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
        }
        return name;
    });

TEST(HtmlReportTest, BarsSitWhereTheirRequestsRanOnOneAxisForAllLanes) {
    LaneOutcome first, second;
    // The run lasts from 1000 to 2000 ms, so 100 ms is a tenth of the axis.
    first.suite.steps = {Step("1: press Begin Ticket", 1000, 100),
                         Step("2: press Authorization", 1900, 100, {"reply CmdStatus"})};
    // The first value of a request is the index of its step, from 0; it ties the bar to the step's
    // failure.
    first.requests = {{0, "Begin Ticket", 1, 1000, 1100, true},
                      {1, "Authorization", 2, 1900, 2000, true}};
    // The second lane's only request runs over the middle of the first's time, and no reply.
    second.suite.steps = {Step("1: press Begin Ticket", 1400, 200, {}, "no reply within 0.2 s")};
    second.requests = {{0, "Begin Ticket", 1, 1400, 1600, false}};
    RunReport run = OneLane(first);
    run.scenarios[0].lanes.push_back({"lane 2", second});

    const std::vector<Bar> bars = Bars(HtmlReport(run));
    ASSERT_EQ(bars.size(), 3u);
    // The axis is measured on the first lane's bars, from the left edge of the first to the right
    // edge of the second. In these units lane 2's bar starts at (1400 - 1000) / 1000 = 0.4 and is
    // 200 / 1000 = 0.2 wide, which holds only if both lanes share one origin and scale.
    const double left = bars[0].x, width = bars[1].x + bars[1].width - left;
    // Were all positions and widths zero, the comparisons below would hold without proving
    // anything.
    EXPECT_GT(width, 0);
    EXPECT_NEAR(bars[0].width, width / 10, 0.2);
    EXPECT_NEAR(bars[1].x - left, width * 0.9, 0.2);
    EXPECT_NEAR(bars[2].x - left, width * 0.4, 0.2);
    EXPECT_NEAR(bars[2].width, width * 0.2, 0.2);
    EXPECT_EQ(bars[0].classes, "req");
    EXPECT_EQ(bars[1].classes, "req fail");
    // This bar carries both marks: its step has an error, and the request has no reply.
    EXPECT_EQ(bars[2].classes, "req fail noreply");
}

TEST(HtmlReportTest, PadStatesAreBandsFromOneRowToTheNext) {
    LaneOutcome lane;
    lane.suite.steps = {Step("1: press Card Data Collection", 0, 1000)};
    // The last band runs to the end of the step, so the three last 250, 250 and 500 ms. The clock
    // text is the same in all rows, so the widths can come only from the milliseconds.
    lane.timeline = {{0, {"10:00:00", "Idle", "", ""}},
                     {250, {"10:00:00", "CardRead", "", ""}},
                     {500, {"10:00:00", "Idle", "", ""}}};
    const std::string html = HtmlReport(OneLane(lane));
    const auto widths =
        All(html, R"re(<rect class="band" x="[0-9.]+" y="[0-9.]+" width="([0-9.]+)")re");
    ASSERT_EQ(widths.size(), 3u);
    EXPECT_NEAR(std::stod(widths[0]), std::stod(widths[1]), 0.2);
    EXPECT_NEAR(std::stod(widths[2]), 2 * std::stod(widths[1]), 0.2);
    const auto fills = All(html, R"re(<rect class="band"[^>]* fill="([^"]+)")re");
    EXPECT_EQ(fills[0], fills[2]);  // one colour per state
    // Only the second cell differs between these rows, so it decides the colour.
    EXPECT_NE(fills[0], fills[1]);
}

TEST(HtmlReportTest, EveryFailedStepIsLinkedToItsAnchorAndPassedOnesAreNot) {
    LaneOutcome passing, failing;
    passing.suite.steps = {Step("1: press Begin Ticket", 0, 10)};
    failing.suite.steps = {Step("1: press Begin Ticket", 0, 10),
                           Step("2: expect", 10, 1, {"reply CmdStatus: expected \"Approved\""}),
                           Step("3: press Authorization", 11, 1, {}, "no reply within 1 s")};
    RunReport run = OneLane(passing);
    // Anchors count scenario, lane and step from 1. The failing lane is the second of the second
    // scenario, so its steps 2 and 3 are s2-2-2 and s2-2-3.
    run.scenarios.push_back({"Second", "second.yaml", {{"north", passing}, {"south", failing}}});

    const std::string html = HtmlReport(run);
    // A multiset, so that losing one of the two links to a step shows.
    std::multiset<std::string> targets;
    for (const std::string& target : All(html, R"re(class="faillink" href="#([^"]+)")re")) {
        targets.insert(target);
    }
    // Each from the list of failed steps and from the lane's timeline.
    EXPECT_EQ(targets, (std::multiset<std::string>{"s2-2-2", "s2-2-2", "s2-2-3", "s2-2-3"}));
    const auto ids = All(html, R"re( id="([^"]+)")re");
    // The set drops repeats, so equal sizes mean that no id occurs twice.
    const std::set<std::string> anchors(ids.begin(), ids.end());
    EXPECT_EQ(anchors.size(), ids.size()) << "an id is used twice";
    for (const std::string& target : All(html, R"re(href="#([^"]+)")re")) {
        EXPECT_TRUE(anchors.count(target)) << target;
    }
    // The lanes hold 1 + 1 + 3 = 5 steps. A step with failures counts as failed and one with an
    // error text as an error, which leaves three passed.
    EXPECT_NE(html.find("<td id=\"sum-scenarios\">2</td><td id=\"sum-steps\">5</td>"
                        "<td id=\"sum-passed\">3</td><td id=\"sum-failed\">1</td>"
                        "<td id=\"sum-errors\">1</td>"),
              std::string::npos);
}

TEST(HtmlReportTest, PassedChecksShowWhatTheyFound) {
    StepResult step = Step("4: expect", 0, 1);
    // std::nullopt means that no value was found; the page marks it with a span of its own, apart
    // from a found text.
    step.checks = {{"reply AuthCode", "matching /^[0-9A-Z]{6}$/", "007919", true},
                   {"reply Balance", "absent", std::nullopt, true}};
    LaneOutcome lane;
    lane.suite.steps = {step};
    const std::string html = HtmlReport(OneLane(lane));
    EXPECT_NE(html.find("<tr class=\"held\"><td>reply AuthCode</td><td>matching "
                        "/^[0-9A-Z]{6}$/</td><td>007919</td><td>yes</td></tr>"),
              std::string::npos);
    EXPECT_NE(html.find("<td>reply Balance</td><td>absent</td><td><span "
                        "class=\"nothing\">nothing</span></td><td>yes</td>"),
              std::string::npos);
}

// A run of a thousand requests widens its timeline so that bars stay apart, within a bound.
TEST(HtmlReportTest, LongRunsWidenTheTimelineUpToABound) {
    // Requests start every 10 ms and last 5, so the runs differ in length but not in density.
    auto svgWidth = [](std::size_t requests) {
        LaneOutcome lane;
        for (std::size_t i = 0; i < requests; ++i) {
            lane.suite.steps.push_back(Step("press", i * 10.0, 5));
            lane.requests.push_back(
                {i, "Server Version", static_cast<int>(i), i * 10.0, i * 10.0 + 5, true});
        }
        const std::string html = HtmlReport(OneLane(lane));
        // Whatever the width, no request may lose its bar.
        EXPECT_EQ(Bars(html).size(), requests);
        // at(0) throws if the page holds no timeline, where a plain index would read past the end.
        return std::stod(All(html, R"re(<svg class="lanetimeline" width="([0-9.]+)")re").at(0));
    };
    const double few = svgWidth(10), thousand = svgWidth(1000), many = svgWidth(7000);
    // A hundred times the requests must give more than four times the width.
    EXPECT_GT(thousand, 4 * few);
    EXPECT_LT(thousand, 20000);
    EXPECT_LT(many, 60000);
}

TEST(HtmlReportTest, AnEmptyRunSaysSo) {
    RunReport run;
    // The shard belongs to the run, so it must show even without a scenario.
    run.shard = "3/5";
    run.started = "2026-12-15 10:00:00";
    const std::string html = HtmlReport(run);
    EXPECT_NE(html.find("<td id=\"sum-scenarios\">0</td>"), std::string::npos);
    EXPECT_NE(html.find("No scenario ran."), std::string::npos);
    EXPECT_NE(html.find("shard 3/5"), std::string::npos);
}

}  // namespace
