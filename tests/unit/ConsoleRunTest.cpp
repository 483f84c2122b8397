// The console's run as both mains call it, on the in-memory window and the test control: how it
// ends when the window outlived a request and when it did not.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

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
    int Run(std::string controlOption = {}) {
        CConsoleApp app(
            {100ms, [this](int status) { endedAtOnce = status; }, std::move(controlOption)});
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

// --control names the control the presses go to: without it the build's own is called (the
// fixture's pointing at the test control taken back first), with it the named one.
TEST_F(ConsoleRunTest, NamedControlIsTheOneThePressCalls) {
    const std::string named = control.ControlOption();
    SetControlLibraryPath("");
    EXPECT_EQ(Run(named), 0);
    EXPECT_NE(control.LastRequest().find("<Directive>GetID</Directive>"), std::string::npos);
    EXPECT_EQ(errors, "");
    SetControlLibraryPath(named);  // for the fixture, which points back at the default
}

TEST_F(ConsoleRunTest, ControlThatDoesNotExistIsToldOfAndEveryPressGetsTheCreateFailedReply) {
    EXPECT_EQ(Run(TestControl::kMissingControlOption), 0);
    EXPECT_EQ(errors.find(std::string("tillbridge-console: --control ") +
                          TestControl::kMissingControlOption),
              0u)
        << errors;
    EXPECT_NE(errors.find("every request will get the 008002 reply\n"), std::string::npos);
    EXPECT_EQ(control.LastRequest(), "") << "the test control was called";
    EXPECT_EQ(host.window.GetDlgItemText(IDC_TEXT_RESPONSE),
              "Failed to Create hlvEMVX.ocx you may need to reinstall the product - Fatal Error!");
    EXPECT_NE(DayLog().find("<HLVXReturnCode>008002</HLVXReturnCode>"), std::string::npos);
}

// The start options both mains hand over, as a command line gives them.
struct OptionsCase {
    const char* name;
    std::vector<const char*> arguments;
    std::optional<int> status;  // nullopt: the console runs
    const char* control;
    const char* printed;  // part of what the program prints when it ends at once
};

class StartOptionsTest : public testing::TestWithParam<OptionsCase> {};

TEST_P(StartOptionsTest, CommandLineGivesTheControlOrEndsTheProgram) {
    const OptionsCase& c = GetParam();
    std::vector<const char*> argv{"tillbridge-console"};
    argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
    ConsoleRunOptions options;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const std::optional<int> status =
        ReadStartOptions(static_cast<int>(argv.size()), argv.data(), options);
    const std::string printed =
        testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();
    EXPECT_EQ(status.has_value(), c.status.has_value());
    if (c.status.has_value() && status.has_value()) {
        EXPECT_EQ(*status == 0, *c.status == 0) << printed;
        EXPECT_NE(printed.find(c.printed), std::string::npos) << printed;
    }
    EXPECT_EQ(options.control, c.control);
}

INSTANTIATE_TEST_SUITE_P(
    Table, StartOptionsTest,
    testing::Values(OptionsCase{"None", {}, std::nullopt, "", ""},
                    OptionsCase{"Control", {"--control", "{847F4657-006C-4F43-85C3-FBB4D9CC182D}"},
                                std::nullopt, "{847F4657-006C-4F43-85C3-FBB4D9CC182D}", ""},
                    OptionsCase{"ControlWithEquals", {"--control=/opt/vendor/hlvEMVX.so"},
                                std::nullopt, "/opt/vendor/hlvEMVX.so", ""},
                    OptionsCase{"Help", {"--help"}, 0, "", "--control CONTROL"},
                    OptionsCase{"ControlWithoutItsValue", {"--control"}, 1, "", "--control"},
                    OptionsCase{"UnknownOption", {"--contrl", "x"}, 1, "", "--contrl"}),
    [](const testing::TestParamInfo<OptionsCase>& info) { return info.param.name; });

}  // namespace
