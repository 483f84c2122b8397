#pragma once

// The checkout server's named shared-memory block: the line-item hand-over and the status
// report, shared between processes. Same byte layout and flag values as the boundary; the
// flags are touched only with atomic operations.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace platform {

class SharedBlock {
public:
    ~SharedBlock();  // unmaps the view
    SharedBlock(const SharedBlock&) = delete;
    SharedBlock& operator=(const SharedBlock&) = delete;

    // Opens an existing block by its boundary name ("Global\TillgateFileMappingObject" or the
    // bare name) and maps all of it, readable and writable. nullptr when there is none or it
    // cannot be mapped; `why` then says what failed.
    static std::unique_ptr<SharedBlock> Open(const std::string& boundaryName,
                                             std::string* why = nullptr);
    // Creates the block zero-filled with `size` bytes, readable and writable by this user only
    // (0600), replacing a stale object of the same name. Unlink removes the name again.
    static std::unique_ptr<SharedBlock> Create(const std::string& boundaryName, std::size_t size,
                                               std::string* why = nullptr);
    bool Unlink();

    std::uint8_t* data() const { return m_data; }
    std::size_t size() const { return m_size; }
    // The 32-bit flag at a 4-byte aligned `offset` inside the block.
    std::atomic_ref<std::int32_t> Flag(std::size_t offset) const;

private:
    SharedBlock(std::string name, std::uint8_t* data, std::size_t size)
        : m_name(std::move(name)), m_data(data), m_size(size) {}
    std::string m_name;
    std::uint8_t* m_data;
    std::size_t m_size;
};

}  // namespace platform
