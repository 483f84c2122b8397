/*
 * Holds one process-wide name space string behind a mutex. It is filled by an explicit set or,
 * failing that, from the environment at the first read, and both ways go through the same validity
 * check.
 */
#include "platform/ObjectNames.h"

#include <cstdlib>
#include <mutex>

namespace platform {
namespace {

std::mutex g_namespaceLock;
bool g_namespaceRead = false;
std::string g_namespace;

}  // namespace

bool IsValidObjectNamespace(std::string_view space) {
    if (space.size() > 64) return false;
    for (char c : space) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                        (c >= '0' && c <= '9') || c == '-' || c == '_';
        if (!ok) return false;
    }
    return true;
}

namespace {

// Caller holds g_namespaceLock.
void ReadEnvironmentOnce() {
    if (g_namespaceRead) return;
    g_namespaceRead = true;
    const char* value = std::getenv("TILLGATE_NAMESPACE");
    if (value != nullptr && IsValidObjectNamespace(value)) g_namespace = value;
}

}  // namespace

std::string ObjectNamespace() {
    std::lock_guard<std::mutex> lock(g_namespaceLock);
    ReadEnvironmentOnce();
    return g_namespace;
}

bool SetObjectNamespace(std::string_view space) {
    if (!IsValidObjectNamespace(space)) return false;
    std::lock_guard<std::mutex> lock(g_namespaceLock);
    // Any accepted value, even the empty one, marks the environment as read, so a later
    // ObjectNamespace call cannot overwrite it.
    g_namespaceRead = true;
    g_namespace = std::string(space);
    return true;
}

}  // namespace platform
