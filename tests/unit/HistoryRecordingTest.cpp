// The exchange history fed by the console's command path, and Send Again through that same
// path: the in-memory window, the scripted test control and a trace log of the test's own.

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
#include "history/ExchangeHistory.h"
#include "log/TraceLog.h"
#include "window/ControlIds.h"

namespace {

using namespace std::chrono_literals;

// Status and return code are fixed at an approval, so a test varies just the reference number,
// which stands outside CmdResponse, and the text.
std::string Reply(const std::string& refNo, const std::string& text) {
    return "<RStream><CmdResponse><HLVXReturnCode>000000</HLVXReturnCode><CmdStatus>Approved"
           "</CmdStatus><TextResponse>" +
           text + "</TextResponse></CmdResponse><RefNo>" + refNo + "</RefNo></RStream>";
}

class HistoryRecordingTest : public testing::Test {
protected:
    HistoryRecordingTest() {
        // The day file is later read from under dir, so the log folder has to exist there before a
        // command writes its first record.
        std::filesystem::create_directory(kTraceLogDirectory);
        UseTraceLog(&log);
        dlg.DoDataExchange();
        window.CheckDlgButton(IDC_FORCE_OFFLINE, true);
    }
    // The log is a member and is destroyed after this body has run. Taking it out of use here
    // keeps the global pointer from outliving it.
    ~HistoryRecordingTest() override { UseTraceLog(nullptr); }

    // The shutdown waits up to 30 seconds for the log to be written out, so the file is complete
    // when it is read. Call it last in a test, as later commands would find the log shut down. The
    // file name holds the fixed clock's date as month, day and year.
    std::string DayFile() {
        EXPECT_TRUE(log.Shutdown(30s));
        return dir.Read("HALVORN_LOGS/USA12152026.log");
    }
    static std::string Logged(const HistoryEntry& entry) {
        return DayLogRecord("[10:00:00]TRACE DATA:" + entry.traceText + "\n" + entry.request);
    }

