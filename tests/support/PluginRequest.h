#pragma once

// One request sent as the console sends it: through the console's worker procedure and the
// control plug-in that SetControlLibraryPath names, run on the calling thread. Shared by the
// end-to-end tests and the simulator benchmark, so both measure and check the same path.

#include <string>

// The reply, or the bridge's own error reply when the plug-in cannot be loaded or called.
std::string SendThroughControl(const std::string& request);
