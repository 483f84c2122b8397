#pragma once

// A run's report as one HTML file that a person reads in a browser, with nothing fetched: the
// style is inline, each lane's timeline is inline SVG, and there is no script. Every text it
// shows is escaped, with card-number-shaped runs masked; a long text shows its start, and the
// rest (up to kReportWholeText bytes) is one click away.
//
// Anchors: step N of lane L of scenario S (all counted from 1) is the element "sS-L-N"; every
// failed step is linked there from the list of failed steps and from its lane's timeline.

#include <cstddef>
#include <string>
#include <vector>

#include "runner/ScenarioRun.h"

struct ReportLane {
    std::string name;
    LaneOutcome outcome;
};

struct ReportScenario {
    std::string name;
    std::string file;
    std::vector<ReportLane> lanes;  // the lanes of one scenario share a time axis
};

struct RunReport {
    std::string started;  // when the run began, as shown
    std::string shard;    // "2/3" when the run was one slice of the scenario files
    double seconds = 0;   // the run's wall time
    std::vector<ReportScenario> scenarios;
    std::vector<std::string> problems;  // what kept a scenario from running to its end
};

// Texts longer than kReportShortText bytes are shown cut; no more than kReportWholeText bytes
// of any one text are in the file.
inline constexpr std::size_t kReportShortText = 160;
inline constexpr std::size_t kReportWholeText = 64 * 1024;

std::string HtmlReport(const RunReport& run);
