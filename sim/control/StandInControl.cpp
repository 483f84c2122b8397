// The hlvEMVX stand-in control as the console's plug-in (Linux): each request goes to
// tillgate-sim through standin::Forward.

#include <tillbridge/control.h>

#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "Forward.h"

struct tb_control {
    // Set by tb_control_run and not cleared afterwards. tb_control_query_call refuses while it is
    // false, so a caller has to create, run and then query.
    bool running = false;
};
struct tb_call {
    int unused = 0;
};

extern "C" {

TB_CONTROL_EXPORT uint32_t tb_control_abi_version(void) { return TB_CONTROL_ABI_VERSION; }

TB_CONTROL_EXPORT int tb_thread_start(void) { return 0; }

TB_CONTROL_EXPORT void tb_thread_stop(void) {}

// On success the caller owns the object and gives it back through tb_control_release. When memory
// runs out, the nothrow new leaves *control null and the result is 1 instead of an exception.
TB_CONTROL_EXPORT int tb_control_create(tb_control** control) {
    if (control == nullptr) return 1;
    *control = new (std::nothrow) tb_control;
    return *control != nullptr ? 0 : 1;
}

TB_CONTROL_EXPORT int tb_control_run(tb_control* control) {
    if (control == nullptr) return 1;
    control->running = true;
    return 0;
}

TB_CONTROL_EXPORT int tb_control_query_call(tb_control* control, tb_call** call) {
    if (control == nullptr || call == nullptr || !control->running) return 1;
    *call = new (std::nothrow) tb_call;
    return *call != nullptr ? 0 : 1;
}

TB_CONTROL_EXPORT void tb_control_release(tb_control* control) { delete control; }

// A null request is accepted when its length is 0. The reply is allocated with malloc because
// tb_reply_free releases it with free; the two must change together.
TB_CONTROL_EXPORT int tb_call_invoke(tb_call* call, int member, const char* request,
                                     size_t request_length, char** reply, size_t* reply_length) {
    if (call == nullptr || member != TB_MEMBER_REQUEST || reply == nullptr ||
        reply_length == nullptr || (request == nullptr && request_length != 0)) {
        return 1;
    }
    std::string text;
    try {
        text =
            standin::Forward(std::string_view(request != nullptr ? request : "", request_length));
    } catch (...) {
        return 1;  // nothing may be thrown across this boundary
    }
    *reply = static_cast<char*>(std::malloc(text.size() + 1));
    if (*reply == nullptr) return 1;
    // The reported length leaves out the added terminator, so a two-byte reply takes three bytes
    // and reports 2. Embedded NULs survive for callers that use the length.
    std::memcpy(*reply, text.data(), text.size());
    (*reply)[text.size()] = '\0';
    *reply_length = text.size();
    return 0;
}

TB_CONTROL_EXPORT void tb_reply_free(char* reply) { std::free(reply); }

TB_CONTROL_EXPORT void tb_call_release(tb_call* call) { delete call; }

}  // extern "C"
