#include "platform/ObjectNames.h"

namespace platform {

std::string ObjectName(std::string_view boundaryName) {
    constexpr std::string_view kGlobal = "Global\\";
    const bool global = boundaryName.substr(0, kGlobal.size()) == kGlobal;
    if (global) boundaryName.remove_prefix(kGlobal.size());
    // A bare name is the session's own object, as on Windows it has always been.
    std::string name = global ? std::string(kGlobal) : std::string();
    const std::string space = ObjectNamespace();
    if (!space.empty()) {
        name += space;
        name += '.';
    }
    // Only the prefix may hold a backslash; one inside the name is kept as part of it.
    for (char c : boundaryName) name += c == '/' || c == '\\' ? '_' : c;
    return name;
}

int RemoveNamespaceObjects(std::string_view) { return 0; }

}  // namespace platform