    // Members are built from the top down and destroyed in reverse. The dialog therefore goes
    // before the window it uses, and the log goes before the folder it writes to. Keep this order
    // when adding a member.
    PrivateNamespace space;
    TempDir dir;
    // The clock stands still, so each log record bears [10:00:00] and the whole day file can be
    // compared as one string.
    CTraceLog log{[] { return LocalTime{2026, 12, 15, 10, 0, 0}; }};
    TestControl control;
    MemoryWindow window;
    CConsoleDlg dlg{window};
    const CExchangeHistory& history = dlg.ExchangeHistory();
};

TEST_F(HistoryRecordingTest, EachExchangeUnderTheNumberTheDayLogGivesIt) {
    // The counter is global and goes on from one test to the next, so expected numbers are counted
    // from its value at the start.
    const int first = g_traceCounter + 1;
    // The delay gives each exchange a duration that can be tested, and it also sets the first two
    // presses apart in time.
    control.SetDelayMs(20);
    const auto before = std::chrono::system_clock::now();
    control.PushReply(Reply("1", "Ticket started"));
    window.Click(dlg, IDC_BEGIN_TICKET);
    // One press of Batch Close sends two requests, the summary and then the close. Both replies
    // have to be queued before the click, in that order.
    control.PushReply("<RStream><BatchSummary><BatchNo>4</BatchNo></BatchSummary></RStream>");
    control.PushReply("not xml at all");
    window.Click(dlg, IDC_BATCH_CLOSE);
    window.Click(dlg, IDC_SERVER_VERSION);  // echoed
    const auto after = std::chrono::system_clock::now();

    ASSERT_EQ(history.Size(), 4u);
    // The close reuses the number of its summary, so four exchanges take up three trace numbers.
    const std::vector<int> traces = {first, first + 1, first + 1, first + 2};
    const std::vector<std::string> commands = {"BeginTicket", "BatchSummary", "BatchClose",
                                               "ServerVersion"};
    std::string expectedLog;
    for (std::size_t i = 0; i < history.Size(); ++i) {
        const HistoryEntry& entry = history.At(i);
        EXPECT_EQ(entry.traceNumber, traces[i]);
        EXPECT_EQ(entry.command, commands[i]);
        // Each exchange shows two message boxes, the request and then the reply, so exchange 1 has
        // boxes 2 and 3.
        EXPECT_EQ(entry.request, window.messageBoxes.at(2 * i));  // as shown and sent
        EXPECT_EQ(entry.reply, window.messageBoxes.at(2 * i + 1));
        EXPECT_GE(entry.duration, 20ms);
        EXPECT_GE(entry.pressed, before);
        EXPECT_LE(entry.pressed, after);
        expectedLog += Logged(entry) + DayLogRecord("[10:00:00]\n" + entry.reply);
    }
    // The batch close's two exchanges carry the one press.
    EXPECT_EQ(history.At(1).pressed, history.At(2).pressed);
    // This can be strictly less because the first exchange alone took at least 20 ms.
    EXPECT_LT(history.At(0).pressed, history.At(1).pressed);
    EXPECT_EQ(history.At(0).status, "Approved");
    EXPECT_EQ(history.At(0).textResponse, "Ticket started");
    // The reply "not xml at all" is still recorded and logged, but it yields no status.
    EXPECT_EQ(history.At(2).status, "");
    EXPECT_EQ(DayFile(), expectedLog);
}

TEST_F(HistoryRecordingTest, SendAgainSendsTheExactBytesAsANewCommand) {
    const int first = g_traceCounter + 1;
    control.PushReply(Reply("111", "APPROVED"));
    window.Click(dlg, IDC_AUTHORIZATION);
    ASSERT_EQ(history.Size(), 1u);
    const std::string request = history.At(0).request;

    // What a fresh press would compose is no longer that request.
    window.SetDlgItemText(IDC_AMOUNT, "9.99");
    window.CheckDlgButton(IDC_FORCE_OFFLINE, false);
    // Cleared so that the boxes and the journal hold nothing but the second sending.
    window.messageBoxes.clear();
    window.journal.clear();
    std::vector<std::string> labels;
    // The label is read while each box is up, since that is when the please-wait window is showing
    // it.
    window.onMessageBox = [&](const std::string&) { labels.push_back(window.pleaseWait.label); };
    control.PushReply(Reply("222", "AGAIN"));
    ASSERT_TRUE(dlg.ResendRequest(request, "Send Again Authorization"));

    // The amount and the offline box have changed since the first press, so equal bytes mean that
    // nothing was composed again.
    EXPECT_EQ(control.LastRequest(), request);
    EXPECT_EQ(g_traceCounter, first + 1);
    // The please-wait window has to be open before the request is shown and may close only after
    // the reply has been.
    EXPECT_EQ(window.journal, (std::vector<std::string>{"PleaseWait open", "MessageBox " + request,
                                                        "MessageBox " + Reply("222", "AGAIN"),
                                                        "PleaseWait close"}));
    EXPECT_EQ(labels, std::vector<std::string>(2, "Send Again Authorization"));
    EXPECT_EQ(window.GetDlgItemText(IDC_REFERENCE_NO), "222");  // interpreted like any reply
    EXPECT_EQ(window.GetDlgItemText(IDC_TEXT_RESPONSE), "AGAIN");
    EXPECT_TRUE(window.IsWindowEnabled());

    ASSERT_EQ(history.Size(), 2u);
    EXPECT_EQ(history.At(1).traceNumber, first + 1);
    EXPECT_EQ(history.At(1).request, request);
    // The link works because the command is read from the request's bytes. The label "Send Again
    // Authorization" would match no earlier entry.
    EXPECT_EQ(history.PreviousOfCommand(history.At(1)), &history.At(0));
    EXPECT_EQ(DayFile(),
              Logged(history.At(0)) + DayLogRecord("[10:00:00]\n" + history.At(0).reply) +
                  Logged(history.At(1)) + DayLogRecord("[10:00:00]\n" + Reply("222", "AGAIN")));
}

TEST_F(HistoryRecordingTest, SendAgainWhileACommandRunsDoesNothing) {
    window.Click(dlg, IDC_GET_ID);
    const std::string request = history.At(0).request;
    // Taken after the first command, so that the one below accounts for the single step the
    // counter may make.
    const int number = g_traceCounter;
    std::vector<bool> refused;
    window.onMessageBox = [&](const std::string&) {
        // The hook runs inside the running command, once for the request's box and once for the
        // reply's. That makes two refused attempts.
        refused.push_back(!dlg.ResendRequest(request, "Send Again"));
    };
    window.Click(dlg, IDC_GET_PHONE_NUMBER);
    EXPECT_EQ(refused, (std::vector<bool>{true, true}));
    // A refused attempt takes no trace number, records nothing and opens no please-wait window.
    // The counts below are those of the two clicks alone.
    EXPECT_EQ(g_traceCounter, number + 1);
    EXPECT_EQ(history.Size(), 2u);
    EXPECT_EQ(window.pleaseWait.opened, 2);
}

// A request sent again offers Cancel as its own button does: Get Signature never does.
TEST_F(HistoryRecordingTest, SendAgainKeepsTheCancelRuleOfTheRequestsButton) {
    for (int id : {IDC_GET_SIGNATURE, IDC_END_TICKET}) {
        window.Click(dlg, id);
        bool cancelShown = false;
        // Set after the click, so it watches the second sending and not the button's own run. The
        // flag is gathered over both boxes, as Cancel might show at just one of them.
        window.onMessageBox = [&](const std::string&) {
            cancelShown = cancelShown || window.pleaseWait.cancelVisible;
        };
        ASSERT_TRUE(dlg.ResendRequest(history.At(history.Size() - 1).request, "Send Again"));
        // The hook refers to a variable of this loop pass, so it must be removed before the next
        // pass clicks a button.
        window.onMessageBox = nullptr;
        EXPECT_EQ(cancelShown, FindRequestCommand(id)->cancelAllowed) << id;
    }
}

// Each press keeps the window's values it found and left, its button and its prompt's answer,
// and what a scenario is written from groups the exchanges by press. What settings.dat filled
// in counts as set by the operator, since a console elsewhere opens without it.
TEST_F(HistoryRecordingTest, EachPressKeepsTheWindowsValuesItFoundAndLeft) {
    // Written before OnInitDialog. The opening values still show an empty greeting and Sale, while
    // the first press finds Hello and Return.
    dir.Write("settings.dat", "Hello\r\n1\r\n\r\n");
    ASSERT_TRUE(dlg.OnInitDialog());
    // Returns null for a field that is not in the list. In a list of edits this means the field
    // was not changed, so the null is a result in its own right.
    auto valueOf = [](const std::vector<FieldValue>& values, int id) -> const FieldValue* {
        for (const FieldValue& value : values) {
            if (value.id == id) return &value;
        }
        return nullptr;
    };
    ASSERT_NE(valueOf(history.OpeningValues(), IDC_GREETING), nullptr);
    EXPECT_EQ(valueOf(history.OpeningValues(), IDC_GREETING)->text, "");
    EXPECT_EQ(valueOf(history.OpeningValues(), IDC_TICKET_TYPE)->text, "Sale");
    EXPECT_EQ(valueOf(history.OpeningValues(), IDC_REFERENCE_NO)->text, "1");

    // The digits are typed without a point, and the press below holds them as 12.34.
    window.SetDlgItemText(IDC_AMOUNT, "1234");
    // Ticking the box is an edit and not a press. It also enables the tip amount, which the first
    // press must show.
    window.Click(dlg, IDC_SEND_TIP);
    control.PushReply(Reply("77", "APPROVED"));
    window.Click(dlg, IDC_AUTHORIZATION);
    // The answer has to be queued before the click that opens the prompt.
    window.promptAnswers.push_back({IDOK, {{IDC_ACCEPT_TERMS_TEXT, "I agree"}}});
    window.Click(dlg, IDC_ACCEPT_TERMS);
    window.promptAnswers.push_back({IDCANCEL, {}});
    window.Click(dlg, IDC_GET_ANSWER);  // cancelled: no press
    ASSERT_TRUE(dlg.ResendRequest(history.At(0).request, "Send Again Authorization"));
    window.Click(dlg, IDC_LINE_ITEM_DISPLAY_SHM);  // no request, but a press

    // Authorization, Accept Terms, the request sent again and the line item display. The tip box
    // and the cancelled prompt don't count.
    ASSERT_EQ(history.PressCount(), 4u);
    const HistoryPress& sale = history.Press(0);
    EXPECT_EQ(sale.button, IDC_AUTHORIZATION);
    EXPECT_EQ(valueOf(sale.edited, IDC_GREETING)->text, "Hello");
    EXPECT_EQ(valueOf(sale.edited, IDC_TICKET_TYPE)->text, "Return");
    EXPECT_EQ(valueOf(sale.edited, IDC_AMOUNT)->text, "12.34");
    EXPECT_EQ(valueOf(sale.edited, IDC_SEND_TIP)->text, "true");
    EXPECT_TRUE(valueOf(sale.edited, IDC_TIP_AMOUNT)->enabled);
    // The field still held its opening 1 when the button was pressed, so it is not among the
    // edits.
    EXPECT_EQ(valueOf(sale.edited, IDC_REFERENCE_NO), nullptr);
    // The reply turned the reference number from 1 into 77. This is kept as the press's result,
    // apart from what the operator had set.
    EXPECT_EQ(sale.changed, (std::vector<FieldValue>{{IDC_REFERENCE_NO, "77", true}}));
    EXPECT_EQ(history.Press(1).button, IDC_ACCEPT_TERMS);
    EXPECT_EQ(history.Press(1).answer.at(IDC_ACCEPT_TERMS_TEXT), "I agree");
    EXPECT_EQ(history.Press(1).answer.count(IDC_ACCEPT_TERMS_TIMEOUT), 1u);  // as the dialog held it
    // Nothing was edited between the first two presses, and the 77 already counted as a change of
    // the first is not listed again here.
    EXPECT_TRUE(history.Press(1).edited.empty());
    // A request sent again has no button, which is stored as 0.
    EXPECT_EQ(history.Press(2).button, 0);
    EXPECT_EQ(history.Press(3).button, IDC_LINE_ITEM_DISPLAY_SHM);

    const Session session = SessionOfHistory(history);
    ASSERT_EQ(session.presses.size(), 4u);
    EXPECT_EQ(session.presses[0].status, "Approved");
    EXPECT_EQ(session.presses[0].textResponse, "APPROVED");
    EXPECT_EQ(session.presses[0].volatileValues,
              (std::vector<std::pair<std::string, std::string>>{{"RefNo", "77"}}));
    // Presses 0 to 2 made one exchange each, so press 2 goes with exchange 2, whose bytes are
    // those of exchange 0. Press 3 sent nothing and so has no reply.
    EXPECT_EQ(session.presses[2].request, history.At(0).request);
    EXPECT_EQ(session.presses[2].request, history.At(2).request);
    EXPECT_FALSE(session.presses[3].replied);
}

}  // namespace
