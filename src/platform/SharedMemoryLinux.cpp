/*
 * Creates, opens and accesses named POSIX shared-memory objects. Open and Create each hand a
 * SharedMapping the descriptor, the mapping, its size and the object's device and inode. The
 * descriptor is kept after mapping so that size checks, reads and writes can go to the object
 * itself, where a shortened object gives a short count instead of a fault. The stored device and
 * inode let StillNamed tell whether the name still leads to this object.
 */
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

// Takes the error as an argument because callers close descriptors first, which may change errno.
std::unique_ptr<SharedMapping> Fail(std::string* why, const std::string& what, int error) {
    if (why != nullptr) *why = what + ": " + std::strerror(error);
    return nullptr;
}

// MAP_SHARED makes stores visible to the other processes that map the object. On failure errno is
// still mmap's when this returns.
void* MapAll(int fd, std::size_t size) {
    void* view = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    return view == MAP_FAILED ? nullptr : view;
}

}  // namespace

// Unmaps the size that was mapped, whatever the object's size is now. The name stays until Unlink.
SharedMapping::~SharedMapping() {
    ::munmap(m_data, m_size);
    ::close(m_fd);
}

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
    // The sign is tested before the cast, which would turn a negative size into a huge one.
    if (info.st_size <= 0 || static_cast<std::size_t>(info.st_size) < minimumSize) {
        ::close(fd);
        return Fail(why, "size of " + name, EINVAL);
    }
    // The owner comes from the open descriptor, not from a second look-up of the name, so the
    // object checked is the one mapped.
    if (info.st_uid != ::geteuid()) {
        ::close(fd);
        return Fail(why, "owner of " + name, EPERM);
    }
    const auto size = static_cast<std::size_t>(info.st_size);
    void* data = MapAll(fd, size);
    if (data == nullptr) {
        const int error = errno;
        ::close(fd);
        return Fail(why, "map " + name, error);
    }
    return std::unique_ptr<SharedMapping>(
        new SharedMapping(name, fd, data, size, info.st_dev, info.st_ino));
}

std::unique_ptr<SharedMapping> SharedMapping::Create(const std::string& boundaryName,
                                                     std::size_t size, std::string* why) {
    const std::string name = ObjectName(boundaryName);
    // Refused before the unlink below, so a zero size leaves an existing object in place.
    if (size == 0) return Fail(why, "size of " + name, EINVAL);
    ::shm_unlink(name.c_str());
    // O_EXCL makes this fail if another process takes the name after the unlink, rather than adopt
    // its object.
    const int fd = ::shm_open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return Fail(why, "create " + name, errno);
    ::fchmod(fd, 0600);  // the umask must not widen or narrow it
    // Stays null if ftruncate, fstat or mmap fails, so one branch cleans up after all three.
    void* data = nullptr;
    struct stat info {};
    // Growing the new object from zero length fills it with zero bytes.
    if (::ftruncate(fd, static_cast<off_t>(size)) == 0 && ::fstat(fd, &info) == 0) {
        data = MapAll(fd, size);
    }
    if (data == nullptr) {
        const int error = errno;
        ::close(fd);
        ::shm_unlink(name.c_str());
        return Fail(why, "size or map " + name, error);
    }
    return std::unique_ptr<SharedMapping>(
        new SharedMapping(name, fd, data, size, info.st_dev, info.st_ino));
}

// Asks the kernel on each call. A failure counts as size 0, so callers comparing against it refuse
// access.
std::size_t SharedMapping::ObjectSize() const {
    struct stat info {};
    if (::fstat(m_fd, &info) != 0 || info.st_size <= 0) return 0;
    return static_cast<std::size_t>(info.st_size);
}

// Returns the bytes read: asked for 4096 where the object ends 1000 bytes after the offset, it
// returns 1000.
std::size_t SharedMapping::ReadAt(std::size_t offset, void* out, std::size_t count) const {
    std::size_t done = 0;
    while (done < count) {
        const ssize_t got = ::pread(m_fd, static_cast<char*>(out) + done, count - done,
                                    static_cast<off_t>(offset + done));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;  // the object's end, or an error: what was read stands
        done += static_cast<std::size_t>(got);
    }
    return done;
}

// True only when all bytes are written; after false, an earlier part may already be in the object.
bool SharedMapping::WriteAt(std::size_t offset, const void* bytes, std::size_t count) const {
    std::size_t done = 0;
    while (done < count) {
        const ssize_t put = ::pwrite(m_fd, static_cast<const char*>(bytes) + done, count - done,
                                     static_cast<off_t>(offset + done));
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) return false;
        done += static_cast<std::size_t>(put);
    }
    return true;
}

// Removes only the name; this mapping and its descriptor keep working.
bool SharedMapping::Unlink() { return ::shm_unlink(m_name.c_str()) == 0; }

// Looks the name up afresh and compares identities. The descriptor held in m_fd keeps the old
// inode in use, so a new object cannot carry the same number.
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
