#include "platform/SharedBlock.h"

// The checked flag access, the same on both platforms: only within the block's usable size,
// which each platform's file knows.

namespace platform {

std::optional<std::int32_t> SharedBlock::LoadFlag(std::size_t offset) const {
    if (UsableSize() < offset + sizeof(std::int32_t)) return std::nullopt;
    return Flag(offset).fetch_add(0);
}

std::optional<std::int32_t> SharedBlock::ExchangeFlag(std::size_t offset,
                                                      std::int32_t value) const {
    if (UsableSize() < offset + sizeof(std::int32_t)) return std::nullopt;
    return Flag(offset).exchange(value);
}

}  // namespace platform
