#include "platform/SharedBlock.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/ObjectNames.h"

namespace platform {
namespace {

void SetWhy(std::string* why, const std::string& what) {
    if (why != nullptr) *why = what + ": " + std::strerror(errno);
}

std::uint8_t* MapAll(int fd, std::size_t size) {
    void* view = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    return view == MAP_FAILED ? nullptr : static_cast<std::uint8_t*>(view);
}

}  // namespace

SharedBlock::~SharedBlock() { ::munmap(m_data, m_size); }

std::unique_ptr<SharedBlock> SharedBlock::Open(const std::string& boundaryName, std::string* why) {
    const std::string name = ObjectName(boundaryName);
    const int fd = ::shm_open(name.c_str(), O_RDWR | O_CLOEXEC, 0);
    if (fd < 0) {
        SetWhy(why, "open " + name);
        return nullptr;
    }
    struct stat info {};
    const bool statFailed = ::fstat(fd, &info) != 0;
    if (statFailed || info.st_size <= 0) {
        if (!statFailed) errno = EINVAL;  // an empty object cannot be mapped
        SetWhy(why, "size of " + name);
        ::close(fd);
        return nullptr;
    }
    // Reports and line items are exchanged only with a server of the console's own user: an
    // object another user made under the shared name (readable by all) is not taken.
    if (info.st_uid != ::geteuid()) {
        errno = EPERM;
        SetWhy(why, "owner of " + name);
        ::close(fd);
        return nullptr;
    }
    const auto size = static_cast<std::size_t>(info.st_size);
    std::uint8_t* data = MapAll(fd, size);
    if (data == nullptr) SetWhy(why, "map " + name);
    ::close(fd);  // the mapping keeps the object
    if (data == nullptr) return nullptr;
    return std::unique_ptr<SharedBlock>(new SharedBlock(name, data, size));
}

std::unique_ptr<SharedBlock> SharedBlock::Create(const std::string& boundaryName, std::size_t size,
                                                 std::string* why) {
    const std::string name = ObjectName(boundaryName);
    if (size == 0) {
        errno = EINVAL;
        SetWhy(why, "size of " + name);
        return nullptr;
    }
    ::shm_unlink(name.c_str());
    const int fd = ::shm_open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        SetWhy(why, "create " + name);
        return nullptr;
    }
    ::fchmod(fd, 0600);  // the umask must not widen or narrow it
    std::uint8_t* data = nullptr;
    if (::ftruncate(fd, static_cast<off_t>(size)) == 0) data = MapAll(fd, size);
    if (data == nullptr) {
        SetWhy(why, "size or map " + name);
        ::close(fd);
        ::shm_unlink(name.c_str());
        return nullptr;
    }
    ::close(fd);
    return std::unique_ptr<SharedBlock>(new SharedBlock(name, data, size));
}

bool SharedBlock::Unlink() { return ::shm_unlink(m_name.c_str()) == 0; }

std::atomic_ref<std::int32_t> SharedBlock::Flag(std::size_t offset) const {
    // mmap returns page-aligned memory, so a 4-byte aligned offset gives an aligned flag.
    return std::atomic_ref<std::int32_t>(*reinterpret_cast<std::int32_t*>(m_data + offset));
}

}  // namespace platform
