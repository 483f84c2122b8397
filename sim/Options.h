#pragma once

// The simulator's command line, and the help text that documents its amount rules.

#include <string>
#include <vector>

#include "Reporter.h"
#include "Simulator.h"

namespace tillgate {

struct Options {
    Speed speed = Speed::Human;
    ReportRoad reports = ReportRoad::Both;
    std::string nameSpace;  // "" keeps TILLGATE_NAMESPACE, or no name space
    bool verbose = false;
    bool check = false;
    std::vector<std::string> faults;      // --fault: the plan of the whole run
    std::vector<std::string> faultFiles;  // --fault-file
    std::vector<std::string> sendFaults;  // --send-fault: to the simulator that runs
    bool clearFaults = false;
    std::string rules;                 // --rules: a rules file over the default rules
    std::vector<std::string> replay;   // --replay: day logs whose replies answer
    std::string replayMode = "strict";
};

// The footer of --help: the default rules by which an Authorization is decided, the rules, the
// replay and the fault grammar in short, and the exit statuses.
extern const char* const kAmountRulesHelp;

}  // namespace tillgate
