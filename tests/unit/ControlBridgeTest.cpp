// The control bridge on both platforms: a real worker thread per request calls the test control
// (the plug-in through the real loader on Linux, the COM server through COM on Windows) while
// the test's thread is the headless UI thread.

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "ControlBridgeFixture.h"
#include "bridge/PleaseWaitDlg.h"

namespace {

// Without a script the test control echoes the request, which is how a reply can be matched to its
// call.
TEST_F(ControlBridgeTest, EachRequestGetsItsOwnThreadAndInstanceAndReleasesThem) {
    EXPECT_EQ(Run("<TStream>one</TStream>"), "<TStream>one</TStream>");
    EXPECT_EQ(control.LastRequest(), "<TStream>one</TStream>");
    // No server in this name space: the reset before the request says so.
    EXPECT_EQ(CancelResult(), "OPEN Cancel Event Fails - Tillgate running?");

    // Scripted replies are used up in order, one per request: "two", "three" and "four" take
    // these, and "five" is echoed again.
    control.PushReply("<RStream>scripted</RStream>");
    control.PushNoReply();
    control.PushReply("");
    EXPECT_EQ(Run("two"), "<RStream>scripted</RStream>");
    EXPECT_EQ(Run("three"), "");  // no reply buffer at all
    EXPECT_EQ(Run("four"), "");   // an empty one
    EXPECT_EQ(Run("five"), "five");

    EXPECT_EQ(control.InstancesCreated(), 5);
    EXPECT_EQ(control.ThreadsSeen(), 5);
    // Each instance was released by the time its request returned.
    EXPECT_EQ(control.LiveReferences(), 0);
    EXPECT_TRUE(window.messageBoxes.empty());
}

TEST_F(ControlBridgeTest, TenMegabyteRequestGoesThroughUnchanged) {
    std::string request(10u << 20, '\0');
    // The pattern starts with a zero byte and has another every 251 bytes, so a copy that stops at
    // a terminator would be cut short. Its period is no power of two, so shifted or repeated
    // blocks would show as well.
    for (std::size_t i = 0; i < request.size(); ++i) request[i] = static_cast<char>(i * 7 % 251);
    const std::string reply = Run(request);
    EXPECT_EQ(control.LastRequest().size(), request.size());
    EXPECT_TRUE(control.LastRequest() == request);
    EXPECT_EQ(reply.size(), request.size());
    EXPECT_TRUE(reply == request);  // not EXPECT_EQ: a mismatch would print 20 MB
}

TEST_F(ControlBridgeTest, ThreadThatCannotStartIsReportedAndTheNextRequestRuns) {
    CPleaseWaitDlg pleaseWait;
    ASSERT_TRUE(pleaseWait.Create(window));
    pleaseWait.SetCommandText("Authorization", true);
    // Makes just the next thread start fail; the second request below starts normally.
    platform::FailThreadStartsForTesting(1);

    EXPECT_EQ(Run("<TStream>x</TStream>", &pleaseWait), "");
    EXPECT_EQ(window.messageBoxes, std::vector<std::string>{"Unable to Start  OCX Thread"});
    EXPECT_EQ(control.InstancesCreated(), 0);
    // The call never ended, so Cancel stays offered until the window closes.
    EXPECT_TRUE(window.pleaseWait.cancelEnabled);

    EXPECT_EQ(Run("again", &pleaseWait), "again");
    // Still the one message from the first request.
    EXPECT_EQ(window.messageBoxes.size(), 1u);
}

// The call lasts 2 seconds and the eight sends are spaced 100 ms apart, so they fall inside it if
// the waiting UI thread handles each one promptly. If it did not, a send would give up after 1000
// ms and be counted.
TEST_F(ControlBridgeTest, UiThreadHandlesSentTasksDuringALongCall) {
    control.SetDelayMs(2000);
    struct Seen {
        std::atomic<bool> returned{false};
        std::atomic<int> ranDuringCall{0};
        std::atomic<int> ranElsewhere{0};
        std::atomic<int> sendsTimedOut{0};
    };
    // Shared with the tasks, so that one running after its send has timed out still finds its
    // counters.
    auto seen = std::make_shared<Seen>();
    const std::thread::id uiThread = std::this_thread::get_id();
    std::thread sender([this, seen, uiThread] {
        for (int i = 0; i < 8; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            const bool ran = window.ui.SendToUiThread(
                [seen, uiThread] {
                    if (std::this_thread::get_id() != uiThread) {
                        ++seen->ranElsewhere;
                    } else if (!seen->returned) {
                        ++seen->ranDuringCall;
                    }
                },
                1000);
            if (!ran) ++seen->sendsTimedOut;
        }
    });
    const std::string reply = Run("<TStream>slow</TStream>");
    // Set once the call is over, so that a task handled later is not counted as having run during
    // it.
    seen->returned = true;
    sender.join();

    EXPECT_EQ(reply, "<TStream>slow</TStream>");
    EXPECT_EQ(seen->ranDuringCall, 8);
    EXPECT_EQ(seen->ranElsewhere, 0);
    EXPECT_EQ(seen->sendsTimedOut, 0);
}

TEST_F(ControlBridgeTest, QuitDuringTheWaitReturnsAtOnceAndTheWorkerIsJoinedLater) {
    ServerCancelEvent server;
    ASSERT_TRUE(server);
    control.SetWaitForCancel(true);
    // Long enough that the control is certain to be waiting when the quit arrives; the cancel
    // further down ends the wait early.
    control.SetDelayMs(60000);
    std::thread quitter([this] {
        // Once the control has the request, the worker is inside its call.
        for (int i = 0; i < 10000 && control.LastRequest().empty(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        window.ui.Quit();
    });
    const std::string reply = Run("<TStream>x</TStream>");
    quitter.join();

    EXPECT_EQ(reply, "");
    // Run has returned with an empty reply, but the worker was left running and still owns its
    // instance.
    EXPECT_EQ(control.LiveReferences(), 1) << "the worker should still hold its call";
    EXPECT_FALSE(JoinControlWorkers(std::chrono::milliseconds(50))) << "the control still waits";
    CancelEvent(window, 'S');  // lets the control answer
    EXPECT_TRUE(JoinControlWorkers(std::chrono::seconds(30)));
    EXPECT_EQ(control.LiveReferences(), 0);

    // Back to answering at once, otherwise the next request would wait for a cancel as well.
    control.SetWaitForCancel(false);
    control.SetDelayMs(0);
    EXPECT_EQ(Run("next"), "next");  // the quit was taken, not left for the next wait
}

TEST_F(ControlBridgeTest, CancelSetBeforeTheRequestIsResetFirst) {
    ServerCancelEvent server;
    ASSERT_TRUE(server);
    // A cancel left over from an earlier command. If it were still set when the control starts
    // waiting, the reply would be the cancelled one; because it is reset first, the control waits
    // out its 300 ms and echoes the request.
    server->Set();
    control.SetWaitForCancel(true);
    control.SetDelayMs(300);

    EXPECT_EQ(Run("<TStream>x</TStream>"), "<TStream>x</TStream>");
    EXPECT_EQ(CancelResult(), "RESET Cancel Event returns TRUE");
    EXPECT_FALSE(server->IsSet());
}

TEST_F(ControlBridgeTest, PleaseWaitCancelSetsTheEventDuringTheCall) {
    ServerCancelEvent server;
    ASSERT_TRUE(server);
    control.SetWaitForCancel(true);
    control.SetDelayMs(60000);  // the limit of the control's wait, should Cancel fail
    CPleaseWaitDlg pleaseWait;
    ASSERT_TRUE(pleaseWait.Create(window));
    pleaseWait.SetCommandText("Authorization", true);

    bool offered = false;
    bool clicked = false;
    // Queued before Run, since Run occupies this thread; the task is handled while Run waits for
    // the worker. Capturing by reference works because the locals are still in scope then. Both
    // flags start false, so a task that did not run fails the test.
    window.ui.PostToUiThread([&] {
        offered = window.pleaseWait.cancelVisible && window.pleaseWait.cancelEnabled;
        clicked = window.ClickPleaseWaitCancel();
    });
    EXPECT_EQ(Run("<TStream>x</TStream>", &pleaseWait), kCancelledReply);

    EXPECT_TRUE(offered);
    EXPECT_TRUE(clicked);
    EXPECT_EQ(CancelResult(), "SET Cancel Event returns TRUE");
    EXPECT_TRUE(window.pleaseWait.cancelVisible);
    // After the cancelled call the button is still shown but disabled.
    EXPECT_FALSE(window.pleaseWait.cancelEnabled);
}

TEST_F(ControlBridgeTest, CancelIsNotOfferedWhenTheCommandDoesNotAllowIt) {
    CPleaseWaitDlg pleaseWait;
    ASSERT_TRUE(pleaseWait.Create(window));
    pleaseWait.SetCommandText("Get Signature", false);
    // Starts true, so the test passes only if the click was tried and refused.
    bool clicked = true;
    window.ui.PostToUiThread([&] { clicked = window.ClickPleaseWaitCancel(); });
    EXPECT_EQ(Run("sig", &pleaseWait), "sig");
    EXPECT_FALSE(clicked);
    EXPECT_FALSE(window.pleaseWait.cancelVisible);
}

TEST_F(ControlBridgeTest, CancelEventShowsEachOutcomeInTheWindow) {
    CancelEvent(window, 'S');
    EXPECT_EQ(CancelResult(), "OPEN Cancel Event Fails - Tillgate running?");

    ServerCancelEvent server;  // the server starts: the next call opens the event
    ASSERT_TRUE(server);
    CancelEvent(window, 'S');
    EXPECT_EQ(CancelResult(), "SET Cancel Event returns TRUE");
    EXPECT_TRUE(server->IsSet());
    CancelEvent(window, 'R');
    EXPECT_EQ(CancelResult(), "RESET Cancel Event returns TRUE");
    EXPECT_FALSE(server->IsSet());
    // A letter other than S or R clears the text and leaves the event as it was.
    CancelEvent(window, 'X');
    EXPECT_EQ(CancelResult(), "");
    EXPECT_FALSE(server->IsSet());
}

struct StepFailureCase {
    const char* name;
    const char* failingStep;  // the test control fails here, or nullptr
    bool raises;              // the call raises an exception instead
    // Points at a reply constant in the fixture header, so the table does not repeat the long
    // text.
    const std::string* expected;
    friend void PrintTo(const StepFailureCase& c, std::ostream* os) { *os << c.name; }
};

class ControlStepFailureTest : public ControlBridgeTest,
                               public testing::WithParamInterface<StepFailureCase> {};

TEST_P(ControlStepFailureTest, GivesItsReplyAndLeavesTheConsoleUsable) {
    const StepFailureCase& c = GetParam();
    if (c.failingStep != nullptr) control.FailAt(c.failingStep);
    if (c.raises) control.PushException();

    EXPECT_EQ(Run("<TStream>x</TStream>"), *c.expected);
    EXPECT_TRUE(window.messageBoxes.empty());
    // The failure paths must release whatever the call had already acquired.
    EXPECT_EQ(control.LiveReferences(), 0);

    // Clears the failing step, so the second request shows that the failure left nothing behind in
    // the bridge.
    control.FailAt(nullptr);
    EXPECT_EQ(Run("<TStream>after</TStream>"), "<TStream>after</TStream>");
}

// The first three steps share the create-failed reply, code 008002, since no usable control was
// obtained. From invoke on the control exists, so an error or an exception there gives code 008003
// instead.
INSTANTIATE_TEST_SUITE_P(
    Control, ControlStepFailureTest,
    testing::Values(StepFailureCase{"Create", "create", false, &kCreateFailed},
                    StepFailureCase{"Run", "run", false, &kCreateFailed},
                    StepFailureCase{"Query", "query", false, &kCreateFailed},
                    StepFailureCase{"Invoke", "invoke", false, &kInvokeFailed},
                    StepFailureCase{"Exception", nullptr, true, &kInvokeFailed}),
    [](const testing::TestParamInfo<StepFailureCase>& info) { return info.param.name; });

}  // namespace
