#pragma once

// Runs one lane of a scenario through the console's own logic on a window without a display:
// the same CConsoleDlg, so each request is byte for byte what the window would send, lands in
// the same day log, and each reply flows into the same fields. Prompts are answered from the
// scenario, message boxes and the Receipt window are taken as shown and closed.

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "runner/JUnitReport.h"
#include "runner/Scenario.h"

struct LaneOptions {
    std::string recordDir;  // keep each exchange's request and reply here ("" for no)
    std::string goldenDir;  // compare each exchange with the one recorded here ("" for no)
};

struct LaneOutcome {
    SuiteResult suite;
    std::string differences;            // golden differences, readable
    std::vector<std::string> timeline;  // progress rows as they arrived, tab-separated
    std::vector<std::string> receipts;  // each receipt shown, in order
};

// Progress callback: a step that has just ended, its 1-based number and the lane's name.
using StepProgress = std::function<void(const std::string& lane, const StepResult& step)>;

LaneOutcome RunLane(const Scenario& scenario, std::size_t laneIndex, const LaneOptions& options,
                    const StepProgress& progress);
