// The OS layer's events, worker threads and object names, with real descriptors, real threads,
// real shared memory and a real second process.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "PrivateNamespace.h"
#include "platform/Event.h"
#include "platform/NamedEvent.h"
#include "platform/ObjectNames.h"
#include "platform/Thread.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

TEST(EventTest, StaysSetUntilResetHoweverOftenItWasSet) {
    platform::Event event;
    ASSERT_TRUE(event.valid());
    EXPECT_FALSE(event.IsSet());
    EXPECT_FALSE(event.Wait(0));
    ASSERT_TRUE(event.Set());
    ASSERT_TRUE(event.Set());
    EXPECT_TRUE(event.Wait(0));
    EXPECT_TRUE(event.IsSet()) << "a wait must not consume the set";
    ASSERT_TRUE(event.Reset());
    EXPECT_FALSE(event.IsSet()) << "one reset clears any number of sets";
    // Resetting an event that is not set still succeeds.
    ASSERT_TRUE(event.Reset());
    EXPECT_FALSE(event.IsSet());

    platform::Event initiallySet(true);
    EXPECT_TRUE(initiallySet.IsSet());
}

TEST(EventTest, WaitForAnyGivesTheLowestSignalledIndexATimeoutOrAFailure) {
    platform::Event events[3];
    const platform::WaitHandle handles[] = {events[0].Handle(), events[1].Handle(),
                                            events[2].Handle()};
    EXPECT_EQ(platform::WaitForAny(handles, 0), platform::kWaitTimeout);
    EXPECT_EQ(platform::WaitForAny(handles, 20), platform::kWaitTimeout);
    // The higher index is set first, so the answer 1 below shows that the position in the array
    // decides, not the order of the sets.
    events[2].Set();
    events[1].Set();
    EXPECT_EQ(platform::WaitForAny(handles, -1), 1);
    // The wait leaves events set, so index 2 is reported only after this reset.
    events[1].Reset();
    EXPECT_EQ(platform::WaitForAny(handles, -1), 2);

    // The second handle is a number with no open descriptor behind it. Since the first event is
    // not set, a wait without limit would never end unless the bad handle is reported as a
    // failure.
    const platform::WaitHandle closed[] = {events[0].Handle(), 999999};
    EXPECT_EQ(platform::WaitForAny(closed, -1), platform::kWaitFailed);
}

TEST(EventTest, AWaitWithoutLimitIsWokenByAnotherThread) {
    platform::Event event;
    // The delay makes it likely that the main thread already sleeps in its wait. If the set comes
    // first the test still passes, because the event stays set.
    std::thread setter([&event] {
        std::this_thread::sleep_for(50ms);
        event.Set();
    });
    const platform::WaitHandle handle = event.Handle();
    EXPECT_EQ(platform::WaitForAny({&handle, 1}, -1), 0);
    setter.join();
}

TEST(ThreadTest, EndedHandleIsSignalledOnlyOnceTheBodyHasReturned) {
    platform::Event release;
    platform::Thread thread;
    // The body blocks until `release` is set, so the test decides when the thread may end and can
    // look at the handle before and after.
    ASSERT_TRUE(thread.Start([&release] { release.Wait(-1); }));
    EXPECT_FALSE(thread.Start([] {})) << "a thread object runs one body";
    const platform::WaitHandle ended = thread.EndedHandle();
    EXPECT_EQ(platform::WaitForAny({&ended, 1}, 50), platform::kWaitTimeout);
    EXPECT_FALSE(thread.HasEnded());
    release.Set();
    EXPECT_EQ(platform::WaitForAny({&ended, 1}, -1), 0);
    thread.Join();
    // A second Join must return without trouble, as the thread has already been joined.
    thread.Join();
    EXPECT_TRUE(thread.HasEnded());
}

