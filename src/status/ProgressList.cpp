#include "status/ProgressList.h"

#include <string>
#include <vector>

#include "platform/LocalTime.h"
#include "platform/ReportEndpoint.h"
#include "status/JsonReader.h"
#include "window/ControlIds.h"
#include "window/WindowPort.h"

namespace {

void AppendProgressRow(IWindowPort& window, std::vector<std::string> cells) {
    const int row = window.GetRowCount(IDC_PROGRESS_LIST);
    window.SetListRedraw(IDC_PROGRESS_LIST, false);
    window.AppendRow(IDC_PROGRESS_LIST, cells);
    window.EnsureRowVisible(IDC_PROGRESS_LIST, row);
    window.SetListRedraw(IDC_PROGRESS_LIST, true);
}

}  // namespace

bool AddProgressRow(IWindowPort& window, const CopyData& data, std::time_t arrival) {
    if ((data.dwData != kPushedReport && data.dwData != kPolledReport) || data.lpData == nullptr ||
        data.cbData == 0) {
        return false;
    }
    // A failed parse leaves no tokens, so every lookup below gives "".
    CJsonReader reader;
    reader.Parse(std::string_view(static_cast<const char*>(data.lpData), data.cbData));
    std::string padState = reader.GetValue("PadState");
    std::string mnemonic = reader.GetValue("Mnemonic");
    std::string displayMsg = reader.GetValue("DisplayMsg");
    if (data.dwData == kPolledReport) mnemonic += "(from shared mem)";

    AppendProgressRow(window, {platform::TimeOfDayText(arrival), std::move(padState),
                               std::move(mnemonic), std::move(displayMsg)});
    return true;
}

void AddDroppedReportRow(IWindowPort& window, std::size_t bytes, std::time_t arrival) {
    AppendProgressRow(window, {platform::TimeOfDayText(arrival), "", "",
                               "Report of " + std::to_string(bytes) + " bytes dropped (longer than " +
                                   std::to_string(platform::ReportEndpoint::kMaxReportBytes) +
                                   ")"});
}
