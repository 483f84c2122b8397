// tillgate-sim's rules and replay as a real process: a rules file or a day log that does not
// hold (the shipped default rules included) runs nothing, and a rules file changes what the
// simulator does, not only what its replies say, through the real hlvEMVX plug-in.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "KeptLogs.h"
#include "SimProcess.h"
#include "TempDir.h"
#include "platform/ChildProcess.h"
#include "platform/ControlChannel.h"
#include "platform/NamedEvent.h"
#include "platform/ObjectNames.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

class RulesTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { UsePrivateNamespace(); }

    // `program` run on the test's name space: its exit status, with what it printed in `output`.
    int Start(const std::string& program, std::vector<std::string> options) {
        options.insert(options.begin(), {"--namespace", platform::ObjectNamespace()});
        auto child = platform::ChildProcess::Start(program, options, {}, "sim.out");
        if (!child) return -1;
        const int status = child->Wait(10000);
        output = dir.Read("sim.out");
        return status;
    }

    TempDir dir{KeptLogsName("rules")};
    std::string output;
};

TEST_F(RulesTest, ARulesFileOrDayLogThatDoesNotHoldRunsNothing) {
    // The simulator alone in a folder: its default rules are not beside it.
    fs::create_directories(dir.Path() / "alone");
    const fs::path alone = dir.Path() / "alone" / "tillgate-sim";
    fs::copy_file(TILLGATE_SIM, alone);
    dir.Write("bad.yaml",
              "rules:\n  - match: { command: Authorization, card: VSA }\n"
              "    reply: { status: Declined, code: \"001001\", text: NO }\n");
    dir.Write("day.log", "[10:00:00]TRACE DATA:00000001\n<TStream/>\n----------\n");
    const struct {
        std::string program;
        std::vector<std::string> options;
        std::string says;
    } kRefused[] = {
        {alone.string(),
         {},
         "the default rules file is missing (looked for " +
             (dir.Path() / "alone" / "rules" / "default.yaml").string()},
        {TILLGATE_SIM,
         {"--rules", "bad.yaml"},
         "tillgate-sim: bad.yaml:2:44: unknown card brand \"VSA\"; closest: \"VISA\""},
        {TILLGATE_SIM, {"--rules", "none.yaml"}, "cannot read the rules file none.yaml"},
        {TILLGATE_SIM,
         {"--replay", "day.log"},
         "tillgate-sim: day.log:1: a line feed without its CR: the console writes every line end "
         "as CR LF (text mode), so this file's line ends were converted; nothing is replayed"},
        {TILLGATE_SIM, {"--replay", "none.log"}, "none.log: cannot read the day log"},
    };
    for (const auto& start : kRefused) {
        EXPECT_EQ(Start(start.program, start.options), 2) << start.says;
        EXPECT_NE(output.find(start.says), std::string::npos) << output;
        EXPECT_EQ(output.find("ready"), std::string::npos) << output;
        EXPECT_FALSE(platform::NamedEvent::Open(kEvent));
        EXPECT_FALSE(platform::ConnectControlChannel());
    }
    // A broken default file is refused as one given by hand is.
    fs::create_directories(dir.Path() / "alone" / "rules");
    fs::copy_file(dir.Path() / "bad.yaml", dir.Path() / "alone" / "rules" / "default.yaml");
    EXPECT_EQ(Start(alone.string(), {}), 2);
    EXPECT_NE(output.find("tillgate-sim: the default rules: " +
                          (dir.Path() / "alone" / "rules" / "default.yaml").string() +
                          ":2:44: unknown card brand"),
              std::string::npos)
        << output;
}

std::string Begin() {
    return DirectiveRequest(
        "\t\t<Directive>BeginTicket</Directive>\r\n\t\t<TranCode>Sale</TranCode>\r\n");
}
std::string Directive(const std::string& name, const std::string& extra = "") {
    return DirectiveRequest("\t\t<Directive>" + name + "</Directive>\r\n" + extra);
}

