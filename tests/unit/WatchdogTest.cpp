#include <gtest/gtest.h>

#include <atomic>
#include <future>

#include "platform/DelayedAction.h"

namespace {

using namespace std::chrono_literals;

// One thread for many time-outs: a disarmed one never runs, and a shorter one armed while the
// thread sleeps towards a longer deadline still fires on time.
TEST(WatchdogTest, RunsOnlyWhatOutlastsItsTimeOutAndWakesForAShorterOne) {
    platform::Watchdog watchdog;
    std::atomic<int> stale{0};
    watchdog.Arm(60s, [&stale] { ++stale; });
    EXPECT_FALSE(watchdog.Disarm());

    std::promise<void> fired;
    watchdog.Arm(20ms, [&fired] { fired.set_value(); });
    // Far above the 20 ms, far below the 60 s the thread was sleeping towards.
    EXPECT_EQ(fired.get_future().wait_for(10s), std::future_status::ready);
    EXPECT_TRUE(watchdog.Disarm());

    watchdog.Arm(60s, [&stale] { ++stale; });
    EXPECT_FALSE(watchdog.Disarm());  // what fired before counts no more
    EXPECT_EQ(stale, 0);
}

}  // namespace
