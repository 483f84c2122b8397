// A pushed report as it arrives: the datagram decoded, then a row of the progress list.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/ReportEndpoint.h"
#include "status/CopyData.h"
#include "status/ProgressList.h"
#include "window/ControlIds.h"
#include "window/MemoryWindow.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view datagram(reinterpret_cast<const char*>(data), size);
    platform::ReportEndpoint::Report report;
    if (!platform::ReportEndpoint::Decode(datagram, report)) {
        if (size >= 4 && size <= 4 + platform::ReportEndpoint::kMaxReportBytes) std::abort();
        return 0;
    }
    if (report.bytes.size() != size - 4) std::abort();
    static MemoryWindow window;
    if (window.GetRowCount(IDC_PROGRESS_LIST) > 1000) window.DeleteAllRows(IDC_PROGRESS_LIST);
    window.listEvents.clear();  // the window's record of list calls would grow without end
    const int before = window.GetRowCount(IDC_PROGRESS_LIST);
    CopyData copy{report.dwData, static_cast<std::uint32_t>(report.bytes.size()),
                  report.bytes.data()};
    const bool added = AddProgressRow(window, copy, 0);
    if (window.GetRowCount(IDC_PROGRESS_LIST) != before + (added ? 1 : 0)) std::abort();
    return 0;
}
