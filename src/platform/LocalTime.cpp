#include "platform/LocalTime.h"

#include <cstdio>

// What is the same on both platforms: the local time now and the text of a time of day. Each
// platform's file converts a moment.

namespace platform {

LocalTime LocalTimeNow() { return LocalTimeOf(std::time(nullptr)).value_or(LocalTime{}); }

std::string TimeOfDayText(const LocalTime& time) {
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", time.hour, time.minute, time.second);
    return text;
}

std::string TimeOfDayText(std::time_t moment) {
    const std::optional<LocalTime> local = LocalTimeOf(moment);
    return local ? TimeOfDayText(*local) : std::string();
}

}  // namespace platform
