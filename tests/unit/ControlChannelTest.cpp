#include <gtest/gtest.h>

#include "PrivateNamespace.h"
#include "platform/ControlChannel.h"

namespace {

// A server takes the channel's name before it makes what it serves, and is reachable only once
// it opens: a client (a control, `tillgate-sim --check`) never meets a half-started server.
TEST(ControlChannelTest, AClaimedChannelRefusesClientsUntilItOpensAndStaysTaken) {
    PrivateNamespace space;
    std::string why;
    bool taken = true;
    auto listener = platform::ControlListener::Claim(&why, &taken);
    ASSERT_TRUE(listener) << why;
    EXPECT_FALSE(taken);
    EXPECT_FALSE(platform::ConnectControlChannel());

    auto second = platform::ControlListener::Claim(&why, &taken);
    EXPECT_FALSE(second);
    EXPECT_TRUE(taken);

    ASSERT_TRUE(listener->Open(&why)) << why;
    EXPECT_TRUE(platform::ConnectControlChannel(&why)) << why;
}

}  // namespace
