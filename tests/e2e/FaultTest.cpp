// tillgate-sim's fault plan end to end: a real simulator process on a private name space, its
// faults chosen on its command line, from a plan file or sent at run time, and requests sent
// through the real hlvEMVX plug-in as the console sends them. One test per family of faults.

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstring>
#include <future>
#include <thread>

#include "KeptLogs.h"
#include "SimProcess.h"
#include "TempDir.h"
#include "platform/ChildProcess.h"
#include "platform/ControlChannel.h"
#include "platform/NamedEvent.h"
#include "platform/ObjectNames.h"
#include "platform/Process.h"
#include "platform/ReportEndpoint.h"
#include "platform/SharedBlock.h"
#include "sim/faults/FaultPlan.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Each test starts its own simulator and talks to it on two paths: requests through the control,
// and admin commands through SimCommand. `output` holds the last command's text only, while the
// log of the running simulator comes from its SimProcess.
class FaultTest : public ::testing::Test {
protected:
    // Runs once for the suite, so its tests share one name space. BadFaultsAreRefused... counts on
    // that name space having no objects until it starts its own simulator.
    static void SetUpTestSuite() { UsePrivateNamespace(); }

    // tillgate-sim run as a command on the test's name space: its exit status, with what it
    // printed in `output`.
    int SimCommand(std::vector<std::string> options) {
        // `options` is this function's own copy. The name space goes in front, so
        // {"--clear-faults"} runs as "--namespace <space> --clear-faults" and reaches the
        // simulator of this test.
        options.insert(options.begin(), {"--namespace", platform::ObjectNamespace()});
        // The output file is named relative to the working directory and read back through `dir`,
        // so the two must be the same folder.
        auto child = platform::ChildProcess::Start(TILLGATE_SIM, options, {}, "command.out");
        // -1 matches none of the statuses the tests expect (0, 1, 2). `output` then still holds
        // the text of the command before.
        if (!child) return -1;
        const int status = child->Wait(10000);
        output = dir.Read("command.out");
        return status;
    }

    TempDir dir{KeptLogsName("fault")};
    std::string output;
};

// Doubles as the probe for whether the simulator serves. Every call that reaches it moves the
// count that faults such as "ServerVersion#2" go by.
std::string Version() { return SendThroughControl(AdminRequest("ServerVersion")); }

// `window` is the handle that reports are addressed to; tests that read no reports leave it 0.
std::string Begin(unsigned long window = 0) {
    return DirectiveRequest(
        "\t\t<Directive>BeginTicket</Directive>\r\n\t\t<TranCode>Sale"
        "</TranCode>\r\n\t\t<WindowHWND>" +
        std::to_string(window) + "</WindowHWND>\r\n");
}

// The text goes into the XML as it is, so pass none with markup characters.
std::string LineItem(const std::string& text) {
    return DirectiveRequest("\t\t<Directive>LineItemDisplay</Directive>\r\n\t\t<LineItem>" + text +
                            "</LineItem>\r\n");
}

// A request that waits, answered at last; nothing while it still waits.
std::optional<std::string> Answer(std::future<std::string>& pending,
                                  std::chrono::milliseconds limit) {
    // The futures come from std::launch::async, so they are never deferred and this is either
    // ready or timed out. get() uses the future up: after an answer, `pending` needs a new one
    // before the next call.
    if (pending.wait_for(limit) != std::future_status::ready) return std::nullopt;
    return pending.get();
}

