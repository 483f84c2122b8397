#include "Forward.h"

#include <cstdlib>
#include <string>

#include "platform/ControlChannel.h"
#include "platform/ObjectNames.h"
#include "sim/Reply.h"

namespace standin {
namespace {

// Return codes of the control's own replies.
constexpr const char* kNotRunning = "009001";
constexpr const char* kPeerGone = "009002";
constexpr const char* kTooLarge = "009003";

// The control's own replies, written as the simulator writes its replies.
std::string ErrorReply(const char* code, const std::string& text) {
    return tillgate::SimpleReply("hlvEMVX", code, "Error", text);
}

}  // namespace

std::string Forward(std::string_view request) {
    if (request.size() > platform::kMaxControlFrameBytes) {
        return ErrorReply(kTooLarge, "Request too large for Tillgate - the limit is " +
                                         std::to_string(platform::kMaxControlFrameBytes) +
                                         " bytes");
    }
    // The control stays loaded for the process, whose name space may change between requests
    // (a test or a run joining a new one): each request follows the one in the environment.
    if (const char* space = std::getenv("TILLGATE_NAMESPACE")) platform::SetObjectNamespace(space);
    std::string why;
    const auto channel = platform::ConnectControlChannel(&why);
    if (!channel) {
        return ErrorReply(kNotRunning,
                          "Tillgate is not running - start tillgate-sim (" + why + ")");
    }
    if (!channel->WriteFrame(request)) {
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

}  // namespace standin
