// The console's own logic (CConsoleDlg on the in-memory window) with the real hlvEMVX plug-in
// and a real tillgate-sim process on the test program's private name space.

#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "KeptLogs.h"
#include "MemoryWindow.h"
#include "SimProcess.h"
#include "cardnumber/CardNumber.h"
#include "TempDir.h"
#include "app/ConsoleDlg.h"
#include "bridge/CancelEvent.h"
#include "log/TraceLog.h"
#include "platform/Event.h"
#include "window/ControlIds.h"
#include "window/ControlTable.h"

namespace {

using namespace std::chrono_literals;

// A console opened in a fresh directory, logging to a logger of the test's own; integration
// dialogs suppressed, so only receipts and failures are modal.
class ConsoleSimTest : public testing::Test {
protected:
    // Runs once, before the first fixture is constructed, so that every console and simulator the
    // suite starts is created after the name space has been switched.
    static void SetUpTestSuite() { UsePrivateNamespace(); }
    // The logger is installed before OnInitDialog so that whatever the opening logs goes to this
    // test's own logger. The constructor runs before the test body creates its SimProcess, so the
    // console opens with no simulator of that test running and has to find it at a later request.
    ConsoleSimTest() {
        UseTraceLog(&log);
        dlg.OnInitDialog();
        window.CheckDlgButton(IDC_SUPPRESS_DIALOGS, true);
    }
    // The body runs before the members are destroyed, so the global logger pointer is cleared
    // while `log` still exists. The cancel event is global too: without the reset the next test
    // would start with the handle this one opened.
    ~ConsoleSimTest() override {
        UseTraceLog(nullptr);
        g_hCancelEvent.reset();
    }

    std::string Text(int id) const { return window.GetDlgItemText(id); }
    // Runs the handler on the calling thread and returns when the command is done, so a test can
    // check the window on the next line. Anything that must happen during the command has to be
    // arranged before the press.
    void Press(int id) { window.Click(dlg, id); }
    // Presses a button from the UI thread's queue after `delay`, while a command waits.
    void PressLater(std::function<void()> action, std::chrono::milliseconds delay) {
        // The helper only sleeps and posts; the action itself runs on the UI thread, inside the
        // wait of the command under way, and so may touch the window without a lock. Call this at
        // most once per test: assigning to a std::thread that is still joinable terminates the
        // program.
        m_helper = std::thread([this, action, delay] {
            std::this_thread::sleep_for(delay);
            window.ui.PostToUiThread(action);
        });
    }
    // Runs the UI thread until a progress row has this mnemonic and display message.
    bool WaitForRow(const std::string& mnemonic, const std::string& display) {
        // Nothing signals this event, so RunUntil below uses up its 5 ms each time. It serves only
        // to keep the UI thread's tasks and watched handles running between two looks at the list.
        platform::Event never;
        for (auto end = std::chrono::steady_clock::now() + 5s;
             std::chrono::steady_clock::now() < end;) {
            for (int row = 0; row < window.GetRowCount(IDC_PROGRESS_LIST); ++row) {
                // Column 2 holds the mnemonic and column 3 the display message. Both must match in
                // the same row, and the whole list is searched again each round, so a row that was
                // already there counts as well.
                if (window.GetRowText(IDC_PROGRESS_LIST, row, 2) == mnemonic &&
                    window.GetRowText(IDC_PROGRESS_LIST, row, 3) == display) {
                    return true;
                }
            }
            window.ui.RunUntil(never.Handle(), 5);
        }
        return false;
    }
    // Runs before the fixture is destroyed. The helper uses `window` through `this`, and
    // destroying a thread that is still joinable would terminate the program, so it has to be
    // joined here.
    void TearDown() override {
        if (m_helper.joinable()) m_helper.join();
    }

