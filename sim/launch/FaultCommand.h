#pragma once

// Sends faults to the running simulator of this user and name space, over its control channel
// (the channel's peer checks apply, as to every frame). The simulator checks every line and
// applies all of them in order, or none.

#include <string>
#include <vector>

namespace tillgate {

enum class FaultCommandResult {
    Accepted,     // `message`: the rules now in force, one per line
    Refused,      // `message`: why, as the simulator said it
    NoSimulator,  // `message`: why no simulator could be reached, or it did not answer
};

// Each line is a fault spec or "clear" (every rule removed, a held hand-over let go).
FaultCommandResult SendFaultCommand(const std::vector<std::string>& lines, std::string& message);

}  // namespace tillgate
