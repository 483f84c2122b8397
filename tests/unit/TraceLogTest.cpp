#include <gtest/gtest.h>
#include <sys/resource.h>

#include <condition_variable>
#include <csignal>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "TempDir.h"
#include "log/TraceLog.h"

namespace {

using namespace std::chrono_literals;

// Long enough for any writer pass under the sanitizers; reaching it means the writer is stuck.
constexpr auto kStuck = 30s;

struct FilterCase {
    const char* name;
    std::string line;
    std::string written;
    friend void PrintTo(const FilterCase& c, std::ostream* os) { *os << c.name; }
};

class AdministrativeFilterTest : public testing::TestWithParam<FilterCase> {};

TEST_P(AdministrativeFilterTest, RemovesTheMarkerAndOneCharacterOnce) {
    EXPECT_EQ(ApplyAdministrativeFilter(GetParam().line), GetParam().written);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, AdministrativeFilterTest,
    testing::Values(FilterCase{"MarkerThenComma",
                               "[10:00:00]TranType=Administrative,Code=BatchClose",
                               "[10:00:00]Code=BatchClose"},
                    FilterCase{"MarkerAtTheEnd", "[10:00:00]TranType=Administrative", "[10:00:00]"},
                    FilterCase{"ExactlyOneCharacterAfter", "TranType=Administrative;", ""},
                    FilterCase{"MarkerTwice", "TranType=Administrative,TranType=Administrative,x",
                               "TranType=Administrative,x"},
                    FilterCase{"NoMarker", "TranType=Administrativ tranType=administrative",
                               "TranType=Administrativ tranType=administrative"}),
    [](const auto& info) { return info.param.name; });

// The local time the logger sees; a test moves it, e.g. across midnight. Held, the next call
// stops inside the clock until Release, so a test can act while a Log call is under way.
class TestClock {
public:
    LocalTime Now() {
        std::unique_lock<std::mutex> hold(m_lock);
        if (m_hold) {
            m_hold = false;
            m_inside = true;
            m_changed.notify_all();
            m_changed.wait(hold, [this] { return !m_inside; });
        }
        return m_now;
    }
    void Set(LocalTime now) {
        std::lock_guard<std::mutex> hold(m_lock);
        m_now = now;
    }
    void HoldNextCall() {
        std::lock_guard<std::mutex> hold(m_lock);
        m_hold = true;
    }
    bool WaitUntilHeld() {
        std::unique_lock<std::mutex> hold(m_lock);
        return m_changed.wait_for(hold, kStuck, [this] { return m_inside; });
    }
    void Release() {
        std::lock_guard<std::mutex> hold(m_lock);
        m_inside = false;
        m_changed.notify_all();
    }

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_hold = false;
    bool m_inside = false;
    LocalTime m_now{2025, 3, 14, 9, 5, 7};
};

// Opens real files for the writer and counts the opens. While held, the writer stops inside its
// next open until Release, so a test can queue lines during a pass.
class OpenGate {
public:
    std::unique_ptr<ITraceFile> Open(const std::string& path) {
        std::unique_lock<std::mutex> hold(m_lock);
        ++m_opens;
        m_changed.notify_all();
        m_changed.wait(hold, [this] { return !m_held; });
        return OpenTraceFile(path);
    }
    void Hold() {
        std::lock_guard<std::mutex> hold(m_lock);
        m_held = true;
    }
    void Release() {
        std::lock_guard<std::mutex> hold(m_lock);
        m_held = false;
        m_changed.notify_all();
    }
    // Waits until the writer has entered `count` opens in all.
    bool WaitForOpens(int count) {
        std::unique_lock<std::mutex> hold(m_lock);
        return m_changed.wait_for(hold, kStuck, [&] { return m_opens >= count; });
    }

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_held = false;
    int m_opens = 0;
};

// What the writer reported of the files it could not write, in order.
class Reports {
public:
    void Add(const std::string& text) {
        std::lock_guard<std::mutex> hold(m_lock);
        m_texts.push_back(text);
        m_changed.notify_all();
    }
    bool WaitFor(std::size_t count) {
        std::unique_lock<std::mutex> hold(m_lock);
        return m_changed.wait_for(hold, kStuck, [&] { return m_texts.size() >= count; });
    }
    std::vector<std::string> Texts() {
        std::lock_guard<std::mutex> hold(m_lock);
        return m_texts;
    }

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::vector<std::string> m_texts;
};

// A fresh working directory with HALVORN_LOGS, a movable clock and an observable opener.
class TraceLogTest : public testing::Test {
protected:
    TraceLogTest() { std::filesystem::create_directory(kTraceLogDirectory); }

