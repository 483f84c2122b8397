// Both report roads into the progress list, on the in-memory window with a real status thread,
// a real shared block and a real report endpoint, each test in a name space of its own.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>

#include "MemoryWindow.h"
#include "PrivateNamespace.h"
#include "TempDir.h"
#include "app/ConsoleDlg.h"
#include "log/TraceLog.h"
#include "platform/ObjectNames.h"
#include "platform/ReportEndpoint.h"
#include "platform/SharedBlock.h"
#include "platform/Thread.h"
#include "status/ProgressList.h"
#include "status/StatusMonitor.h"
#include "window/ControlIds.h"

namespace {

using namespace std::chrono_literals;
namespace layout = platform::status_block;

// Long enough for any delivery under the sanitizers; reaching it means a report was lost.
constexpr auto kStuck = 20s;
// Without its terminating zero this report is 63 characters long, which matters where a test sizes
// a block to fit it.
const char* const kReport = R"({"PadState":"7","Mnemonic":"CardIn","DisplayMsg":"Insert Card"})";

class StatusChannelTest : public testing::Test {
protected:
    // The server's side: leaves a report in the block and raises its flag.
    void Publish(const std::string& text) {
        // The text and its terminating zero must be in place before the flag is raised, because
        // the monitor may read the block as soon as it sees a 1. The text must leave room for that
        // zero: the block made by SetUp takes at most 4095 characters.
        std::memcpy(block->data() + layout::kReportText, text.data(), text.size());
        block->data()[layout::kReportText + text.size()] = 0;
        ReportFlag().store(1);
    }
    std::atomic_ref<std::int32_t> ReportFlag() { return block->Flag(layout::kReportFlag); }

    // Runs the UI thread until `done` holds or kStuck passed.
    template <typename Done>
    bool PumpUntil(Done done, std::chrono::milliseconds limit = kStuck) {
        // The condition is tested before the deadline, so one that became true during the last
        // slice still counts. Passing a condition that is always false turns this into a plain
        // wait that keeps handling events, and its result is then ignored.
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            // Nothing sets this event, so each call ends by its time limit and the condition is
            // looked at again.
            window.ui.RunUntil(never.Handle(), 5);
        }
        return true;
    }
    int Rows() const { return window.GetRowCount(IDC_PROGRESS_LIST); }
    std::string Cell(int row, int column) const {
        return window.GetRowText(IDC_PROGRESS_LIST, row, column);
    }

    void SetUp() override {
        block = platform::OwnedSharedBlock::Create(layout::kGlobalName, layout::kReportText + 4096);
        ASSERT_NE(block, nullptr);
    }
    void TearDown() override {
        if (block) block->Unlink();
    }

    PrivateNamespace space;
    TempDir dir;
    MemoryWindow window;
    std::unique_ptr<platform::OwnedSharedBlock> block;
    platform::Event never;
    // Declared last and therefore destroyed first, while the window and the block it works with
    // still exist.
    CConsoleDlg dlg{window};
};