TEST(ThreadTest, InjectedStartFailuresRunNoBodyAndAreCountedDown) {
    // The first two starts use up both injected failures. The third then succeeds, which also
    // shows that none is left over for later tests in this process.
    platform::FailThreadStartsForTesting(2);
    bool ran = false;
    platform::Thread first, second, third;
    EXPECT_FALSE(first.Start([&ran] { ran = true; }));
    EXPECT_FALSE(second.Start([&ran] { ran = true; }));
    ASSERT_TRUE(third.Start([] {}));
    third.Join();
    EXPECT_FALSE(ran);
}

// Each test's named objects live in a name space of its own.
class NamedEventTest : public testing::Test {
protected:
    ~NamedEventTest() override {
        // This runs before the member `space` is destroyed, so the names still map into the test's
        // own name space. Unlinking a name the test never created merely fails, and the result is
        // ignored.
        for (const char* name : {"Global\\Ping", "Global\\Pong", "Global\\Tiny"}) {
            ::shm_unlink(platform::ObjectName(name).c_str());
        }
    }
    PrivateNamespace space;
};

TEST_F(NamedEventTest, OpensOnlyWhatTheServerCreatedAndSharesItsState) {
    std::string why;
    // Opening must not create the object; the reason given names the full mapped name that was
    // tried.
    EXPECT_EQ(platform::NamedEvent::Open("Global\\Ping", &why), nullptr);
    EXPECT_NE(why.find("/" + space.Name() + ".Ping"), std::string::npos) << why;

    const auto server = platform::NamedEvent::Create("Global\\Ping");
    ASSERT_NE(server, nullptr);
    struct stat info {};
    // Linux shows POSIX shared memory objects as files under /dev/shm, and the mapped name brings
    // its own leading slash. Mode 0600 lets only the owner's account open the object.
    ASSERT_EQ(::stat(("/dev/shm" + platform::ObjectName("Global\\Ping")).c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    const auto console = platform::NamedEvent::Open("Global\\Ping");
    ASSERT_NE(console, nullptr);
    EXPECT_FALSE(console->IsSet());
    // State travels both ways: the server sees the console's set, then the console sees the
    // server's reset.
    EXPECT_TRUE(console->Set());
    EXPECT_TRUE(server->IsSet());
    EXPECT_TRUE(server->Wait(0));
    EXPECT_TRUE(server->Reset());
    EXPECT_FALSE(console->Wait(10));

    // A server that starts again replaces the stale object with a reset one.
    console->Set();
    EXPECT_TRUE(console->IsCurrent());
    const auto restarted = platform::NamedEvent::Create("Global\\Ping");
    ASSERT_NE(restarted, nullptr);
    // A fresh open follows the name to the new object, while the console still holds the old one,
    // which was left set.
    EXPECT_FALSE(platform::NamedEvent::Open("Global\\Ping")->IsSet());
    // The console's old event reaches nobody now, and says so.
    EXPECT_FALSE(console->IsCurrent());
    EXPECT_TRUE(restarted->IsCurrent());
    // Unlinking takes the name away, so even the event that created the object is no longer
    // current.
    restarted->Unlink();
    EXPECT_FALSE(restarted->IsCurrent());
}

TEST_F(NamedEventTest, RefusesAnObjectTooSmallToHoldTheState) {
    // The new object has length 0, as nothing sizes it. Touching a mapping of it would raise
    // SIGBUS, so Open has to look at the size first.
    const int fd =
        ::shm_open(platform::ObjectName("Global\\Tiny").c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
    ASSERT_GE(fd, 0);
    ::close(fd);
    std::string why;
    EXPECT_EQ(platform::NamedEvent::Open("Global\\Tiny", &why), nullptr);
    EXPECT_FALSE(why.empty());
}

TEST_F(NamedEventTest, SetInOneProcessWakesAWaitInAnother) {
    const auto ping = platform::NamedEvent::Create("Global\\Ping");
    const auto pong = platform::NamedEvent::Create("Global\\Pong");
    ASSERT_TRUE(ping && pong);

    // Both events exist before the fork, so the child can open them at once, and it inherits the
    // name space with the copied memory. It leaves only through _exit, which skips the destructors
    // that would unlink the objects under the parent. Exit codes 2, 3 and 4 tell which step
    // failed.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The child opens both by name, as the console opens the server's event.
        const auto childPing = platform::NamedEvent::Open("Global\\Ping");
        const auto childPong = platform::NamedEvent::Open("Global\\Pong");
        if (!childPing || !childPong) ::_exit(2);
        const auto start = Clock::now();
        if (!childPing->Wait(20000)) ::_exit(3);
        // Woken by the set, not by the time running out.
        if (Clock::now() - start > 10s) ::_exit(4);
        childPong->Set();
        ::_exit(0);
    }

    std::this_thread::sleep_for(100ms);  // most likely the child sleeps in its wait by now
    ping->Set();
    const auto start = Clock::now();
    // If the child gave up early, this wait runs its full 20 seconds and the exit status below
    // tells why.
    EXPECT_TRUE(pong->Wait(20000));
    EXPECT_LT(Clock::now() - start, 10s) << "the wait ran out instead of being woken";
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

struct NameCase {
    const char* space;
    const char* boundaryName;
    std::string expected;  // "<uid>" stands for the user's id
};

// Puts the process's name space back after the test.
class NamespaceTest : public testing::Test {
protected:
    // The name space belongs to the whole process, so it is read before the test body changes it.
    NamespaceTest() : m_previous(platform::ObjectNamespace()) {}
    ~NamespaceTest() override { platform::SetObjectNamespace(m_previous); }

private:
    std::string m_previous;
};

class ObjectNameTest : public NamespaceTest, public testing::WithParamInterface<NameCase> {};

TEST_P(ObjectNameTest, MapsTheBoundaryName) {
    const NameCase& c = GetParam();
    ASSERT_TRUE(platform::SetObjectNamespace(c.space));
    std::string expected = c.expected;
    const auto uid = expected.find("<uid>");
    // 5 is the length of "<uid>". The id is filled in at run time because it differs between
    // users.
    if (uid != std::string::npos) expected.replace(uid, 5, std::to_string(::getuid()));
    EXPECT_EQ(platform::ObjectName(c.boundaryName), expected);
}

// An exact "Global\" prefix is dropped and the name is shared by all users; other names get the
// user's id at the end. Lower-case "global\" is no such prefix, so it stays in the name. Slashes
// and backslashes left over become underscores, and a name space goes in front with a dot.
INSTANTIATE_TEST_SUITE_P(
    Names, ObjectNameTest,
    testing::Values(NameCase{"", "Global\\TillgateCancel", "/TillgateCancel"},
                    NameCase{"", "TillgateFileMappingObject", "/TillgateFileMappingObject.<uid>"},
                    NameCase{"lane-2", "Global\\TillgateCancel", "/lane-2.TillgateCancel"},
                    NameCase{"lane_2", "TillgateFileMappingObject",
                             "/lane_2.TillgateFileMappingObject.<uid>"},
                    NameCase{"", "global\\TillgateCancel", "/global_TillgateCancel.<uid>"},
                    NameCase{"", "Global\\a/b\\c", "/a_b_c"}));

TEST_F(NamespaceTest, RefusesANameSpaceThatCouldChangeTheObjectsPath) {
    ASSERT_TRUE(platform::SetObjectNamespace("kept"));
    // The list covers the dot that joins name space and name, path separators, blanks, bytes
    // outside ASCII and a length one above the 64 accepted below.
    for (const std::string& refused : std::initializer_list<std::string>{
             "a.b", "a/b", "..", "with space", "tab\t", "caf\xc3\xa9", std::string(65, 'x')}) {
        EXPECT_FALSE(platform::SetObjectNamespace(refused)) << refused;
        // A refused value must leave the earlier name space in force.
        EXPECT_EQ(platform::ObjectNamespace(), "kept") << refused;
    }
    EXPECT_TRUE(platform::SetObjectNamespace(std::string(64, 'x')));
    // An empty name space is accepted and means no prefix and no dot.
    EXPECT_TRUE(platform::SetObjectNamespace(""));
    EXPECT_EQ(platform::ObjectName("Global\\X"), "/X");
}

}  // namespace