    std::unique_ptr<CTraceLog> Start() {
        return std::make_unique<CTraceLog>([this] { return clock.Now(); },
                                           [this](const std::string& p) { return gate.Open(p); },
                                           [this](const std::string& text) { reports.Add(text); });
    }
    std::string Read(const std::string& name) const {
        return dir.Read(std::string(kTraceLogDirectory) + "/" + name);
    }
    static std::string Record(const std::string& line) { return line + "\r\n----------\r\n"; }

    TempDir dir;
    TestClock clock;
    OpenGate gate;
    Reports reports;
};

TEST_F(TraceLogTest, RecordsAreAppendedWithExactBytesAndCrLf) {
    dir.Write("HALVORN_LOGS/USA03142025.log", "earlier run\r\n");
    auto log = Start();
    // A request as the command runner logs it: CR LF inside the text is stored as CR CR LF.
    EXPECT_TRUE(log->Log("%s%s\n%s", "TRACE DATA:", "00000001", "<TStream>\r\n</TStream>"));
    EXPECT_TRUE(log->Log("%s", "TranType=Administrative,Code=Summary"));
    // Receipt text is written as it was given: no filter, no stamp, "%" left alone.
    EXPECT_TRUE(log->LogAlt("%s", "TranType=Administrative,100% %s %d"));
    EXPECT_TRUE(log->LogAlt("%s", ""));
    log.reset();

    EXPECT_EQ(Read("USA03142025.log"),
              "earlier run\r\n"
              "[09:05:07]TRACE DATA:00000001\r\n<TStream>\r\r\n</TStream>\r\n----------\r\n"
              "[09:05:07]Code=Summary\r\n----------\r\n");
    EXPECT_EQ(Read("Receipt.log"), "TranType=Administrative,100% %s %d\r\n\r\n");
}

TEST_F(TraceLogTest, LinesQueuedDuringAPassAreWrittenInTheNextInOrder) {
    gate.Hold();
    auto log = Start();
    log->Log("%s", "first");
    ASSERT_TRUE(gate.WaitForOpens(1));  // the writer holds "first" and waits in its open
    for (const char* line : {"second", "third", "fourth"}) log->Log("%s", line);
    gate.Release();
    ASSERT_TRUE(gate.WaitForOpens(2));
    log.reset();

    EXPECT_EQ(Read("USA03142025.log"), Record("[09:05:07]first") + Record("[09:05:07]second") +
                                           Record("[09:05:07]third") + Record("[09:05:07]fourth"));
}

TEST_F(TraceLogTest, LinesWrittenAfterMidnightGoToTheNewDaysFile) {
    clock.Set({2025, 12, 31, 23, 59, 59});
    gate.Hold();
    auto log = Start();
    log->Log("%s", "before");
    ASSERT_TRUE(gate.WaitForOpens(1));  // this pass has taken its date already
    log->Log("%s", "queued before midnight");
    clock.Set({2026, 1, 1, 0, 0, 1});
    gate.Release();
    log.reset();

    EXPECT_EQ(Read("USA12312025.log"), Record("[23:59:59]before"));
    EXPECT_EQ(Read("USA01012026.log"), Record("[23:59:59]queued before midnight"));
}

TEST_F(TraceLogTest, ShutdownWritesEveryLineQueuedBeforeIt) {
    gate.Hold();
    auto log = Start();
    log->Log("line %d", 0);
    ASSERT_TRUE(gate.WaitForOpens(1));
    std::string expected = Record("[09:05:07]line 0");
    for (int i = 1; i < 1000; ++i) {
        log->Log("line %d", i);
        expected += Record("[09:05:07]line " + std::to_string(i));
    }
    EXPECT_FALSE(log->Shutdown(0ms));  // closed, with the writer still in its first pass
    EXPECT_FALSE(log->Log("%s", "after the close"));
    gate.Release();
    EXPECT_TRUE(log->Shutdown(kStuck));
    EXPECT_EQ(Read("USA03142025.log"), expected);
}

// A call that the close overtakes after its first look at the logger (here while it reads the
// clock) is refused: it never reports a line queued that no pass of the writer will write.
TEST_F(TraceLogTest, ACallOvertakenByTheCloseQueuesNothing) {
    auto log = Start();
    clock.HoldNextCall();
    bool queued = true;
    std::thread caller([&] { queued = log->Log("%s", "late"); });
    ASSERT_TRUE(clock.WaitUntilHeld());
    const bool ended = log->Shutdown(kStuck);  // closed, and the writer's last pass is over
    clock.Release();
    caller.join();
    ASSERT_TRUE(ended);
    EXPECT_FALSE(queued);
    EXPECT_FALSE(std::filesystem::exists("HALVORN_LOGS/USA03142025.log"));
}

TEST_F(TraceLogTest, MissingDirectoryLosesThosePassesOnlyAndCreatesNothing) {
    std::filesystem::remove(kTraceLogDirectory);
    auto log = Start();
    EXPECT_TRUE(log->Log("%s", "lost"));
    ASSERT_TRUE(reports.WaitFor(1));  // the pass that could not open the day file
    EXPECT_TRUE(std::filesystem::is_empty(dir.Path()));

    // The directory is back: the logger never closed, and the gap is on record.
    std::filesystem::create_directory(kTraceLogDirectory);
    EXPECT_TRUE(log->Log("%s", "back"));
    ASSERT_TRUE(log->Shutdown(kStuck));
    EXPECT_EQ(
        Read("USA03142025.log"),
        Record("[09:05:07]TRACE LOG: 1 record(s) could not be written") + Record("[09:05:07]back"));
    const auto texts = reports.Texts();
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0],
              "Trace log: cannot write HALVORN_LOGS/USA03142025.log (No such file or directory); "
              "its records are dropped until it can be written again");
    EXPECT_EQ(texts[1],
              "Trace log: writing HALVORN_LOGS/USA03142025.log again; 1 record(s) were lost");
}

