#include <unistd.h>

#include <cstdlib>
#include <mutex>

#include "platform/ObjectNames.h"

namespace platform {
namespace {

std::mutex g_namespaceLock;
bool g_namespaceRead = false;
std::string g_namespace;

bool IsValidNamespace(std::string_view space) {
    if (space.size() > 64) return false;
    for (char c : space) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                        (c >= '0' && c <= '9') || c == '-' || c == '_';
        if (!ok) return false;
    }
    return true;
}

// Caller holds g_namespaceLock.
void ReadEnvironmentOnce() {
    if (g_namespaceRead) return;
    g_namespaceRead = true;
    const char* value = std::getenv("TILLGATE_NAMESPACE");
    if (value != nullptr && IsValidNamespace(value)) g_namespace = value;
}

}  // namespace

std::string ObjectNamespace() {
    std::lock_guard<std::mutex> lock(g_namespaceLock);
    ReadEnvironmentOnce();
    return g_namespace;
}

bool SetObjectNamespace(std::string_view space) {
    if (!IsValidNamespace(space)) return false;
    std::lock_guard<std::mutex> lock(g_namespaceLock);
    g_namespaceRead = true;
    g_namespace = std::string(space);
    return true;
}

std::string ObjectName(std::string_view boundaryName) {
    constexpr std::string_view kGlobal = "Global\\";
    const bool global = boundaryName.substr(0, kGlobal.size()) == kGlobal;
    if (global) boundaryName.remove_prefix(kGlobal.size());
    std::string name = "/";
    const std::string space = ObjectNamespace();
    if (!space.empty()) {
        name += space;
        name += '.';
    }
    // A name of the boundary never holds a slash; one that does is kept inside the name.
    for (char c : boundaryName) name += c == '/' || c == '\\' ? '_' : c;
    if (!global) {
        name += '.';
        name += std::to_string(::getuid());
    }
    return name;
}

}  // namespace platform
