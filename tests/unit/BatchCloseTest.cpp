// The BatchClose button through the real control bridge and the test control plug-in: two
// requests in one Please Wait window under one trace number, the second carrying the first
// reply's totals.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "DayLogRecord.h"
#include "MemoryWindow.h"
#include "PrivateNamespace.h"
#include "TempDir.h"
#include "TestControl.h"
#include "app/CommandRunner.h"
#include "app/ConsoleDlg.h"
#include "log/TraceLog.h"
#include "window/ControlIds.h"

namespace {

using namespace std::chrono_literals;

// Pads to eight digits, as the trace number stands in the day log: 42 becomes "00000042".
std::string Number(int n) {
    char text[16];
    std::snprintf(text, sizeof text, "%08d", n);
    return text;
}

// A console on the in-memory window in a fresh directory and name space, logging to a logger
// of the test's own with a fixed clock; requests go to the test control.
class BatchCloseTest : public testing::Test {
protected:
    // All members exist by now, so the current directory is already the temporary one and the log
    // directory is made inside it.
    BatchCloseTest() {
        std::filesystem::create_directory(kTraceLogDirectory);
        UseTraceLog(&log);
        dlg.DoDataExchange();
        window.CheckDlgButton(IDC_FORCE_OFFLINE, true);  // a known first line of the tail
    }
    // Unhooks the logger before the member it points to is destroyed; the members go only after
    // this body.
    ~BatchCloseTest() override { UseTraceLog(nullptr); }

    // Presses BatchClose with the two replies queued; returns the two requests sent.
    std::vector<std::string> Press(const std::string& first, const std::string& second) {
        // Replies are used in the order they were queued: the first answers BatchSummary, the
        // second BatchClose.
        control.PushReply(first);
        control.PushReply(second);
        window.Click(dlg, IDC_BATCH_CLOSE);
        std::vector<std::string> requests;
        // Each request's message box is followed by one for its reply, so the requests are at the
        // even indexes, here 0 and 2.
        for (std::size_t i = 0; i < window.messageBoxes.size(); i += 2) {
            requests.push_back(window.messageBoxes[i]);
        }
        return requests;
    }
    // Expected requests come from the same dialog and so reflect the window's current fields.
    // Tests built on it check the transaction code and the extra text, not the layout of the rest.
    std::string Compose(const std::string& code, const std::string& extra) {
        return dlg.ComposeTransactionRequest(code, "Admin", extra);
    }
    std::string DayFile() {
        // Shutting the logger down first gets pending records into the file, so call this after
        // the last command of a test. The file's name follows from the fixed clock's date,
        // 12/15/2026.
        EXPECT_TRUE(log.Shutdown(30s));
        return dir.Read("HALVORN_LOGS/USA12152026.log");
    }

    // The order of the members matters. The name space is set before anything that might use
    // shared objects, and the directory is current before the logger and the console exist.
    // Destruction runs backwards, so the dialog goes before the window it refers to.
    PrivateNamespace space;
    TempDir dir;
    CTraceLog log{[] { return LocalTime{2026, 12, 15, 10, 0, 0}; }};
    TestControl control;
    MemoryWindow window;
    CConsoleDlg dlg{window};
};

struct SummaryCase {
    const char* name;
    std::string firstReply;
    std::string summary;  // what the BatchClose request carries after SequenceNo
    // GoogleTest finds this by its name and prints the case's name instead of the object's bytes.
    friend void PrintTo(const SummaryCase& c, std::ostream* os) { *os << c.name; }
};

// BatchCloseTest already derives from testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class BatchCloseSummaryTest : public BatchCloseTest,
                              public testing::WithParamInterface<SummaryCase> {};

TEST_P(BatchCloseSummaryTest, SecondRequestCarriesTheFirstReplysTotals) {
    const std::vector<std::string> requests =
        Press(GetParam().firstReply, "<RStream><TextResponse>CLOSED</TextResponse></RStream>");
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0], Compose("BatchSummary", ""));
    EXPECT_EQ(requests[1], Compose("BatchClose", GetParam().summary));
    // Compose takes part in both sides of the comparison above, so this checks the position
    // independently: the totals stand directly before the ForceOffline line, with nothing added
    // between.
    EXPECT_NE(requests[1].find(GetParam().summary + "\t\t<ForceOffline>Y</ForceOffline>\r\n"),
              std::string::npos);
    // The message box shows what was meant to go out; this confirms that the plug-in received the
    // same text.
    EXPECT_EQ(control.LastRequest(), requests[1]);
    EXPECT_EQ(window.GetDlgItemText(IDC_TEXT_RESPONSE), "CLOSED");
}

// The spaces and line breaks inside are deliberate: they show whether the block is passed on
// unchanged rather than rebuilt from its fields.
const std::string kBlock =
    "<BatchSummary>\r\n\t\t<BatchNo> 12 </BatchNo>\r\n\t\t<NetBatchTotal>5.00</NetBatchTotal>"
    "\r\n\t</BatchSummary>";

