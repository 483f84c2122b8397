#include <tillbridge/control.h>

#include <memory>
#include <mutex>
#include <stdexcept>

#include "platform/ControlLibrary.h"
#include "platform/PaymentControl.h"
#include "platform/Process.h"

namespace platform {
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
bool Resolve(const ControlLibrary& library, const char* name, F& function) {
    function = reinterpret_cast<F>(library.Symbol(name));
    return function != nullptr;
}

// A control library that loaded, exports every function and speaks this interface version.
struct LoadedControl {
    std::unique_ptr<ControlLibrary> library;
    ControlApi api{};
};

// Loads and checks the library that `configuredPath` names ("" for the usual places); nullptr
// (with `why` when given) when it is missing or refused, which leaves nothing of it loaded.
std::shared_ptr<const LoadedControl> LoadControl(const std::string& configuredPath,
                                                 std::string* why) {
    auto loaded = std::make_shared<LoadedControl>();
    const std::string path =
        configuredPath.empty() ? FindControlLibrary(ExecutableDirectory()) : configuredPath;
    loaded->library = ControlLibrary::Load(path, why);
    if (!loaded->library) return nullptr;
    const ControlLibrary& lib = *loaded->library;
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
    if (!complete || abiVersion() != TB_CONTROL_ABI_VERSION) {
        if (why != nullptr) {
            *why = path + (complete ? " speaks another version of the control interface"
                                    : " does not export the whole control interface");
        }
        return nullptr;
    }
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
std::shared_ptr<const LoadedControl> AcquireControl(std::string* why = nullptr) {
    ControlLibrarySlot& slot = Slot();
    std::string path;
    {
        std::lock_guard<std::mutex> hold(slot.lock);
        if (slot.loaded) return slot.loaded;
        path = slot.path;
    }
    // Loaded outside the lock: a slow load never holds up a change of path.
    std::shared_ptr<const LoadedControl> loaded = LoadControl(path, why);
    if (loaded) {
        std::lock_guard<std::mutex> hold(slot.lock);
        if (slot.path == path && !slot.loaded) slot.loaded = loaded;
    }
    return loaded;
}

}  // namespace

void SetPaymentControl(const std::string& control) {
    ControlLibrarySlot& slot = Slot();
    std::shared_ptr<const LoadedControl> released;  // unloaded after the lock, when it is the last
    std::lock_guard<std::mutex> hold(slot.lock);
    if (slot.path == control) return;
    slot.path = control;
    released = std::move(slot.loaded);
}

std::string PaymentControl() {
    ControlLibrarySlot& slot = Slot();
    std::lock_guard<std::mutex> hold(slot.lock);
    return slot.path;
}

bool ProbePaymentControl(std::string& why) { return AcquireControl(&why) != nullptr; }

ControlOutcome CallPaymentControl(const std::string& request, std::string& reply) {
    // The library is there before the runtime starts, since the runtime is the library's; this
    // reference keeps it loaded until the request is done with it.
    const std::shared_ptr<const LoadedControl> control = AcquireControl();
    if (!control) return ControlOutcome::CreateFailed;
    const ControlApi& api = control->api;
    if (api.threadStart() != 0) return ControlOutcome::RuntimeFailed;

    tb_control* instance = nullptr;
    tb_call* dispatch = nullptr;
    bool created = api.create(&instance) == 0 && instance != nullptr;
    if (created) {
        created = api.run(instance) == 0 && api.queryCall(instance, &dispatch) == 0 &&
                  dispatch != nullptr;
        api.release(instance);  // the creation reference goes whatever happened
    }
    if (!created) {
        api.threadStop();
        return ControlOutcome::CreateFailed;
    }

    ControlOutcome outcome = ControlOutcome::Replied;
    char* text = nullptr;
    std::size_t textLength = 0;
    if (api.invoke(dispatch, TB_MEMBER_REQUEST, request.data(), request.size(), &text,
                   &textLength) != 0) {
        outcome = ControlOutcome::CallFailed;
    } else {
        // A reply that cannot be copied (no memory for it) must not end the process: the
        // control is still released and the caller hears of a failed call.
        try {
            reply = text != nullptr ? std::string(text, textLength) : std::string();
        } catch (const std::exception&) {
            outcome = ControlOutcome::CallFailed;
        }
    }
    api.replyFree(text);
    api.callRelease(dispatch);
    api.threadStop();
    return outcome;
}

}  // namespace platform
