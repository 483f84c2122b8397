#pragma once

// The checkout server's named shared-memory block: the line-item hand-over and the status
// report, shared between processes. Same byte layout and flag values as the boundary; the
// flags are touched only with atomic operations.
//
// Two views of one block. SharedBlock, what the console opens, has only checked access: the
// block is mapped at the size it had when opened, and another program of the same user may
// cut the object short in place; a mapped byte past the object's end raises SIGBUS when
// touched. Each operation therefore first looks at the object's size now and is refused when
// the block is too small for what it touches, so a block cut short is unavailable until it has
// its size back. Texts are read and written through the object rather than the mapping, so
// they never fault. The one window left is a flag's: a block cut to zero bytes between the
// look at its size and the atomic operation, a few instructions later, still faults on the
// flag's page. OwnedSharedBlock, what the checkout server creates, adds the unchecked mapping.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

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

// A block another program owns, as the console opens it: checked access only.
class SharedBlock {
public:
    virtual ~SharedBlock();  // unmaps the view
    SharedBlock(const SharedBlock&) = delete;
    SharedBlock& operator=(const SharedBlock&) = delete;

    // Opens an existing block by its boundary name ("Global\TillgateFileMappingObject" or the
    // bare name) and maps all of it, readable and writable. nullptr when there is none, it is
    // empty, it belongs to another user or it cannot be mapped; `why` then says what failed.
    static std::unique_ptr<SharedBlock> Open(const std::string& boundaryName,
                                             std::string* why = nullptr);
    // False once the name leads elsewhere or nowhere: the server was restarted and made a new
    // object, so this one reaches nobody and should be opened again. One look-up of the name.
    bool IsCurrent() const;

    // The size mapped: the block's size when it was opened or created.
    std::size_t size() const { return m_size; }
    // The bytes that can be touched now: the mapped size, or less when the object is smaller
    // now (one look at its size).
    std::size_t UsableSize() const;
    // The flag at a 4-byte aligned `offset` read with an atomic add of 0, or set to `value`
    // with an atomic exchange that returns the value before. nullopt, with nothing touched,
    // when the block does not hold the flag now.
    std::optional<std::int32_t> LoadFlag(std::size_t offset) const;
    std::optional<std::int32_t> ExchangeFlag(std::size_t offset, std::int32_t value) const;
    // The text at `offset` up to its NUL, or up to the block's end when it has none. nullopt
    // when the block ends at or before `offset` now. A text is kept in the block as the
    // machine's 8-bit text and given here as the process's, and back (platform/TextEncoding.h).
    std::optional<std::string> ReadText(std::size_t offset) const;
    // Writes `text` and its NUL at `offset`. False, with nothing written, when the block does
    // not hold them now.
    bool WriteText(std::size_t offset, std::string_view text) const;

protected:
    explicit SharedBlock(std::unique_ptr<class SharedMapping> mapping);
    // The 32-bit flag at a 4-byte aligned `offset` of the mapping, unchecked.
    std::atomic_ref<std::int32_t> MappedFlag(std::size_t offset) const;

    std::unique_ptr<SharedMapping> m_mapping;
    std::uint8_t* m_data;
    std::size_t m_size;
};

// The block as its creator holds it: the checked access, and the mapping itself, which the
// creator keeps at its size for as long as it serves.
class OwnedSharedBlock final : public SharedBlock {
public:
    // Creates the block zero-filled with `size` bytes, readable and writable by this user only
    // (0600), replacing a stale object of the same name. Unlink removes the name again.
    static std::unique_ptr<OwnedSharedBlock> Create(const std::string& boundaryName,
                                                    std::size_t size, std::string* why = nullptr);
    bool Unlink();

    // The mapping, unchecked.
    std::uint8_t* data() const { return m_data; }
    // The flag at a 4-byte aligned `offset`; offset + 4 must not pass size().
    std::atomic_ref<std::int32_t> Flag(std::size_t offset) const { return MappedFlag(offset); }

private:
    using SharedBlock::SharedBlock;
};

}  // namespace platform
