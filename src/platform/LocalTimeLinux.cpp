#include "platform/LocalTime.h"

namespace platform {

std::optional<LocalTime> LocalTimeOf(std::time_t moment) {
    std::tm local{};
    if (::localtime_r(&moment, &local) == nullptr) return std::nullopt;
    return LocalTime{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                     local.tm_hour,        local.tm_min,     local.tm_sec};
}

}  // namespace platform
