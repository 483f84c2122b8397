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

// Where things sit in the checkout server's status block. The server creates the block (its
// size is its own choice); the console opens it under the first name, else the second.
namespace status_block {
inline constexpr const char* kGlobalName = "Global\\TillgateFileMappingObject";
inline constexpr const char* kLocalName = "TillgateFileMappingObject";
// Line-item hand-over, console to server: 0 free, 1 a text waits for the server.
inline constexpr std::size_t kLineItemFlag = 0;
// Report, server to console: 1 a report waits; any other value means nothing to deliver.
inline constexpr std::size_t kReportFlag = 4;
// The line-item text with its NUL, at most kLineItemBytes bytes.
inline constexpr std::size_t kLineItemText = 20;
inline constexpr std::size_t kLineItemBytes = 10000;
// The report: text ended by a NUL, up to the end of the block.
inline constexpr std::size_t kReportText = 10020;
}  // namespace status_block

class SharedBlock {
public:
    ~SharedBlock();  // unmaps the view
    SharedBlock(const SharedBlock&) = delete;
    SharedBlock& operator=(const SharedBlock&) = delete;

    // Opens an existing block by its boundary name ("Global\TillgateFileMappingObject" or the
    // bare name) and maps all of it, readable and writable. nullptr when there is none, it is
    // empty, it belongs to another user or it cannot be mapped; `why` then says what failed.
    static std::unique_ptr<SharedBlock> Open(const std::string& boundaryName,
                                             std::string* why = nullptr);
    // Creates the block zero-filled with `size` bytes, readable and writable by this user only
    // (0600), replacing a stale object of the same name. Unlink removes the name again.
    static std::unique_ptr<SharedBlock> Create(const std::string& boundaryName, std::size_t size,
                                               std::string* why = nullptr);
    bool Unlink();
    // False once the name leads elsewhere or nowhere: the server was restarted and made a new
    // object, so this one reaches nobody and should be opened again. One look-up of the name.
    bool IsCurrent() const;

    std::uint8_t* data() const { return m_data; }
    std::size_t size() const { return m_size; }
    // The 32-bit flag at a 4-byte aligned `offset`; offset + 4 must not pass size().
    std::atomic_ref<std::int32_t> Flag(std::size_t offset) const;

private:
    explicit SharedBlock(std::unique_ptr<class SharedMapping> mapping);
    std::unique_ptr<SharedMapping> m_mapping;
    std::uint8_t* m_data;
    std::size_t m_size;
};

}  // namespace platform
