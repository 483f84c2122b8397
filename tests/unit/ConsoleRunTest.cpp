// The console's run as both mains call it, on the in-memory window and the test control: how it
// ends when the window outlived a request and when it did not.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>

#include "ControlBridgeFixture.h"
#include "TempDir.h"
#include "app/ConsoleApp.h"
#include "app/ConsoleDlg.h"
#include "log/TraceLog.h"

namespace {

using namespace std::chrono_literals;

// Opens the window, presses Get ID with dialogs suppressed, then closes it like its close box.
// `duringPress` runs on a thread of its own while the press waits for the control.
class PressingHost : public IMainWindowHost {
public:
    void CloseOnTerminationRequest(platform::WaitHandle request) override {
        termination = request;
    }
    IWindowPort& CreateMainWindow() override { return window; }
    int RunModal(CConsoleDlg& dlg) override {
        dlg.OnInitDialog();
        window.CheckDlgButton(IDC_SUPPRESS_DIALOGS, true);
        std::thread during(duringPress);
        window.Click(dlg, IDC_GET_ID);
        during.join();
        dlg.OnClose();
        return window.endResult;
    }
    void DestroyMainWindow() override {}

    std::function<void()> duringPress = [] {};
    MemoryWindow window;
    platform::WaitHandle termination = platform::kNoWaitHandle;
};

class ConsoleRunTest : public ControlBridgeTest {
protected:
    ConsoleRunTest() { UseTraceLog(&log); }
    ~ConsoleRunTest() override { UseTraceLog(nullptr); }

    // Runs the console with a short grace, the standard error it wrote kept in `errors`.
    int Run() {
        CConsoleApp app({100ms, [this](int status) { endedAtOnce = status; }});
        testing::internal::CaptureStderr();
        const int status = app.Run(host);
        errors = testing::internal::GetCapturedStderr();
        return status;
    }
    std::string DayLog() const {
        std::string text;
        for (const auto& entry : std::filesystem::directory_iterator(kTraceLogDirectory)) {
            if (entry.path().filename().string().rfind("USA", 0) == 0) {
                text += dir.Read(entry.path().string());
            }
        }
        return text;
    }

    TempDir dir;
    CTraceLog log;
    PressingHost host;
    std::optional<int> endedAtOnce;
    std::string errors;
};

TEST_F(ConsoleRunTest, RequestTheControlNeverAnswersGetsTheGraceThenTheProcessEndsAtOnce) {
    ServerCancelEvent server;
    ASSERT_TRUE(server);
    control.SetWaitForCancel(true);
    control.SetDelayMs(60000);
    // A quit while the control holds the request: the window closes, the worker goes on.
    host.duringPress = [this] {
        for (int i = 0; i < 10000 && control.LastRequest().empty(); ++i) {
            std::this_thread::sleep_for(1ms);
        }
        host.window.ui.Quit();
    };

    EXPECT_EQ(Run(), 0);
    EXPECT_EQ(endedAtOnce, 0);
    EXPECT_EQ(errors.find("tillbridge-console: a request to the control did not end within "
                          "100 ms; ending without it\n"),
              0u)
        << errors;
    // The trace log is closed and what it held is in the day file before the process ends.
    EXPECT_FALSE(log.Log("after the end"));
    const std::string day = DayLog();
    EXPECT_NE(day.find("Startup EMVTillbridgeClient 1.00"), std::string::npos) << day;
    EXPECT_NE(day.find("<Directive>GetID</Directive>"), std::string::npos) << day;
    EXPECT_EQ(control.LiveReferences(), 1) << "the run should not have waited for the worker";
    EXPECT_NE(host.termination, platform::kNoWaitHandle);

    server->Set();  // lets the control answer, so the worker ends inside this test
    EXPECT_TRUE(JoinControlWorkers(30s));
}

TEST_F(ConsoleRunTest, RunWhoseRequestsAllEndedReturnsItsStatusAndLeavesTheLogOpen) {
    EXPECT_EQ(Run(), 0);
    EXPECT_EQ(endedAtOnce, std::nullopt);
    EXPECT_EQ(errors.find("did not end"), std::string::npos) << errors;
    EXPECT_NE(control.LastRequest().find("<Directive>GetID</Directive>"), std::string::npos);
    EXPECT_TRUE(log.Log("after the window"));  // written out at process exit, as always
}

}  // namespace
