// Two processes appending to one day file at once (the runner's lanes, two consoles on one
// machine) lose nothing: every record lands whole, each writer's in its own order. Real
// processes on a real file; on Windows the C runtime's append mode (a seek, then a write) let
// one writer's block overwrite the other's.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "TempDir.h"
#include "platform/ChildProcess.h"
#include "platform/Process.h"

namespace {

TEST(TraceFileAppendTest, TwoProcessesAppendingAtOnceKeepEveryRecordWhole) {
    TempDir dir;
    const std::string program =
        (std::filesystem::path(platform::ExecutableDirectory()) / TILLBRIDGE_TRACE_APPENDER)
            .string();
    const std::string log = (dir.Path() / "day.log").string();
    constexpr int kBlocks = 2000;  // of eight records each
    const std::vector<std::string> tags = {"north", "south"};
    std::vector<std::unique_ptr<platform::ChildProcess>> writers;
    for (const std::string& tag : tags) {
        const std::string& other = tag == tags[0] ? tags[1] : tags[0];
        std::string why;
        writers.push_back(platform::ChildProcess::Start(
            program, {log, tag, std::to_string(kBlocks), other}, {}, {}, &why));
        ASSERT_NE(writers.back(), nullptr) << why;
    }
    for (auto& writer : writers) ASSERT_EQ(writer->Wait(60000), 0);

    // Each record is "<tag> <n> <120 letters of the tag>" and the day file's end of record.
    const std::string text = dir.Read("day.log");
    const std::string end = "\r\n----------\r\n";
    std::map<std::string, int> next;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t stop = text.find(end, at);
        ASSERT_NE(stop, std::string::npos) << "a torn record at byte " << at;
        const std::string record = text.substr(at, stop - at);
        const std::size_t space = record.find(' ');
        const std::string tag = record.substr(0, space);
        ASSERT_TRUE(tag == tags[0] || tag == tags[1]) << "at byte " << at << ": " << record;
        const std::string expected = tag + " " + std::to_string(next[tag]) + " " +
                                     std::string(120, tag[0]);
        ASSERT_EQ(record, expected) << "at byte " << at;
        ++next[tag];
        at = stop + end.size();
    }
    for (const std::string& tag : tags) EXPECT_EQ(next[tag], kBlocks * 8) << tag;
}

}  // namespace