TEST_F(FaultTest, LateRepliesComeLateAndAHangEndsOnlyWithTheCancelEventOrAStop) {
    auto sim = std::make_unique<SimProcess>(
        std::vector<std::string>{"--speed", "instant", "--fault", "ServerVersion#1: late 400"});
    ASSERT_TRUE(sim->Ready()) << sim->Output();
    const auto sent = Clock::now();
    const std::string late = Version();
    // Only the lower bound is checked, as a busy machine may take longer than the 400 ms.
    EXPECT_GE(Clock::now() - sent, 400ms);
    EXPECT_EQ(ReplyValue(late, "TextResponse"), "tillgate-sim 1.0") << late;

    // SimCommand returns after the command has ended, so the fault is in force before the next
    // request is sent.
    ASSERT_EQ(SimCommand({"--send-fault", "next: hang"}), 0) << output;
    EXPECT_NE(output.find("next: hang"), std::string::npos) << output;
    auto event = platform::NamedEvent::Open(kEvent);
    ASSERT_TRUE(event);
    // The call blocks until the hang ends, so it needs a thread of its own while this one sends
    // the second request and sets the event.
    auto held = std::async(std::launch::async, [] { return SendThroughControl(Begin()); });
    // The wait also lets Begin reach the simulator first. Were Version() to overtake it, that
    // request would take the "next: hang" fault instead.
    EXPECT_FALSE(Answer(held, 500ms));
    // A second request of the same console finds its pad busy meanwhile.
    EXPECT_EQ(ReplyValue(Version(), "HLVXReturnCode"), "002004");
    event->Set();
    const auto cancelled = Answer(held, 5s);
    ASSERT_TRUE(cancelled);
    EXPECT_EQ(ReplyValue(*cancelled, "HLVXReturnCode"), "001002") << *cancelled;
    EXPECT_EQ(ReplyValue(*cancelled, "CmdStatus"), "Cancelled");
    // Takes the cancel back before the next ticket. Its success also shows that "next" struck one
    // request and no more.
    event->Reset();
    EXPECT_EQ(ReplyValue(SendThroughControl(Begin()), "CmdStatus"), "Success");

    // A held request that the simulator's stop ends answers that it is shutting down.
    ASSERT_EQ(SimCommand({"--send-fault", "BeginTicket: hang"}), 0) << output;
    held = std::async(std::launch::async, [] { return SendThroughControl(Begin()); });
    EXPECT_FALSE(Answer(held, 300ms));
    // Exit status 0 although a request is still held: a hang must not keep the simulator from an
    // orderly stop.
    EXPECT_EQ(sim->Stop(SIGTERM), 0) << sim->Output();
    const auto stopped = Answer(held, 5s);
    ASSERT_TRUE(stopped);
    EXPECT_EQ(ReplyValue(*stopped, "HLVXReturnCode"), "002006") << *stopped;
    EXPECT_NE(sim->Output().find("! fault BeginTicket: hang"), std::string::npos);
}

TEST_F(FaultTest, BrokenRepliesReachTheControlAsSentAndNoneReachesTheNextRequest) {
    // The order of the calls below must match these counts: calls 1 to 4 get one fault each, the
    // BatchSummary between them does not count, and the fifth ServerVersion comes back whole as
    // the pattern for the others.
    dir.Write("plan.txt",
              "# one broken form per ServerVersion\n"
              "ServerVersion#1: cut\nServerVersion#2: notxml\n"
              "ServerVersion#3: empty\nServerVersion#4: twice\n");
    SimProcess sim({"--speed", "instant", "--fault-file", (dir.Path() / "plan.txt").string()});
    ASSERT_TRUE(sim.Ready()) << sim.Output();
    const std::string cut = Version();
    const std::string notXml = Version();
    const std::string empty = Version();
    const std::string twice = Version();
    // The second copy of the reply stays on its own connection: the next request gets its own.
    const std::string next = SendThroughControl(AdminRequest("BatchSummary"));
    const std::string whole = Version();

    EXPECT_EQ(ReplyValue(whole, "TextResponse"), "tillgate-sim 1.0") << whole;
    // Integer division: of a reply of 301 bytes the first 150 arrive. Comparing different requests
    // works because the ServerVersion reply has the same text each time.
    EXPECT_EQ(cut, whole.substr(0, whole.size() / 2));
    EXPECT_FALSE(ReplyHas(cut, "RStream"));
    EXPECT_EQ(notXml,
              "tillgate-sim: this reply is not XML (the notxml fault of the fault plan)\r\n");
    // The control passes the empty reply on and puts no error reply of its own in its place.
    EXPECT_EQ(empty, "");
    EXPECT_EQ(twice, whole);
    EXPECT_EQ(ReplyValue(next, "TextResponse"), "Batch summary") << next;
    const std::string log = sim.Output();
    for (const char* fault : {"! fault ServerVersion#1: cut", "! fault ServerVersion#4: twice"}) {
        EXPECT_NE(log.find(fault), std::string::npos) << log;
    }
}

