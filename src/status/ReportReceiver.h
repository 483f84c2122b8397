#pragma once

// The pushed road: the report endpoint named after the console window, bound while the window
// is open. Every report of the two dwData values the window takes (kPushedReport,
// kPolledReport) from the console's own user goes to its copy-data handler on the UI thread;
// one too long to take, to its dropped-report handler.

#include <memory>
#include <string>

#include "platform/ReportEndpoint.h"
#include "status/CopyData.h"

class CReportReceiver {
public:
    // At most this many reports are handled per wake, so a burst cannot hold the UI thread
    // away from painting and input; the rest follow at the next turn of its loop.
    static constexpr int kReportsPerWake = 64;

    // UI thread. Binds the endpoint of target.window and starts watching it. nullptr when
    // the endpoint cannot be bound; `why` then says what failed.
    static std::unique_ptr<CReportReceiver> Bind(CopyDataTarget target, std::string* why = nullptr);
    // UI thread. Ends the watch and closes the endpoint; reports not yet taken are lost.
    ~CReportReceiver();
    CReportReceiver(const CReportReceiver&) = delete;
    CReportReceiver& operator=(const CReportReceiver&) = delete;

private:
    CReportReceiver(CopyDataTarget target, std::unique_ptr<platform::ReportEndpoint> endpoint);
    void OnReadable();

    CopyDataTarget m_target;
    std::unique_ptr<platform::ReportEndpoint> m_endpoint;
    platform::ReportEndpoint::Report m_report;
};
