#include "platform/SharedMemoryLinux.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/ObjectNames.h"

namespace platform {
namespace {

std::unique_ptr<SharedMapping> Fail(std::string* why, const std::string& what, int error) {
    if (why != nullptr) *why = what + ": " + std::strerror(error);
    return nullptr;
}

void* MapAll(int fd, std::size_t size) {
    void* view = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    return view == MAP_FAILED ? nullptr : view;
}

}  // namespace

SharedMapping::~SharedMapping() { ::munmap(m_data, m_size); }

std::unique_ptr<SharedMapping> SharedMapping::Open(const std::string& boundaryName,
                                                   std::size_t minimumSize, std::string* why) {
    const std::string name = ObjectName(boundaryName);
    const int fd = ::shm_open(name.c_str(), O_RDWR | O_CLOEXEC, 0);
    if (fd < 0) return Fail(why, "open " + name, errno);
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        const int error = errno;
        ::close(fd);
        return Fail(why, "size of " + name, error);
    }
    if (info.st_size <= 0 || static_cast<std::size_t>(info.st_size) < minimumSize) {
        ::close(fd);
        return Fail(why, "size of " + name, EINVAL);
    }
    if (info.st_uid != ::geteuid()) {
        ::close(fd);
        return Fail(why, "owner of " + name, EPERM);
    }
    const auto size = static_cast<std::size_t>(info.st_size);
    void* data = MapAll(fd, size);
    const int error = errno;
    ::close(fd);  // the mapping keeps the object
    if (data == nullptr) return Fail(why, "map " + name, error);
    return std::unique_ptr<SharedMapping>(
        new SharedMapping(name, data, size, info.st_dev, info.st_ino));
}

std::unique_ptr<SharedMapping> SharedMapping::Create(const std::string& boundaryName,
                                                     std::size_t size, std::string* why) {
    const std::string name = ObjectName(boundaryName);
    if (size == 0) return Fail(why, "size of " + name, EINVAL);
    ::shm_unlink(name.c_str());
    const int fd = ::shm_open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return Fail(why, "create " + name, errno);
    ::fchmod(fd, 0600);  // the umask must not widen or narrow it
    void* data = nullptr;
    struct stat info {};
    if (::ftruncate(fd, static_cast<off_t>(size)) == 0 && ::fstat(fd, &info) == 0) {
        data = MapAll(fd, size);
    }
    const int error = errno;
    ::close(fd);
    if (data == nullptr) {
        ::shm_unlink(name.c_str());
        return Fail(why, "size or map " + name, error);
    }
    return std::unique_ptr<SharedMapping>(
        new SharedMapping(name, data, size, info.st_dev, info.st_ino));
}

bool SharedMapping::Unlink() { return ::shm_unlink(m_name.c_str()) == 0; }

bool SharedMapping::StillNamed() const {
    const int fd = ::shm_open(m_name.c_str(), O_RDONLY | O_CLOEXEC, 0);
    if (fd < 0) return false;
    struct stat info {};
    const bool same = ::fstat(fd, &info) == 0 &&
                      static_cast<std::uint64_t>(info.st_dev) == m_device &&
                      static_cast<std::uint64_t>(info.st_ino) == m_inode;
    ::close(fd);
    return same;
}

}  // namespace platform