TEST_F(FaultTest, AHangupLeavesTheSimulatorServingAnExitEndsItLikeACrash) {
    SimProcess sim(
        {"--speed", "instant", "--fault", "BeginTicket#1: hangup", "--fault", "EndTicket: exit"});
    ASSERT_TRUE(sim.Ready()) << sim.Output();
    const std::string hungUp = SendThroughControl(Begin());
    EXPECT_EQ(ReplyValue(hungUp, "HLVXReturnCode"), "009002") << hungUp;
    EXPECT_EQ(ReplyValue(Version(), "CmdStatus"), "Success");

    const std::string ended =
        SendThroughControl(DirectiveRequest("\t\t<Directive>EndTicket</Directive>\r\n"));
    // The same code as for the hangup: the request was under way when the simulator went. Once it
    // is gone, the next request below gets 009001 instead.
    EXPECT_EQ(ReplyValue(ended, "HLVXReturnCode"), "009002") << ended;
    // Status 4 tells an end by the fault plan from an ordinary stop, which gives 0.
    EXPECT_EQ(sim.Wait(5s), 4) << sim.Output();
    EXPECT_NE(sim.Output().find("ended by the fault plan (EndTicket: exit) during EndTicket"),
              std::string::npos)
        << sim.Output();
    EXPECT_EQ(ReplyValue(Version(), "HLVXReturnCode"), "009001");
    // A fresh simulator on the same name space serves at once.
    SimProcess again;
    ASSERT_TRUE(again.Ready()) << again.Output();
    EXPECT_EQ(ReplyValue(Version(), "CmdStatus"), "Success");
}

TEST_F(FaultTest, ReportsDroppedDelayedDoubledAndBurstOnBothRoads) {
    // Reports are counted in the order they arise: 1 is the welcome of BeginTicket, 2 "Late", 3
    // "Twice", 4 "Burst"; "After" is the fifth and has no fault. An additional report before these
    // would shift every fault.
    SimProcess sim({"--speed", "instant", "--reports", "both", "--fault", "report#1: drop",
                    "--fault", "report#2: late 1500", "--fault", "report#3: twice", "--fault",
                    "report#4: burst 3"});
    ASSERT_TRUE(sim.Ready()) << sim.Output();
    const unsigned long window = platform::NewWindowHandle();
    auto endpoint = platform::ReportEndpoint::Bind(window);
    ASSERT_TRUE(endpoint);
    auto block = platform::SharedBlock::Open(kBlock);
    ASSERT_TRUE(block);

    SendThroughControl(Begin(window));  // its welcome is dropped
    for (const char* item : {"Late", "Twice", "Burst", "After"}) {
        SendThroughControl(LineItem(item));
    }
    auto shown = [](const std::string& display) {
        return "{\"PadState\":\"LineItem\",\"Mnemonic\":\"ITEM\",\"DisplayMsg\":\"" + display +
               "\"}";
    };
    // The delayed one lets the others go first, on both roads read at once as a console does.
    const std::vector<std::string> expected = {
        shown("Twice"),       shown("Twice"), shown("Burst (1/3)"), shown("Burst (2/3)"),
        shown("Burst (3/3)"), shown("After"), shown("Late")};
    // Asks for 8 reports where 7 are due, so that a surplus one would show up; the 3 s leave room
    // for the one delayed by 1500 ms. `polled` is declared after what it captures by reference, so
    // its destructor joins the thread before those go.
    auto polled = std::async(std::launch::async, [&block, &expected] {
        return DrainBlock(*block, expected.size() + 1, 3s);
    });
    EXPECT_EQ(DrainEndpoint(*endpoint, expected.size() + 1, 3s), expected);
    EXPECT_EQ(polled.get(), expected);
}