TEST_F(RulesTest, RulesDecideWhatTheHostDoesNotOnlyWhatTheReplySays) {
    dir.Write("lane.yaml", R"(rules:
  - name: an Authorization that reads its own card reads an AMEX
    match: { command: Authorization }
    card: { brand: AMEX, last4: "0005", entry: SWIPE }
  - name: AMEX declined
    match: { command: Authorization, card: AMEX, OperatorID: clerk }
    reply: { status: Declined, code: "001001", text: NO AMEX TODAY }
    elements: { DeclineReason: "brand 4111111111111111" }
  - name: slow host
    match: { command: Authorization, Purchase: { above: 100.00 } }
    delay: 400
  - name: the host refuses to close
    match: { command: BatchClose }
    reply: { status: Declined, code: "001004", text: HOST CLOSED FOR THE DAY }
  - name: an offline sale the host will not take
    match: { command: Authorization, OperatorID: night }
    reply: { status: Declined, code: "001001", text: DECLINED }
)");
    SimProcess sim({"--speed", "instant", "--rules", "lane.yaml"});
    ASSERT_TRUE(sim.Ready()) << sim.Output();
    EXPECT_NE(sim.Output().find("tillgate-sim: rules lane.yaml (5 rule(s) over the default rules)"),
              std::string::npos)
        << sim.Output();

    SendThroughControl(Begin());
    // No card data collection: the Authorization reads the card the rules choose, and the rules
    // then answer by that card's brand; the element they add is masked as every text.
    const std::string declined =
        SendThroughControl(AuthorizationRequest("1.00", "\t\t<OperatorID>clerk</OperatorID>\r\n"));
    EXPECT_EQ(ReplyValue(declined, "CmdStatus"), "Declined") << declined;
    EXPECT_EQ(ReplyValue(declined, "TextResponse"), "NO AMEX TODAY");
    EXPECT_EQ(ReplyValue(declined, "AcctNo"), "XXXXXXXXXXXX0005");
    EXPECT_EQ(ReplyValue(declined, "EntryMethod"), "SWIPE");
    EXPECT_EQ(ReplyValue(declined, "DeclineReason"), "brand ************1111");
    EXPECT_EQ(ReplyValue(declined, "AuthCode"), "");

    const auto asked = Clock::now();
    const std::string slow = SendThroughControl(AuthorizationRequest("150.00"));
    EXPECT_GE(Clock::now() - asked, std::chrono::milliseconds(400));
    EXPECT_EQ(ReplyValue(slow, "CmdStatus"), "Approved") << slow;
    SendThroughControl(Directive("EndTicket"));

    // A stored sale is asked again when it is sent: the rules decline it then.
    SendThroughControl(Begin());
    const std::string stored = SendThroughControl(AuthorizationRequest(
        "3.00", "\t\t<OperatorID>night</OperatorID>\r\n\t\t<ForceOffline>Y</ForceOffline>\r\n"));
    EXPECT_EQ(ReplyValue(stored, "TextResponse"), "APPROVED - STORED OFFLINE") << stored;
    SendThroughControl(Directive("EndTicket"));
    const std::string forwarded = SendThroughControl(AdminRequest("SAF_ForwardAll"));
    EXPECT_EQ(ReplyValue(forwarded, "SAFDeclinedCount"), "1") << forwarded;

    // The rules' reply answers instead of the host: the batch stays open.
    const std::string refused = SendThroughControl(AdminRequest("BatchClose"));
    EXPECT_EQ(ReplyValue(refused, "TextResponse"), "HOST CLOSED FOR THE DAY") << refused;
    EXPECT_EQ(ReplyValue(SendThroughControl(AdminRequest("BatchSummary")), "BatchItemCount"), "1");
    // The verbose log names the loaded rules that chose an answer.
    EXPECT_NE(sim.Output().find("rules lane.yaml:2, lane.yaml:5"), std::string::npos)
        << sim.Output();
}

}  // namespace