TEST_F(StatusChannelTest, BlockReportGetsTheSuffixAndThePushedOneDoesNot) {
    ASSERT_TRUE(dlg.OnInitDialog());
    const std::time_t before = std::time(nullptr);
    Publish(kReport);
    // The flag is reset once the delivery has returned, right after the row is added.
    ASSERT_TRUE(PumpUntil([&] { return Rows() == 1 && ReportFlag().load() == 0; }));
    // The seconds may begin with a 6 because a tm can hold a leap second, as in 23:59:60.
    EXPECT_TRUE(std::regex_match(Cell(0, 0), std::regex("[0-2][0-9]:[0-5][0-9]:[0-6][0-9]")));
    char expectedTime[16];
    std::tm local{};
    localtime_r(&before, &local);
    std::strftime(expectedTime, sizeof expectedTime, "%H:%M", &local);
    EXPECT_EQ(Cell(0, 0).substr(0, 5), expectedTime);
    EXPECT_EQ(Cell(0, 1), "7");
    EXPECT_EQ(Cell(0, 2), "CardIn(from shared mem)");
    EXPECT_EQ(Cell(0, 3), "Insert Card");

    // The same text is sent by the other road, so the missing suffix can come only from the way it
    // travelled, not from what it says.
    ASSERT_TRUE(platform::ReportEndpoint::Send(window.WindowHandle(), 1, kReport));
    ASSERT_TRUE(PumpUntil([&] { return Rows() == 2; }));
    EXPECT_EQ(Cell(1, 1), "7");
    EXPECT_EQ(Cell(1, 2), "CardIn");
    EXPECT_EQ(Cell(1, 3), "Insert Card");

    // Each row was added with redrawing off and scrolled into view.
    const std::string list = std::to_string(IDC_PROGRESS_LIST);
    // The 1 is the zero-based index of the second row. Only the last four events are compared,
    // since earlier ones belong to the first row.
    const std::vector<std::string> perRow = {"redraw off " + list, "append " + list + " 1",
                                             "visible " + list + " 1", "redraw on " + list};
    // This must be fatal: with fewer than four events, end() - 4 would point before the start of
    // the vector.
    ASSERT_GE(window.listEvents.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(window.listEvents.end() - 4, window.listEvents.end()),
              perRow);
}

// The three strings are the expected cells. The mnemonic stands here without the suffix, which
// ExpectOneRow adds.
struct BlockCase {
    const char* name;
    std::string text;
    int rows;  // an empty report has no data to show
    std::string padState, mnemonic, displayMsg;
    friend void PrintTo(const BlockCase& c, std::ostream* os) { *os << c.name; }
};

class BlockReportTest : public StatusChannelTest, public testing::WithParamInterface<BlockCase> {
protected:
    void SetUp() override {
        // Room for the largest case: a report of a megabyte.
        block = platform::OwnedSharedBlock::Create(layout::kGlobalName,
                                                   layout::kReportText + (2 << 20));
        ASSERT_NE(block, nullptr);
    }
    void ExpectOneRow(const BlockCase& c) {
        ASSERT_TRUE(dlg.OnInitDialog());
        Publish(c.text);
        ASSERT_TRUE(PumpUntil([&] { return ReportFlag().load() == 0; }));
        ASSERT_EQ(Rows(), c.rows);
        if (c.rows == 0) return;
        EXPECT_EQ(Cell(0, 1), c.padState);
        EXPECT_EQ(Cell(0, 2), c.mnemonic + "(from shared mem)");
        EXPECT_EQ(Cell(0, 3), c.displayMsg);
    }
};

TEST_P(BlockReportTest, EveryReportAddsOneRowWithWhatItCarries) { ExpectOneRow(GetParam()); }


std::string Repeat(const std::string& piece, std::size_t times) {
    std::string out;
    for (std::size_t i = 0; i < times; ++i) out += piece;
    return out;
}


// Text that cannot be read as an object still gives a row, with nothing but the suffix in the
// mnemonic cell. BrokenJson shows that a pair standing before the damage is not used either.
// MissingKeys shows that a number is displayed as its digits and that an absent key leaves its
// cell empty.
INSTANTIATE_TEST_SUITE_P(
    Reports, BlockReportTest,
    testing::Values(
        BlockCase{"NotJson", "PIN pad ready", 1, "", "", ""},
        BlockCase{"NotAnObject", R"(["PadState","1"])", 1, "", "", ""},
        BlockCase{"BrokenJson", R"({"PadState":"1",)", 1, "", "", ""},
        BlockCase{"Empty", "", 0, "", "", ""},
        BlockCase{"MissingKeys", R"({"PadState":3})", 1, "3", "", ""}),
    [](const testing::TestParamInfo<BlockCase>& info) { return std::string(info.param.name); });

// The large reports are made in their tests, not in the table: every process of this
// executable registers the table.
class LargeBlockReportTest : public BlockReportTest {};

// The value is 1,048,576 characters and the JSON around it adds 30, which fits the block of two
// megabytes with its terminating zero.
TEST_F(LargeBlockReportTest, AMegabyteValue) {
    const std::string megabyte(1 << 20, 'm');
    ExpectOneRow({"MegabyteValue", R"({"PadState":1,"DisplayMsg":")" + megabyte + "\"}", 1, "1",
                  "", megabyte});
}

