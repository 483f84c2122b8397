#pragma once

// A lane's outcome as the child process that ran it hands it back to tillbridge-run: one XML
// document holding the steps with their checks and times, the requests, the progress rows,
// the receipts and the golden differences, every text byte for byte.

#include <optional>
#include <string>

#include "runner/ScenarioRun.h"

std::string LaneReportXml(const LaneOutcome& outcome);

// Nothing, with `error` saying why, when the text is not such a document.
std::optional<LaneOutcome> ReadLaneReportXml(const std::string& text, std::string& error);
