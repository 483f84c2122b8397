#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "platform/AppendFile.h"

namespace platform {
namespace {

int Descriptor(void* handle) { return static_cast<int>(reinterpret_cast<std::intptr_t>(handle)); }

}  // namespace

std::unique_ptr<AppendFile> AppendFile::Open(const std::string& path) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) return nullptr;
    return std::unique_ptr<AppendFile>(
        new AppendFile(reinterpret_cast<void*>(static_cast<std::intptr_t>(fd)), path));
}

AppendFile::~AppendFile() { ::close(Descriptor(m_handle)); }

bool AppendFile::Write(std::string_view bytes) {
    const int fd = Descriptor(m_handle);
    struct stat before {};
    const bool sized = ::fstat(fd, &before) == 0;
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) {
            const int error = written < 0 ? errno : ENOSPC;
            if (sized) {
                const int ignored = ::ftruncate(fd, before.st_size);  // best effort
                (void)ignored;
            }
            errno = error;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

}  // namespace platform