TEST_F(LargeBlockReportTest, AReportFullOfEscapes) {
    // The raw string keeps the backslashes, giving 12 characters per piece and 240,000 in all. The
    // same text is expected in the cell, so escapes are shown as written, not decoded, and an
    // escaped quote must not end the value.
    const std::string escapes = Repeat(R"(\"\\\n\u00e9)", 20000);
    ExpectOneRow({"FullOfEscapes", R"({"Mnemonic":")" + escapes + "\"}", 1, "", escapes, ""});
}

TEST_F(StatusChannelTest, AFlagOtherThanOneIsNeitherDeliveredNorReset) {
    ASSERT_TRUE(dlg.OnInitDialog());
    Publish(kReport);
    ReportFlag().store(2);
    // That nothing happens cannot be awaited by a condition, so the test pumps for a fixed time
    // and then looks.
    PumpUntil([] { return false; }, 100ms);
    EXPECT_EQ(Rows(), 0);
    EXPECT_EQ(ReportFlag().load(), 2);
}

// A block cut short in place while the monitor polls it, to nothing and to less than its
// report, raises no SIGBUS: the monitor skips it, its report left waiting, and delivers again
// once the block has its size back. Then the same while the size changes under every poll.
TEST_F(StatusChannelTest, ABlockCutShortInPlaceIsSkippedUntilItHasItsSizeBack) {
    const std::size_t whole = block->size();
    ASSERT_TRUE(dlg.OnInitDialog());
    Publish(kReport);  // delivered, so the monitor holds the block mapped at its whole size
    ASSERT_TRUE(PumpUntil([&] { return Rows() == 1 && ReportFlag().load() == 0; }));

    Publish(kReport);
    // Size 0 takes the flags away as well. Half of kReportText keeps the flags but none of the
    // report, so a raised flag alone must not lead to a read.
    for (const std::size_t size : {std::size_t{0}, layout::kReportText / 2}) {
        ASSERT_TRUE(ResizeSharedObject(layout::kGlobalName, size));
        PumpUntil([] { return false; }, 100ms);  // ten polls
        EXPECT_EQ(Rows(), 1) << size;
    }
    ASSERT_TRUE(ResizeSharedObject(layout::kGlobalName, whole));
    // Shared memory that was cut off reads as zeros once the object grows again, so the earlier
    // flag and text are gone and a new report is needed.
    Publish(R"({"Mnemonic":"back"})");
    ASSERT_TRUE(PumpUntil([&] { return Rows() == 2 && ReportFlag().load() == 0; }));
    EXPECT_EQ(Cell(1, 2), "back(from shared mem)");

    // The flags' page always stays: what changes under the polls is the report's part.
    std::atomic<bool> done{false};
    // This thread works through its own descriptor. Copying the report through the mapping could
    // touch bytes past the end and raise the very SIGBUS under test, whereas pwrite goes to the
    // object itself.
    std::thread resizer([&] {
        const std::string report = std::string(kReport) + '\0';
        const int fd = ::shm_open(platform::ObjectName(layout::kGlobalName).c_str(), O_RDWR, 0);
        while (fd >= 0 && !done) {
            ::ftruncate(fd, static_cast<off_t>(layout::kReportText / 2));
            std::this_thread::sleep_for(1ms);
            ::ftruncate(fd, static_cast<off_t>(whole));
            ::pwrite(fd, report.data(), report.size(), static_cast<off_t>(layout::kReportText));
            // Raised last in each round, after the size and the text are back. The loop can stop
            // only between rounds, so it leaves a whole block with a report waiting.
            ReportFlag().store(1);
            std::this_thread::sleep_for(1ms);
        }
        if (fd >= 0) ::close(fd);
    });
    PumpUntil([] { return false; }, 300ms);
    done = true;
    // Joined before any fatal assertion, because leaving the test with a joinable thread would end
    // the process.
    resizer.join();
    ASSERT_TRUE(PumpUntil([&] { return ReportFlag().load() == 0; }));  // the last one taken
    // How many reports got through during the resizing depends on timing, so the check that
    // follows counts from here.
    const int rows = Rows();
    Publish(R"({"Mnemonic":"last"})");
    ASSERT_TRUE(PumpUntil([&] { return Rows() == rows + 1 && ReportFlag().load() == 0; }));
    EXPECT_EQ(Cell(rows, 2), "last(from shared mem)");
}

