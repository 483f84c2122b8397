// The main window's side of the status channel: starting both report roads, the copy-data
// handler they end in, and the line-item hand-over button.

#include <ctime>

#include "app/ConsoleDlg.h"
#include "compose/SampleLineItems.h"
#include "log/TraceLog.h"
#include "status/LineItemHandOver.h"
#include "status/ProgressList.h"
#include "status/ReportReceiver.h"
#include "window/ControlIds.h"
#include "window/UiThreadPort.h"

bool CConsoleDlg::StartStatusChannels() {
    CopyDataTarget target;
    target.uiThread = &m_window.UiThread();
    target.window = m_window.WindowHandle();
    target.onCopyData = [this](unsigned long sender, const CopyData& data) {
        OnCopyData(sender, &data);
    };
    target.onDroppedReport = [this](std::uintptr_t, std::size_t bytes) {
        AddDroppedReportRow(m_window, bytes, std::time(nullptr));
    };
    // Without an endpoint nothing can be pushed to this window; the monitor still polls.
    m_reportReceiver = CReportReceiver::Bind(target);
    if (m_statusMonitor.Start(target)) return true;
    GetTraceLog()->Log("Failed to Start the Shared Memory Thread!");
    m_statusMonitor.Stop();
    return false;
}

bool CConsoleDlg::OnCopyData(unsigned long /*senderWindow*/, const CopyData* data) {
    if (data != nullptr) AddProgressRow(m_window, *data, std::time(nullptr));
    return false;
}

void CConsoleDlg::OnLineItemDisplayShm() {
    g_lineItemHandOver.Send([this] {
        AdvanceSampleLineItem();  // on every press that gets this far, whichever text is sent
        const std::string text = m_window.GetDlgItemText(IDC_LINE_ITEM_TEXT);
        if (text == "Use Random Item") {
            return g_sampleLineItems[static_cast<std::size_t>(g_sampleLineIndex)];
        }
        return ExpandLineBreaks(text);
    });
}
