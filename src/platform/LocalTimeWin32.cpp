#include "platform/LocalTime.h"

namespace platform {

std::optional<LocalTime> LocalTimeOf(std::time_t moment) {
    // The C runtime's conversion into the caller's own structure, so threads never share one.
    std::tm local{};
    if (::localtime_s(&local, &moment) != 0) return std::nullopt;
    return LocalTime{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                     local.tm_hour,        local.tm_min,     local.tm_sec};
}

}  // namespace platform
