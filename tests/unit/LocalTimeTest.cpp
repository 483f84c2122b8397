#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>

#include "platform/LocalTime.h"

namespace {

struct Moment {
    std::time_t seconds;  // since the epoch
    int second;           // of its minute, the same in every time zone
};

// Whatever the machine's zone, the local time of a moment lies within 14 hours of UTC, with
// the same second: a field read with the wrong base (years from 1900, months from 0) does not.
TEST(LocalTimeTest, AMomentsLocalTimeIsItsUtcTimeShiftedByAZoneOffset) {
    using namespace std::chrono;
    const Moment kMoments[] = {{1797336007, 7}, {1782875045, 5}, {946684799, 59}};
    for (const Moment& m : kMoments) {
        const auto local = platform::LocalTimeOf(m.seconds);
        ASSERT_TRUE(local) << m.seconds;
        const sys_days date = year{local->year} / local->month / local->day;
        const auto asIfUtc =
            date + hours{local->hour} + minutes{local->minute} + seconds{local->second};
        const auto offset = asIfUtc - sys_seconds{seconds{m.seconds}};
        EXPECT_LE(std::abs(offset.count()), 14 * 3600) << m.seconds;
        EXPECT_EQ(local->second, m.second);
        EXPECT_EQ(platform::TimeOfDayText(m.seconds), platform::TimeOfDayText(*local));
    }
}

}  // namespace
