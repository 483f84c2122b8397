#pragma once

// The "Progress Reporting" list: one row per status report, oldest first.

#include <cstddef>
#include <ctime>

#include "status/CopyData.h"

class IWindowPort;

// Adds the row of a report with dwData 1 (pushed) or 3 (from the shared block): the time of
// arrival, "PadState", "Mnemonic" (followed by "(from shared mem)" for dwData 3) and
// "DisplayMsg", each the raw value or "" when the report lacks it or is not a JSON object.
// The row is added with redrawing off and scrolled into view. Another dwData, no data or zero
// length adds nothing and returns false.
bool AddProgressRow(IWindowPort& window, const CopyData& data, std::time_t arrival);

// Adds the row that says a pushed report was dropped for its length (`bytes`, more than a
// report may have): the time of arrival and, as its display message, "Report of N bytes
// dropped (longer than 65536)".
void AddDroppedReportRow(IWindowPort& window, std::size_t bytes, std::time_t arrival);
