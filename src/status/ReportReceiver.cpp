#include "status/ReportReceiver.h"

#include <cstdint>

#include "window/UiThreadPort.h"

std::unique_ptr<CReportReceiver> CReportReceiver::Bind(CopyDataTarget target, std::string* why) {
    if (target.uiThread == nullptr || !target.onCopyData) return nullptr;
    auto endpoint = platform::ReportEndpoint::Bind(
        target.window, why,
        {static_cast<std::uint32_t>(kPushedReport), static_cast<std::uint32_t>(kPolledReport)});
    if (!endpoint) return nullptr;
    return std::unique_ptr<CReportReceiver>(
        new CReportReceiver(std::move(target), std::move(endpoint)));
}

CReportReceiver::CReportReceiver(CopyDataTarget target,
                                 std::unique_ptr<platform::ReportEndpoint> endpoint)
    : m_target(std::move(target)), m_endpoint(std::move(endpoint)) {
    m_target.uiThread->WatchHandle(m_endpoint->Handle(), [this] { OnReadable(); });
}

// The empty callback ends the watch. It has to go before the members do, since the callback holds
// `this` and m_endpoint owns the handle.
CReportReceiver::~CReportReceiver() { m_target.uiThread->WatchHandle(m_endpoint->Handle(), {}); }

void CReportReceiver::OnReadable() {
    for (int i = 0; i < kReportsPerWake && m_endpoint->Receive(m_report); ++i) {
        if (m_report.droppedBytes != 0) {
            if (m_target.onDroppedReport) {
                m_target.onDroppedReport(m_report.dwData, m_report.droppedBytes);
            }
            continue;
        }
        // Reports are at most ReportEndpoint::kMaxReportBytes long, so the size fits.
        const CopyData data{m_report.dwData, static_cast<std::uint32_t>(m_report.bytes.size()),
                            m_report.bytes.data()};
        m_target.onCopyData(0, data);  // the sender of a datagram has no window handle
    }
}
