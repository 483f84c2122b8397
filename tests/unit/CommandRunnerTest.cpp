/*
 * Presses the console's request buttons on an in-memory window and checks what a command does from
 * start to end: prompt, Please Wait, request box, control call, reply box and log. No control can
 * be loaded, so a request that reaches the call gets the create-failed reply, which makes the
 * outcome predictable. The window's journal gives the order of events, and the onMessageBox hook
 * looks at the state while a box is up. Object names, cancel event, control path and trace counter
 * are process-wide, so SetUp and TearDown reset the first three and the tests count from the
 * counter's current value.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "MemoryWindow.h"
#include "TempDir.h"
#include "app/CommandRunner.h"
#include "app/ConsoleDlg.h"
#include "bridge/CancelEvent.h"
#include "bridge/ControlBridge.h"
#include "dialogs/AcceptTermsDlg.h"
#include "log/TraceLog.h"
#include "platform/NamedEvent.h"
#include "platform/ObjectNames.h"
#include "platform/Thread.h"
#include "window/ControlIds.h"

namespace {

// The console opened on the in-memory window in a fresh directory, with no control installed
// (every request gets the 008002 reply) and the checkout server's objects in a name space of
// this test's own.
class CommandRunnerTest : public testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test programs running side by side from seeing one another's
        // events.
        ASSERT_TRUE(platform::SetObjectNamespace("runner" + std::to_string(::getpid())));
        g_hCancelEvent.reset();
        // Set before the dialog opens, so no request can reach a control from the default lookup.
        SetControlLibraryPath((dir.Path() / "no-such-control.so").string());
        dlg.OnInitDialog();
        // Tests compare journal entries by index, so whatever opening the console wrote must go.
        window.journal.clear();
    }
    void TearDown() override {
        // Only the tests that play the checkout server create its event; its name is withdrawn
        // before the name space is put back.
        if (server) server->Unlink();
        g_hCancelEvent.reset();
        SetControlLibraryPath("");
        platform::SetObjectNamespace("");
    }

    void Press(int id) { window.Click(dlg, id); }

    // The day file's bytes once `needle` has reached it; what it holds after 5 s otherwise.
    std::string DayLogOnce(const std::string& needle) {
        // The day file may get its records after the command has moved on, hence the polling: 500
        // tries 10 ms apart. The text is rebuilt on each try, so a record is not counted twice.
        // The log directory must exist by now, as directory_iterator throws otherwise.
        std::string text;
        for (int i = 0; i < 500; ++i) {
            text.clear();
            for (const auto& entry : std::filesystem::directory_iterator(kTraceLogDirectory)) {
                if (entry.path().filename().string().rfind("USA", 0) == 0) {
                    text += dir.Read(entry.path().string());
                }
            }
            if (text.find(needle) != std::string::npos) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return text;
    }
    static std::string Number(int n) {
        // Eight digits with leading zeros keep numbers apart in a search: 1 is written 00000001
        // and is not found inside 00000010.
        char text[32];
        std::snprintf(text, sizeof text, "TRACE DATA:%08d", n);
        return text;
    }

    // The order matters: the directory is current before the console's logic exists and is removed
    // after it, and the window outlives the logic that refers to it.
    TempDir dir;
    MemoryWindow window;
    CConsoleDlg dlg{window};
    std::unique_ptr<platform::NamedEvent> server;
};

TEST_F(CommandRunnerTest, LogsBeforeShowingAndShowsTheReplyLast) {
    const int number = g_traceCounter + 1;
    struct Seen {
        bool windowEnabled;
        bool requestLogged;
        bool replyLogged;
    };
    std::vector<Seen> seen;
    // Runs while each box is up, so it sees the log as it is at that moment. The first box waits
    // for the request's number, the second for the reply's code.
    window.onMessageBox = [&](const std::string&) {
        const std::string log = DayLogOnce(seen.empty() ? Number(number) : "008002");
        seen.push_back({window.IsWindowEnabled(), log.find(Number(number)) != std::string::npos,
                        log.find("008002") != std::string::npos});
    };
    Press(IDC_SERVER_VERSION);

    ASSERT_EQ(window.journal.size(), 4u);
    EXPECT_EQ(window.journal[0], "PleaseWait open");
    EXPECT_EQ(window.journal[1].rfind("MessageBox <?xml version=\"1.0\"?>\r\n<TStream>", 0), 0u);
    EXPECT_NE(window.journal[1].find("<TranCode>ServerVersion</TranCode>"), std::string::npos);
    EXPECT_EQ(window.journal[2], "MessageBox " + g_createFailedReply);
    EXPECT_EQ(window.journal[3], "PleaseWait close");
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_FALSE(seen[0].windowEnabled);
    EXPECT_TRUE(seen[0].requestLogged);
    // The request box comes before the control call, so there can be no reply to log yet.
    EXPECT_FALSE(seen[0].replyLogged);
    EXPECT_FALSE(seen[1].windowEnabled);
    EXPECT_TRUE(seen[1].replyLogged);
    EXPECT_TRUE(window.IsWindowEnabled());
    EXPECT_EQ(g_traceCounter, number);
}

TEST_F(CommandRunnerTest, NumbersEveryCommandOnceAndSkipsThoseThatNeverStart) {
    // Of the five presses three start: BeginTicket takes first, BatchSummary first + 1 and the
    // void return first + 2.
    const int first = g_traceCounter + 1;
    Press(IDC_BEGIN_TICKET);
    Press(IDC_VOID_SALE_BY_REC);  // no record number: a message, no number
    window.promptAnswers.push_back({IDCANCEL, {}});
    Press(IDC_ACCEPT_TERMS);  // not confirmed: nothing at all
    Press(IDC_BATCH_SUMMARY);
    window.SetDlgItemText(IDC_RECORD_NUMBER, " ");  // blanks count as supplied
    Press(IDC_VOID_RETURN_BY_REC);

    EXPECT_EQ(g_traceCounter, first + 2);
    // Waiting for the last number means the earlier ones should be in the file too.
    const std::string log = DayLogOnce(Number(first + 2));
    for (int n = first; n <= first + 2; ++n) {
        // Equal first and last positions mean one occurrence, but also none, since both searches
        // then give npos; the next check rules that out.
        EXPECT_EQ(log.find(Number(n)), log.rfind(Number(n))) << n;  // exactly once
        EXPECT_NE(log.find(Number(n)), std::string::npos) << n;
    }
    EXPECT_EQ(log.find(Number(first + 3)), std::string::npos);
    EXPECT_NE(log.find("<TranCode>VoidReturnByRecordNo</TranCode>"), std::string::npos);
    EXPECT_NE(log.find("<RecordNo> </RecordNo>"), std::string::npos);

    const std::vector<std::string> boxes = window.messageBoxes;
    EXPECT_EQ(std::count(boxes.begin(), boxes.end(), "Token not supplied for Void Sale."), 1);
    EXPECT_EQ(window.prompts.size(), 1u);
    EXPECT_EQ(window.pleaseWait.opened, 3);
}

// Each void button names its own missing token and sends nothing.
TEST_F(CommandRunnerTest, VoidWithoutARecordNumberSaysWhichVoidAndSendsNothing) {
    // A refused void must not use up a number, or the log would show a gap.
    const int before = g_traceCounter;
    for (const auto& [id, text] :
         {std::pair{IDC_VOID_SALE_BY_REC, "Token not supplied for Void Sale."},
          std::pair{IDC_VOID_RETURN_BY_REC, "Token not supplied for Void Return."}}) {
        window.messageBoxes.clear();
        Press(id);
        EXPECT_EQ(window.messageBoxes, std::vector<std::string>{text}) << id;
    }
    EXPECT_EQ(g_traceCounter, before);
    EXPECT_EQ(window.pleaseWait.opened, 0);
}

TEST_F(CommandRunnerTest, SuppressedDialogsShowNothingButTheRequestStillRuns) {
    window.CheckDlgButton(IDC_SUPPRESS_DIALOGS, true);
    const int before = g_traceCounter;
    // Refused for want of a record number, now without its message; only EndTicket counts.
    Press(IDC_VOID_SALE_BY_REC);
    Press(IDC_END_TICKET);
    EXPECT_TRUE(window.messageBoxes.empty());
    EXPECT_EQ(g_traceCounter, before + 1);
    EXPECT_NE(DayLogOnce("008002").find("008002"), std::string::npos);
}

TEST_F(CommandRunnerTest, ConfirmedPromptSendsItsElementLines) {
    // These globals carry the prompt's values between requests, so the test sets its own. The
    // terms then come from the answer and the timeout, left alone, from here.
    g_termsText = "";
    g_termsTimeout = "20";
    window.promptAnswers.push_back({IDOK, {{IDC_ACCEPT_TERMS_TEXT, "Agree?"}}});
    Press(IDC_ACCEPT_TERMS);
    // Prompt, Please Wait open, request, reply, Please Wait close; the request is therefore entry
    // 2.
    ASSERT_EQ(window.journal.size(), 5u);
    EXPECT_EQ(window.journal[0], "Prompt " + std::to_string(IDD_ACCEPT_TERMS));
    EXPECT_NE(window.journal[2].find("<Directive>AcceptTerms</Directive>\r\n"
                                     "\t\t<Terms>Agree?</Terms>\r\n"
                                     "\t\t<TermsTimeOut>20</TermsTimeOut>\r\n"),
              std::string::npos);
}

// Each request button's Please Wait label, and its Cancel button once the call has ended:
// shown and greyed when the command allows Cancel, never shown otherwise.
TEST_F(CommandRunnerTest, PleaseWaitShowsEachCommandsLabelAndCancelRule) {
    // Without a record number the two void commands would stop at their message and show no Please
    // Wait.
    window.SetDlgItemText(IDC_RECORD_NUMBER, "7");
    for (const CommandSpec& command : RequestCommands()) {
        if (command.id == IDC_ACCEPT_TERMS || command.id == IDC_GET_ANSWER) {
            // Confirmed with the fields as they stand; unanswered, these two would not get as far
            // as their request.
            window.promptAnswers.push_back({IDOK, {}});
        }
        std::vector<MemoryWindow::PleaseWait> states;
        // Copies the Please Wait state at each box, first the request's and then the reply's. The
        // hook is set anew on each pass because it refers to that pass's own list.
        window.onMessageBox = [&](const std::string&) { states.push_back(window.pleaseWait); };
        Press(command.id);
        ASSERT_EQ(states.size(), 2u) << command.label;
        EXPECT_EQ(states[0].label, command.label);
        EXPECT_FALSE(states[0].cancelVisible) << command.label;  // not before the call
        EXPECT_EQ(states[1].cancelVisible, command.cancelAllowed) << command.label;
        EXPECT_FALSE(states[1].cancelEnabled) << command.label;
        EXPECT_FALSE(window.pleaseWait.open);
    }
    // Makes sure the loop has met a command without Cancel, so both sides of the rule are tried.
    EXPECT_FALSE(FindRequestCommand(IDC_GET_SIGNATURE)->cancelAllowed);
}

// Opening the console found no event, hence the first text. The button tries again on each press,
// so a server that starts later is found without reopening the console.
TEST_F(CommandRunnerTest, CancelEventIsOpenedWhenTheServerComesAndResetBeforeEachRequest) {
    EXPECT_EQ(window.GetDlgItemText(IDC_CANCEL_RESULT),
              "OPEN Cancel Event Fails - Tillgate running?");
    Press(IDC_SET_CANCEL_EVENT);
    EXPECT_EQ(window.GetDlgItemText(IDC_CANCEL_RESULT),
              "OPEN Cancel Event Fails - Tillgate running?");

    server = platform::NamedEvent::Create(kCancelEventName);
    ASSERT_TRUE(server);
    Press(IDC_SET_CANCEL_EVENT);
    EXPECT_EQ(window.GetDlgItemText(IDC_CANCEL_RESULT), "SET Cancel Event returns TRUE");
    EXPECT_TRUE(server->IsSet());

    bool setDuringRequestBox = true;
    window.onMessageBox = [&](const std::string& text) {
        if (text.find("<TStream>") != std::string::npos) setDuringRequestBox = server->IsSet();
    };
    Press(IDC_GET_ID);
    EXPECT_TRUE(setDuringRequestBox);  // the reset belongs to the control call
    EXPECT_FALSE(server->IsSet());
    EXPECT_EQ(window.GetDlgItemText(IDC_CANCEL_RESULT), "RESET Cancel Event returns TRUE");

    // A letter that asks for no known action just clears the result text.
    dlg.CancelEvent('X');
    EXPECT_EQ(window.GetDlgItemText(IDC_CANCEL_RESULT), "");
}

TEST_F(CommandRunnerTest, CommandRunsWithTheMainWindowDisabledWhenPleaseWaitCannotOpen) {
    window.failPleaseWait = true;
    std::vector<bool> enabled;
    window.onMessageBox = [&](const std::string&) { enabled.push_back(window.IsWindowEnabled()); };
    Press(IDC_SERVER_VERSION);
    // Two boxes, request and reply, each with the main window disabled: the command disables it
    // itself and does not rely on Please Wait.
    EXPECT_EQ(enabled, (std::vector<bool>{false, false}));
    EXPECT_TRUE(window.IsWindowEnabled());
    EXPECT_EQ(window.pleaseWait.opened, 0);
}

TEST_F(CommandRunnerTest, WorkerThatCannotStartGivesItsMessageAndAnEmptyReply) {
    // Fails one thread start only, so the second press below gets its worker.
    platform::FailThreadStartsForTesting(1);
    Press(IDC_SERVER_VERSION);
    ASSERT_EQ(window.messageBoxes.size(), 3u);
    EXPECT_EQ(window.messageBoxes[1], "Unable to Start  OCX Thread");
    EXPECT_EQ(window.messageBoxes[2], "");  // the empty reply, shown all the same
    EXPECT_TRUE(window.IsWindowEnabled());

    window.messageBoxes.clear();
    Press(IDC_SERVER_VERSION);  // the next request works as usual
    ASSERT_EQ(window.messageBoxes.size(), 2u);
    EXPECT_EQ(window.messageBoxes[1], g_createFailedReply);
}

}  // namespace
