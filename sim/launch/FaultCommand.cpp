#include "FaultCommand.h"

#include "platform/ControlChannel.h"
#include "sim/faults/FaultPlan.h"

namespace tillgate {

FaultCommandResult SendFaultCommand(const std::vector<std::string>& lines, std::string& message) {
    std::string why;
    const auto channel = platform::ConnectControlChannel(&why);
    if (!channel) {
        message = "no simulator of this user and name space listens (" + why + ")";
        return FaultCommandResult::NoSimulator;
    }
    std::string frame;
    if (!channel->WriteFrame(FaultCommandFrame(lines)) ||
        channel->ReadFrame(frame, 10000) != platform::ControlConnection::ReadResult::Frame) {
        message = "the simulator did not answer the command";
        return FaultCommandResult::NoSimulator;
    }
    const auto answer = ReadFaultAnswerFrame(frame);
    if (!answer) {
        // A simulator without a fault plan takes the frame for a request and answers 002001.
        message = "the simulator does not take fault commands";
        return FaultCommandResult::Refused;
    }
    message = answer->text;
    return answer->accepted ? FaultCommandResult::Accepted : FaultCommandResult::Refused;
}

}  // namespace tillgate