    // The order of these members matters: they are constructed from top to bottom and destroyed in
    // reverse. The directory comes first so that it is there before the logger and the console and
    // outlasts them; `dlg` comes last because it is bound to `window`.
    TempDir dir{KeptLogsName("console_sim")};
    CTraceLog log;
    MemoryWindow window;
    CConsoleDlg dlg{window};

private:
    std::thread m_helper;
};

TEST_F(ConsoleSimTest, SaleLandsInTheWindowAndItsReceiptInTheTestCaseFile) {
    SimProcess sim;
    ASSERT_TRUE(sim.Ready()) << sim.Output();
    // The test case text names the receipt file: "SaleCase" is read back below as
    // HALVORN_LOGS/SaleCase.log.
    window.SetDlgItemText(IDC_TEST_CASE_INFO, "SaleCase");
    const std::pair<int, const char*> steps[] = {{IDC_BEGIN_TICKET, "Ticket started"},
                                                 {IDC_LINE_ITEM_DISPLAY, "Line item displayed"},
                                                 {IDC_CARD_DATA_COLLECTION, "Card data collected"}};
    for (const auto& [id, text] : steps) {
        Press(id);
        EXPECT_EQ(Text(IDC_TEXT_RESPONSE), text) << id;
    }
    Press(IDC_AUTHORIZATION);
    EXPECT_EQ(Text(IDC_TEXT_RESPONSE), "APPROVED");
    EXPECT_EQ(Text(IDC_AMOUNT), "1.00");
    EXPECT_EQ(Text(IDC_REFERENCE_NO), "1");
    EXPECT_EQ(Text(IDC_RECORD_NUMBER).rfind("TG0001", 0), 0u) << Text(IDC_RECORD_NUMBER);
    for (int id : {IDC_AUTH_CODE, IDC_ACQ_REF_DATA, IDC_PROCESS_DATA}) {
        EXPECT_FALSE(Text(id).empty()) << id;
    }
    // Receipts are shown even with the integration dialogs suppressed, which is why one is
    // expected here while messageBoxes stays empty.
    ASSERT_EQ(window.receipts.size(), 1u);
    EXPECT_NE(window.receipts[0].find("CARD: VISA              XXXXXXXXXXXX1111"),
              std::string::npos)
        << window.receipts[0];
    Press(IDC_END_TICKET);
    EXPECT_EQ(Text(IDC_TEXT_RESPONSE), "Ticket ended");
    EXPECT_TRUE(window.messageBoxes.empty());

    // The file is read only after the logger has shut down, so that the receipt has been written
    // out in full.
    ASSERT_TRUE(log.Shutdown(30s));
    const std::string receipt = dir.Read("HALVORN_LOGS/SaleCase.log");
    EXPECT_NE(receipt.find("CardHolder Copy"), std::string::npos);
    EXPECT_NE(receipt.find("Merchant Copy"), std::string::npos);
    EXPECT_NE(receipt.find("AUTH CODE:"), std::string::npos);
    EXPECT_NE(receipt.find("I AGREE TO PAY THE ABOVE TOTAL"), std::string::npos);
    // The masked form, twelve X and the last four digits, must not count as a card number; a
    // number printed in full anywhere in either copy would be found.
    EXPECT_EQ(cardnumber::Find(receipt), std::nullopt);
}

TEST_F(ConsoleSimTest, VoidOfTheSaleThenBatchSummaryAndCloseWithTheRightTotals) {
    SimProcess sim;
    ASSERT_TRUE(sim.Ready()) << sim.Output();
    for (const char* amount : {"700", "2500"}) {  // 7.00 and 25.00
        Press(IDC_BEGIN_TICKET);
        // The field still holds the previous amount, so it is emptied before typing. The last two
        // typed digits are the cents: "2500" becomes 25.00.
        window.SetDlgItemText(IDC_AMOUNT, "");
        window.Type(IDC_AMOUNT, amount);
        Press(IDC_AUTHORIZATION);
        EXPECT_EQ(Text(IDC_TEXT_RESPONSE), "APPROVED");
        Press(IDC_END_TICKET);
    }
    // The window now holds the 25.00 sale's references: the void sends them back.
    Press(IDC_VOID_SALE_BY_REC);
    EXPECT_EQ(Text(IDC_TEXT_RESPONSE), "VOIDED");
    EXPECT_EQ(Text(IDC_AMOUNT), "25.00");
    // The window still holds the same references, so this asks for the sale that has just been
    // voided and must be declined. Only the 7.00 sale is left for the summary.
    Press(IDC_VOID_SALE_BY_REC);
    EXPECT_EQ(Text(IDC_TEXT_RESPONSE),
              "Void declined - record not found, not voidable or already voided");

    // With the dialogs on, each request shows two message boxes, first the request and then the
    // reply, so index 1 is the summary's reply.
    window.CheckDlgButton(IDC_SUPPRESS_DIALOGS, false);
    Press(IDC_BATCH_SUMMARY);
    ASSERT_EQ(window.messageBoxes.size(), 2u);
    const std::string summary = window.messageBoxes[1];
    EXPECT_EQ(ReplyValue(summary, "BatchItemCount"), "1") << summary;
    EXPECT_EQ(ReplyValue(summary, "NetBatchTotal"), "7.00");
    EXPECT_EQ(ReplyValue(summary, "CreditPurchaseAmount"), "7.00");

    window.messageBoxes.clear();
    Press(IDC_BATCH_CLOSE);
    // One press sends two requests, a summary and then the close: boxes 0 and 1 belong to the
    // summary, box 2 is the close request and box 3 its reply.
    ASSERT_EQ(window.messageBoxes.size(), 4u);
    // The close carried the summary's totals, and the host agreed with them.
    EXPECT_NE(window.messageBoxes[2].find("<NetBatchTotal>7.00</NetBatchTotal>"),
              std::string::npos);
    EXPECT_EQ(Text(IDC_TEXT_RESPONSE), "Batch 1 closed");
    window.messageBoxes.clear();
    Press(IDC_BATCH_SUMMARY);
    ASSERT_EQ(window.messageBoxes.size(), 2u);
    // Closing batch 1 opened batch 2, which has no items yet.
    EXPECT_EQ(ReplyValue(window.messageBoxes[1], "BatchItemCount"), "0");
    EXPECT_EQ(ReplyValue(window.messageBoxes[1], "BatchNo"), "2");
}

TEST_F(ConsoleSimTest, CancelDuringCardDataCollection) {
    SimProcess sim({"--speed", "human"});
    ASSERT_TRUE(sim.Ready()) << sim.Output();
    // Must be set up before the press, which does not return until the request has ended. The
    // click comes at 300 ms, well inside the card read, and the limit of 1200 ms below can be met
    // only if the cancel cuts the read short.
    PressLater([this] { window.ClickPleaseWaitCancel(); }, 300ms);
    const auto start = std::chrono::steady_clock::now();
    Press(IDC_CARD_DATA_COLLECTION);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1200ms);  // the card read takes 1.5 s
    EXPECT_EQ(Text(IDC_TEXT_RESPONSE), "Cancelled - the cancel event was set");
    EXPECT_EQ(Text(IDC_CANCEL_RESULT), "SET Cancel Event returns TRUE");
    // The next request starts with the event reset.
    Press(IDC_END_TICKET);
    EXPECT_EQ(Text(IDC_TEXT_RESPONSE), "Ticket ended");
    EXPECT_EQ(Text(IDC_CANCEL_RESULT), "RESET Cancel Event returns TRUE");
}

