// The batch close: the summary text carried from the first reply into the second request.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "reply/BatchSummary.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string reply(reinterpret_cast<const char*>(data), size);
    const std::string inner = ExtractTagText(reply, "BatchSummary");
    if (inner.size() > reply.size()) std::abort();
    if (!inner.empty() && reply.find(inner) == std::string::npos) std::abort();
    BatchCloseSummaryText(reply);
    return 0;
}
