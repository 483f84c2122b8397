// The main window's reply entry points: interpretation, the receipt, and the batch close,
// the one command that sends two requests.

#include <cstdio>

#include "app/CommandRunner.h"
#include "app/ConsoleDlg.h"
#include "bridge/PleaseWaitDlg.h"
#include "log/TraceLog.h"
#include "reply/BatchSummary.h"
#include "reply/Receipt.h"
#include "reply/ReplyFields.h"

bool CConsoleDlg::InterpretReply(const std::string& reply) {
    return ::InterpretReply(m_window, *GetTraceLog(), reply);
}

void CConsoleDlg::ShowReceipt(const std::string& receiptText) {
    ::ShowReceipt(m_window, *GetTraceLog(), receiptText);
}

void CConsoleDlg::OnBatchcloseButton() {
    CPleaseWaitDlg pleaseWait;
    // As for every command: without its window the main window is kept disabled by hand.
    const bool hadWindow = pleaseWait.Create(m_window);
    const bool disabledByHand = !hadWindow && m_window.IsWindowEnabled();
    if (disabledByHand) m_window.EnableWindow(false);
    pleaseWait.SetCommandText("OnBatchcloseButton", true);

    const std::string summaryRequest = ComposeTransactionRequest("BatchSummary", "Admin", "");
    // Both requests are logged under the one number this command takes.
    ++g_traceCounter;
    char counter[16];
    std::snprintf(counter, sizeof counter, "%08d", static_cast<int>(g_traceCounter));
    auto send = [&](const std::string& request) {
        GetTraceLog()->Log("%s%s\n%s", "TRACE DATA:", counter, request.c_str());
        ShowIntegrationText(request);
        std::string reply = RunControl(request, &pleaseWait);
        GetTraceLog()->Log("\n%s", reply.c_str());
        InterpretReply(reply);
        ShowIntegrationText(reply);
        return reply;
    };

    const std::string summaryReply = send(summaryRequest);
    // Sent whatever the first reply said: an error reply gives an empty or partial summary.
    send(ComposeTransactionRequest("BatchClose", "Admin", BatchCloseSummaryText(summaryReply)));

    pleaseWait.DestroyWindow();
    if (disabledByHand) m_window.EnableWindow(true);
}