TEST_F(ConsoleSimTest, SimulatorKilledMidRequestThenRestarted) {
    auto sim = std::make_unique<SimProcess>(std::vector<std::string>{"--speed", "human"});
    ASSERT_TRUE(sim->Ready()) << sim->Output();
    // A plain thread instead of PressLater, since the kill does not touch the window. It uses
    // `sim` by reference, so it must be joined before `sim` is replaced below. SIGKILL cannot be
    // handled, so the simulator gets no chance to answer or tidy up.
    std::thread killer([&sim] {
        std::this_thread::sleep_for(300ms);
        sim->Stop(SIGKILL);
    });
    Press(IDC_CARD_DATA_COLLECTION);
    killer.join();
    EXPECT_EQ(Text(IDC_TEXT_RESPONSE), "Tillgate stopped during the request - no reply");

    // The restarted simulator made a new cancel event and block: the console finds both, so a
    // Cancel reaches the pad and reports by the block arrive again.
    sim = std::make_unique<SimProcess>(std::vector<std::string>{"--speed", "human"});
    ASSERT_TRUE(sim->Ready()) << sim->Output();
    Press(IDC_SERVER_VERSION);
    EXPECT_EQ(Text(IDC_TEXT_RESPONSE), "tillgate-sim 1.0");
    PressLater([this] { window.ClickPleaseWaitCancel(); }, 300ms);
    Press(IDC_CARD_DATA_COLLECTION);
    EXPECT_EQ(Text(IDC_TEXT_RESPONSE), "Cancelled - the cancel event was set");
    // A greeting not used earlier in this test, so the row waited for can only come from the
    // restarted simulator.
    window.SetDlgItemText(IDC_GREETING, "Back again");
    Press(IDC_BEGIN_TICKET);
    EXPECT_TRUE(WaitForRow("WELCOME(from shared mem)", "Back again"));
}