TEST_F(FaultTest, AStuckHandOverKeepsItsFlagUntilTheFaultsAreCleared) {
    SimProcess sim({"--speed", "instant", "--reports", "shm"});
    ASSERT_TRUE(sim.Ready()) << sim.Output();
    ASSERT_EQ(SimCommand({"--send-fault", "lineitem: stuck"}), 0) << output;
    auto block = platform::SharedBlock::Open(kBlock);
    ASSERT_TRUE(block);
    // The text at offset 20 must be complete before the flag at 0 announces it. The simulator sets
    // that flag back to 0 once it has taken the text.
    auto handOver = [&block](const char* text) {
        block->WriteText(20, text);
        block->ExchangeFlag(0, 1);
    };
    handOver("Held");
    // Gives the simulator time to act, since a check made at once would pass even without the
    // fault.
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(block->LoadFlag(0), 1);
    EXPECT_EQ(block->LoadFlag(4), 0);  // no report of it either

    ASSERT_EQ(SimCommand({"--clear-faults"}), 0) << output;
    EXPECT_NE(output.find("faults in force: none"), std::string::npos) << output;
    // "Held" is not written again: the report comes from the hand-over that was still waiting with
    // its flag set.
    const auto reports = DrainBlock(*block, 1, 2s);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_NE(reports[0].find("\"DisplayMsg\":\"Held\""), std::string::npos) << reports[0];
    EXPECT_EQ(block->LoadFlag(0), 0);
    handOver("Free");
    EXPECT_EQ(DrainBlock(*block, 1, 2s).size(), 1u);
    EXPECT_NE(sim.Output().find("! fault lineitem: stuck"), std::string::npos) << sim.Output();
}

TEST_F(FaultTest, BadFaultsAreRefusedWithWhereAndWhyAndNothingRuns) {
    // A plan with a bad line: refused before anything is made.
    dir.Write("plan.txt", "next: cut\n# fine so far\nAuthorization#3: cutt\n");
    EXPECT_EQ(SimCommand({"--fault-file", "plan.txt"}), 2);
    EXPECT_NE(output.find("plan.txt:3: unknown fault \"cutt\"; known: hang, late MS, cut, "
                          "notxml, empty, twice, hangup, exit"),
              std::string::npos)
        << output;
    EXPECT_EQ(output.find("ready"), std::string::npos) << output;
    EXPECT_FALSE(platform::NamedEvent::Open(kEvent));
    EXPECT_FALSE(platform::SharedBlock::Open(kBlock));
    EXPECT_FALSE(platform::ConnectControlChannel());
    EXPECT_EQ(SimCommand({"--fault", "Authorization#0: cut"}), 2);
    EXPECT_NE(output.find("--fault \"Authorization#0: cut\": bad count \"#0\""), std::string::npos)
        << output;

    // Sent at run time: nobody to send to, then a simulator that refuses the bad line and keeps
    // none of the command's faults.
    EXPECT_EQ(SimCommand({"--send-fault", "next: cut"}), 1);
    EXPECT_NE(output.find("no simulator of this user and name space listens"), std::string::npos)
        << output;
    SimProcess sim;
    ASSERT_TRUE(sim.Ready()) << sim.Output();
    // The first fault is valid and the second is not, so the command must be refused as a whole.
    EXPECT_EQ(SimCommand({"--send-fault", "next: cut", "--send-fault", "report: burst 0"}), 2);
    EXPECT_NE(output.find("refused the faults: burst takes 2 to 256 reports, not \"0\""),
              std::string::npos)
        << output;
    // Had "next: cut" been kept, this reply would have arrived cut in half.
    EXPECT_EQ(ReplyValue(Version(), "TextResponse"), "tillgate-sim 1.0");
}

TEST_F(FaultTest, EveryNameAFaultMayTargetIsServed) {
    SimProcess sim;
    ASSERT_TRUE(sim.Ready()) << sim.Output();
    for (std::string_view name : tillgate::FaultCommandNames()) {
        const std::string code(name);
        std::string reply =
            SendThroughControl(DirectiveRequest("\t\t<Directive>" + code + "</Directive>\r\n"));
        // The list does not say which names are directives and which are admin requests. 002002
        // means the name is unknown in that form, so the other form is tried.
        if (ReplyValue(reply, "HLVXReturnCode") == "002002")
            reply = SendThroughControl(AdminRequest(code));
        // Other error codes pass: a request sent without its usual fields may be refused and is
        // still served. A reply with no code at all would pass here too, hence the second check.
        EXPECT_NE(ReplyValue(reply, "HLVXReturnCode"), "002002") << code << "\n" << reply;
        EXPECT_NE(ReplyValue(reply, "HLVXReturnCode"), "") << code << "\n" << reply;
    }
}

}  // namespace
