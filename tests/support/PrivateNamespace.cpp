/*
 * Moves the process to a name space unique to each instance and sets the environment variable to
 * match, then restores both on destruction.
 */
#include "PrivateNamespace.h"

#include <atomic>
#include <cstdlib>
#include <stdexcept>

#include "platform/ObjectNames.h"
#include "platform/Process.h"

namespace {
constexpr const char* kVariable = "TILLGATE_NAMESPACE";
std::atomic<int> g_serial{0};
}  // namespace

PrivateNamespace::PrivateNamespace()
    : m_name("tbtest-" + std::to_string(platform::ProcessId()) + "-" + std::to_string(++g_serial)),
      m_previous(platform::ObjectNamespace()) {
    // Stays empty for an unset variable, so the destructor removes it again instead of setting it
    // to "".
    if (const char* value = std::getenv(kVariable)) m_previousVariable = value;
    // A throw here skips the destructor, but the variable is still untouched.
    if (!platform::SetObjectNamespace(m_name)) throw std::logic_error("name space refused");
    platform::SetEnvironmentVariable(kVariable, m_name);
}

PrivateNamespace::~PrivateNamespace() {
    platform::SetObjectNamespace(m_previous);
    if (m_previousVariable) {
        platform::SetEnvironmentVariable(kVariable, *m_previousVariable);
    } else {
        platform::UnsetEnvironmentVariable(kVariable);
    }
}
