/*
 * Carries one command frame to a running simulator and turns the answer into a result and a
 * message. The public functions differ only in the frame they build; SendCommand does the
 * connecting, the single exchange and the reading of the answer for both.
 */
#include "FaultCommand.h"

#include "platform/ControlChannel.h"
#include "sim/faults/FaultPlan.h"
#include "sim/rules/Rules.h"

namespace tillgate {
namespace {

FaultCommandResult SendCommand(const std::string& command, std::string& message) {
    std::string why;
    const auto channel = platform::ConnectControlChannel(&why);
    if (!channel) {
        message = "no simulator of this user and name space listens (" + why + ")";
        return FaultCommandResult::NoSimulator;
    }
    std::string frame;
    // NoSimulator also covers a lost exchange: when the write went through but no whole frame came
    // back, the simulator may still have applied the command.
    if (!channel->WriteFrame(command) ||
        channel->ReadFrame(frame, 10000) != platform::ControlConnection::ReadResult::Frame) {
        message = "the simulator did not answer the command";
        return FaultCommandResult::NoSimulator;
    }
    const auto answer = ReadFaultAnswerFrame(frame);
    if (!answer) {
        // A simulator that does not know the command takes the frame for a request (002001).
        message = "the simulator does not take this command";
        return FaultCommandResult::Refused;
    }
    message = answer->text;
    return answer->accepted ? FaultCommandResult::Accepted : FaultCommandResult::Refused;
}

}  // namespace

FaultCommandResult SendFaultCommand(const std::vector<std::string>& lines, std::string& message) {
    return SendCommand(FaultCommandFrame(lines), message);
}

FaultCommandResult SendRulesCommand(const RulesCommand& command, std::string& message) {
    return SendCommand(RulesCommandFrame(command), message);
}

}  // namespace tillgate