TEST_F(ConsoleSimTest, ConsoleStartedBeforeTheSimulator) {
    // The fixture opened the window with no simulator running.
    EXPECT_EQ(Text(IDC_CANCEL_RESULT), "OPEN Cancel Event Fails - Tillgate running?");
    Press(IDC_SERVER_VERSION);
    EXPECT_EQ(Text(IDC_TEXT_RESPONSE).rfind("Tillgate is not running", 0), 0u)
        << Text(IDC_TEXT_RESPONSE);

    SimProcess sim;
    ASSERT_TRUE(sim.Ready()) << sim.Output();
    // The same console, not reopened, now finds the event it failed to open at the start, and
    // resets it before the request.
    Press(IDC_BEGIN_TICKET);
    EXPECT_EQ(Text(IDC_CANCEL_RESULT), "RESET Cancel Event returns TRUE");
    EXPECT_EQ(Text(IDC_TEXT_RESPONSE), "Ticket started");
}

TEST_F(ConsoleSimTest, StatusRowsByBothRoadsAndTheHandOverTakenByTheSimulator) {
    SimProcess sim({"--speed", "instant", "--reports", "both"});
    ASSERT_TRUE(sim.Ready()) << sim.Output();
    window.SetDlgItemText(IDC_GREETING, "Good day");
    Press(IDC_BEGIN_TICKET);
    // The same report is expected twice: the plain mnemonic for the pushed one, and the one with
    // the suffix for the copy read from the shared block.
    EXPECT_TRUE(WaitForRow("WELCOME", "Good day"));
    EXPECT_TRUE(WaitForRow("WELCOME(from shared mem)", "Good day"));
    window.SetDlgItemText(IDC_LINE_ITEM_TEXT, "Milk  $3.96");
    Press(IDC_LINE_ITEM_DISPLAY);
    EXPECT_TRUE(WaitForRow("ITEM", "Milk  $3.96"));
    EXPECT_TRUE(WaitForRow("ITEM(from shared mem)", "Milk  $3.96"));

    // The second line-item button hands the text over through the block; the simulator takes
    // it and shows it by both roads (the report's line feed stays escaped, as JSON has it).
    window.SetDlgItemText(IDC_LINE_ITEM_TEXT, "Eggs&#xA;Bread");
    Press(IDC_LINE_ITEM_DISPLAY_SHM);
    EXPECT_TRUE(WaitForRow("ITEM", "Eggs\\nBread"));
    EXPECT_TRUE(WaitForRow("ITEM(from shared mem)", "Eggs\\nBread"));
    for (int row = 0; row < window.GetRowCount(IDC_PROGRESS_LIST); ++row) {
        EXPECT_EQ(window.GetRowText(IDC_PROGRESS_LIST, row, 0).size(), 8u);  // HH:MM:SS
    }
}

TEST_F(ConsoleSimTest, PadReportsAreListedWhileTheRequestStillRuns) {
    SimProcess sim({"--speed", "human", "--reports", "both"});
    ASSERT_TRUE(sim.Ready()) << sim.Output();
    Press(IDC_BEGIN_TICKET);
    // Halfway through the 1.5 s card read, from the UI thread's own queue.
    std::vector<std::string> seen;
    // The snapshot is taken on the UI thread at about 800 ms, while the press below is still
    // waiting. `seen` is captured by reference and outlives the task, because the read lasts 1.5
    // s. INSERT must be listed by then and READ must not, which shows that rows arrive during the
    // request and not all at its end.
    PressLater(
        [this, &seen] {
            for (int row = 0; row < window.GetRowCount(IDC_PROGRESS_LIST); ++row) {
                seen.push_back(window.GetRowText(IDC_PROGRESS_LIST, row, 2));
            }
        },
        800ms);
    Press(IDC_CARD_DATA_COLLECTION);
    EXPECT_EQ(Text(IDC_TEXT_RESPONSE), "Card data collected");
    EXPECT_NE(std::find(seen.begin(), seen.end(), "INSERT"), seen.end());
    EXPECT_NE(std::find(seen.begin(), seen.end(), "INSERT(from shared mem)"), seen.end());
    EXPECT_EQ(std::find(seen.begin(), seen.end(), "READ"), seen.end());
    EXPECT_TRUE(WaitForRow("READ", "VISA XXXXXXXXXXXX1111"));
}

