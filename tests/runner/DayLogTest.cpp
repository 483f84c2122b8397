// A day file read back as the exchanges it holds, and as the scenario that sends them again:
// the whole file or an error with its line.

#include <gtest/gtest.h>

#include <algorithm>

#include "DayLogRecord.h"
#include "runner/DayLog.h"
#include "runner/Scenario.h"

namespace {

const std::string kRequest =
    "<?xml version=\"1.0\"?>\r\n<TStream>\r\n\t<Admin>\r\n\t\t<TranCode>BatchSummary</TranCode>"
    "\r\n\t</Admin>\r\n</TStream>\r\n";
const std::string kReply =
    "<RStream><CmdResponse><CmdStatus>Success</CmdStatus><TextResponse>Batch 4 closed"
    "</TextResponse></CmdResponse></RStream>";

// The time is the same on every record, and DayLogRecord alone gives one without a time, which a
// refusal case below uses.
std::string Timed(const std::string& text) { return "[09:41:07]" + DayLogRecord(text); }
std::string Request(int trace, const std::string& request = kRequest) {
    char head[32];
    // Eight padded digits, so trace 7 gives TRACE DATA:00000007; with its line feed and closing
    // NUL that takes 21 of the 32 bytes.
    std::snprintf(head, sizeof head, "TRACE DATA:%08d\n", trace);
    return Timed(head + request);
}
// A reply's first line is empty where a request has its trace number, so only the order in the
// file can pair the two.
std::string Reply(const std::string& reply = kReply) { return Timed("\n" + reply); }

TEST(DayLogTest, ReadsEachRequestWithItsReplyAsTheConsoleLoggedThem) {
    // The startup and TRACE LOG records belong to no exchange and must be passed over. An empty
    // reply still closes its request, and trace 8 sent twice must stay two exchanges.
    const std::string log = Timed("Startup EMVTillbridgeClient 1.00") + Request(7) + Reply() +
                            Request(8) + Reply("") + Request(8) + Reply() +
                            Timed("TRACE LOG: 2 record(s) could not be written");
    DayLogError error;
    const auto exchanges = ReadDayLogExchanges(log, error);
    ASSERT_TRUE(exchanges) << error.Describe("USA.log");
    ASSERT_EQ(exchanges->size(), 3u);
    EXPECT_EQ((*exchanges)[0].traceNumber, 7);
    EXPECT_EQ((*exchanges)[0].request, kRequest);  // CR LF again, as the console sent it
    EXPECT_EQ((*exchanges)[0].reply, kReply);
    EXPECT_EQ((*exchanges)[1].reply, "");
    EXPECT_EQ((*exchanges)[2].traceNumber, 8);

    const auto scenario = ScenarioFromDayLog(log, "lane", error);
    ASSERT_TRUE(scenario) << error.Describe("USA.log");
    // The scenario comes back as text, so loading it proves that the ordinary loader accepts what
    // was generated.
    ScenarioError unread;
    const auto loaded = LoadScenario(*scenario, "lane.yaml", unread);
    ASSERT_TRUE(loaded) << unread.Describe() << "\n" << *scenario;
    EXPECT_EQ(loaded->name, "lane");
    const std::vector<Step>& steps = loaded->lanes.at(0).steps;
    // Each of the three exchanges becomes a send step and a check of its reply, so exchange n sits
    // at steps 2n and 2n + 1.
    ASSERT_EQ(steps.size(), 6u);
    EXPECT_EQ(steps[0].kind, Step::Kind::Send);
    EXPECT_EQ(steps[0].request, kRequest);
    // The digits of "Batch 4 closed" become a pattern, so a later run that closes batch 5 still
    // matches.
    EXPECT_EQ(steps[1].reply.at(1).second.value, "^Batch [0-9]+ closed$");
    // Step 3 checks the second exchange, whose logged reply was empty, so its first check asks for
    // absence.
    EXPECT_EQ(steps[3].reply.at(0).second.kind, ValueCheck::Kind::Absent);
}

TEST(DayLogTest, AFileThatDoesNotHoldIsRefusedWithItsLine) {
    const std::string good = Timed("Startup EMVTillbridgeClient 1.00") + Request(1) + Reply();
    // Text appended to the good records starts on this line: one more than the line feeds before
    // it.
    const int next = 1 + static_cast<int>(std::count(good.begin(), good.end(), '\n'));
    struct Case {
        const char* name;
        std::string text;
        int line;
        std::string says;
    };
    // A request without its reply is reported at its own line, not where the next request shows it
    // up. In the last case the explicit length 8 keeps the NULs inside the literal and takes in
    // its closing one, which gives "[09:" in UTF-16LE.
    const Case cases[] = {
        {"request without its reply", good + Request(2) + Request(3) + Reply(), next,
         "a request without its reply"},
        {"last request without its reply", good + Request(2), next, "a request without its reply"},
        {"reply without its request", good + Reply(), next, "a reply without its request"},
        {"record without its time", good + DayLogRecord("Startup"), next,
         "a record without its [HH:MM:SS] time"},
        {"record cut short", good + "[09:41:08]TRACE DATA:00000002\r\n<TStream>", next,
         "a record without its separator line"},
        {"line feed without its CR",
         good + "[09:41:08]TRACE DATA:00000002\r\n<a>\n</a>" + "\r\n----------\r\n" + Reply(),
         next + 1, "a line feed without its CR"},
        {"line ends of one LF", "[09:41:07]Startup\n----------\n", 1,
         "a line feed without its CR"},
        {"another encoding", std::string("[\0000\0009\0:", 8), 1, "a NUL byte"},
    };
    for (const Case& c : cases) {
        DayLogError error;
        EXPECT_FALSE(ReadDayLogExchanges(c.text, error)) << c.name;
        EXPECT_EQ(error.line, c.line) << c.name;
        EXPECT_NE(error.message.find(c.says), std::string::npos) << c.name << ": " << error.message;
    }

    // A file with sound records but no exchange cannot become a scenario, and the message says so.
    DayLogError error;
    EXPECT_FALSE(ScenarioFromDayLog(Timed("Startup EMVTillbridgeClient 1.00"), "x", error));
    EXPECT_EQ(error.message, "no request and reply in the file");
}

}  // namespace
