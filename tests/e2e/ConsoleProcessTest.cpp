// The real console program, started offscreen in a fresh working directory and ended with a
// SIGTERM: its day file starts with the start-up record and its settings survive the run.

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <regex>
#include <thread>

#include "KeptLogs.h"
#include "TempDir.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The console process, killed if a test leaves it running.
class ConsoleProcess {
public:
    ConsoleProcess() {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        char* args[] = {const_cast<char*>(TILLBRIDGE_CONSOLE), nullptr};
        if (posix_spawn(&m_pid, TILLBRIDGE_CONSOLE, nullptr, nullptr, args, environ) != 0) {
            m_pid = -1;
        }
    }
    ~ConsoleProcess() {
        if (m_pid > 0) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
    }
    bool Started() const { return m_pid > 0; }

    // Sends the signal and waits for the exit; the exit status, or -1 when it did not end.
    int Stop(int signal, std::chrono::seconds limit) {
        kill(m_pid, signal);
        for (auto end = std::chrono::steady_clock::now() + limit;
             std::chrono::steady_clock::now() < end; std::this_thread::sleep_for(20ms)) {
            int status = 0;
            if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
                m_pid = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
        }
        return -1;
    }

private:
    pid_t m_pid = -1;
};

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
    ConsoleProcess console;
    ASSERT_TRUE(console.Started());

    const std::string day = WaitForDayFile(dir, 30s);
    ASSERT_FALSE(day.empty()) << "no day file";
    EXPECT_TRUE(std::regex_match(
        day, std::regex(R"(\[\d\d:\d\d:\d\d\]Startup EMVTillbridgeClient 1\.00\r\n-{10}\r\n)")))
        << day;

    EXPECT_EQ(console.Stop(SIGTERM, 30s), 0);
    EXPECT_EQ(dir.Read("settings.dat"), "Welcome\n5\nRound up?\n");
}

}  // namespace