// The first complete block is copied as it stands, entities included, and a later block is
// ignored. Without a complete block, single fields are collected, each on its own line after two
// tabs, in a fixed order: BatchNo precedes NetBatchTotal although the reply has them the other way
// round. The first of two equal fields counts and an empty one is left out. An opening tag without
// its closing tag falls back to fields, and a closing tag ahead of the opening one does not end
// the block.
INSTANTIATE_TEST_SUITE_P(
    Cases, BatchCloseSummaryTest,
    testing::Values(
        SummaryCase{"BlockWithWhiteSpaceAsItStands",
                    "<RStream>\r\n\t<CmdStatus>Success</CmdStatus>\r\n\t" + kBlock +
                        "\r\n\t<BatchSummary>second</BatchSummary>\r\n</RStream>\r\n",
                    kBlock},
        SummaryCase{"CompactBlock",
                    "<RStream><BatchSummary><BatchNo>7</BatchNo><NetBatchTotal>&amp;"
                    "</NetBatchTotal></BatchSummary></RStream>",
                    "<BatchSummary><BatchNo>7</BatchNo><NetBatchTotal>&amp;</NetBatchTotal>"
                    "</BatchSummary>"},
        SummaryCase{"FieldsInTableOrderFirstOfTwo",
                    "<RStream><NetBatchTotal>9.99</NetBatchTotal><BatchNo>first</BatchNo>"
                    "<BatchNo>second</BatchNo><CreditReturnCount></CreditReturnCount>"
                    "<DebitPurchaseAmount>\r\n 1.00 </DebitPurchaseAmount></RStream>",
                    "\t\t<BatchNo>first</BatchNo>\r\n"
                    "\t\t<DebitPurchaseAmount>\r\n 1.00 </DebitPurchaseAmount>\r\n"
                    "\t\t<NetBatchTotal>9.99</NetBatchTotal>\r\n"},
        SummaryCase{"OpeningTagAloneTakesFields",
                    "<RStream><BatchSummary><BatchNo>3</BatchNo></RStream>",
                    "\t\t<BatchNo>3</BatchNo>\r\n"},
        SummaryCase{"StrayClosingTagBeforeTheBlock",
                    "<RStream><X></BatchSummary></X><BatchSummary><BatchNo>4</BatchNo>"
                    "</BatchSummary></RStream>",
                    "<BatchSummary><BatchNo>4</BatchNo></BatchSummary>"},
        SummaryCase{"NoTotals", "<RStream><CmdStatus>Success</CmdStatus></RStream>", ""}),
    [](const auto& info) { return info.param.name; });

// A failed summary must not stop the close: the second request still goes out, only without
// totals.
TEST_F(BatchCloseTest, ErrorRepliesStillSendBothUnderOneNumber) {
    control.FailAt("create");  // every request gets the bridge's own error reply
    // Taken before the click, because the command raises the counter itself.
    const int number = g_traceCounter + 1;
    std::vector<std::string> labels;  // the Please Wait window's label at each message box
    // Sampled while each box is up, since the Please Wait window has closed by the time the click
    // returns.
    window.onMessageBox = [&](const std::string&) { labels.push_back(window.pleaseWait.label); };
    window.Click(dlg, IDC_BATCH_CLOSE);

    // Index 1 serves for both replies, as the two error replies must be identical. at() throws if
    // the box is missing, which fails the test instead of reading past the end.
    const std::vector<std::string> expected = {"PleaseWait open",
                                               "MessageBox " + Compose("BatchSummary", ""),
                                               "MessageBox " + window.messageBoxes.at(1),
                                               "MessageBox " + Compose("BatchClose", ""),
                                               "MessageBox " + window.messageBoxes.at(1),
                                               "PleaseWait close"};
    EXPECT_EQ(window.journal, expected);
    EXPECT_EQ(window.pleaseWait.opened, 1);
    // Two requests and two replies make four boxes, all under the same label.
    EXPECT_EQ(labels, std::vector<std::string>(4, "OnBatchcloseButton"));
    EXPECT_TRUE(window.IsWindowEnabled());
    EXPECT_NE(window.messageBoxes[1].find("<HLVXReturnCode>008002</HLVXReturnCode>"),
              std::string::npos);
    // Two requests have raised the counter by just one.
    EXPECT_EQ(g_traceCounter, number);

    // Null lifts the failure, so the plug-in echoes the next request.
    control.FailAt(nullptr);
    window.Click(dlg, IDC_SERVER_VERSION);  // the next command takes the next number
    // The first command left boxes 0 to 3, so this is the request of the second one. Its echo is
    // the same text, which is why it ends both of the last two records below.
    const std::string next = window.messageBoxes.at(4);
    const std::string stamp = "[10:00:00]";
    // Records come in pairs: the request carries the trace number, and its reply only the time
    // stamp. With 7 as the first number, both batch requests would be logged under 00000007 and
    // the version request under 00000008.
    EXPECT_EQ(
        DayFile(),
        DayLogRecord(stamp + "TRACE DATA:" + Number(number) + "\n" + Compose("BatchSummary", "")) +
            DayLogRecord(stamp + "\n" + window.messageBoxes[1]) +
            DayLogRecord(stamp + "TRACE DATA:" + Number(number) + "\n" +
                         Compose("BatchClose", "")) +
            DayLogRecord(stamp + "\n" + window.messageBoxes[3]) +
            DayLogRecord(stamp + "TRACE DATA:" + Number(number + 1) + "\n" + next) +
            DayLogRecord(stamp + "\n" + next));
}

}  // namespace
