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

std::unique_ptr<SharedBlock> SharedBlock::Create(const std::string& boundaryName, std::size_t size,
                                                 std::string* why) {
    auto mapping = SharedMapping::Create(boundaryName, size, why);
    return mapping ? std::unique_ptr<SharedBlock>(new SharedBlock(std::move(mapping))) : nullptr;
}

bool SharedBlock::Unlink() { return m_mapping->Unlink(); }

bool SharedBlock::IsCurrent() const { return m_mapping->StillNamed(); }

std::atomic_ref<std::int32_t> SharedBlock::Flag(std::size_t offset) const {
    // mmap returns page-aligned memory, so a 4-byte aligned offset gives an aligned flag.
    return std::atomic_ref<std::int32_t>(*reinterpret_cast<std::int32_t*>(m_data + offset));
}

}  // namespace platform
