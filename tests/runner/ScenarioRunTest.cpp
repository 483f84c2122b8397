#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <thread>

#include "PrivateNamespace.h"
#include "TempDir.h"
#include "TestControl.h"
#include "app/CommandRunner.h"
#include "bridge/CancelEvent.h"
#include "platform/SharedBlock.h"
#include "runner/Scenario.h"
#include "runner/ScenarioRun.h"
#include "runner/format/ScenarioWriter.h"

namespace {

// Has no Balance element, which the absent checks below depend on. The golden test alters its
// record number and its Purchase.
const char* const kApproved =
    "<RStream><CmdResponse><CmdStatus>Approved</CmdStatus><TextResponse>AP</TextResponse>"
    "</CmdResponse><TranResponse><RecordNo>R-42</RecordNo><AuthCode>A1</AuthCode>"
    "<Purchase>12.34</Purchase></TranResponse></RStream>";

// One lane of a scenario on the console's logic, against the scripted test control.
class ScenarioRunTest : public testing::Test {
protected:
    // The event is a global that would outlive a test, so it is dropped on both sides: a test
    // neither starts with an old one nor leaves its own behind.
    void SetUp() override { g_hCancelEvent.reset(); }
    void TearDown() override { g_hCancelEvent.reset(); }

    // A scenario that does not load throws with the loader's description, so a mistake in a test's
    // YAML ends the test instead of passing for a lane failure. The name test.yaml becomes the
    // "test" part of the golden path, and lane index 0 appears there as lane_1.
    LaneOutcome Run(const std::string& yaml, const LaneOptions& options = {}) {
        ScenarioError error;
        auto scenario = LoadScenario(yaml, "test.yaml", error);
        if (!scenario) throw std::runtime_error(error.Describe());
        return RunLane(*scenario, 0, options, {});
    }
    // Flattens the steps in order, a step's failed checks before its error, so that one comparison
    // proves both the expected failures and the absence of others.
    static std::vector<std::string> Failures(const LaneOutcome& outcome) {
        std::vector<std::string> all;
        for (const StepResult& step : outcome.suite.steps) {
            all.insert(all.end(), step.failures.begin(), step.failures.end());
            if (!step.error.empty()) all.push_back("error: " + step.error);
        }
        return all;
    }