TEST_F(ConsoleSimTest, SimulatorKnowsEveryElementTheConsoleSends) {
    SimProcess sim;
    ASSERT_TRUE(sim.Ready()) << sim.Output();
    // Every option box checked and every field filled: the requests carry every element.
    for (const ControlSpec& control : ConsoleControls()) {
        if (control.kind == ControlKind::CheckBox) window.CheckDlgButton(control.id, true);
        if (control.kind == ControlKind::AmountEdit) window.Type(control.id, "123");
        if (control.kind == ControlKind::Edit || control.kind == ControlKind::DigitsEdit) {
            // Only empty fields are filled, so defaults set by the console stay as they are.
            if (window.GetDlgItemText(control.id).empty()) window.SetDlgItemText(control.id, "15");
        }
    }
    window.SetCurSel(IDC_PAYMENT_TYPE, 2);
    // Added to every directive request below, whatever its code, so that the prompt elements are
    // sent without opening the prompt dialogs.
    const std::string prompts =
        "\t\t<Terms>Agree?</Terms>\r\n\t\t<TermsTimeOut>20</TermsTimeOut>\r\n"
        "\t\t<Question>Q?</Question>\r\n\t\t<QuestionTimeout>30</QuestionTimeout>\r\n"
        "\t\t<AnswerYes>YES</AnswerYes>\r\n\t\t<AnswerNo>NO</AnswerNo>\r\n";
    for (const char* code :
         {"BeginTicket", "LineItemDisplay", "ClearLineItemDisplay", "CardDataCollection",
          "Authorization", "EndTicket", "GetSignature", "AcceptTerms", "GetAnswer",
          "GetPhoneNumber", "GetID", "VerifyCardRemoved", "InitializeEMVDevice", "RebootPinPad"}) {
        // The console only composes the request; it goes straight through the control, with no
        // button handler or dialog involved.
        const std::string reply =
            SendThroughControl(dlg.ComposeDirectiveRequest(code, "Transaction", prompts));
        EXPECT_NE(ReplyValue(reply, "HLVXReturnCode").rfind("0020", 0), 0u) << code << reply;
    }
    for (const char* code :
         {"ServerVersion", "BatchSummary", "BatchClose", "SAF_ForwardAll", "SAF_Statistics"}) {
        const std::string reply = SendThroughControl(
            dlg.ComposeTransactionRequest(code, "Admin", "\t\t<BatchNo>1</BatchNo>\r\n"));
        EXPECT_NE(ReplyValue(reply, "HLVXReturnCode").rfind("0020", 0), 0u) << code << reply;
    }
    // The replies are not checked, as no sale was made that could be voided; the requests are sent
    // for their elements, which the log check below covers.
    for (const char* code : {"VoidSaleByRecordNo", "VoidReturnByRecordNo"}) {
        SendThroughControl(dlg.ComposeTransactionRequest(code, "Transaction", ""));
    }
    // Shows that a checked box really puts its element into the request. Otherwise the log could
    // be free of unknown elements simply because none were sent.
    EXPECT_NE(dlg.ComposeDirectiveRequest("Authorization", "Transaction", "")
                  .find("\t\t<VoidOnEWIC>Allow</VoidOnEWIC>\r\n"),
              std::string::npos);
    const std::string log = sim.Output();
    // Proves that the output does list requests, so that the absence checked next means something.
    EXPECT_NE(log.find("> Authorization"), std::string::npos) << log;
    EXPECT_EQ(log.find("ignored unknown element"), std::string::npos) << log;
}

}  // namespace
