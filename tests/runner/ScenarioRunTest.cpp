#include <gtest/gtest.h>

#include <filesystem>

#include "PrivateNamespace.h"
#include "TempDir.h"
#include "TestControl.h"
#include "bridge/CancelEvent.h"
#include "runner/Scenario.h"
#include "runner/ScenarioRun.h"

namespace {

const char* const kApproved =
    "<RStream><CmdResponse><CmdStatus>Approved</CmdStatus><TextResponse>AP</TextResponse>"
    "</CmdResponse><TranResponse><RecordNo>R-42</RecordNo><AuthCode>A1</AuthCode>"
    "<Purchase>12.34</Purchase></TranResponse></RStream>";

// One lane of a scenario on the console's logic, against the scripted test control.
class ScenarioRunTest : public testing::Test {
protected:
    void SetUp() override { g_hCancelEvent.reset(); }
    void TearDown() override { g_hCancelEvent.reset(); }

    LaneOutcome Run(const std::string& yaml, const LaneOptions& options = {}) {
        ScenarioError error;
        auto scenario = LoadScenario(yaml, "test.yaml", error);
        if (!scenario) throw std::runtime_error(error.Describe());
        return RunLane(*scenario, 0, options, {});
    }
    static std::vector<std::string> Failures(const LaneOutcome& outcome) {
        std::vector<std::string> all;
        for (const StepResult& step : outcome.suite.steps) {
            all.insert(all.end(), step.failures.begin(), step.failures.end());
            if (!step.error.empty()) all.push_back("error: " + step.error);
        }
        return all;
    }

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
    EXPECT_EQ(Failures(outcome),
              (std::vector<std::string>{"reply CmdStatus: expected \"Declined\", got nothing",
                                        "reply RecordNo: expected \"R-42\", got \"R-42-void\""}));
    EXPECT_EQ(outcome.suite.steps.size(), 7u);
}

TEST_F(ScenarioRunTest, PressThatOutlastsItsTimeOutFailsAndTheNextOneWorks) {
    control.SetDelayMs(3000);
    const LaneOutcome outcome = Run(R"(steps:
  - set: { Suppress Integration Dialogs: true }
  - press: Server Version
  - expect: { fields: { "#1217": "RESET Cancel Event returns TRUE" } }
)" + std::string("timeout: 0.5\n"));
    ASSERT_EQ(outcome.suite.steps.size(), 3u);
    EXPECT_EQ(outcome.suite.steps[1].error, "no reply within 0.5 s");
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
    EXPECT_EQ(Failures(outcome), (std::vector<std::string>{
                                     "reply A: expected matching /(a+)+$/, got \"" + as + "\"",
                                     "reply X: expected matching /(x+x+)+y/, got \"" + xs + "\""}));
}

TEST_F(ScenarioRunTest, GoldenRunFindsTheChangedElementAndIgnoresVolatileOnes) {
    const std::string yaml =
        "steps:\n  - set: { Suppress Integration Dialogs: true }\n"
        "  - press: Authorization\n";
    control.PushReply(kApproved);
    const LaneOutcome recorded = Run(yaml, {"golden", ""});
    EXPECT_TRUE(Failures(recorded).empty());
    EXPECT_TRUE(std::filesystem::exists("golden/test/lane_1/00001-reply.xml"));

    std::string changed = kApproved;
    changed.replace(changed.find("R-42"), 4, "R-43");               // volatile: ignored
    changed.replace(changed.find("12.34</Purchase>"), 5, "99.99");  // a real difference
    control.PushReply(changed);
    const LaneOutcome compared = Run(yaml, {"", "golden"});
    EXPECT_EQ(Failures(compared),
              (std::vector<std::string>{"differs from the golden 00001-reply.xml: "
                                        "RStream/TranResponse/Purchase"}));
    EXPECT_EQ(
        compared.differences,
        "test/lane_1/00001-reply.xml:\nRStream/TranResponse/Purchase: expected \"12.34\", got "
        "\"99.99\"\n");
}

TEST_F(ScenarioRunTest, DisabledFieldsAndMissingCapturesAreReportedNotGuessed) {
    const LaneOutcome outcome = Run(R"(steps:
  - set: { Tip Amount: "1.00" }
  - set: { Record Number: "${nothing}" }
)");
    EXPECT_EQ(Failures(outcome),
              (std::vector<std::string>{"error: \"Tip Amount\" is disabled",
                                        "error: nothing was captured as \"nothing\""}));
}

}  // namespace