    // Members are built in this order and destroyed in reverse after TearDown, so the control goes
    // first and the directory last.
    TempDir dir;
    PrivateNamespace space;
    TestControl control;
};

TEST_F(ScenarioRunTest, RepliesFlowIntoTheWindowAndCapturesIntoLaterSteps) {
    control.PushReply(kApproved);
    const LaneOutcome outcome = Run(R"(steps:
  - set: { Amount: "12.34", Suppress Integration Dialogs: true }
  - press: Authorization
  - expect:
      reply: { CmdStatus: Approved, AuthCode: { regex: "^A[0-9]$" }, Balance: { absent: true } }
      fields: { Record Number: R-42, Amount: "12.34" }
      text_response: AP
  - capture: { record: RecordNo }
  - set: { Record Number: "${record}-void" }
  - press: VoidSaleByRec
  - expect: { reply: { CmdStatus: Declined, RecordNo: "${record}" } }
)");
    // The void got the echo of its own request: a TStream holding the captured record number.
    EXPECT_NE(control.LastRequest().find("<RecordNo>R-42-void</RecordNo>"), std::string::npos);
    // The echo has no CmdStatus, hence "got nothing". It carries R-42-void while ${record} in the
    // check still expands to R-42, so the second failure shows the capture at work both in a set
    // and in an expect.
    EXPECT_EQ(Failures(outcome),
              (std::vector<std::string>{"reply CmdStatus: expected \"Declined\", got nothing",
                                        "reply RecordNo: expected \"R-42\", got \"R-42-void\""}));
    EXPECT_EQ(outcome.suite.steps.size(), 7u);
}

TEST_F(ScenarioRunTest, PressThatOutlastsItsTimeOutFailsAndTheNextOneWorks) {
    // The 3 s delay is six times the scenario's 0.5 s time-out, so the press gives up long before
    // a reply could come.
    control.SetDelayMs(3000);
    const LaneOutcome outcome = Run(R"(steps:
  - set: { Suppress Integration Dialogs: true }
  - press: Server Version
  - expect: { fields: { "#1217": "RESET Cancel Event returns TRUE" } }
)" + std::string("timeout: 0.5\n"));
    // The expect after the failed press has a result too: a time-out ends the press, not the lane.
    ASSERT_EQ(outcome.suite.steps.size(), 3u);
    EXPECT_EQ(outcome.suite.steps[1].error, "no reply within 0.5 s");
    // Its request is on the timeline up to the time-out, marked as never answered.
    ASSERT_EQ(outcome.requests.size(), 1u);
    EXPECT_FALSE(outcome.requests[0].replied);
    // For an unanswered request replyMs is the moment of giving up, so the span covers at least
    // the 500 ms waited.
    EXPECT_GE(outcome.requests[0].replyMs - outcome.requests[0].pressMs, 500);
    // The same control now has to answer at once, which shows that the abandoned request does not
    // spoil the next press.
    control.SetDelayMs(0);
    control.PushReply(kApproved);
    const LaneOutcome next =
        Run("steps:\n  - press: Server Version\n"
            "  - expect: { reply: { CmdStatus: Approved } }\n");
    EXPECT_TRUE(Failures(next).empty());
}

// Patterns are searched for anywhere in the text, in time linear in its length: the ones that
// take a backtracking engine exponential time fail at once. (The runner's tests run with a ctest
// time-out, so a hang fails the test.)
TEST_F(ScenarioRunTest, RegexChecksSearchTheTextInLinearTime) {
    // Forty a's can be split into groups in 2^39 ways, and the closing b makes the $ fail after
    // each of them.
    const std::string as = std::string(40, 'a') + "b";
    const std::string xs(40, 'x');
    control.PushReply("<RStream><A>" + as + "</A><X>" + xs +
                      "</X><T>Batch 12 closed</T></RStream>");
    const LaneOutcome outcome = Run(R"(steps:
  - press: Server Version
  - expect:
      reply:
        A: { regex: "(a+)+$" }
        X: { regex: "(x+x+)+y" }
        T: { regex: "[0-9]+ clo" }
  - expect: { reply: { A: { regex: "^(a|aa)+b$" } } }
)");
    // T passes because its pattern may match inside "Batch 12 closed". The second expect reads the
    // same reply, as no press came between, and ^(a|aa)+b$ does match it.
    EXPECT_EQ(Failures(outcome), (std::vector<std::string>{
                                     "reply A: expected matching /(a+)+$/, got \"" + as + "\"",
                                     "reply X: expected matching /(x+x+)+y/, got \"" + xs + "\""}));
}

// A report sees what each check compared, passed or not, and when each request ran.
TEST_F(ScenarioRunTest, ChecksKeepWhatTheyFoundAndRequestsWhenTheyRan) {
    control.PushReply(kApproved);
    // Gives each request a length that the lower bound of 50 ms below can measure.
    control.SetDelayMs(50);
    const LaneOutcome outcome = Run(R"(steps:
  - set: { Amount: "12.34", Suppress Integration Dialogs: true }
  - press: Authorization
  - expect:
      reply: { CmdStatus: Approved, AuthCode: { regex: "^A[0-9]$" }, Balance: { absent: true } }
      fields: { Record Number: R-9 }
  - press: BatchClose
)");
    ASSERT_EQ(outcome.suite.steps.size(), 4u);
    // Each row holds the label, what was expected, what was found and whether it passed. An absent
    // element is found as nullopt, not as an empty text, and R-9 is wrong on purpose so that one
    // row is a failed check.
    EXPECT_EQ(outcome.suite.steps[2].checks,
              (std::vector<CheckResult>{{"reply CmdStatus", "\"Approved\"", "Approved", true},
                                        {"reply AuthCode", "matching /^A[0-9]$/", "A1", true},
                                        {"reply Balance", "absent", std::nullopt, true},
                                        {"field Record Number", "\"R-9\"", "R-42", false}}));

    // The batch close sends two requests under one trace number, the second after the first's
    // reply; every request lies within its press.
    ASSERT_EQ(outcome.requests.size(), 3u);
    const auto& steps = outcome.suite.steps;
    // Steps count from 0: Authorization is step 1 and sends one request, BatchClose is step 3 and
    // sends two.
    const std::size_t stepOf[] = {1, 3, 3};
    for (std::size_t i = 0; i < 3; ++i) {
        const RequestSpan& request = outcome.requests[i];
        const StepResult& step = steps[stepOf[i]];
        EXPECT_EQ(request.step, stepOf[i]);
        EXPECT_TRUE(request.replied);
        EXPECT_GE(request.pressMs, step.startMs);
        EXPECT_GE(request.replyMs - request.pressMs, 50);
        // The start is in milliseconds and the length in seconds, so one millisecond is allowed
        // for rounding.
        EXPECT_LE(request.replyMs, step.startMs + step.seconds * 1000 + 1);
    }
    EXPECT_EQ(outcome.requests[0].button, "Authorization");
    EXPECT_EQ(outcome.requests[1].button, "BatchClose");
    EXPECT_EQ(outcome.requests[1].trace, outcome.requests[0].trace + 1);
    EXPECT_EQ(outcome.requests[2].trace, g_traceCounter);
    EXPECT_EQ(outcome.requests[2].trace, outcome.requests[1].trace);
    // A follow-up request counts from the reply before it, so the two spans meet without a gap or
    // an overlap.
    EXPECT_EQ(outcome.requests[2].pressMs, outcome.requests[1].replyMs);
}

// A report that comes after its press has had the reply still meets an expectation of a row by
// content, within the step's time-out; one that never comes fails it.
TEST_F(ScenarioRunTest, ARowAskedForByContentMayArriveAfterTheReply) {
    namespace layout = platform::status_block;
    const auto block =
        platform::OwnedSharedBlock::Create(layout::kGlobalName, layout::kReportText + 4096);
    ASSERT_NE(block, nullptr);
    std::jthread server([&] {
        for (int i = 0; i < 2500 && control.LastRequest().find("EndTicket") == std::string::npos;
             ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(300));  // after the reply
        const std::string text = "{\"PadState\":\"Idle\",\"Mnemonic\":\"THANKS\"}";
        std::memcpy(block->data() + layout::kReportText, text.c_str(), text.size() + 1);
        block->Flag(layout::kReportFlag).store(1);
    });
    const LaneOutcome outcome = Run(R"(timeout: 1.5
steps:
  - set: { Suppress Integration Dialogs: true }
  - press: End Ticket
  - expect: { rows: [ { row: any, Mnemonic: { contains: THANKS } } ] }
  - expect: { rows: [ { row: any, Mnemonic: NEVER } ] }
)");
    server.join();
    block->Unlink();
    EXPECT_EQ(Failures(outcome), (std::vector<std::string>{"no row of 1 has column 2 \"NEVER\""}));
}

// Rows that arrive during Begin Ticket, after it emptied the list, are kept beside the rows
// from before, each with its own arrival time.
TEST_F(ScenarioRunTest, RowsAreKeptAcrossBeginTicketWithTheirArrivalTimes) {
    namespace layout = platform::status_block;
    const auto block =
        platform::OwnedSharedBlock::Create(layout::kGlobalName, layout::kReportText + 4096);
    ASSERT_NE(block, nullptr);
    std::atomic<bool> stop{false};
    // The server's side: a report each time the console has taken the one before; three before
    // Begin Ticket, four while its request runs.
    std::thread server([&] {
        auto publish = [&](int n) {
            while (!stop && block->Flag(layout::kReportFlag).load() != 0) {
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
            const std::string text = "{\"PadState\":\"S" + std::to_string(n) + "\"}";
            std::memcpy(block->data() + layout::kReportText, text.c_str(), text.size() + 1);
            block->Flag(layout::kReportFlag).store(1);
        };
        for (int n = 1; n <= 3; ++n) publish(n);
        while (!stop && control.LastRequest().find("BeginTicket") == std::string::npos) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        for (int n = 4; n <= 7; ++n) publish(n);
    });
    control.SetDelayMs(1500);
    const LaneOutcome outcome = Run(R"(steps:
  - set: { Suppress Integration Dialogs: true }
  - wait: { rows: 3, timeout: 10 }
  - press: Begin Ticket
)");
    stop = true;
    server.join();
    block->Unlink();

    ASSERT_EQ(outcome.timeline.size(), 7u);
    const StepResult& press = outcome.suite.steps.at(2);
    for (std::size_t i = 0; i < 7; ++i) {
        EXPECT_EQ(outcome.timeline[i].cells[1], "S" + std::to_string(i + 1));
        if (i > 0) {
            EXPECT_GE(outcome.timeline[i].ms, outcome.timeline[i - 1].ms);
        }
        EXPECT_EQ(outcome.timeline[i].ms >= press.startMs, i >= 3) << i;
    }
    EXPECT_LE(outcome.timeline[6].ms, press.startMs + press.seconds * 1000);
}

TEST_F(ScenarioRunTest, GoldenRunFindsTheChangedElementAndIgnoresVolatileOnes) {
    const std::string yaml =
        "steps:\n  - set: { Suppress Integration Dialogs: true }\n"
        "  - press: Authorization\n";
    control.PushReply(kApproved);
    // The first option is the folder to record into, the second the folder to compare with.
    const LaneOutcome recorded = Run(yaml, {"golden", ""});
    EXPECT_TRUE(Failures(recorded).empty());
    EXPECT_TRUE(std::filesystem::exists("golden/test/lane_1/00001-reply.xml"));

    std::string changed = kApproved;
    changed.replace(changed.find("R-42"), 4, "R-43");               // volatile: ignored
    // Searching with the closing tag lands on the amount itself, and 5 is the length of 12.34, so
    // the tag stays whole.
    changed.replace(changed.find("12.34</Purchase>"), 5, "99.99");  // a real difference
    control.PushReply(changed);
    const LaneOutcome compared = Run(yaml, {"", "golden"});
    // The failure names the path of the changed element, and both values are in differences. The
    // changed record number appears in neither.
    EXPECT_EQ(Failures(compared),
              (std::vector<std::string>{"differs from the golden 00001-reply.xml: "
                                        "RStream/TranResponse/Purchase"}));
    EXPECT_EQ(
        compared.differences,
        "test/lane_1/00001-reply.xml:\nRStream/TranResponse/Purchase: expected \"12.34\", got "
        "\"99.99\"\n");
}

// A reply the console refuses as not one document gives the window nothing, and a scenario
// finds nothing in it either: no value a lenient reading would see around what is wrong.
TEST_F(ScenarioRunTest, ARefusedReplysValuesAreAbsentAsTheConsoleSawThem) {
    const std::string refused[] = {
        std::string(kApproved) + "<RStream/>",     // a second document element
        std::string(kApproved) + "trailing",       // text after the document element
        std::string(kApproved) + "<![CDATA[x]]>",  // CDATA after it
    };
    for (const std::string& reply : refused) {
        SCOPED_TRACE(reply);
        control.PushReply(reply);
        const LaneOutcome outcome = Run(R"(steps:
  - set: { Suppress Integration Dialogs: true }
  - press: Authorization
  - expect:
      reply: { CmdStatus: { absent: true }, AuthCode: { absent: true } }
      fields: { Record Number: { absent: true } }
      text_response: ""
  - capture: { record: RecordNo }
)");
        EXPECT_EQ(Failures(outcome),
                  std::vector<std::string>{"the last reply has no RecordNo to capture"});
    }
}

// A send: goes through the command sequence with its bytes as they stand, "${" and all, and
// "$${" in a value is a literal "${".
TEST_F(ScenarioRunTest, ASendSendsItsBytesAsTheyStand) {
    const std::string request =
        "<?xml version=\"1.0\"?>\r\n<TStream>\r\n\t<Admin>\r\n\t\t<TranCode>ServerVersion"
        "</TranCode>\r\n\t\t<Memo>${record}</Memo>\r\n\t</Admin>\r\n</TStream>\r\n";
    control.PushReply(kApproved);
    const LaneOutcome outcome = Run(R"(steps:
  - set: { Suppress Integration Dialogs: true, Greeting: "$${record} costs $$${x}" }
  - send: "<?xml version=\"1.0\"?>\r\n\
      <TStream>\r\n\
      \t<Admin>\r\n\
      \t\t<TranCode>ServerVersion</TranCode>\r\n\
      \t\t<Memo>${record}</Memo>\r\n\
      \t</Admin>\r\n\
      </TStream>\r\n"
  - expect:
      reply: { CmdStatus: Approved }
      fields: { Record Number: R-42, Greeting: { regex: '^\$\{record\} costs \$\$\{x\}$' } }
)");
    EXPECT_EQ(Failures(outcome), std::vector<std::string>{});
    EXPECT_EQ(control.LastRequest(), request);
    ASSERT_EQ(outcome.requests.size(), 1u);
    EXPECT_EQ(outcome.requests[0].button, "send ServerVersion");
}

// A Begin Ticket recorded in another session names that session's window; sent again, it names
// the lane's, which the lane's own Begin Ticket sends. A value that names no window stays.
TEST_F(ScenarioRunTest, ASendOfARecordedWindowHandleNamesTheLanesWindow) {
    const auto beginTicket = [](const std::string& handle) {
        return "<?xml version=\"1.0\"?>\r\n<TStream>\r\n\t<Device>\r\n\t\t<DeviceDirective>"
               "BeginTicket</DeviceDirective>\r\n\t\t<WindowHWND>" +
               handle + "</WindowHWND>\r\n\t</Device>\r\n</TStream>\r\n";
    };
    const char* const kept[] = {"0", "", "12a", "-5"};
    std::string yaml =
        "steps:\n  - set: { Suppress Integration Dialogs: true }\n"
        "  - press: Begin Ticket\n  - send: " +
        QuotedYaml(beginTicket("4242")) + "\n";
    for (const char* handle : kept) yaml += "  - send: " + QuotedYaml(beginTicket(handle)) + "\n";
    for (std::size_t i = 0; i < 2 + std::size(kept); ++i) control.PushReply(kApproved);
    const LaneOutcome outcome = Run(yaml, {"sent", ""});
    ASSERT_EQ(Failures(outcome), std::vector<std::string>{});

    const auto sent = [this](int n) {
        return dir.Read("sent/test/lane_1/0000" + std::to_string(n) + "-request.xml");
    };
    const std::string composed = sent(1);
    const std::size_t from = composed.find("<WindowHWND>") + 12;
    const std::string own = composed.substr(from, composed.find('<', from) - from);
    ASSERT_FALSE(own.empty());
    EXPECT_EQ(sent(2), beginTicket(own));
    for (std::size_t i = 0; i < std::size(kept); ++i) {
        EXPECT_EQ(sent(3 + static_cast<int>(i)), beginTicket(kept[i])) << kept[i];
    }
}

TEST_F(ScenarioRunTest, DisabledFieldsAndMissingCapturesAreReportedNotGuessed) {
    const LaneOutcome outcome = Run(R"(steps:
  - set: { Tip Amount: "1.00" }
  - set: { Record Number: "${nothing}" }
)");
    // The first step's error does not keep the second from running, so both are reported.
    EXPECT_EQ(Failures(outcome),
              (std::vector<std::string>{"error: \"Tip Amount\" is disabled",
                                        "error: nothing was captured as \"nothing\""}));
}

}  // namespace