TEST_F(StatusChannelTest, ATimedOutDeliveryIsDroppedAndNeverShownLater) {
    ASSERT_TRUE(dlg.OnInitDialog());
    Publish(kReport);
    // The UI thread does not handle its events: the monitor gives up after a second.
    const auto start = std::chrono::steady_clock::now();
    // Sleeping instead of pumping is what leaves the delivery unanswered. The time limit keeps a
    // monitor that never gives up from hanging the test.
    while (ReportFlag().load() != 0 && std::chrono::steady_clock::now() - start < kStuck) {
        std::this_thread::sleep_for(5ms);
    }
    ASSERT_EQ(ReportFlag().load(), 0);
    // The clock is read after Publish, when the delivery may already have begun, so slightly less
    // than the full second is accepted.
    EXPECT_GE(std::chrono::steady_clock::now() - start, 900ms);
    // Now the UI thread handles its events again; a delivery still queued from before would show
    // up here as a row.
    PumpUntil([] { return false; }, 100ms);
    EXPECT_EQ(Rows(), 0);

    Publish(R"({"Mnemonic":"next"})");  // the monitor goes on with the next report
    ASSERT_TRUE(PumpUntil([&] { return Rows() == 1 && ReportFlag().load() == 0; }));
    EXPECT_EQ(Cell(0, 2), "next(from shared mem)");
}

TEST_F(StatusChannelTest, StartsWithoutABlockAndFindsItWhenTheServerComes) {
    block->Unlink();
    block.reset();
    CStatusMonitor monitor;
    CopyDataTarget target{&window.ui, window.WindowHandle(),
                          [&](unsigned long, const CopyData& data) {
                              AddProgressRow(window, data, std::time(nullptr));
                          },
                          {}};
    ASSERT_TRUE(monitor.Start(target));
    PumpUntil([] { return false; }, 50ms);
    block = platform::OwnedSharedBlock::Create(layout::kLocalName, layout::kReportText + 64);
    ASSERT_NE(block, nullptr);
    Publish(kReport);
    ASSERT_TRUE(PumpUntil([&] { return Rows() == 1; }));
    EXPECT_EQ(Cell(0, 2), "CardIn(from shared mem)");
    EXPECT_TRUE(monitor.Stop());
    EXPECT_TRUE(monitor.Stop());  // a second stop is harmless

    CStatusMonitor idle;
    ASSERT_TRUE(idle.Start(target));
    EXPECT_TRUE(idle.Stop());
}

std::string DayFile() {
    char name[32];
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // The name carries month, day and four-digit year in local time and takes 16 bytes with its
    // terminating zero.
    std::strftime(name, sizeof name, "USA%m%d%Y.log", &local);
    return std::string(kTraceLogDirectory) + "/" + name;
}

TEST_F(StatusChannelTest, AMonitorThatCannotStartIsLoggedAndThePushedRoadStillWorks) {
    std::filesystem::create_directory(kTraceLogDirectory);
    // The failure is set up just before OnInitDialog, so it hits the start of the status thread.
    platform::FailThreadStartsForTesting(1);
    EXPECT_FALSE(dlg.OnInitDialog());
    EXPECT_TRUE(window.messageBoxes.empty());

    ASSERT_TRUE(platform::ReportEndpoint::Send(window.WindowHandle(), 1, kReport));
    ASSERT_TRUE(PumpUntil([&] { return Rows() == 1; }));
    EXPECT_EQ(Cell(0, 2), "CardIn");
    Publish(kReport);  // nobody polls
    PumpUntil([] { return false; }, 50ms);
    EXPECT_EQ(Rows(), 1);
    // The flag still at 1 shows that the report was not taken, rather than taken and dropped.
    EXPECT_EQ(ReportFlag().load(), 1);

    const bool logged = PumpUntil([] {
        // The file is opened anew on each try because the entry may be written later. While the
        // file is missing, the text stays empty and the wait goes on.
        std::ifstream in(DayFile());
        std::stringstream text;
        text << in.rdbuf();
        return text.str().find("Failed to Start the Shared Memory Thread!") != std::string::npos;
    });
    EXPECT_TRUE(logged);
}

