#include "platform/SharedBlock.h"

// The flag access, the same on both platforms: the checked calls only within the block's
// usable size, which each platform's file knows.

namespace platform {

std::atomic_ref<std::int32_t> SharedBlock::MappedFlag(std::size_t offset) const {
    // Mappings start on a page (Linux) or an allocation boundary (Windows), so a 4-byte aligned
    // offset gives an aligned flag.
    return std::atomic_ref<std::int32_t>(*reinterpret_cast<std::int32_t*>(m_data + offset));
}

std::optional<std::int32_t> SharedBlock::LoadFlag(std::size_t offset) const {
    if (UsableSize() < offset + sizeof(std::int32_t)) return std::nullopt;
    return MappedFlag(offset).fetch_add(0);
}

std::optional<std::int32_t> SharedBlock::ExchangeFlag(std::size_t offset,
                                                      std::int32_t value) const {
    if (UsableSize() < offset + sizeof(std::int32_t)) return std::nullopt;
    return MappedFlag(offset).exchange(value);
}

}  // namespace platform
