#pragma once

// The local time of a moment, in the machine's time zone, and the time-of-day text the console
// shows and logs.

#include <ctime>
#include <optional>
#include <string>

namespace platform {

// A local calendar date and time of day: month 1-12, four-digit year.
struct LocalTime {
    int year;
    int month;
    int day;
    int hour;
    int minute;
    int second;
};

// The local time of `moment`; nullopt when the system cannot convert it. Safe on any thread.
std::optional<LocalTime> LocalTimeOf(std::time_t moment);
// The local time now; every field 0 when the system cannot tell it.
LocalTime LocalTimeNow();

// "HH:MM:SS" of a local time, 24-hour: the progress list's, the history's and the trace log's.
std::string TimeOfDayText(const LocalTime& time);
// The same of a moment; "" when its local time cannot be told.
std::string TimeOfDayText(std::time_t moment);

}  // namespace platform
