#include <algorithm>

#include "platform/SharedBlock.h"
#include "platform/SharedMemoryLinux.h"

namespace platform {

SharedBlock::SharedBlock(std::unique_ptr<SharedMapping> mapping)
    : m_mapping(std::move(mapping)),
      m_data(static_cast<std::uint8_t*>(m_mapping->data())),
      m_size(m_mapping->size()) {}

SharedBlock::~SharedBlock() = default;

std::unique_ptr<SharedBlock> SharedBlock::Open(const std::string& boundaryName, std::string* why) {
    auto mapping = SharedMapping::Open(boundaryName, 1, why);
    return mapping ? std::unique_ptr<SharedBlock>(new SharedBlock(std::move(mapping))) : nullptr;
}

std::unique_ptr<OwnedSharedBlock> OwnedSharedBlock::Create(const std::string& boundaryName,
                                                           std::size_t size, std::string* why) {
    auto mapping = SharedMapping::Create(boundaryName, size, why);
    return mapping ? std::unique_ptr<OwnedSharedBlock>(new OwnedSharedBlock(std::move(mapping)))
                   : nullptr;
}

bool OwnedSharedBlock::Unlink() { return m_mapping->Unlink(); }

bool SharedBlock::IsCurrent() const { return m_mapping->StillNamed(); }

std::size_t SharedBlock::UsableSize() const { return std::min(m_size, m_mapping->ObjectSize()); }

std::optional<std::string> SharedBlock::ReadText(std::size_t offset) const {
    if (offset >= m_size) return std::nullopt;
    // In growing pieces up to the NUL: a report is short, and the block's end may be far.
    std::string text;
    for (std::size_t piece = 4096;; piece *= 2) {
        const std::size_t at = text.size();
        const std::size_t want = std::min(piece, m_size - offset - at);
        text.resize(at + want);
        const std::size_t got = m_mapping->ReadAt(offset + at, text.data() + at, want);
        text.resize(at + got);
        if (const std::size_t nul = text.find('\0', at); nul != std::string::npos) {
            text.resize(nul);
            return text;
        }
        if (text.empty()) return std::nullopt;  // the object ends at or before `offset`
        if (got < want || offset + text.size() == m_size) return text;  // the block's end
    }
}

bool SharedBlock::WriteText(std::size_t offset, std::string_view text) const {
    if (UsableSize() < offset + text.size() + 1) return false;
    // Through the object: a block cut short after the look above gets the text past its new
    // end rather than the process a SIGBUS.
    return m_mapping->WriteAt(offset, text.data(), text.size()) &&
           m_mapping->WriteAt(offset + text.size(), "", 1);
}

}  // namespace platform
