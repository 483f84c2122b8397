#include "bridge/ControlBridge.h"

#include <tillbridge/control.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <vector>

#include "bridge/CancelEvent.h"
#include "bridge/PleaseWaitDlg.h"
#include "platform/ControlLibrary.h"
#include "platform/Process.h"
#include "platform/Thread.h"
#include "window/UiThreadPort.h"
#include "window/WindowPort.h"

namespace {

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

const char* const kControlLibraryFile = TILLBRIDGE_CONTROL_NAME ".so";

namespace {

// The control's exported functions, resolved from one loaded library.
struct ControlApi {
    decltype(&tb_thread_start) threadStart;
    decltype(&tb_thread_stop) threadStop;
    decltype(&tb_control_create) create;
    decltype(&tb_control_run) run;
    decltype(&tb_control_query_call) queryCall;
    decltype(&tb_control_release) release;
    decltype(&tb_call_invoke) invoke;
    decltype(&tb_reply_free) replyFree;
    decltype(&tb_call_release) callRelease;
};

template <typename F>
bool Resolve(const platform::ControlLibrary& library, const char* name, F& function) {
    function = reinterpret_cast<F>(library.Symbol(name));
    return function != nullptr;
}

// A control library that loaded, exports every function and speaks this interface version.
struct LoadedControl {
    std::unique_ptr<platform::ControlLibrary> library;
    ControlApi api{};
};

// Loads and checks the library that `configuredPath` names ("" for the usual places); nullptr
// when it is missing or refused, which leaves nothing of it loaded.
std::shared_ptr<const LoadedControl> LoadControl(const std::string& configuredPath) {
    auto loaded = std::make_shared<LoadedControl>();
    loaded->library = platform::ControlLibrary::Load(
        configuredPath.empty() ? FindControlLibrary(platform::ExecutableDirectory())
                               : configuredPath);
    if (!loaded->library) return nullptr;
    const platform::ControlLibrary& lib = *loaded->library;
    ControlApi& api = loaded->api;
    decltype(&tb_control_abi_version) abiVersion = nullptr;
    const bool complete = Resolve(lib, "tb_control_abi_version", abiVersion) &&
                          Resolve(lib, "tb_thread_start", api.threadStart) &&
                          Resolve(lib, "tb_thread_stop", api.threadStop) &&
                          Resolve(lib, "tb_control_create", api.create) &&
                          Resolve(lib, "tb_control_run", api.run) &&
                          Resolve(lib, "tb_control_query_call", api.queryCall) &&
                          Resolve(lib, "tb_control_release", api.release) &&
                          Resolve(lib, "tb_call_invoke", api.invoke) &&
                          Resolve(lib, "tb_reply_free", api.replyFree) &&
                          Resolve(lib, "tb_call_release", api.callRelease);
    if (!complete || abiVersion() != TB_CONTROL_ABI_VERSION) return nullptr;
    return loaded;
}

// The library the requests share: loaded by the first request that needs it and kept to the
// end of the process, or until the configured path changes. Each request holds its own
// reference while it runs, so a library is unloaded only once no worker is inside it.
struct ControlLibrarySlot {
    std::mutex lock;
    std::string path;                             // as configured; "" is the usual places
    std::shared_ptr<const LoadedControl> loaded;  // nullptr until a load succeeds
};

// Never destroyed: the process's end unloads nothing under a worker that a quit left running.
ControlLibrarySlot& Slot() {
    static auto* const slot = new ControlLibrarySlot;
    return *slot;
}

// The loaded control for this request. A failed load is not kept, so the next request tries
// again and finds a library installed meanwhile.
std::shared_ptr<const LoadedControl> AcquireControl() {
    ControlLibrarySlot& slot = Slot();
    std::string path;
    {
        std::lock_guard<std::mutex> hold(slot.lock);
        if (slot.loaded) return slot.loaded;
        path = slot.path;
    }
    // Loaded outside the lock: a slow load never holds up a change of path.
    std::shared_ptr<const LoadedControl> loaded = LoadControl(path);
    if (loaded) {
        std::lock_guard<std::mutex> hold(slot.lock);
        if (slot.path == path && !slot.loaded) slot.loaded = loaded;
    }
    return loaded;
}

// A request's worker and its record, kept together so that both outlive a wait that a quit
// ended early.
struct ControlWorker {
    ControlCall call;
    platform::Thread thread;
};

// Workers a quit left running; UI thread only.
std::vector<std::unique_ptr<ControlWorker>>& OrphanedWorkers() {
    static std::vector<std::unique_ptr<ControlWorker>> workers;
    return workers;
}

}  // namespace

void SetControlLibraryPath(const std::string& path) {
    ControlLibrarySlot& slot = Slot();
    std::shared_ptr<const LoadedControl> released;  // unloaded after the lock, when it is the last
    std::lock_guard<std::mutex> hold(slot.lock);
    if (slot.path == path) return;
    slot.path = path;
    released = std::move(slot.loaded);
}

std::string ControlLibraryPath() {
    ControlLibrarySlot& slot = Slot();
    std::lock_guard<std::mutex> hold(slot.lock);
    return slot.path;
}

std::vector<std::string> ControlLibraryPlaces(const std::string& executableDirectory) {
    if (executableDirectory.empty()) return {};
    const std::filesystem::path here(executableDirectory);
    return {(here / kControlLibraryFile).lexically_normal().string(),
            (here / TILLBRIDGE_PRIVATE_LIBDIR / kControlLibraryFile).lexically_normal().string()};
}

std::string FindControlLibrary(const std::string& executableDirectory) {
    // By absolute path, so a library of that name elsewhere on the search path never stands in
    // for the one installed with the console.
    for (const std::string& place : ControlLibraryPlaces(executableDirectory)) {
        std::error_code error;
        if (std::filesystem::exists(place, error)) return place;
    }
    return kControlLibraryFile;
}

void ControlThreadProc(ControlCall& call) {
    // The library is there before the runtime starts, since the runtime is the library's; this
    // reference keeps it loaded until the worker is done with it.
    const std::shared_ptr<const LoadedControl> control = AcquireControl();
    if (!control) {
        call.reply = g_createFailedReply;
        return;
    }
    const ControlApi& api = control->api;
    if (api.threadStart() != 0) {
        call.reply = g_coInitFailedReply;
        return;
    }

    tb_control* instance = nullptr;
    tb_call* dispatch = nullptr;
    bool created = api.create(&instance) == 0 && instance != nullptr;
    if (created) {
        created = api.run(instance) == 0 && api.queryCall(instance, &dispatch) == 0 &&
                  dispatch != nullptr;
        api.release(instance);  // the creation reference goes whatever happened
    }
    if (!created) {
        call.reply = g_createFailedReply;
        api.threadStop();
        return;
    }

    char* reply = nullptr;
    std::size_t replyLength = 0;
    if (api.invoke(dispatch, TB_MEMBER_REQUEST, call.request.data(), call.request.size(), &reply,
                   &replyLength) != 0) {
        call.reply = g_invokeFailedReply;
    } else {
        // A reply that cannot be copied (no memory for it) must not end the process: the
        // worker still releases the control and the caller gets the failed-call reply.
        try {
            call.reply = reply != nullptr ? std::string(reply, replyLength) : std::string();
        } catch (const std::exception&) {
            call.reply = g_invokeFailedReply;
        }
    }
    api.replyFree(reply);
    api.callRelease(dispatch);
    api.threadStop();
}

std::string RunControl(IWindowPort& window, const std::string& request,
                       CPleaseWaitDlg* pleaseWait) {
    CancelEvent(window, 'R');  // a cancel meant for an earlier request never reaches this one
    if (pleaseWait != nullptr) pleaseWait->BeginCall();

    auto worker = std::make_unique<ControlWorker>();
    worker->call.request = request;
    ControlCall* call = &worker->call;
    if (!worker->thread.Start([call] { ControlThreadProc(*call); })) {
        window.MessageBox("Unable to Start  OCX Thread");
        return {};
    }

    const platform::WaitHandle ended = worker->thread.EndedHandle();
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
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!workers.empty()) {
        int waitMs = -1;
        if (limit.count() >= 0) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            waitMs = static_cast<int>(std::max<long long>(0, left.count()));
        }
        if (!workers.back()->thread.WaitEnded(waitMs)) return false;
        workers.back()->thread.Join();
        workers.pop_back();
    }
    return true;
}
