// The real console program, started offscreen in a fresh working directory and ended with a
// SIGTERM: its day file starts with the start-up record and its settings survive the run.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <regex>
#include <thread>

#include "KeptLogs.h"
#include "TempDir.h"
#include "platform/ChildProcess.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The day file once it holds a complete record, or "" when none appears within the limit.
std::string WaitForDayFile(const TempDir& dir, std::chrono::seconds limit) {
    for (auto end = std::chrono::steady_clock::now() + limit;
         std::chrono::steady_clock::now() < end; std::this_thread::sleep_for(20ms)) {
        if (!fs::is_directory("HALVORN_LOGS")) continue;
        for (const auto& entry : fs::directory_iterator("HALVORN_LOGS")) {
            const std::string name = entry.path().filename().string();
            if (name.rfind("USA", 0) != 0) continue;
            const std::string bytes = dir.Read("HALVORN_LOGS/" + name);
            if (bytes.find("----------\r\n") != std::string::npos) return bytes;
        }
    }
    return {};
}

TEST(ConsoleProcessTest, StartupRecordComesFirstAndSigtermSavesLikeTheCloseBox) {
    TempDir dir(KeptLogsName("console_process"));
    dir.Write("settings.dat", "Welcome\r\n5\r\nRound up?\r\n");
    // Stopped (SIGTERM, then SIGKILL) when the test ends with it still running.
    std::string why;
    auto console = platform::ChildProcess::Start(TILLBRIDGE_CONSOLE, {},
                                                 {{"QT_QPA_PLATFORM", "offscreen"}}, {}, &why);
    ASSERT_TRUE(console) << why;

    const std::string day = WaitForDayFile(dir, 30s);
    ASSERT_FALSE(day.empty()) << "no day file";
    EXPECT_TRUE(std::regex_match(
        day, std::regex(R"(\[\d\d:\d\d:\d\d\]Startup EMVTillbridgeClient 1\.00\r\n-{10}\r\n)")))
        << day;

    // SIGTERM, and the console must end by itself: a SIGKILL after the grace is status 137.
    EXPECT_EQ(console->Stop(30000), 0);
    EXPECT_EQ(dir.Read("settings.dat"), "Welcome\n5\nRound up?\n");
}

}  // namespace
