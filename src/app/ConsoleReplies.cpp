// The main window's reply entry points: interpretation, the receipt, and the batch close,
// the one command that sends two requests.

#include "app/CommandRunner.h"
#include "app/ConsoleDlg.h"
#include "log/TraceLog.h"
#include "reply/BatchSummary.h"
#include "reply/Receipt.h"
#include "reply/ReplyFields.h"
#include "window/ControlIds.h"

bool CConsoleDlg::InterpretReply(const std::string& reply) {
    return ::InterpretReply(m_window, *GetTraceLog(), reply);
}

void CConsoleDlg::ShowReceipt(const std::string& receiptText) {
    ::ShowReceipt(m_window, *GetTraceLog(), receiptText);
}

void CConsoleDlg::OnBatchcloseButton() {
    CommandScope command(*this, "OnBatchcloseButton", true, IDC_BATCH_CLOSE);
    const std::string summaryRequest = ComposeTransactionRequest("BatchSummary", "Admin", "");
    // Both requests are logged under the one number this command takes.
    const std::string number = NextTraceNumber();
    const std::string summaryReply = SendRequest(summaryRequest, number, command.pleaseWait);
    // Sent whatever the first reply said: an error reply gives an empty or partial summary.
    SendRequest(
        ComposeTransactionRequest("BatchClose", "Admin", BatchCloseSummaryText(summaryReply)),
        number, command.pleaseWait);
}