struct CopyDataCase {
    const char* name;
    std::uintptr_t dwData;
    std::string bytes;
    bool nullData;
    bool addsRow;
    friend void PrintTo(const CopyDataCase& c, std::ostream* os) { *os << c.name; }
};

class CopyDataTest : public testing::TestWithParam<CopyDataCase> {};

TEST_P(CopyDataTest, OnlyReportsWithDataAddARow) {
    const CopyDataCase& c = GetParam();
    MemoryWindow window;
    CConsoleDlg dlg(window);
    // The length comes from bytes even when the pointer is null, so NoData claims 63 bytes and has
    // none. The record only borrows the parameter's bytes.
    const CopyData data{c.dwData, static_cast<std::uint32_t>(c.bytes.size()),
                        c.nullData ? nullptr : c.bytes.data()};
    // The result is false for accepted records too, so only the row count tells the cases apart.
    EXPECT_FALSE(dlg.OnCopyData(0, &data));
    ASSERT_EQ(window.GetRowCount(IDC_PROGRESS_LIST), c.addsRow ? 1 : 0);
    if (c.addsRow) {
        EXPECT_EQ(window.GetRowText(IDC_PROGRESS_LIST, 0, 1), "7");
        EXPECT_EQ(window.GetRowText(IDC_PROGRESS_LIST, 0, 2), "CardIn");
        EXPECT_EQ(window.GetRowText(IDC_PROGRESS_LIST, 0, 3), "Insert Card");
    }
}

using std::string_literals::operator""s;

// The s suffix matters in TrailingNulCounted: a plain literal would be read as an empty string and
// add nothing, while this one makes the record 64 bytes long.
INSTANTIATE_TEST_SUITE_P(
    Records, CopyDataTest,
    testing::Values(CopyDataCase{"Pushed", 1, kReport, false, true},
                    CopyDataCase{"TrailingNulCounted", 1, kReport + "\0"s, false, true},
                    CopyDataCase{"OtherDwData", 2, kReport, false, false},
                    CopyDataCase{"NoData", 1, kReport, true, false},
                    CopyDataCase{"ZeroLength", 1, "", false, false}),
    [](const testing::TestParamInfo<CopyDataCase>& info) { return std::string(info.param.name); });

TEST_F(StatusChannelTest, ABurstOfPushedReportsGivesARowForEachOneDelivered) {
    ASSERT_TRUE(dlg.OnInitDialog());
    constexpr int kBurst = 10000;
    std::atomic<int> sent{0};
    std::atomic<bool> senderDone{false};
    std::thread sender([&] {
        for (int i = 0; i < kBurst; ++i) {
            const std::string report = "{\"PadState\":" + std::to_string(i) + "}";
            // A send may fail when the endpoint cannot take more, so only successful ones are
            // counted and matched with rows.
            if (platform::ReportEndpoint::Send(window.WindowHandle(), 1, report)) ++sent;
        }
        senderDone = true;
    });
    // The sender's end is tested first, because the count is final only then; rows could match it
    // by chance earlier.
    const bool drained = PumpUntil([&] { return senderDone && Rows() == sent; });
    sender.join();
    ASSERT_TRUE(drained) << Rows() << " rows for " << sent << " reports";
    EXPECT_GT(sent.load(), 0);
    // Report 9999 must be in the last row, so the final send has to succeed and the order has to
    // be kept.
    EXPECT_EQ(Cell(Rows() - 1, 1), std::to_string(kBurst - 1));
}

}  // namespace
