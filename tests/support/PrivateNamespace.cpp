#include "PrivateNamespace.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <stdexcept>

#include "platform/ObjectNames.h"

namespace {
constexpr const char* kVariable = "TILLGATE_NAMESPACE";
std::atomic<int> g_serial{0};
}  // namespace

PrivateNamespace::PrivateNamespace()
    : m_name("tbtest-" + std::to_string(::getpid()) + "-" + std::to_string(++g_serial)),
      m_previous(platform::ObjectNamespace()) {
    if (const char* value = std::getenv(kVariable)) m_previousVariable = value;
    if (!platform::SetObjectNamespace(m_name)) throw std::logic_error("name space refused");
    ::setenv(kVariable, m_name.c_str(), 1);
}

PrivateNamespace::~PrivateNamespace() {
    platform::SetObjectNamespace(m_previous);
    if (m_previousVariable) {
        ::setenv(kVariable, m_previousVariable->c_str(), 1);
    } else {
        ::unsetenv(kVariable);
    }
}

bool ResizeSharedObject(const std::string& boundaryName, std::size_t size) {
    const int fd = ::shm_open(platform::ObjectName(boundaryName).c_str(), O_RDWR | O_CLOEXEC, 0);
    if (fd < 0) return false;
    const bool resized = ::ftruncate(fd, static_cast<off_t>(size)) == 0;
    ::close(fd);
    return resized;
}
