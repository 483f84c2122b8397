#pragma once

// The simulator's command line, and the help text that documents its amount rules.

#include <string>

#include "Reporter.h"
#include "Simulator.h"

namespace tillgate {

struct Options {
    Speed speed = Speed::Human;
    ReportRoad reports = ReportRoad::Both;
    std::string nameSpace;  // "" keeps TILLGATE_NAMESPACE, or no name space
    bool verbose = false;
    bool check = false;
};

// The rules by which an Authorization is decided, as --help prints them.
extern const char* const kAmountRulesHelp;

}  // namespace tillgate
