#pragma once

// What the stand-in control does with a request on both platforms: forwards it over the control
// channel to tillgate-sim, one connection per request, and returns its reply. When the simulator
// is not running, or goes away during a request, the answer is at once an RStream error reply of
// the control's own, so the console's worker never waits on a dead peer.

#include <string>
#include <string_view>

namespace standin {

std::string Forward(std::string_view request);

}  // namespace standin
