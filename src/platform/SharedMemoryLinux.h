#pragma once

// The POSIX shared-memory objects behind the named event and the shared block: opened or
// created whole and mapped read-write. Internal to the Linux implementation of the OS layer.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace platform {

class SharedMapping {
public:
    ~SharedMapping();  // unmaps and closes; the object itself stays until unlinked
    SharedMapping(const SharedMapping&) = delete;
    SharedMapping& operator=(const SharedMapping&) = delete;

    // Opens an existing object by its boundary name and maps all of it. Refuses one smaller
    // than `minimumSize` (or empty) and one owned by another user: the console exchanges
    // signals, reports and line items only with a server of its own user. nullptr with `why`.
    static std::unique_ptr<SharedMapping> Open(const std::string& boundaryName,
                                               std::size_t minimumSize, std::string* why);
    // Creates the object zero-filled with `size` bytes, mode 0600 whatever the umask, replacing
    // a stale object of the same name. nullptr with `why`.
    static std::unique_ptr<SharedMapping> Create(const std::string& boundaryName, std::size_t size,
                                                 std::string* why);
    bool Unlink();
    // True while the name still leads to this very object. A server that was restarted has
    // removed the name and made a new object; this mapping then reaches nobody.
    bool StillNamed() const;

    void* data() const { return m_data; }
    // The size mapped: the object's size when it was opened or created.
    std::size_t size() const { return m_size; }

    // The object's size now (one fstat), which another program may have changed since it was
    // mapped; 0 when it cannot be read. Mapped bytes past it raise SIGBUS when touched.
    std::size_t ObjectSize() const;
    // Copies up to `count` bytes at `offset` from the object itself, not through the mapping,
    // so a part cut off meanwhile is missed rather than faulted on. Returns the bytes copied:
    // fewer where the object ends.
    std::size_t ReadAt(std::size_t offset, void* out, std::size_t count) const;
    // Writes `count` bytes at `offset` into the object itself, not through the mapping. False
    // when they could not all be written.
    bool WriteAt(std::size_t offset, const void* bytes, std::size_t count) const;

private:
    SharedMapping(std::string name, int fd, void* data, std::size_t size, std::uint64_t device,
                  std::uint64_t inode)
        : m_name(std::move(name)),
          m_fd(fd),
          m_data(data),
          m_size(size),
          m_device(device),
          m_inode(inode) {}
    std::string m_name;
    int m_fd;  // kept open for the object's current size and for reads and writes beside the map
    void* m_data;
    std::size_t m_size;
    std::uint64_t m_device;
    std::uint64_t m_inode;
};

}  // namespace platform
