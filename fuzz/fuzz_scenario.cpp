// Scenario files: any text is read into a scenario or refused with a place and a reason.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "runner/Scenario.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    ScenarioError error;
    const auto scenario = LoadScenario(text, "fuzz.yaml", error);
    if (!scenario && error.message.empty()) std::abort();
    if (scenario && scenario->lanes.empty()) std::abort();
    return 0;
}