TEST_F(TraceLogTest, WriteErrorDropsThatPassesDayLinesAndLoggingGoesOn) {
    std::filesystem::create_symlink("/dev/full", "HALVORN_LOGS/USA03142025.log");
    auto log = Start();
    log->Log("%s", "dropped");
    log->LogAlt("%s", "receipt");
    ASSERT_TRUE(gate.WaitForOpens(2));  // day file and alternate file of the same pass or two
    ASSERT_TRUE(reports.WaitFor(1));
    clock.Set({2025, 3, 15, 8, 0, 0});
    EXPECT_TRUE(log->Log("%s", "next day"));
    log.reset();

    EXPECT_EQ(Read("Receipt.log"), "receipt\r\n");
    EXPECT_EQ(Read("USA03152025.log"),
              Record("[08:00:00]TRACE LOG: 1 record(s) could not be written") +
                  Record("[08:00:00]next day"));
    const auto texts = reports.Texts();
    ASSERT_FALSE(texts.empty());
    EXPECT_NE(texts[0].find("(No space left on device)"), std::string::npos) << texts[0];
}

TEST_F(TraceLogTest, AFailedWriteLeavesNoPartOfItsBytesInTheFile) {
    // A file size limit makes the write stop part of the way, as a full disk does.
    dir.Write("HALVORN_LOGS/day.log", "whole record\r\n");
    auto file = OpenTraceFile("HALVORN_LOGS/day.log");
    ASSERT_NE(file, nullptr);
    struct rlimit previous {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &previous), 0);
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit = previous;
    limit.rlim_cur = 100;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    const bool written = file->Write(std::string(1000, 'x'));
    setrlimit(RLIMIT_FSIZE, &previous);
    std::signal(SIGXFSZ, previousHandler);
    EXPECT_FALSE(written);
    file.reset();
    EXPECT_EQ(Read("day.log"), "whole record\r\n");
}

struct AltFailure {
    const char* name;
    std::vector<std::string> blocked;  // names that cannot be opened as files
    const char* altFile;               // where the receipt lines go, or nullptr
    friend void PrintTo(const AltFailure& c, std::ostream* os) { *os << c.name; }
};

class AltFileFailureTest : public TraceLogTest, public testing::WithParamInterface<AltFailure> {};

TEST_P(AltFileFailureTest, DayFileGetsEachLineOnce) {
    for (const std::string& name : GetParam().blocked) {
        std::filesystem::create_directory(std::string(kTraceLogDirectory) + "/" + name);
    }
    auto log = Start();
    log->SetAltLogName("Case 7");
    log->Log("%s", "one");
    log->LogAlt("%s", "receipt one");
    ASSERT_TRUE(gate.WaitForOpens(3));  // day file, alternate file, fall-back
    EXPECT_TRUE(log->Log("%s", "two"));
    EXPECT_TRUE(log->LogAlt("%s", "receipt two"));
    ASSERT_TRUE(log->Shutdown(kStuck));
    log->SetAltLogName("Receipt");

    EXPECT_EQ(Read("USA03142025.log"), Record("[09:05:07]one") + Record("[09:05:07]two"));
    if (GetParam().altFile != nullptr) {
        EXPECT_EQ(Read(GetParam().altFile), "receipt one\r\nreceipt two\r\n");
    }
    EXPECT_FALSE(std::filesystem::exists("HALVORN_LOGS/Receipt.log"));
}

INSTANTIATE_TEST_SUITE_P(Cases, AltFileFailureTest,
                         testing::Values(AltFailure{"FallBack", {"Case 7.log"}, "ALTCase 7.log"},
                                         AltFailure{
                                             "BothFail", {"Case 7.log", "ALTCase 7.log"}, nullptr}),
                         [](const auto& info) { return info.param.name; });

}  // namespace
