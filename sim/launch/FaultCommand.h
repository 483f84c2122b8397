#pragma once

// Sends commands to the running simulator of this user and name space, over its control channel
// (the channel's peer checks apply, as to every frame): faults for its plan, or a rules file. The
// simulator checks the whole command first and applies all of it, or none.

#include <string>
#include <vector>

namespace tillgate {

struct RulesCommand;

enum class FaultCommandResult {
    Accepted,     // `message`: what is now in force (the fault rules, one per line)
    Refused,      // `message`: why, as the simulator said it
    NoSimulator,  // `message`: why no simulator could be reached, or it did not answer
};

// Each line is a fault spec or "clear" (every rule removed, a held hand-over let go).
FaultCommandResult SendFaultCommand(const std::vector<std::string>& lines, std::string& message);
// A rules file loaded over the default rules, or (no source) the default rules alone again.
FaultCommandResult SendRulesCommand(const RulesCommand& command, std::string& message);

}  // namespace tillgate
