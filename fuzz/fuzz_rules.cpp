// Rules files: any text is read into rules or refused with a line, a column and a reason, and
// rules that hold answer any request.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "sim/rules/Rules.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::string error;
    const auto rules = tillgate::ReadRules(text, "fuzz.yaml", error);
    if (!rules) {
        if (error.rfind("fuzz.yaml:", 0) != 0) std::abort();
        return 0;
    }
    tillgate::RuleAnswer answer;
    rules->Answer({"Authorization",
                   [](std::string_view name) -> std::optional<std::string> {
                       if (name == "Purchase") return "100.05";
                       return std::nullopt;
                   },
                   "VISA"},
                  answer);
    return 0;
}
