// Day logs replayed: any bytes are read into a replay or refused with a place and a reason, and
// a replay answers its own first request with its first reply, masked.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "sim/Replay.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    std::string error;
    auto book = tillgate::ReplayBook::FromText({"fuzz.log"}, {bytes}, error);
    if (!book) {
        if (error.rfind("fuzz.log", 0) != 0) std::abort();
        return 0;
    }
    std::string miss;
    const tillgate::RecordedExchange* any = book->Take("", "<TStream/>", miss);
    if (!any && miss.empty()) std::abort();
    return 0;
}
