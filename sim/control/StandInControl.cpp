// The hlvEMVX stand-in control: forwards each request over the control channel to tillgate-sim
// and returns its reply. When the simulator is not running, or goes away during a request, the
// control answers at once with an RStream error reply of its own, so the console's worker
// never waits on a dead peer.

#include <tillbridge/control.h>

#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "platform/ControlChannel.h"

struct tb_control {
    bool running = false;
};
struct tb_call {
    int unused = 0;
};

namespace {

// Return codes of the control's own replies.
constexpr const char* kNotRunning = "009001";
constexpr const char* kPeerGone = "009002";
constexpr const char* kTooLarge = "009003";

std::string ErrorReply(const char* code, const std::string& text) {
    std::string escaped;
    for (char c : text) {
        if (c == '&')
            escaped += "&amp;";
        else if (c == '<')
            escaped += "&lt;";
        else if (c == '>')
            escaped += "&gt;";
        else
            escaped += c;
    }
    return "<?xml version=\"1.0\"?>\r\n<RStream>\r\n\t<CmdResponse>\r\n"
           "\t\t<ResponseOrigin>hlvEMVX</ResponseOrigin>\r\n\t\t<HLVXReturnCode>" +
           std::string(code) + "</HLVXReturnCode>\r\n\t\t<CmdStatus>Error</CmdStatus>\r\n" +
           "\t\t<TextResponse>" + escaped + "</TextResponse>\r\n\t</CmdResponse>\r\n</RStream>\r\n";
}

std::string Forward(const char* request, size_t length) {
    if (length > platform::kMaxControlFrameBytes) {
        return ErrorReply(kTooLarge, "Request too large for Tillgate - the limit is " +
                                         std::to_string(platform::kMaxControlFrameBytes) +
                                         " bytes");
    }
    std::string why;
    const auto channel = platform::ConnectControlChannel(&why);
    if (!channel) {
        return ErrorReply(kNotRunning,
                          "Tillgate is not running - start tillgate-sim (" + why + ")");
    }
    if (!channel->WriteFrame(std::string_view(request, length))) {
        return ErrorReply(kPeerGone, "Tillgate stopped during the request - no reply");
    }
    std::string reply;
    switch (channel->ReadFrame(reply, -1)) {
        case platform::ControlConnection::ReadResult::Frame:
            return reply;
        case platform::ControlConnection::ReadResult::Oversize:
            return ErrorReply(kTooLarge, "Reply from Tillgate too large - dropped");
        default:
            return ErrorReply(kPeerGone, "Tillgate stopped during the request - no reply");
    }
}

}  // namespace

extern "C" {

TB_CONTROL_EXPORT uint32_t tb_control_abi_version(void) { return TB_CONTROL_ABI_VERSION; }

TB_CONTROL_EXPORT int tb_thread_start(void) { return 0; }

TB_CONTROL_EXPORT void tb_thread_stop(void) {}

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

TB_CONTROL_EXPORT int tb_call_invoke(tb_call* call, int member, const char* request,
                                     size_t request_length, char** reply, size_t* reply_length) {
    if (call == nullptr || member != TB_MEMBER_REQUEST || reply == nullptr ||
        reply_length == nullptr || (request == nullptr && request_length != 0)) {
        return 1;
    }
    std::string text;
    try {
        text = Forward(request != nullptr ? request : "", request_length);
    } catch (...) {
        return 1;  // nothing may be thrown across this boundary
    }
    *reply = static_cast<char*>(std::malloc(text.size() + 1));
    if (*reply == nullptr) return 1;
    std::memcpy(*reply, text.data(), text.size());
    (*reply)[text.size()] = '\0';
    *reply_length = text.size();
    return 0;
}

TB_CONTROL_EXPORT void tb_reply_free(char* reply) { std::free(reply); }

TB_CONTROL_EXPORT void tb_call_release(tb_call* call) { delete call; }

}  // extern "C"
