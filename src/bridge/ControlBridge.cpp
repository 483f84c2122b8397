/*
 * Sends a request to the payment control on a worker thread while the user-interface thread keeps
 * pumping messages. RunControl resets the cancel event, starts ControlThreadProc on a heap-held
 * record and, once the thread has ended, returns the reply left there. ControlThreadProc turns
 * every failure outcome into a ready-made reply. When the wait ends before the worker does, the
 * worker moves to a list that JoinControlWorkers empties.
 */
#include "bridge/ControlBridge.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "bridge/CancelEvent.h"
#include "bridge/PleaseWaitDlg.h"
#include "platform/PaymentControl.h"
#include "platform/Thread.h"
#include "window/UiThreadPort.h"
#include "window/WindowPort.h"

namespace {

// Both texts go in unescaped, so they must hold no markup characters.
std::string ErrorReply(const char* code, const char* text) {
    return std::string(
               "<?xml version=\"1.0\"?>\r\n<RStream>\r\n\t<CmdResponse>\r\n"
               "\t\t<ResponseOrigin>EMVTillbridgeClientApp</ResponseOrigin>\r\n"
               "\t\t<HLVXReturnCode>") +
           code + "</HLVXReturnCode>\r\n\t\t<CmdStatus>Error</CmdStatus>\r\n\t\t<TextResponse>" +
           text + "</TextResponse>\r\n\t</CmdResponse>\r\n</RStream>\r\n";
}

}  // namespace

const std::string g_coInitFailedReply = ErrorReply("008001", "CoInitialize Failed - Fatal Error!");
const std::string g_createFailedReply = ErrorReply(
    "008002", "Failed to Create hlvEMVX.ocx you may need to reinstall the product - Fatal Error!");
const std::string g_invokeFailedReply =
    ErrorReply("008003", "Request to hlvEMVX.ocx failed - no reply from the control - Error!");

namespace {

// A request's worker and its record, kept together so that both outlive a wait that a quit
// ended early.
struct ControlWorker {
    // Declared before the thread and so destroyed after it; the thread's procedure works on this
    // record.
    ControlCall call;
    platform::Thread thread;
};

// Workers a quit left running; UI thread only.
std::vector<std::unique_ptr<ControlWorker>>& OrphanedWorkers() {
    static std::vector<std::unique_ptr<ControlWorker>> workers;
    return workers;
}

}  // namespace

void SetControlLibraryPath(const std::string& path) { platform::SetPaymentControl(path); }

std::string ControlLibraryPath() { return platform::PaymentControl(); }

void ControlThreadProc(ControlCall& call) {
    // Filled locally first, so that text left behind by a failed call never reaches call.reply.
    std::string reply;
    switch (platform::CallPaymentControl(call.request, reply)) {
        case platform::ControlOutcome::Replied:
            call.reply = std::move(reply);
            break;
        case platform::ControlOutcome::RuntimeFailed:
            call.reply = g_coInitFailedReply;
            break;
        case platform::ControlOutcome::CreateFailed:
            call.reply = g_createFailedReply;
            break;
        case platform::ControlOutcome::CallFailed:
            call.reply = g_invokeFailedReply;
            break;
    }
}

std::string RunControl(IWindowPort& window, const std::string& request,
                       CPleaseWaitDlg* pleaseWait) {
    CancelEvent(window, 'R');  // a cancel meant for an earlier request never reaches this one
    if (pleaseWait != nullptr) pleaseWait->BeginCall();

    auto worker = std::make_unique<ControlWorker>();
    worker->call.request = request;
    // Points into the heap object, so it stays valid when the unique_ptr moves to the orphan list.
    ControlCall* call = &worker->call;
    if (!worker->thread.Start([call] { ControlThreadProc(*call); })) {
        window.MessageBox("Unable to Start  OCX Thread");
        return {};
    }

    const platform::WaitHandle ended = worker->thread.EndedHandle();
    // Only one handle is waited on, so result 0 means that the worker has ended.
    const int result = window.UiThread().WaitWithMessagePump({&ended, 1});
    if (pleaseWait != nullptr) pleaseWait->EndCall();
    if (result == 0) {
        worker->thread.Join();
        return worker->call.reply;
    }
    // A quit or a failed wait: the reply held now is handed back, normally empty. The worker
    // may still be writing it, so its record stays with the worker until the worker ends.
    if (worker->thread.HasEnded()) {
        worker->thread.Join();
        return worker->call.reply;
    }
    OrphanedWorkers().push_back(std::move(worker));
    return {};
}

bool JoinControlWorkers(std::chrono::milliseconds limit) {
    auto& workers = OrphanedWorkers();
    // One deadline covers all workers: with a limit of 1000 ms, a first worker taking 700 leaves
    // 300 for the next.
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!workers.empty()) {
        int waitMs = -1;
        if (limit.count() >= 0) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            // Clamped because -1 stands for no limit: a deadline missed by 1 ms must give 0, not
            // an endless wait.
            waitMs = static_cast<int>(std::max<long long>(0, left.count()));
        }
        // Workers are taken from the back, so giving up here also keeps earlier entries that may
        // already have ended.
        if (!workers.back()->thread.WaitEnded(waitMs)) return false;
        workers.back()->thread.Join();
        workers.pop_back();
    }
    return true;
}
