#pragma once

// Runs one lane of a scenario through the console's own logic on a window without a display:
// the same CConsoleDlg, so each request is byte for byte what the window would send, lands in
// the same day log, and each reply flows into the same fields. Prompts are answered from the
// scenario, message boxes and the Receipt window are taken as shown and closed.

#include <array>
#include <cstdint>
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

// Milliseconds on the monotonic clock, which all processes of a run share, so that the lanes
// of a scenario lie on one time axis.
double MonotonicMs();

// A row of the "Progress Reporting" list as it arrived: Time, Pad State, Mnemonic, Display Msg.
struct ProgressRow {
    double ms = 0;  // arrival; the Time column has whole seconds only
    std::array<std::string, 4> cells;
    std::string Tsv() const;  // the cells, tab-separated
};

// A request of a press, from the press (or the reply before it, for a command's second
// request) to its reply.
struct RequestSpan {
    std::size_t step = 0;  // index into the lane's steps
    std::string button;    // the caption pressed
    std::int32_t trace = 0;
    double pressMs = 0;
    double replyMs = 0;  // the reply, or the press's time-out when none came
    bool replied = true;
};

struct LaneOutcome {
    SuiteResult suite;
    std::string differences;            // golden differences, readable
    std::vector<ProgressRow> timeline;  // progress rows as they arrived, kept across Begin Ticket
    std::vector<std::string> receipts;  // each receipt shown, in order
    std::vector<RequestSpan> requests;  // in the order they were sent
};

// Progress callback: a step that has just ended, its 1-based number and the lane's name.
using StepProgress = std::function<void(const std::string& lane, const StepResult& step)>;

LaneOutcome RunLane(const Scenario& scenario, std::size_t laneIndex, const LaneOptions& options,
                    const StepProgress& progress);
